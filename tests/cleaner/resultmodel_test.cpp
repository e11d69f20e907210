// The result rows: order by the locale's collation, raw bytes kept, ticks, removal. Rows come
// from real scans of sandbox folders.
#include <cleaner/core/scanengine.h>
#include <cleaner/runs/collation.h>
#include <cleaner/runs/resultmodel.h>

#include <host/language/displaytext.h>

#include <support/sandbox.h>

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QCollator>
#include <QLocale>

#include <cstring>
#include <random>

namespace {

using nimbrel::ResultModel;

// A scan of the sandbox folder `drive` (as a drive's root) that holds the files `names` of
// `kilobytes` each in its folder `folder`, as the window hands them to the model.
struct Scanned {
    // Shared so the store outlives the engine, which is local to `scan` and gone once it returns.
    std::shared_ptr<const nimbrel::ScanStore> store;
    // The found entries in the order the scan produced them; tests use this order to tell where a
    // row came from.
    std::vector<nimbrel::Found> files;
};
// Writes each of `names` as a file of `kilobytes` × 1024 bytes under `drive/folder`, scans the
// drive with the single pattern "*" so every written file is found, and returns the engine's store
// with the found files. An empty `names` yields a scan with no files.
Scanned scan(const testsupport::Sandbox& sb, const std::string& drive, const std::string& folder,
             const std::vector<std::string>& names, long long kilobytes = 1) {
    for (const auto& n : names)
        sb.writeFileOfSize(drive + "/" + folder + "/" + n, kilobytes * 1024);
    nimbrel::ScanEngine engine({"*"});
    engine.scanDrive(sb.path(drive));
    // Braced initialisation evaluates left to right, so the store is fetched before the found
    // files are taken from the engine.
    return {engine.store(), engine.takeNewFound(0)};
}

// Lists each row as name@directory with the sandbox root cut off, e.g. "b@/drive/d", so
// expectations do not depend on where the sandbox lives.
std::vector<std::string> names(const ResultModel& m, const testsupport::Sandbox& sb) {
    std::vector<std::string> out;
    for (int i = 0; i < m.size(); ++i)
        out.push_back(m.name(i) + "@" + m.directory(i).substr(sb.root().size()));
    return out;
}

// Sets the process-wide default QLocale for one scope and restores the earlier default when the
// scope ends, so a locale set in one loop pass does not leak into the next or into later tests.
class LocaleGuard {
public:
    explicit LocaleGuard(const QLocale& l) { QLocale::setDefault(l); }
    ~LocaleGuard() { QLocale::setDefault(saved_); }

private:
    // The member initialiser runs before the constructor body, so this captures the previous
    // default before `setDefault` replaces it.
    QLocale saved_ = QLocale();
};

TEST(ResultModel, KeepsRowsInCollationOrderAcrossBatches) {
    testsupport::Sandbox sb;
    // The first batch mixes letter case, a non-ASCII name, a leading underscore, digits that sort
    // differently as text and as numbers, and two extensions.
    const std::vector<std::string> names1 = {"b.tmp", "B.tmp",  "a.tmp",  "\xc3\xa4.tmp",
                                             "z.bak", "_x.tmp", "10.tmp", "9.tmp"};
    // "b.tmp" and "a.tmp" repeat names from the first batch, so equal names arrive in two batches
    // and the arrival-order check below has pairs to test.
    const std::vector<std::string> names2 = {"A.tmp", "b.tmp", "\xc3\x84.bak", "y.old", "a.tmp"};
    // Two scans: the model keeps the store of each.
    const Scanned batch1 = scan(sb, "drive1", "first", names1);
    const Scanned batch2 = scan(sb, "drive2", "second", names2);
    // The batches are scanned once and re-sorted under each locale, because the order depends on
    // the default locale when the model sorts.
    for (const char* locale : {"C", "en_US", "de_DE", "sv_SE"}) {
        LocaleGuard guard{QLocale(QString::fromLatin1(locale))};
        ResultModel model;
        // `sortRows` orders one batch and `addRows` merges it into the rows already there; the
        // second call must interleave its rows with those of the first.
        model.addRows(model.sortRows(batch1.store, batch1.files));
        model.addRows(model.sortRows(batch2.store, batch2.files));
        // 8 names from the first batch plus 5 from the second: no name is dropped even where it
        // repeats across batches.
        ASSERT_EQ(model.size(), 13);

        // A case-sensitive QCollator for the same locale serves as the reference order; only
        // adjacent rows are compared, which suffices for a sorted list.
        QCollator collator{QLocale(QString::fromLatin1(locale))};
        collator.setCaseSensitivity(Qt::CaseSensitive);
        for (int i = 1; i < model.size(); ++i) {
            const int c = collator.compare(QString::fromStdString(model.name(i - 1)),
                                           QString::fromStdString(model.name(i)));
            EXPECT_LE(c, 0) << locale << ": " << model.name(i - 1) << " before " << model.name(i);
            // Equal names: the row added first stays first.
            if (c == 0) {
                // Because the first batch was added first, of two equal names the one from drive1
                // must be above the one from drive2.
                EXPECT_EQ(model.directory(i - 1), sb.path("drive1/first")) << locale;
                EXPECT_EQ(model.directory(i), sb.path("drive2/second")) << locale;
            }
        }
    }
}

// Reduces a comparison result to −1, 0 or 1, since `strcmp` and QCollator may return any magnitude
// and only the signs can be compared.
int sign(int c) {
    return (c > 0) - (c < 0);
}

// The keys the list sorts by order every pair of names as QCollator's own keys do, in locales
// whose collations differ (case first or not, accents, contractions, other scripts, Turkish
// dotted i), and in the C locale: names with letter case, accents precomposed and not (and
// combining marks out of their canonical order),
// punctuation, digits, symbols, characters beyond the 16-bit range, and bytes that are not UTF-8.
TEST(NameCollator, OrdersNamesAsQtsCollatorDoes) {
    // The names cover the cases listed above; the two 200-character names differ only in their
    // last letter, so keys must hold the whole name.
    const std::vector<std::string> names = {"a",
                                            "A",
                                            "b",
                                            "B",
                                            "ab",
                                            "aB",
                                            "Ab",
                                            "AB",
                                            "a b",
                                            "a-b",
                                            "a_b",
                                            "a.b",
                                            "a~b",
                                            "~a",
                                            "_a",
                                            ".a",
                                            "-a",
                                            "1",
                                            "10",
                                            "9",
                                            "09",
                                            "a1",
                                            "a10",
                                            "a9",
                                            "README",
                                            "readme",
                                            "ReadMe",
                                            "x.TMP",
                                            "x.tmp",
                                            "X.tmp",
                                            "~WRL0001.tmp",
                                            "$$$",
                                            "---",
                                            "#",
                                            "@",
                                            "\xe2\x82\xac",
                                            "e",
                                            "E",
                                            "\xc3\xa9",
                                            "e\xcc\x81",
                                            "\xc3\xa8",
                                            "\xc3\xaa",
                                            "\xc3\xa4",
                                            "\xc3\x84",
                                            "a\xcc\x88",
                                            "a\xcc\x81\xcc\xa3",
                                            "a\xcc\xa3\xcc\x81",
                                            "\xe1\xba\xa1\xcc\x81",
                                            "\xc3\xa1\xcc\xa3",
                                            "\xc3\xb6",
                                            "\xc3\xb8",
                                            "\xc3\xa5",
                                            "\xc3\xa6",
                                            "\xc3\x9f",
                                            "ss",
                                            "SS",
                                            "ch",
                                            "cz",
                                            "h",
                                            "ll",
                                            "l",
                                            "\xc3\xb1",
                                            "n",
                                            "o",
                                            "z",
                                            "\xc4\xb1",
                                            "\xc4\xb0",
                                            "i",
                                            "I",
                                            "\xce\xa9",
                                            "\xcf\x89",
                                            "\xd0\xaf",
                                            "\xd1\x8f",
                                            "\xe6\x97\xa5\xe6\x9c\xac",
                                            "\xe4\xb8\xad\xe6\x96\x87",
                                            "\xea\xb0\x80",
                                            "\xd9\xa3",
                                            "\xef\xbc\xa1",
                                            "\xf0\x9f\x98\x80",
                                            "\xf0\x9f\x98\x80x",
                                            "\xef\xbf\xbd",
                                            "bad\xff",
                                            "bad\xfe\xff",
                                            "bad\xc3",
                                            "\xed\xa0\x80",
                                            "\xc0\xaf",
                                            "tab\there",
                                            "line\nbreak",
                                            std::string(200, 'q'),
                                            std::string(199, 'q') + "Q"};
    // Each locale collates differently, so the check is repeated for all of them with a fresh pair
    // of collators.
    for (const char* locale : {"C", "en_US", "de_DE", "sv_SE", "da_DK", "es_ES", "cs_CZ", "tr_TR",
                               "fr_CA", "ja_JP", "zh_CN", "ar_EG"}) {
        SCOPED_TRACE(locale);
        const QLocale l{QString::fromLatin1(locale)};
        QCollator qt{l};
        qt.setCaseSensitivity(Qt::CaseSensitive);
        // Built from the same locale as the Qt collator, so both sides must agree pair by pair.
        const nimbrel::NameCollator ours{l};
        std::vector<QCollatorSortKey> qtKeys;
        std::vector<std::string> ourKeys;
        for (const std::string& name : names) {
            // Qt's key is taken from the same display text the model shows, so invalid bytes are
            // compared after the same conversion.
            qtKeys.push_back(qt.sortKey(host::displayText(name)));
            std::string key;
            // `appendKey` appends to the string it is given; starting from an empty one makes the
            // key exactly this name's key.
            ours.appendKey(name, key);
            ASSERT_FALSE(key.empty());
            // The key must end in its only NUL: `strcmp` stops at the first NUL, so an earlier one
            // would hide the rest of the key from the comparison.
            ASSERT_EQ(key.find('\0'), key.size() - 1) << name << ": one NUL, at the end";
            ourKeys.push_back(key);
        }
        for (std::size_t i = 0; i < names.size(); ++i) {
            for (std::size_t j = 0; j < names.size(); ++j) {
                // Every ordered pair, including a name with itself and both orders of each pair,
                // must give the same sign from the byte comparison of our keys as from Qt's keys.
                ASSERT_EQ(sign(std::strcmp(ourKeys[i].c_str(), ourKeys[j].c_str())),
                          sign(qtKeys[i].compare(qtKeys[j])))
                    << names[i] << " : " << names[j];
            }
        }
    }
    // Made without a locale, both take the default one.
    for (const char* locale : {"C", "sv_SE", "de_DE"}) {
        SCOPED_TRACE(locale);
        LocaleGuard guard{QLocale(QString::fromLatin1(locale))};
        // A default-constructed QCollator and NameCollator both pick up the default locale the
        // guard has just set.
        QCollator qt;
        qt.setCaseSensitivity(Qt::CaseSensitive);
        const nimbrel::NameCollator ours;
        // These pairs order differently between the C locale and the others, so a collator that
        // ignored the default locale would fail here.
        for (const auto& [a, b] :
             {std::pair<std::string, std::string>{"\xc3\xa4", "z"}, {"Z", "a"}, {"a", "B"}}) {
            std::string ka, kb;
            ours.appendKey(a, ka);
            ours.appendKey(b, kb);
            EXPECT_EQ(sign(std::strcmp(ka.c_str(), kb.c_str())),
                      sign(qt.compare(host::displayText(a), host::displayText(b))))
                << a << " : " << b;
        }
    }
}

// Batches large enough to fill several blocks of keys, merged in turn: the list stays in the
// collator's order, and of equal names the row added first stays first, within a batch and
// across batches.
TEST(ResultModel, KeepsOrderAndArrivalThroughLargeBatches) {
    testsupport::Sandbox sb;
    // A fixed seed makes the 2500 draws, and so the names and their counts, the same on every run.
    std::mt19937 random(19);
    std::vector<std::string> names;
    const char* const stems[] = {"Report", "report", "r\xc3\xa9sum\xc3\xa9", "~wrl",
                                 "data",   "Data",   "\xc3\x84rger",         "zeta"};
    // Each name is a stem plus a number from 0 to 399, so many draws repeat and the list has many
    // equal-stem neighbours.
    for (int i = 0; i < 2500; ++i)
        names.push_back(std::string(stems[random() % 8]) + std::to_string(random() % 400) + ".tmp");
    // Sorting then `unique` removes duplicate names, since one folder cannot hold two files of the
    // same name.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    // The same names in a second folder give every name exactly one equal partner from another
    // batch.
    const Scanned first = scan(sb, "drive1", "one", names);
    const Scanned second = scan(sb, "drive2", "two", names);
    // Two names that are one in the collation (é composed and not) in one folder as well.
    const Scanned third =
        scan(sb, "drive3", "three", {names[0], names[7], "\xc3\xa9.tmp", "e\xcc\x81.tmp"});
    // Where a row came from: its batch, then its place in the batch as the scan gave it.
    const auto arrival = [&](const ResultModel& m, int row) {
        // A row's batch is read from the end of its directory, and its place is the index of its
        // name in that batch's scan order.
        const std::string dir = m.directory(row);
        const Scanned& from = dir.ends_with("one") ? first : dir.ends_with("two") ? second : third;
        const int batch = dir.ends_with("one") ? 1 : dir.ends_with("two") ? 2 : 3;
        const auto place =
            std::find_if(from.files.begin(), from.files.end(),
                         [&](const nimbrel::Found& f) { return m.name(row) == f.name; });
        // Pairs compare by batch first, then by place, so `<` means "arrived earlier" within and
        // across batches.
        return std::pair(batch, place - from.files.begin());
    };
    for (const char* locale : {"C", "de_DE"}) {
        SCOPED_TRACE(locale);
        LocaleGuard guard{QLocale(QString::fromLatin1(locale))};
        ResultModel model;
        model.addRows(model.sortRows(first.store, first.files));
        model.addRows(model.sortRows(second.store, second.files));
        model.addRows(model.sortRows(third.store, third.files));
        // Two full copies of the name list plus the four names of the third scan.
        ASSERT_EQ(model.size(), static_cast<int>(2 * names.size() + 4));
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseSensitive);
        int equal = 0;
        for (int i = 1; i < model.size(); ++i) {
            const int c = collator.compare(host::displayText(model.name(i - 1)),
                                           host::displayText(model.name(i)));
            ASSERT_LE(c, 0) << model.name(i - 1) << " before " << model.name(i);
            if (c == 0) {
                ++equal;
                ASSERT_LT(arrival(model, i - 1), arrival(model, i)) << model.name(i);
            }
        }
        // With N names, each appears in both first and second, giving N equal neighbours; names[0]
        // and names[7] appear a third time, giving 2 more; in de_DE the two forms of é collate
        // equal, adding 1, while in the C locale they do not, so no pair is added.
        EXPECT_EQ(equal, static_cast<int>(names.size()) + 2 + (locale[0] == 'C' ? 0 : 1));
    }
}

TEST(ResultModel, KeepsTheRawBytesOfNamesThatAreNotUtf8) {
    testsupport::Sandbox sb;
    const std::string name = "bad\xff\xfe.tmp";
    // The folder name also holds a byte that is not UTF-8, and the file is 3 KB so the size column
    // has a known value.
    const Scanned found = scan(sb, "drive", "d\x80ir", {name}, 3);
    ResultModel model;
    model.addRows(model.sortRows(found.store, found.files));
    const std::string dir = sb.path("drive/d\x80ir");
    // The name, directory and full path come back byte for byte as they were on disk, not
    // converted through display text.
    EXPECT_EQ(model.name(0), name);
    EXPECT_EQ(model.directory(0), dir);
    EXPECT_EQ(model.fullPath(0), dir + "/" + name);
    // The byte roles carry the raw bytes, which is what a caller must use to reach the file again.
    EXPECT_EQ(model.data(model.index(0, 0), ResultModel::NameBytesRole).toByteArray().toStdString(),
              name);
    EXPECT_EQ(
        model.data(model.index(0, 1), ResultModel::DirectoryBytesRole).toByteArray().toStdString(),
        dir);
    // The shown text replaces the invalid bytes with U+FFFD in both the name and the directory
    // columns.
    EXPECT_TRUE(model.data(model.index(0, 0), Qt::DisplayRole).toString().contains(QChar(0xfffd)));
    EXPECT_TRUE(model.data(model.index(0, 1), Qt::DisplayRole).toString().contains(QChar(0xfffd)));
    // Column 2 shows the size in whole kilobytes.
    EXPECT_EQ(model.data(model.index(0, 2), Qt::DisplayRole).toString(), QStringLiteral("3"));
}

TEST(ResultModel, TicksAndRemovesRows) {
    testsupport::Sandbox sb;
    const Scanned found = scan(sb, "drive", "d", {"a", "b", "c", "d"});
    ResultModel model;
    // On an empty model this ticks nothing; it does not make later rows arrive ticked.
    model.setAllChecked(true); // nothing to tick
    model.addRows(model.sortRows(found.store, found.files));
    EXPECT_FALSE(model.isChecked(0)) << "new rows are unticked";
    // Ticking goes through `setData` on column 0 with the check-state role and reports success.
    EXPECT_TRUE(model.setData(model.index(1, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(model.data(model.index(1, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
    // Only the name column carries a check box; the directory column does not.
    EXPECT_TRUE(model.flags(model.index(0, 0)) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsUserCheckable);

    // One flag per row, true meaning remove: rows "a" and "c" go, "b" and "d" stay.
    model.removeRows({true, false, true, false});
    EXPECT_EQ(names(model, sb), (std::vector<std::string>{"b@/drive/d", "d@/drive/d"}));
    // "b" was ticked at row 1 and is now row 0, still ticked.
    EXPECT_TRUE(model.isChecked(0)) << "ticks travel with their rows";
    EXPECT_FALSE(model.isChecked(1));
    // Unlike the call on the empty model, this ticks the existing rows.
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
    // A scan of an empty folder, whose batch has no rows.
    const Scanned empty = scan(sb, "drive3", "x", {});
    ResultModel model;
    // Fatal mode stops the test at the first broken rule, in any signal or query the tester
    // observes.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Adding an empty batch must keep the model unchanged and its signals consistent.
    model.addRows(model.sortRows(empty.store, empty.files));
    model.addRows(model.sortRows(first.store, first.files));
    // This batch lands before ("a"), between ("c", "e"), after ("g") and beside an equal name
    // ("d") of the rows already there.
    model.addRows(model.sortRows(second.store, second.files));
    ASSERT_EQ(model.size(), 8);
    EXPECT_TRUE(model.setData(model.index(2, 0), Qt::Checked, Qt::CheckStateRole));
    // The check state can be set only on column 0, so this call is refused.
    EXPECT_FALSE(model.setData(model.index(2, 1), Qt::Checked, Qt::CheckStateRole));
    model.setAllChecked(true);
    model.setChecked(0, false);
    // Removes rows 1, 2 and 7, a run of two and a single row at the end, leaving 5.
    model.removeRows({false, true, true, false, false, false, false, true});
    EXPECT_EQ(model.size(), 5);
    // All flags false: nothing is removed, and the size must stay 5.
    model.removeRows(std::vector<bool>(5, false));
    // Removes rows 0, 2 and 4, which are not adjacent, leaving 2.
    model.removeRows({true, false, true, false, true});
    EXPECT_EQ(model.size(), 2);
    model.clear();
    EXPECT_EQ(model.size(), 0);
    // After `clear`, a batch from a store already added once can be added again, giving its 5
    // rows.
    model.addRows(model.sortRows(second.store, second.files));
    EXPECT_EQ(model.size(), 5);
}

} // namespace
