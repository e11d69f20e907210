// The runs without a window, on fixture trees in a sandbox: the clean run's targets, order,
// progress and total, where it stops; the scan run over drives and folders; the deletion run's
// sum; the cleaned total they add to; and the two lists the user edits.
#include <cleaner/core/cleanrun.h>
#include <cleaner/core/lists.h>
#include <cleaner/runs/resultmodel.h>
#include <cleaner/runs/scanrun.h>
#include <host/storage/settings.h>

#include <host/base/errors.h>
#include <host/fs/files.h>
#include <host/registry/registry.h>

#include <support/sandbox.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace settings = nimbrel::settings;
using nimbrel::CleanRun;
using nimbrel::ResultModel;

constexpr std::int64_t kTiB = 1LL << 40;
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// A sparse file of `size` bytes; false where the file system cannot hold one.
bool makeSparse(const testsupport::Sandbox& sb, const std::string& relative, std::int64_t size) {
    const int fd = ::open(sb.path(relative).c_str(), O_CREAT | O_WRONLY, 0600);
    if (fd < 0)
        return false;
    const bool made = ::ftruncate(fd, size) == 0;
    ::close(fd);
    return made;
}

void completeKey(std::int32_t cleaned) {
    host::Registry reg(host::RootKey::LocalMachine);
    ASSERT_TRUE(reg.openKey(settings::kKeyPath, true));
    reg.writeString(settings::kInstallDir, "/opt/nimbrel");
    for (int tag = 1; tag <= 5; ++tag)
        reg.writeBool(settings::systemFolderValueName(tag), false);
    reg.writeBool(settings::kStClean, false);
    reg.writeInteger(settings::kCleaned, cleaned);
}

std::int32_t storedCleaned() {
    host::Registry reg(host::RootKey::LocalMachine);
    EXPECT_TRUE(reg.openKey(settings::kKeyPath, false));
    return reg.readInteger(settings::kCleaned);
}

// --- The clean run ---------------------------------------------------------------------------

TEST(CleanRun, PurgesTheTargetsInOrderStepsTheBarAndCountsEveryFileOnce) {
    testsupport::Sandbox sb;
    sb.writeFileOfSize("u1/small", 1023); // 0 KB, deleted all the same
    sb.writeFileOfSize("u1/sub/deeper/one", 1024);
    sb.writeFileOfSize("u2/odd", 2047);
    sb.writeFileOfSize("u2/four", 4096);
    sb.makeDirs("u3");

    std::vector<std::pair<std::string, int>> purging;
    std::vector<std::pair<std::string, std::int64_t>> deleted;
    CleanRun run(
        {.purging = [&](const std::string& t,
                        int bar) { purging.emplace_back(t.substr(sb.root().size()), bar); },
         .deleted = [&](std::string_view name,
                        std::int64_t kb) { deleted.emplace_back(std::string(name), kb); }});
    run.run({sb.path("u1"), sb.path("u2"), sb.path("u3")});

    EXPECT_EQ(purging,
              (std::vector<std::pair<std::string, int>>{{"/u1", 33}, {"/u2", 66}, {"/u3", 99}}));
    std::sort(deleted.begin(), deleted.end());
    EXPECT_EQ(deleted, (std::vector<std::pair<std::string, std::int64_t>>{
                           {"four", 4}, {"odd", 1}, {"one", 1}, {"small", 0}}));
    EXPECT_EQ(run.total(), 6);
    EXPECT_FALSE(sb.exists("u1/sub"));
    EXPECT_TRUE(sb.exists("u1"));
    // The run ends in the last target it purged.
    EXPECT_EQ(host::currentDirectory(), sb.path("u3"));

    // Another run starts from 0; no target reports nothing.
    nimbrel::CleanRunReport silent;
    silent.purging = [&](const std::string&, int) { ADD_FAILURE(); };
    CleanRun empty(silent);
    empty.run({});
    EXPECT_EQ(empty.total(), 0);
}

// A folder that stands twice among the targets is purged twice: a file that arrives between the
// two purges goes too.
TEST(CleanRun, AFolderListedTwiceIsPurgedTwice) {
    testsupport::Sandbox sb;
    sb.writeFileOfSize("u/first", 10);
    std::vector<int> bars;
    std::vector<std::string> deleted;
    CleanRun run({.purging = [&](const std::string&, int bar) { bars.push_back(bar); },
                  .deleted =
                      [&](std::string_view name, std::int64_t) {
                          deleted.emplace_back(name);
                          if (deleted.size() == 1) // new junk arrives before the second purge
                              sb.writeFileOfSize("u/second", 10);
                      }});
    run.run({sb.path("u"), sb.path("u")});
    EXPECT_EQ(bars, (std::vector<int>{50, 100}));
    EXPECT_EQ(deleted, (std::vector<std::string>{"first", "second"}));
    EXPECT_FALSE(sb.exists("u/second"));
}

TEST(CleanRun, ATargetThatCannotBeEnteredEndsTheRunKeepingWhatWasRemoved) {
    testsupport::Sandbox sb;
    sb.writeFile("plain", "not a folder");
    const struct {
        std::string target;
        std::string message;
    } cases[] = {
        {"", "File not found"},
        {sb.path("missing"), "File not found"},
        {sb.path("plain"), "Invalid filename"},
        {"relative/dir", "File access denied"},
        {"/", "File access denied"},
        {sb.home(), "File access denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        sb.writeFileOfSize("first/a", 3072);
        sb.writeFileOfSize("last/b", 1024);
        CleanRun run;
        try {
            run.run({sb.path("first"), c.target, sb.path("last")});
            ADD_FAILURE() << "no error";
        } catch (const host::InOutError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
            EXPECT_EQ(e.path(), c.target);
        }
        EXPECT_EQ(run.total(), 3);
        EXPECT_FALSE(sb.exists("first/a"));
        EXPECT_TRUE(sb.exists("last/b"));
    }
}

TEST(CleanRun, TargetsAreTheTickedSystemFoldersInTagOrderThenTheList) {
    testsupport::Sandbox sb;
    {
        host::Registry reg(host::RootKey::CurrentUser);
        ASSERT_TRUE(reg.openKey(settings::kShellFoldersKeyPath, true));
        reg.writeString("Cookies", "/somewhere/cookies");
        reg.writeInteger("History", 7);
    }
    const std::string tmp = sb.path("tmp");
    const std::vector<std::string> list = {"/b", "/a"}; // as the list shows them
    const struct {
        std::array<bool, 5> ticked;
        std::vector<std::string> targets;
    } cases[] = {
        {{false, false, false, false, false}, {"/b", "/a"}},
        // The seeded Shell Folders, and an empty path for a value that is not there.
        {{true, true, true, false, true},
         {tmp, sb.home() + "/.local/share/RecentDocuments", sb.home() + "/.cache/mozilla/firefox",
          "/somewhere/cookies", "/b", "/a"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nimbrel::cleanTargets(c.ticked, list), c.targets);
    {
        host::Registry reg(host::RootKey::CurrentUser);
        ASSERT_TRUE(reg.openKey(settings::kShellFoldersKeyPath, false));
        reg.deleteValue("Cookies");
    }
    EXPECT_EQ(nimbrel::cleanTargets({false, false, false, false, true}, {}),
              std::vector<std::string>{""});
    // A value of another type stops the run before anything is purged.
    try {
        nimbrel::cleanTargets({true, false, false, true, false}, list);
        ADD_FAILURE() << "no error";
    } catch (const host::Error& e) {
        EXPECT_EQ(std::string(e.what()), "Invalid data type for 'History'");
    }
}

// A run's total is summed in 64 bits and only the cleaned total stops at the 32-bit limit.
TEST(CleanRun, ARunPastTwoTebibytesCountsTrulyAndTheCleanedTotalStopsAtItsLimit) {
    testsupport::Sandbox sb;
    sb.makeDirs("huge");
    if (!makeSparse(sb, "huge/one", kTiB + kTiB / 2) || !makeSparse(sb, "huge/two", kTiB * 2))
        GTEST_SKIP() << "no sparse files of 2 TiB here";
    CleanRun run;
    run.run({sb.path("huge")});
    EXPECT_EQ(run.total(), (kTiB + kTiB / 2 + 2 * kTiB) / 1024);

    completeKey(5);
    std::vector<std::int32_t> shown;
    settings::addToCleanedTotal(run.total(), [&](std::int32_t t) { shown.push_back(t); });
    EXPECT_EQ(shown, std::vector<std::int32_t>{kMax});
    EXPECT_EQ(storedCleaned(), kMax);
}

TEST(CleanedTotal, AddsShowsThenWritesAndStaysInRange) {
    testsupport::Sandbox sb;
    const struct {
        std::int32_t stored;
        std::int64_t added;
        std::int32_t result;
    } cases[] = {
        {10000, 2048, 12048},
        {10000, 0, 10000},
        {kMax - 1, 5, kMax},
        {kMax, std::numeric_limits<std::int64_t>::max(), kMax},
        {-20, 5, -15}, // a stored total edited by hand is added to as it is
        {std::numeric_limits<std::int32_t>::min(), -1, std::numeric_limits<std::int32_t>::min()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.added);
        completeKey(c.stored);
        std::vector<std::int32_t> shown;
        settings::addToCleanedTotal(c.added, [&](std::int32_t t) { shown.push_back(t); });
        EXPECT_EQ(shown, std::vector<std::int32_t>{c.result});
        EXPECT_EQ(storedCleaned(), c.result);
    }

    // A missing value is the registry's error, and nothing is shown.
    {
        host::Registry reg(host::RootKey::LocalMachine);
        ASSERT_TRUE(reg.openKey(settings::kKeyPath, false));
        reg.deleteValue(settings::kCleaned);
    }
    try {
        settings::addToCleanedTotal(1, [](std::int32_t) { ADD_FAILURE(); });
        ADD_FAILURE() << "no error";
    } catch (const host::Error& e) {
        EXPECT_EQ(std::string(e.what()), "Failed to get data for 'Cleaned'");
    }
    // No key: nothing shown, nothing made.
    {
        host::Registry reg(host::RootKey::LocalMachine);
        ASSERT_TRUE(reg.deleteKey(settings::kKeyPath));
    }
    settings::addToCleanedTotal(1, [](std::int32_t) { ADD_FAILURE(); });
    host::Registry reg(host::RootKey::LocalMachine);
    EXPECT_FALSE(reg.openKey(settings::kKeyPath, false));
}

// --- The scan run and the deletion run ---------------------------------------------------------

std::vector<std::string> rowsOf(const ResultModel& rows, const testsupport::Sandbox& sb) {
    std::vector<std::string> out;
    for (int i = 0; i < rows.size(); ++i)
        out.push_back(rows.fullPath(i).substr(sb.root().size()) + "|" +
                      std::to_string(rows.kilobytes(i)));
    return out;
}

TEST(ScanRun, ADrivesOwnFilesAreNotSearchedAFoldersAre) {
    testsupport::Sandbox sb;
    sb.writeFileOfSize("d/top.tmp", 2048);
    sb.writeFileOfSize("d/sub/low.bak", 1024);
    sb.writeFileOfSize("d/sub/both.bak.tmp", 4096); // one row, under the first type that fits
    sb.writeFileOfSize("e/other.tmp", 0);
    const struct {
        nimbrel::ScanRoots kind;
        std::vector<std::string> rows;
        std::int64_t found;
    } cases[] = {
        {nimbrel::ScanRoots::Drives, {"/d/sub/both.bak.tmp|4", "/d/sub/low.bak|1"}, 5},
        {nimbrel::ScanRoots::Folders,
         {"/d/sub/both.bak.tmp|4", "/d/sub/low.bak|1", "/e/other.tmp|0", "/d/top.tmp|2"},
         7},
    };
    for (const auto& c : cases) {
        ResultModel rows;
        std::vector<std::string> told;
        const std::int64_t found = nimbrel::scanRun(
            rows, {sb.path("d"), sb.path("e")}, {"*.TMP", "*.BAK"},
            {.collecting = {},
             .walked = [&](std::size_t) { told.push_back("walked"); },
             .stopped = [&] { told.push_back("stopped"); },
             .searching = [&] { told.push_back("searching"); },
             .searched = [&](std::int64_t kb) { told.push_back(std::to_string(kb)); }},
            c.kind);
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(rowsOf(rows, sb), c.rows);
        // Each root walked, then each pattern searched with the running total.
        const std::int64_t afterTmp = c.kind == nimbrel::ScanRoots::Drives ? 4 : 6;
        EXPECT_EQ(told, (std::vector<std::string>{"walked", "walked", "searching",
                                                  std::to_string(afterTmp), "searching",
                                                  std::to_string(c.found)}));
        for (int i = 0; i < rows.size(); ++i)
            EXPECT_FALSE(rows.isChecked(i));
    }
}

// A stop ends the walk: the roots after it are not walked, the run says it was stopped, and the
// files the walk found up to then still become rows, counted in the found total. A stop
// requested before the run walks nothing.
TEST(ScanRun, AStopEndsTheWalkAndWhatItFoundStillBecomesRows) {
    testsupport::Sandbox sb;
    sb.writeFileOfSize("c/a/one.bak", 1024);
    sb.writeFileOfSize("c/a/two.tmp", 2048);
    sb.writeFileOfSize("e/b/three.bak", 4096);
    const std::vector<std::string> roots = {sb.path("c"), sb.path("e")};
    for (const bool early : {false, true}) {
        SCOPED_TRACE(early ? "stopped before the run" : "stopped after the first drive");
        std::stop_source stop;
        if (early)
            stop.request_stop();
        nimbrel::ScanOptions options;
        options.stop = stop.get_token();
        std::vector<std::string> told;
        ResultModel rows;
        const std::int64_t found = nimbrel::scanRun(
            rows, roots, {"*.BAK", "*.TMP"},
            {.collecting = {},
             .walked =
                 [&](std::size_t) {
                     told.push_back("walked");
                     stop.request_stop();
                 },
             .stopped = [&] { told.push_back("stopped"); },
             .searching = [&] { told.push_back("searching"); },
             .searched = [&](std::int64_t kb) { told.push_back(std::to_string(kb)); }},
            nimbrel::ScanRoots::Drives, options);
        if (early) {
            EXPECT_EQ(told,
                      (std::vector<std::string>{"stopped", "searching", "0", "searching", "0"}));
            EXPECT_EQ(rows.size(), 0);
            EXPECT_EQ(found, 0);
        } else {
            EXPECT_EQ(told, (std::vector<std::string>{"walked", "stopped", "searching", "1",
                                                      "searching", "3"}));
            EXPECT_EQ(rowsOf(rows, sb),
                      (std::vector<std::string>{"/c/a/one.bak|1", "/c/a/two.tmp|2"}));
            EXPECT_EQ(found, 3);
        }
    }
}

// A folder that cannot be opened for another reason than missing rights (here: no descriptor
// left) ends the run with the error and that folder, the way the window's handlers end on an
// error; it is never passed over as if it had vanished. Run in a child that may open only two
// descriptors more than it holds.
TEST(ScanRun, AFolderThatCannotBeOpenedEndsTheRunWithItsError) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizers' own checks need descriptors, which this test takes away";
#endif
    testsupport::Sandbox sb;
    sb.writeFileOfSize("d/a/b/c.tmp", 1);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(fds[0]);
        std::string said = "no error";
        ResultModel rows;
        // Standard input, output and error, the pipe as descriptor 3, nothing else; room for
        // two more: the folder and one below it, not a third.
        ::dup2(fds[1], 3);
        ::close_range(4, ~0U, 0);
        const rlimit limit{6, 6};
        ::setrlimit(RLIMIT_NOFILE, &limit);
        try {
            nimbrel::scanRun(rows, {sb.path("d")}, {"*.tmp"}, {}, nimbrel::ScanRoots::Folders,
                             {.threads = 1});
        } catch (const host::InOutError& e) {
            said = std::string(e.what()) + "|" + e.path();
        }
        (void)!::write(3, said.data(), said.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string said;
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        said.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    ::waitpid(pid, nullptr, 0);
    EXPECT_EQ(said, "Too many open files|" + sb.path("d/a/b"));
}

TEST(DeletionRun, DeletesTheTickedRowsSummingWhatWentAndDropsTheirRows) {
    testsupport::Sandbox sb;
    sb.writeFileOfSize("d/x/a.tmp", 2048);
    sb.writeFileOfSize("d/x/b.tmp", 1024);
    sb.writeFileOfSize("d/x/gone.tmp", 8192);
    sb.writeFileOfSize("d/x/kept.tmp", 4096);
    sb.writeFileOfSize("d/x/readonly.tmp", 16384);
    ::chmod(sb.path("d/x/readonly.tmp").c_str(), 0444);
    ResultModel rows;
    nimbrel::scanRun(rows, {sb.path("d")}, {"*.tmp"});
    ASSERT_EQ(rows.size(), 5);
    for (int i = 0; i < rows.size(); ++i)
        rows.setChecked(i, rows.name(i) != "kept.tmp");
    // Grown after the scan: the row's size is the one counted.
    sb.writeFileOfSize("d/x/a.tmp", 100 * 1024);
    // Vanished after the scan: nothing counted, the row goes all the same.
    ASSERT_EQ(::unlink(sb.path("d/x/gone.tmp").c_str()), 0);

    std::vector<std::string> deleting;
    int done = 0;
    const std::int64_t sum = nimbrel::deletionRun(
        rows,
        {.deleting = [&](const std::string& p) { deleting.push_back(p.substr(sb.root().size())); },
         .done = [&] { ++done; }});
    EXPECT_EQ(sum, 2 + 1);
    EXPECT_EQ(deleting, (std::vector<std::string>{"/d/x/a.tmp", "/d/x/b.tmp", "/d/x/gone.tmp",
                                                  "/d/x/readonly.tmp"}));
    EXPECT_EQ(done, 4);
    EXPECT_EQ(rowsOf(rows, sb), std::vector<std::string>{"/d/x/kept.tmp|4"});
    EXPECT_FALSE(sb.exists("d/x/a.tmp"));
    EXPECT_TRUE(sb.exists("d/x/readonly.tmp"));

    // Nothing ticked: nothing deleted, nothing told.
    nimbrel::DeletionRunReport silent;
    silent.done = [] { ADD_FAILURE(); };
    EXPECT_EQ(nimbrel::deletionRun(rows, silent), 0);
    EXPECT_EQ(rows.size(), 1);
}

TEST(DeletionRun, ASumPastTwoTebibytesIsCountedTruly) {
    testsupport::Sandbox sb;
    sb.makeDirs("d/x");
    for (const char* name : {"d/x/one.dmp", "d/x/two.dmp"}) {
        if (!makeSparse(sb, name, kTiB + kTiB / 2))
            GTEST_SKIP() << "no sparse files of 1.5 TiB here";
    }
    ResultModel rows;
    EXPECT_EQ(nimbrel::scanRun(rows, {sb.path("d")}, {"*.DMP"}), 3 * kTiB / 1024);
    rows.setAllChecked(true);
    EXPECT_EQ(nimbrel::deletionRun(rows), 3 * kTiB / 1024);
    EXPECT_EQ(rows.size(), 0);
}

// --- The lists the user edits ------------------------------------------------------------------

TEST(DirectoryList, KeepsEntriesSortedWithCaseIgnoredAndEqualOnesInTheOrderAdded) {
    nimbrel::DirectoryList list;
    std::vector<std::size_t> rows;
    for (const char* e : {"/srv/Work", "/data/temp", "/SRV/work", "/b", "/A", "/a", "\xff/x"})
        rows.push_back(list.add(e));
    EXPECT_EQ(rows, (std::vector<std::size_t>{0, 0, 2, 0, 0, 1, 6}));
    EXPECT_EQ(list.entries(), (std::vector<std::string>{"/A", "/a", "/b", "/data/temp", "/srv/Work",
                                                        "/SRV/work", "\xff/x"}));
    list.remove(1);
    EXPECT_EQ(list.at(1), "/b");
    EXPECT_THROW(list.remove(6), std::out_of_range);
    list.assign({"z", "Y", "x"});
    EXPECT_EQ(list.entries(), (std::vector<std::string>{"x", "Y", "z"}));
}

TEST(FileTypeList, KeepsTheOrderAddedAndEachEntrysTick) {
    nimbrel::FileTypeList types;
    types.assign(nimbrel::defaultFileTypes());
    ASSERT_EQ(types.size(), 19u);
    EXPECT_FALSE(types.anyTicked());
    EXPECT_EQ(types.append("*.BAK"), 19u); // duplicates are allowed
    types.setTicked(19, true);
    types.setTicked(1, true);
    EXPECT_EQ(types.tickedPatterns(), (std::vector<std::string>{"*.TMP", "*.BAK"}));
    types.remove(0); // the ticks move up with their entries
    EXPECT_EQ(types.tickedPatterns(), (std::vector<std::string>{"*.TMP", "*.BAK"}));
    EXPECT_TRUE(types.ticked(0));
    types.setAllTicked(false);
    EXPECT_FALSE(types.anyTicked());
    EXPECT_EQ(types.patterns().back(), "*.BAK");
    EXPECT_THROW(types.remove(19), std::out_of_range);
}

} // namespace
