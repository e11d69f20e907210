// The result rows: order by the locale's collation, raw bytes kept, ticks, removal. Rows come
// from real scans of sandbox folders.
#include <cleaner/resultmodel.h>
#include <cleaner/scanengine.h>

#include <support/sandbox.h>

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QCollator>
#include <QLocale>

namespace {

using nimbrel::ResultModel;

// A scan of the sandbox folder `drive` (as a drive's root) that holds the files `names` of
// `kilobytes` each in its folder `folder`, as the window hands them to the model.
struct Scanned {
    std::shared_ptr<const nimbrel::ScanStore> store;
    std::vector<nimbrel::Found> files;
};
Scanned scan(const testsupport::Sandbox& sb, const std::string& drive, const std::string& folder,
             const std::vector<std::string>& names, long long kilobytes = 1) {
    for (const auto& n : names)
        sb.writeFileOfSize(drive + "/" + folder + "/" + n, kilobytes * 1024);
    nimbrel::ScanEngine engine({"*"});
    engine.scanDrive(sb.path(drive));
    return {engine.store(), engine.takeNewFound(0)};
}

std::vector<std::string> names(const ResultModel& m, const testsupport::Sandbox& sb) {
    std::vector<std::string> out;
    for (int i = 0; i < m.size(); ++i)
        out.push_back(m.name(i) + "@" + m.directory(i).substr(sb.root().size()));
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
    testsupport::Sandbox sb;
    const std::vector<std::string> names1 = {"b.tmp", "B.tmp",  "a.tmp",  "\xc3\xa4.tmp",
                                             "z.bak", "_x.tmp", "10.tmp", "9.tmp"};
    const std::vector<std::string> names2 = {"A.tmp", "b.tmp", "\xc3\x84.bak", "y.old", "a.tmp"};
    // Two scans: the model keeps the store of each.
    const Scanned batch1 = scan(sb, "drive1", "first", names1);
    const Scanned batch2 = scan(sb, "drive2", "second", names2);
    for (const char* locale : {"C", "en_US", "de_DE", "sv_SE"}) {
        LocaleGuard guard{QLocale(QString::fromLatin1(locale))};
        ResultModel model;
        model.addRows(batch1.store, batch1.files);
        model.addRows(batch2.store, batch2.files);
        ASSERT_EQ(model.size(), 13);

        QCollator collator{QLocale(QString::fromLatin1(locale))};
        collator.setCaseSensitivity(Qt::CaseSensitive);
        for (int i = 1; i < model.size(); ++i) {
            const int c = collator.compare(QString::fromStdString(model.name(i - 1)),
                                           QString::fromStdString(model.name(i)));
            EXPECT_LE(c, 0) << locale << ": " << model.name(i - 1) << " before " << model.name(i);
            // Equal names: the row added first stays first.
            if (c == 0) {
                EXPECT_EQ(model.directory(i - 1), sb.path("drive1/first")) << locale;
                EXPECT_EQ(model.directory(i), sb.path("drive2/second")) << locale;
            }
        }
    }
}

TEST(ResultModel, KeepsTheRawBytesOfNamesThatAreNotUtf8) {
    testsupport::Sandbox sb;
    const std::string name = "bad\xff\xfe.tmp";
    const Scanned found = scan(sb, "drive", "d\x80ir", {name}, 3);
    ResultModel model;
    model.addRows(found.store, found.files);
    const std::string dir = sb.path("drive/d\x80ir");
    EXPECT_EQ(model.name(0), name);
    EXPECT_EQ(model.directory(0), dir);
    EXPECT_EQ(model.fullPath(0), dir + "/" + name);
    EXPECT_EQ(model.data(model.index(0, 0), ResultModel::NameBytesRole).toByteArray().toStdString(),
              name);
    EXPECT_EQ(
        model.data(model.index(0, 1), ResultModel::DirectoryBytesRole).toByteArray().toStdString(),
        dir);
    EXPECT_TRUE(model.data(model.index(0, 0), Qt::DisplayRole).toString().contains(QChar(0xfffd)));
    EXPECT_TRUE(model.data(model.index(0, 1), Qt::DisplayRole).toString().contains(QChar(0xfffd)));
    EXPECT_EQ(model.data(model.index(0, 2), Qt::DisplayRole).toString(), QStringLiteral("3"));
}

TEST(ResultModel, TicksAndRemovesRows) {
    testsupport::Sandbox sb;
    const Scanned found = scan(sb, "drive", "d", {"a", "b", "c", "d"});
    ResultModel model;
    model.setAllChecked(true); // nothing to tick
    model.addRows(found.store, found.files);
    EXPECT_FALSE(model.isChecked(0)) << "new rows are unticked";
    EXPECT_TRUE(model.setData(model.index(1, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(model.data(model.index(1, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_TRUE(model.flags(model.index(0, 0)) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsUserCheckable);

    model.removeRows({true, false, true, false});
    EXPECT_EQ(names(model, sb), (std::vector<std::string>{"b@/drive/d", "d@/drive/d"}));
    EXPECT_TRUE(model.isChecked(0)) << "ticks travel with their rows";
    EXPECT_FALSE(model.isChecked(1));
    model.setAllChecked(true);
    EXPECT_TRUE(model.isChecked(1));

    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "File name");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Directory");
    EXPECT_EQ(model.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "Size (KB)");
}

// Qt's own checks of the model's contract (row counts, indexes, parents, data, and the signals
// around inserts, removals and changes) while rows are added in batches that land before,
// between and after the rows there, ticked, removed and cleared; a broken contract ends the test.
TEST(ResultModel, KeepsQtsItemModelContractThroughEveryChange) {
    testsupport::Sandbox sb;
    const Scanned first = scan(sb, "drive1", "d", {"b", "d", "f"});
    const Scanned second = scan(sb, "drive2", "e", {"a", "c", "e", "g", "d"});
    const Scanned empty = scan(sb, "drive3", "x", {});
    ResultModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.addRows(empty.store, empty.files);
    model.addRows(first.store, first.files);
    model.addRows(second.store, second.files);
    ASSERT_EQ(model.size(), 8);
    EXPECT_TRUE(model.setData(model.index(2, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_FALSE(model.setData(model.index(2, 1), Qt::Checked, Qt::CheckStateRole));
    model.setAllChecked(true);
    model.setChecked(0, false);
    model.removeRows({false, true, true, false, false, false, false, true});
    EXPECT_EQ(model.size(), 5);
    model.removeRows(std::vector<bool>(5, false));
    model.removeRows({true, false, true, false, true});
    EXPECT_EQ(model.size(), 2);
    model.clear();
    EXPECT_EQ(model.size(), 0);
    model.addRows(second.store, second.files);
    EXPECT_EQ(model.size(), 5);
}

} // namespace
