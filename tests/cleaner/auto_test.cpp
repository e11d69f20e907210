// The program itself started as "Nimbrel auto" with no display: it cleans, adds to the total,
// refreshes its autostart entry and ends by itself.
#include <host/storage/settings.h>

#include <host/desktop/desktopentry.h>
#include <host/registry/registry.h>

#include <support/processes.h>
#include <support/sandbox.h>

#include <QProcess>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace settings = nimbrel::settings;

// Runs the program as an unattended run starts it: no display, no runtime folder.
testsupport::Finished runWithoutDisplay(const testsupport::Sandbox& sb, const std::string& program,
                                        const std::vector<std::string>& args) {
    return testsupport::runWithoutDisplay(program, args, sb.root());
}

std::string copyProgram(const testsupport::Sandbox& sb) {
    sb.makeDirs("app dir");
    const std::string program = sb.path("app dir/Nimbrel");
    std::filesystem::copy_file(NIMBREL_PROGRAM, program);
    return program;
}

TEST(AutoMode, CleansAndEndsWithoutADisplay) {
    testsupport::Sandbox sb;
    const std::string program = copyProgram(sb);

    {
        host::Registry reg(host::RootKey::LocalMachine);
        ASSERT_TRUE(reg.openKey(settings::kKeyPath, true));
        reg.writeString(settings::kInstallDir, "/opt/nimbrel/");
        for (auto name : {settings::kTemp, settings::kRecent, settings::kCache, settings::kHistory,
                          settings::kCookies})
            reg.writeBool(name, name == settings::kTemp);
        reg.writeBool(settings::kStClean, true);
        reg.writeInteger(settings::kCleaned, 100);
        // The entry names the folder the program was started from before.
        ASSERT_TRUE(reg.openKey(settings::kRunKeyPath, true));
        reg.writeString(settings::kRunValueName, "\"/old/place/Nimbrel\" auto");
    }
    sb.writeFileOfSize("tmp/junk", 4096);
    sb.writeFileOfSize("tmp/sub/more", 2048);
    sb.writeFileOfSize("mine/x", 3072);
    sb.writeFile("app dir/nb.ini", sb.path("mine") + "\r\n");

    const auto run = runWithoutDisplay(sb, program, {"AUTO"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Nothing to say: not even the window system's own notes.
    EXPECT_EQ(run.err, "");

    EXPECT_FALSE(sb.exists("tmp/junk"));
    EXPECT_FALSE(sb.exists("tmp/sub"));
    EXPECT_FALSE(sb.exists("mine/x"));
    EXPECT_TRUE(sb.exists("mine"));
    host::Registry reg(host::RootKey::LocalMachine);
    ASSERT_TRUE(reg.openKey(settings::kKeyPath, false));
    EXPECT_EQ(reg.readInteger(settings::kCleaned), 100 + 4 + 2 + 3);
    ASSERT_TRUE(reg.openKey(settings::kRunKeyPath, false));
    EXPECT_EQ(reg.readString(settings::kRunValueName), "\"" + program + "\" auto");
    // The login starts the program from its new folder, blank in the path and all.
    const auto keys = host::readDesktopFile(sb.path("home/.config/autostart/Nimbrel.desktop"));
    ASSERT_TRUE(keys);
    const auto exec =
        std::find_if(keys->begin(), keys->end(), [](const auto& kv) { return kv.first == "Exec"; });
    ASSERT_NE(exec, keys->end());
    EXPECT_EQ(host::parseExec(exec->second), (std::vector<std::string>{program, "auto"}));
}

// The unattended clean where no window can be shown: a display that cannot be opened (a login
// that ended left DISPLAY behind, cron, ssh) or Qt's offscreen platform. It cleans, counts and
// ends as without a display, saying nothing.
TEST(AutoMode, CleansWhereTheDisplayCannotBeOpened) {
    std::string unserved;
    for (int n = 4242; unserved.empty(); ++n) {
        if (!std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)))
            unserved = ":" + std::to_string(n);
    }
    const struct {
        const char* what;
        const char* display;
        const char* platform;
    } screens[] = {
        {"a display nobody serves", unserved.c_str(), nullptr},
        {"a display nobody serves, X11 asked for", unserved.c_str(), "xcb"},
        {"Qt's offscreen platform", nullptr, "offscreen"},
    };
    for (const auto& screen : screens) {
        SCOPED_TRACE(screen.what);
        testsupport::Sandbox sb;
        const std::string program = copyProgram(sb);
        sb.writeFileOfSize("mine/x", 3072);
        sb.writeFile("app dir/nb.ini", sb.path("mine") + "\r\n");
        testsupport::RunOptions options;
        options.environment = testsupport::environmentWithoutDisplay();
        if (screen.display)
            options.environment.insert("DISPLAY", screen.display);
        if (screen.platform)
            options.environment.insert("QT_QPA_PLATFORM", screen.platform);
        options.workingDirectory = sb.root();
        options.timeout = std::chrono::seconds(60);
        const auto run = testsupport::runProgram(program, {"Auto"}, options);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_FALSE(sb.exists("mine/x"));
        EXPECT_TRUE(sb.exists("mine"));
        host::Registry reg(host::RootKey::LocalMachine);
        ASSERT_TRUE(reg.openKey(settings::kKeyPath, false));
        EXPECT_EQ(reg.readInteger(settings::kCleaned), 3);
    }
}

TEST(AutoMode, AnErrorWithoutADisplayIsOneLineAndEndsWithStatusOne) {
    // What the run did before the error stays done and counted; nothing after it is done.
    const struct {
        const char* what;
        bool tempWrongType;
        std::string line; // after "Nimbrel: "; "@" stands for the sandbox
        bool tempCleaned;
        std::int32_t cleaned;
    } cases[] = {
        {"a listed folder that does not exist", false, "@/cache: File not found.\n", true, 100 + 4},
        // "'" sorts before ".": no full stop is added.
        {"an option stored with another type", true, "Invalid data type for 'Temp'\n", false, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::Sandbox sb;
        const std::string program = copyProgram(sb);
        {
            host::Registry reg(host::RootKey::LocalMachine);
            ASSERT_TRUE(reg.openKey(settings::kKeyPath, true));
            reg.writeString(settings::kInstallDir, "/opt/nimbrel/");
            for (auto name : {settings::kTemp, settings::kRecent, settings::kCache,
                              settings::kHistory, settings::kCookies, settings::kStClean})
                reg.writeBool(name, name == settings::kTemp);
            if (c.tempWrongType)
                reg.writeString(settings::kTemp, "1");
            reg.writeInteger(settings::kCleaned, 100);
        }
        sb.writeFileOfSize("tmp/junk", 4096);
        sb.writeFileOfSize("later/keep", 4096);
        // Listed in this order: the missing cache folder comes first.
        sb.writeFile("app dir/nb.ini", sb.path("later") + "\r\n" + sb.path("cache") + "\r\n");

        const auto run = runWithoutDisplay(sb, program, {"auto"});
        EXPECT_EQ(run.status, 1);
        std::string line = c.line;
        if (line.starts_with('@'))
            line.replace(0, 1, sb.root());
        EXPECT_EQ(run.err, "Nimbrel: " + line);
        EXPECT_EQ(sb.exists("tmp/junk"), !c.tempCleaned);
        EXPECT_TRUE(sb.exists("later/keep"));
        host::Registry reg(host::RootKey::LocalMachine);
        ASSERT_TRUE(reg.openKey(settings::kKeyPath, false));
        EXPECT_EQ(reg.readInteger(settings::kCleaned), c.cleaned);
    }
}

TEST(AutoMode, UnusableRegistryFileIsOneLineAndStatusOneAndStaysAsItIs) {
    // Temp is ticked in the file, but the file cannot be used: nothing is cleaned, and the run
    // does not pass for one that found nothing to do.
    const std::string ticked = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Brelund\\Nimbrel]\n"
                               "\"Temp\"=dword:00000001\n";
    const struct {
        const char* what;
        std::function<void(const std::string& hive)> plant;
        std::string line; // after "Nimbrel: <hive>"
    } cases[] = {
        {"a FIFO", [](const std::string& hive) { ASSERT_EQ(mkfifo(hive.c_str(), 0600), 0); },
         "Cannot open file @.\n"},
        {"larger than 64 MB",
         [&](const std::string& hive) {
             std::ofstream(hive) << ticked;
             std::filesystem::resize_file(hive, (64u << 20) + 1);
         },
         "Cannot open file @.\n"},
        {"not a registry file",
         [&](const std::string& hive) { std::ofstream(hive) << ticked << "\"Recent\"=1\n"; },
         "Registry file @, line 5: unknown value type; expected \"text\", dword: or hex:.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::Sandbox sb;
        const std::string program = copyProgram(sb);
        const std::string hive = host::Registry::hivePath(host::RootKey::LocalMachine);
        std::filesystem::create_directories(sb.path("home/.config/nimbrel"));
        c.plant(hive);
        struct stat before {};
        ASSERT_EQ(lstat(hive.c_str(), &before), 0);
        sb.writeFileOfSize("tmp/junk", 4096);

        const auto run = runWithoutDisplay(sb, program, {"auto"});
        EXPECT_EQ(run.status, 1);
        std::string line = c.line;
        line.replace(line.find('@'), 1, hive);
        EXPECT_EQ(run.err, "Nimbrel: " + line);
        EXPECT_TRUE(sb.exists("tmp/junk"));
        struct stat after {};
        ASSERT_EQ(lstat(hive.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_size, before.st_size);
    }
}

TEST(AutoMode, ListFileAnotherUserPutBesideTheProgramIsNotTaken) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run a part as another user";
    // The program runs from a folder everyone may write (sticky, like /tmp). Another user puts a
    // directory list there naming the user's documents: the unattended clean leaves them alone
    // and reads the user's own lists from the settings folder.
    testsupport::Sandbox sb;
    sb.ordinaryUsersFolder("unused"); // opens the sandbox for the other user
    sb.makeDirs("shared");
    std::filesystem::permissions(sb.path("shared"), std::filesystem::perms(01777));
    const std::string program = sb.path("shared/Nimbrel");
    std::filesystem::copy_file(NIMBREL_PROGRAM, program);
    sb.writeFileOfSize("home/Documents/report.odt", 4096);
    sb.writeFileOfSize("junk/old.tmp", 4096);
    sb.writeFile("home/.config/nimbrel/nb.ini", sb.path("junk") + "\r\n");
    const std::string documents = sb.path("home/Documents");
    const int planted = testsupport::runAsUser(testsupport::kOtherUid, [&] {
        std::ofstream(sb.path("shared/nb.ini")) << documents << "\r\n";
        return std::filesystem::exists(sb.path("shared/nb.ini")) ? 0 : 1;
    });
    ASSERT_EQ(planted, 0);

    const auto run = runWithoutDisplay(sb, program, {"auto"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(sb.exists("home/Documents/report.odt"));
    EXPECT_FALSE(sb.exists("junk/old.tmp"));
}

} // namespace
