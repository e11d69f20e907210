// What the programs keep between runs, through the settings module alone: the rules around the
// settings key, the start's read and completion, each write, where the list files live, and what
// a registry file that cannot be used, a home that cannot be written and writers in other
// processes do to it.
#include <host/storage/settings.h>

#include <host/base/errors.h>
#include <host/desktop/autostart.h>
#include <host/registry/registry.h>

#include <support/processes.h>
#include <support/sandbox.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
namespace settings = nimbrel::settings;
using settings::addKilobytes;
using settings::formatCleanedTotal;
using testsupport::Sandbox;

// The total is divided by 1000 and cut toward zero to one decimal, never rounded. 199 kilobytes is
// 0.199 and shows as 0.1MB. 12048 is 12.048, cut to 12.0, and shows as 12MB with no trailing zero.
// The largest int32 checks that the cut holds at the top of the range, and -150 shows that a
// negative total keeps its sign after the cut.
TEST(CleanedTotal, ShowsMegabytesCutToOneDecimal) {
    const struct {
        std::int32_t kilobytes;
        const char* shown;
    } cases[] = {
        {0, "0MB"},
        {99, "0MB"},
        {100, "0.1MB"},
        {150, "0.1MB"},
        {199, "0.1MB"},
        {1000, "1MB"},
        {1999, "1.9MB"},
        {12345, "12.3MB"},
        {12048, "12MB"},
        {1000000, "1000MB"},
        {123456789, "123456.7MB"},
        {2147483647, "2147483.6MB"},
        {-150, "-0.1MB"},
    };
    // The streamed kilobytes name the failing case in the gtest message, since the cases carry no
    // label of their own.
    for (const auto& c : cases)
        EXPECT_EQ(formatCleanedTotal(c.kilobytes, "."), c.shown) << c.kilobytes;
}

// Only the decimal mark follows the argument. The unit stays MB and the minus sign stays in front.
TEST(CleanedTotal, UsesTheGivenDecimalSeparator) {
    EXPECT_EQ(formatCleanedTotal(1999, ","), "1,9MB");
    EXPECT_EQ(formatCleanedTotal(1000, ","), "1MB"); // a whole value shows no separator
    EXPECT_EQ(formatCleanedTotal(-150, ","), "-0,1MB");
}

// addKilobytes saturates instead of wrapping. A sum above the int32 maximum comes back as the
// maximum, so max - 1 plus 2 gives max and max plus max gives max. A sum below the minimum comes
// back as the minimum. Sums inside the range, negative ones included (-5 + 3 = -2), come back
// exact.
TEST(CleanedTotal, SumStopsAtTheLimitInsteadOfWrapping) {
    constexpr std::int32_t max = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t min = std::numeric_limits<std::int32_t>::min();
    const struct {
        std::int32_t total, added, sum;
    } cases[] = {
        {10000, 2048, 12048}, {0, 0, 0},     {max - 1, 1, max}, {max - 1, 2, max},
        {max, max, max},      {max, 0, max}, {-5, 3, -2},       {min, -1, min},
    };
    for (const auto& c : cases)
        EXPECT_EQ(addKilobytes(c.total, c.added), c.sum) << c.total << " + " << c.added;
}

// The whole path goes inside double quotes, so a path with a space such as this one stays one
// quoted word, and auto follows after one space outside the quotes.
TEST(StartupCommand, QuotesTheProgramPath) {
    EXPECT_EQ(settings::startupCommand("/opt/my apps/Nimbrel"), "\"/opt/my apps/Nimbrel\" auto");
}

// The message of the error `f` raises, "(none)" when it raises none.
std::string errorOf(const std::function<void()>& f) {
    // Only host::Error is caught. Any other exception passes through and fails the calling test.
    // The message is copied into the returned string while the exception object still exists.
    try {
        f();
    } catch (const host::Error& e) {
        return e.what();
    }
    return "(none)";
}

// Every file and folder below `folder`, relative to it.
std::vector<std::string> everythingIn(const std::string& folder) {
    std::vector<std::string> found;
    // The error_code overloads end the walk instead of throwing. A home that does not exist yet
    // therefore yields an empty list rather than an error.
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec))
        found.push_back(fs::relative(it->path(), folder).string());
    // Sorting makes two walks comparable with ==, because the directory order is not fixed.
    std::sort(found.begin(), found.end());
    return found;
}

// An empty list stands both for a key that cannot be opened and for a key with no values.
std::vector<std::string> storedNames() {
    host::Registry reg(host::RootKey::LocalMachine);
    if (!reg.openKey(settings::kKeyPath, false))
        return {};
    return reg.valueNames();
}

// EXPECT is used rather than ASSERT because gtest's ASSERT cannot be used in a function that
// returns a value. A key that fails to open is recorded as a failure, and the read still goes on.
std::int32_t storedInteger(std::string_view name) {
    host::Registry reg(host::RootKey::LocalMachine);
    EXPECT_TRUE(reg.openKey(settings::kKeyPath, false));
    return reg.readInteger(name);
}

// Each test gets a fresh Sandbox, and SetUp points the list files into its prog folder. TearDown
// sets the folder back to empty, so no later test keeps this sandbox's path.
class Settings : public ::testing::Test {
protected:
    void SetUp() override { settings::setListFileDirectory(sb.path("prog")); }
    void TearDown() override { settings::setListFileDirectory({}); }
    Sandbox sb;
};

// A key holding InstallDir and Temp only counts as incomplete, so the preview ignores the stored
// Temp of 1 and reports all five folders off. The two stored names show that the checks themselves
// added nothing.
TEST_F(Settings, FirstStartCompletesTheKeyAndReadsTheInitialValues) {
    // As setup leaves it: InstallDir only (and here an option of an earlier installation).
    settings::setInstallDir("/opt/Nimbrel");
    {
        host::Registry reg(host::RootKey::LocalMachine);
        ASSERT_TRUE(reg.openKey(settings::kKeyPath, false));
        EXPECT_EQ(reg.readString(settings::kInstallDir), "/opt/Nimbrel");
        reg.writeInteger(settings::kTemp, 1);
    }
    EXPECT_FALSE(settings::keyComplete());
    // What the start would read: the initial values, though the key holds Temp on.
    EXPECT_EQ(settings::readAsStartWould().tickedSystemFolders(), (std::array<bool, 5>{}));
    EXPECT_EQ(storedNames().size(), 2u);

    // Completion resets the earlier Temp as well: the snapshot afterwards has all five system
    // folders off. InstallDir is overwritten with this argument, trailing slash included.
    settings::completeKey("/home/u/Nimbrel/");
    EXPECT_TRUE(settings::keyComplete());
    // The two names already present come first, followed by the six that completion adds.
    EXPECT_EQ(storedNames(),
              (std::vector<std::string>{"InstallDir", "Temp", "Recent", "Cache", "History",
                                        "Cookies", "StClean", "Cleaned"}));
    const settings::Snapshot read = settings::read();
    ASSERT_TRUE(read.keyOpens);
    EXPECT_EQ(read.tickedSystemFolders(), (std::array<bool, 5>{}));
    EXPECT_FALSE(read.startAtLogin.flag());
    EXPECT_EQ(read.cleaned.number(), 0);
    host::Registry reg(host::RootKey::LocalMachine);
    ASSERT_TRUE(reg.openKey(settings::kKeyPath, false));
    EXPECT_EQ(reg.readString(settings::kInstallDir), "/home/u/Nimbrel/");
}

// read() does not throw on a bad value. Each field keeps either its value or the error of reading
// it, and the error surfaces only when flag() or number() is called. In this setup, Temp at 7
// counts as on. Cookies written as binary gives a type error, and the deleted StClean gives a
// missing-data error.
TEST_F(Settings, SnapshotKeepsEachValueOrTheErrorOfReadingIt) {
    settings::completeKey("/opt/Nimbrel/");
    {
        host::Registry reg(host::RootKey::LocalMachine);
        ASSERT_TRUE(reg.openKey(settings::kKeyPath, false));
        reg.writeInteger(settings::kTemp, 7); // any number but 0 is on
        reg.writeBinary(settings::kCookies, std::string("\x01", 1));
        reg.writeInteger(settings::kCleaned, 12345);
        reg.deleteValue(settings::kStClean);
    }
    const settings::Snapshot read = settings::read();
    EXPECT_TRUE(read.systemFolders[0].flag());
    EXPECT_FALSE(read.systemFolders[1].flag());
    // Index 4 is the fifth system folder, Cookies, the one written as binary above.
    EXPECT_EQ(errorOf([&] { read.systemFolders[4].flag(); }), "Invalid data type for 'Cookies'");
    EXPECT_EQ(errorOf([&] { read.startAtLogin.flag(); }), "Failed to get data for 'StClean'");
    EXPECT_EQ(read.cleaned.number(), 12345);
    // Taken in the start's order, the first value that cannot be read stops the reader.
    EXPECT_EQ(errorOf([&] { read.tickedSystemFolders(); }), "Invalid data type for 'Cookies'");
    // Seven values: the start would reset them, so nothing stops it.
    EXPECT_EQ(settings::readAsStartWould().tickedSystemFolders(), (std::array<bool, 5>{}));
    {
        host::Registry reg(host::RootKey::LocalMachine);
        ASSERT_TRUE(reg.openKey(settings::kKeyPath, false));
        // With StClean back, the key holds all eight values again. The start would no longer reset
        // it, so the preview now reaches the binary Cookies value and stops there.
        reg.writeInteger(settings::kStClean, 0);
    }
    EXPECT_EQ(errorOf([] { settings::readAsStartWould().tickedSystemFolders(); }),
              "Invalid data type for 'Cookies'");
}

// Every case starts from a freshly completed key in which Cookies is set to 1 and Cleaned to
// 10000. A write that touched or reset other values would therefore show against these non-initial
// values. setSystemFolder takes tags from 1 to 5, not indexes: tag 3 is Cache and tag 5 is
// Cookies. The case with the int64 maximum shows the stored total stopping at the int32 maximum.
TEST_F(Settings, EachWriteStoresItsValuesAndNothingElse) {
    const struct {
        const char* what;
        std::function<void()> write;
        std::vector<std::pair<std::string_view, std::int32_t>> stored;
    } cases[] = {
        {"a system folder on", [] { settings::setSystemFolder(3, true); }, {{"Cache", 1}}},
        {"a system folder off", [] { settings::setSystemFolder(5, false); }, {{"Cookies", 0}}},
        {"start at login",
         [] { settings::setStartAtLogin(true, "/opt/my apps/Nimbrel"); },
         {{"StClean", 1}}},
        {"kilobytes to the total", [] { settings::addToCleanedTotal(2048); }, {{"Cleaned", 12048}}},
        {"kilobytes past the limit",
         [] { settings::addToCleanedTotal(std::numeric_limits<std::int64_t>::max()); },
         {{"Cleaned", std::numeric_limits<std::int32_t>::max()}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Completing again also clears what the previous case wrote, as the first test shows for
        // Temp.
        settings::completeKey("/opt/Nimbrel/");
        {
            host::Registry reg(host::RootKey::LocalMachine);
            ASSERT_TRUE(reg.openKey(settings::kKeyPath, false));
            reg.writeInteger(settings::kCookies, 1);
            reg.writeInteger(settings::kCleaned, 10000);
        }
        c.write();
        // Each system folder is checked through its tag. The expected value is the baseline,
        // Cookies 1 and the rest 0, unless the case names that value.
        for (int tag = 1; tag <= 5; ++tag) {
            const std::string_view name = settings::systemFolderValueName(tag);
            std::int32_t expected = name == settings::kCookies ? 1 : 0;
            for (const auto& [n, v] : c.stored)
                if (n == name)
                    expected = v;
            EXPECT_EQ(storedInteger(name), expected) << name;
        }
        // Cleaned stays 10000 and StClean 0 unless the case names them. A case that names StClean
        // is the start-at-login one, which must also leave the quoted Run entry.
        std::int32_t cleaned = 10000;
        bool startAtLogin = false;
        for (const auto& [n, v] : c.stored) {
            cleaned = n == settings::kCleaned ? v : cleaned;
            startAtLogin = startAtLogin || n == settings::kStClean;
        }
        EXPECT_EQ(storedInteger(settings::kCleaned), cleaned);
        EXPECT_EQ(storedInteger(settings::kStClean), startAtLogin ? 1 : 0);
        // Turning start at login on stores both StClean and an autostart Run entry. That entry
        // holds startupCommand's quoted form of the path.
        EXPECT_EQ(host::autostart::readValue(host::autostart::Kind::Run, settings::kRunValueName),
                  startAtLogin ? std::optional<std::string>("\"/opt/my apps/Nimbrel\" auto")
                               : std::nullopt);
        // Switching off with an empty path removes the Run entry, so the next case starts without
        // one.
        settings::setStartAtLogin(false, "");
        EXPECT_FALSE(
            host::autostart::readValue(host::autostart::Kind::Run, settings::kRunValueName));
    }

    // The total is shown before it is stored; without a key nothing is shown or stored.
    settings::completeKey("/opt/Nimbrel/");
    // The callback receives the new sum, not the added amount: 10000 followed by 5 hands it 10005.
    settings::addToCleanedTotal(10000);
    std::vector<std::int32_t> shown;
    settings::addToCleanedTotal(5, [&](std::int32_t total) { shown.push_back(total); });
    EXPECT_EQ(shown, std::vector<std::int32_t>{10005});
    {
        host::Registry reg(host::RootKey::LocalMachine);
        // Once the key is deleted, none of the three writes below recreates it. The callback is
        // not called a second time, no name appears and no Run entry is made.
        ASSERT_TRUE(reg.deleteKey(settings::kKeyPath));
    }
    settings::addToCleanedTotal(5, [&](std::int32_t total) { shown.push_back(total); });
    settings::setSystemFolder(1, true);
    settings::setStartAtLogin(true, "/opt/Nimbrel");
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_TRUE(storedNames().empty());
    EXPECT_FALSE(host::autostart::readValue(host::autostart::Kind::Run, settings::kRunValueName));
}

// Each entry is written with CRLF after it, the last one included, in the order given. Saving an
// empty directory list removes nb.ini, so loading it again gives nullopt. An empty file-type list
// instead leaves NBext.ini as an empty file, which loads as an empty vector.
TEST_F(Settings, ListsAreSavedWholeAndAnEmptyDirectoryListHasNoFile) {
    // A list that was never saved loads as nullopt, which differs from an empty list.
    EXPECT_EQ(settings::loadDirectories(), std::nullopt);
    EXPECT_EQ(settings::loadFileTypes(), std::nullopt);
    settings::saveDirectories({"/b", "/a"});
    settings::saveFileTypes({"*.BAK"});
    EXPECT_EQ(sb.readFile("prog/nb.ini"), "/b\r\n/a\r\n");
    EXPECT_EQ(settings::loadDirectories(), (std::vector<std::string>{"/b", "/a"}));
    EXPECT_EQ(settings::loadFileTypes(), std::vector<std::string>{"*.BAK"});
    settings::saveDirectories({});
    settings::saveFileTypes({});
    EXPECT_FALSE(sb.exists("prog/nb.ini"));
    EXPECT_EQ(sb.readFile("prog/NBext.ini"), "");
    EXPECT_EQ(settings::loadFileTypes(), std::vector<std::string>{});

    // The settings folder is made when the first list is saved there.
    settings::setListFileDirectory(sb.path("home/.config/nimbrel"));
    settings::saveFileTypes({"*.TMP"});
    EXPECT_EQ(sb.readFile("home/.config/nimbrel/NBext.ini"), "*.TMP\r\n");
}

TEST_F(Settings, ReadingCreatesNothing) {
    // A fresh account: no settings folder, no registry, no lock file, no list file. Everything a
    // start, a preview or setup reads before it writes leaves the home as it was.
    settings::setListFileDirectory({});
    // Every read-only entry point is called between the two walks of the home. Any file or folder
    // one of them made would make the sorted trees differ.
    const std::vector<std::string> before = everythingIn(sb.home());
    EXPECT_FALSE(settings::keyComplete());
    const settings::Snapshot read = settings::read();
    EXPECT_FALSE(read.keyOpens);
    EXPECT_EQ(settings::readAsStartWould().tickedSystemFolders(), (std::array<bool, 5>{}));
    // The machine facts and the system folders of a fresh registry, from memory.
    EXPECT_EQ(settings::shellFolder("Recent"), sb.path("home/.local/share/RecentDocuments"));
    EXPECT_EQ(settings::shellFolder("History"), "");
    EXPECT_EQ(settings::programFilesDirectory(), sb.path("home/.local/opt"));
    EXPECT_EQ(settings::loadDirectories(), std::nullopt);
    EXPECT_EQ(settings::loadFileTypes(), std::nullopt);
    // Asking where the list files live must not make that folder either.
    settings::listFileDirectory();
    EXPECT_EQ(everythingIn(sb.home()), before);

    // The first write makes what it needs, the machine facts included.
    settings::completeKey("/opt/Nimbrel/");
    // The lock file sits in the settings folder under .config, so completing the key makes that
    // folder too.
    EXPECT_TRUE(sb.exists("home/.config/nimbrel/registry.lock"));
    host::Registry reg(host::RootKey::LocalMachine);
    ASSERT_TRUE(reg.openKey("\\Software\\Microsoft\\Windows\\CurrentVersion", false));
    EXPECT_EQ(reg.readString("ProgramFilesDir"), sb.path("home/.local/opt"));
}

// What each operation raises when the registry file it needs cannot be used, for each way of
// being unusable; the file is left exactly as it was.
TEST_F(Settings, UnusableRegistryFileIsAnErrorEverywhereAndStaysAsItIs) {
    // The system-folder use is the only one in the table marked to need the CurrentUser file.
    // Every other use meets the planted LocalMachine file.
    const std::string hive = host::Registry::hivePath(host::RootKey::LocalMachine);
    const std::string userHive = host::Registry::hivePath(host::RootKey::CurrentUser);
    const struct {
        const char* what;
        std::function<void(const std::string& path)> plant;
        std::string error; // "@" stands for the file's path
    } kinds[] = {
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
         "Cannot open file @"},
        {"larger than 64 MB",
         [](const std::string& p) {
             std::ofstream(p) << "REGEDIT4\n";
             // The file is grown to one byte past 64 << 20. Its start is still a valid header, so
             // only the size makes it unusable.
             fs::resize_file(p, (64u << 20) + 1);
         },
         "Cannot open file @"},
        {"not a registry file",
         [](const std::string& p) { std::ofstream(p) << "REGEDIT4\n\n\"Temp\"=dword:1\n"; },
         "Registry file @, line 3: a value stands before the first [key] line"},
    };
    const struct {
        const char* what;
        bool userHive;
        std::function<void()> use;
    } uses[] = {
        {"completeness", false, [] { settings::keyComplete(); }},
        {"completion", false, [] { settings::completeKey("/opt/Nimbrel/"); }},
        {"start's read", false, [] { settings::read(); }},
        {"preview's read", false, [] { settings::readAsStartWould(); }},
        {"option", false, [] { settings::setSystemFolder(1, true); }},
        {"start at login", false, [] { settings::setStartAtLogin(true, "/opt/Nimbrel"); }},
        {"cleaned total", false, [] { settings::addToCleanedTotal(1); }},
        {"program folder", false, [] { settings::programFilesDirectory(); }},
        {"uninstall entry", false, [] { settings::registerUninstall("/bin/NBUnInst.exe", {}); }},
        {"installation folder", false, [] { settings::setInstallDir("/opt/Nimbrel"); }},
        {"uninstallation", false, [] { settings::unregisterInstallation("/bin/NBUnInst.exe"); }},
        {"system folder", true, [] { settings::shellFolder("Recent"); }},
    };
    for (const auto& kind : kinds) {
        for (const auto& use : uses) {
            SCOPED_TRACE(std::string(kind.what) + ", " + use.what);
            const std::string path = use.userHive ? userHive : hive;
            // The settings folder is removed and made again for each pair. Every use then meets
            // only the planted file, with no lock file or hive left by the previous pair.
            fs::remove_all(sb.path("home/.config/nimbrel"));
            fs::create_directories(sb.path("home/.config/nimbrel"));
            kind.plant(path);
            // lstat looks at the planted entry itself, FIFO included. Equal inode, size and
            // modification nanoseconds show the file was neither replaced, truncated nor written.
            struct stat before {};
            ASSERT_EQ(lstat(path.c_str(), &before), 0);

            std::string error = kind.error;
            // The @ marker is replaced by the real hive path, so each expected message names the
            // file.
            error.replace(error.find('@'), 1, path);
            EXPECT_EQ(errorOf(use.use), error);
            struct stat after {};
            ASSERT_EQ(lstat(path.c_str(), &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_size, before.st_size);
            EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
            // A failed registry use must not have left a Run entry behind either.
            EXPECT_FALSE(
                host::autostart::readValue(host::autostart::Kind::Run, settings::kRunValueName));
        }
    }
}

// Only root can run code as kOtherUid, so the test is skipped otherwise. The sandbox root, the
// home and .config get mode 0755 and stay owned by root, so the other user can read them but
// create nothing. The child returns a separate code for each failed check: 1 if the key seems
// present, 2 if no program folder is given, 3 if saving a list does not fail with a create error.
TEST_F(Settings, HomeThatCannotBeWrittenReadsAndLetsTheStartGoOn) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run a part as another user";
    // The home belongs to root; the user may read it and write nothing in it.
    sb.makeDirs("home/.config");
    fs::permissions(sb.root(), fs::perms(0755));
    fs::permissions(sb.home(), fs::perms(0755));
    fs::permissions(sb.path("home/.config"), fs::perms(0755));
    settings::setListFileDirectory({});
    const int status = testsupport::runAsUser(testsupport::kOtherUid, [] {
        if (settings::keyComplete() || settings::read().keyOpens)
            return 1;
        settings::completeKey("/opt/Nimbrel/"); // passed over: the key cannot be made
        // These writes must return without raising, or the child would never reach its final
        // return of 0.
        settings::setSystemFolder(1, true);
        settings::addToCleanedTotal(5);
        // A program folder must still come back even though the machine facts cannot be stored.
        if (settings::programFilesDirectory().empty())
            return 2;
        // rfind with position 0 checks that the message starts with the prefix.
        if (errorOf([] { settings::saveFileTypes({"*.BAK"}); }).rfind("Cannot create file ", 0) !=
            0)
            return 3;
        return 0;
    });
    EXPECT_EQ(status, 0);
    // Nothing was made under .config: neither the settings folder nor a lock file.
    EXPECT_EQ(everythingIn(sb.path("home/.config")), std::vector<std::string>{});
}

TEST_F(Settings, WritersInOtherProcessesLoseNoUpdate) {
    // The key is completed before forking, so each child finds all eight values.
    settings::completeKey("/opt/Nimbrel/");
    // Two cleaners adding to the total while a third ticks and unticks an option.
    const auto spawn = [](std::function<void()> body) {
        const pid_t pid = fork();
        if (pid == 0) {
            int code = 0;
            try {
                body();
            } catch (...) {
                code = 1;
            }
            // _exit skips atexit handlers and any stdio buffers copied by fork. The child
            // therefore does not repeat the parent's end-of-program work.
            _exit(code);
        }
        return pid;
    };
    const pid_t adders[] = {
        spawn([] {
            for (int i = 0; i < 100; ++i)
                settings::addToCleanedTotal(1);
        }),
        spawn([] {
            for (int i = 0; i < 100; ++i)
                settings::addToCleanedTotal(2);
        }),
        spawn([] {
            for (int i = 0; i < 101; ++i)
                settings::setSystemFolder(2, i % 2 == 0);
        }),
    };
    // A child that caught any exception exits with 1, so an error raised by a write shows here as
    // a failed status.
    for (const pid_t pid : adders) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // One hundred adds of 1 and one hundred adds of 2 reach 300 only if no process's read, add and
    // write overlapped another's.
    EXPECT_EQ(storedInteger(settings::kCleaned), 300);
    // Tag 2 is written 101 times, on for even i. The last write, at i = 100, is on, so Recent ends
    // at 1.
    EXPECT_EQ(storedInteger(settings::kRecent), 1);
    // The key still holds every value, so no interleaved write dropped or reset one.
    EXPECT_TRUE(settings::keyComplete());
}

// --- Where the list files live --------------------------------------------------------------

TEST(ListFileFolder, BesideTheProgramOnlyWhenTheFolderAndItsListsAreTheUsersAlone) {
    // Each case builds prog with mode 0755, owned by the running root user, and then changes one
    // thing. The list files go beside the program only when nothing there can be written by anyone
    // else. In the link cases, the owner of the link's target decides the result.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to give files to another user";
    Sandbox sb;
    const uid_t other = testsupport::kOtherUid;
    const struct {
        const char* what;
        std::function<void(const std::string& folder)> make;
        bool beside;
    } cases[] = {
        {"the user's folder", [](const std::string&) {}, true},
        {"with the user's lists",
         [](const std::string& f) {
             std::ofstream(f + "/nb.ini") << "/a\r\n";
             std::ofstream(f + "/NBext.ini") << "*.BAK\r\n";
             // A list readable by all, 0644, is still accepted. Only write access for others
             // refuses it, as the 0666 case shows.
             fs::permissions(f + "/nb.ini", fs::perms(0644));
         },
         true},
        {"a link of the user's to a list of the user's",
         [&](const std::string& f) {
             std::ofstream(sb.path("mine.ini")) << "/a\r\n";
             fs::create_symlink(sb.path("mine.ini"), f + "/nb.ini");
         },
         true},
        {"others may write the folder (sticky, like /tmp)",
         [](const std::string& f) { fs::permissions(f, fs::perms(01777)); }, false},
        {"the group may write the folder",
         [](const std::string& f) { fs::permissions(f, fs::perms(0775)); }, false},
        {"another user's folder",
         [&](const std::string& f) { ASSERT_EQ(chown(f.c_str(), other, other), 0); }, false},
        {"another user's list",
         [&](const std::string& f) {
             std::ofstream(f + "/NBext.ini") << "*\r\n";
             ASSERT_EQ(chown((f + "/NBext.ini").c_str(), other, other), 0);
         },
         false},
        {"a list others may write",
         [](const std::string& f) {
             std::ofstream(f + "/nb.ini") << "/a\r\n";
             fs::permissions(f + "/nb.ini", fs::perms(0666));
         },
         false},
        {"a link of the user's to another user's list",
         [&](const std::string& f) {
             std::ofstream(sb.path("theirs.ini")) << "/a\r\n";
             ASSERT_EQ(chown(sb.path("theirs.ini").c_str(), other, other), 0);
             fs::create_symlink(sb.path("theirs.ini"), f + "/nb.ini");
         },
         false},
        {"the installed command's folder",
         [&](const std::string& f) { fs::create_directory_symlink(f, sb.path("bin")); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Leftovers from the previous case are removed first, because cases plant different files
        // and links.
        fs::remove_all(sb.path("prog"));
        fs::remove_all(sb.path("bin"));
        fs::remove(sb.path("mine.ini"));
        fs::remove(sb.path("theirs.ini"));
        sb.makeDirs("prog");
        fs::permissions(sb.path("prog"), fs::perms(0755));
        c.make(sb.path("prog"));
        // The second argument lists command folders. The last case links bin to prog, so a program
        // folder reached through one of them is refused.
        EXPECT_EQ(settings::listFilesBesideProgram(sb.path("prog") + "/",
                                                   {sb.path("usr/bin"), sb.path("bin")}),
                  c.beside);
    }
    // A folder that does not exist is never chosen, even with no command folders to compare
    // against.
    EXPECT_FALSE(settings::listFilesBesideProgram(sb.path("no such folder"), {}));
}

} // namespace
