// The result rows: order by the locale's collation, raw bytes kept, ticks, removal.
#include <cleaner/resultmodel.h>

#include <gtest/gtest.h>

#include <QCollator>
#include <QLocale>

namespace {

using nimbrel::ResultModel;
using nimbrel::ResultRow;

std::vector<std::string> names(const ResultModel& m) {
    std::vector<std::string> out;
    for (int i = 0; i < m.size(); ++i)
        out.push_back(m.name(i) + "@" + m.directory(i));
    return out;
}

class LocaleGuard {
public:
    explicit LocaleGuard(const QLocale& l) { QLocale::setDefault(l); }
    ~LocaleGuard() { QLocale::setDefault(saved_); }

private:
    QLocale saved_ = QLocale();
};

TEST(ResultModel, KeepsRowsInCollationOrderAcrossBatches) {
    for (const char* locale : {"C", "en_US", "de_DE", "sv_SE"}) {
        LocaleGuard guard{QLocale(QString::fromLatin1(locale))};
        ResultModel model;
        const std::vector<std::string> batch1 = {"b.tmp", "B.tmp",  "a.tmp",  "\xc3\xa4.tmp",
                                                 "z.bak", "_x.tmp", "10.tmp", "9.tmp"};
        const std::vector<std::string> batch2 = {"A.tmp", "b.tmp", "\xc3\x84.bak", "y.old",
                                                 "a.tmp"};
        auto rows = [](const std::vector<std::string>& ns, const char* dir) {
            std::vector<ResultRow> out;
            for (const auto& n : ns)
                out.push_back({n, dir, 1});
            return out;
        };
        model.addRows(rows(batch1, "/first"));
        model.addRows(rows(batch2, "/second"));
        ASSERT_EQ(model.size(), 13);

        QCollator collator{QLocale(QString::fromLatin1(locale))};
        collator.setCaseSensitivity(Qt::CaseSensitive);
        for (int i = 1; i < model.size(); ++i) {
            const int c = collator.compare(QString::fromStdString(model.name(i - 1)),
                                           QString::fromStdString(model.name(i)));
            EXPECT_LE(c, 0) << locale << ": " << model.name(i - 1) << " before " << model.name(i);
            // Equal names: the row added first stays first.
            if (c == 0) {
                EXPECT_LE(model.directory(i - 1), model.directory(i)) << locale;
            }
        }
    }
}

TEST(ResultModel, KeepsTheRawBytesOfNamesThatAreNotUtf8) {
    ResultModel model;
    const std::string name = "bad\xff\xfe.tmp";
    const std::string dir = "/d\x80ir";
    model.addRows({{name, dir, 3}});
    EXPECT_EQ(model.name(0), name);
    EXPECT_EQ(model.fullPath(0), dir + "/" + name);
    EXPECT_EQ(model.data(model.index(0, 0), ResultModel::NameBytesRole).toByteArray().toStdString(),
              name);
    EXPECT_EQ(
        model.data(model.index(0, 1), ResultModel::DirectoryBytesRole).toByteArray().toStdString(),
        dir);
    EXPECT_TRUE(model.data(model.index(0, 0), Qt::DisplayRole).toString().contains(QChar(0xfffd)));
    EXPECT_EQ(model.data(model.index(0, 2), Qt::DisplayRole).toString(), QStringLiteral("3"));
}

TEST(ResultModel, TicksAndRemovesRows) {
    ResultModel model;
    model.setAllChecked(true); // nothing to tick
    model.addRows({{"a", "/d", 1}, {"b", "/d", 2}, {"c", "/d", 3}, {"d", "/d", 4}});
    EXPECT_FALSE(model.isChecked(0)) << "new rows are unticked";
    EXPECT_TRUE(model.setData(model.index(1, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(model.data(model.index(1, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_TRUE(model.flags(model.index(0, 0)) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsUserCheckable);

    model.removeRows({true, false, true, false});
    EXPECT_EQ(names(model), (std::vector<std::string>{"b@/d", "d@/d"}));
    EXPECT_TRUE(model.isChecked(0)) << "ticks travel with their rows";
    EXPECT_FALSE(model.isChecked(1));
    model.setAllChecked(true);
    EXPECT_TRUE(model.isChecked(1));

    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "File name");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Directory");
    EXPECT_EQ(model.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "Size (KB)");
}

} // namespace
