// Setup's installation and the uninstallation as runs without a window, from a copy of the
// built distribution folder into a sandbox home: what a failed copy takes back, the temporary
// copies a killed setup left, the list files the user had before setup came, and the files the
// uninstallation had to leave.
#include <setup/core/installrun.h>

#include <host/base/errors.h>
#include <host/desktop/progman.h>
#include <host/fs/files.h>
#include <host/registry/registry.h>
#include <host/storage/settings.h>

#include <support/processes.h>
#include <support/sandbox.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using nimbrel::setup::InstallRun;
using nimbrel::setup::UninstallRun;

const char* const kSources[] = {"Nimbrel.ex_", "Nimbrel.hl_", "Nimbrel.cn_",
                                "License.txt", "Readme.txt",  "Setup.exe"};

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool keyOpens(std::string_view path) {
    host::Registry reg(host::RootKey::LocalMachine);
    return reg.openKey(path, false);
}

// A process id that no process has: that of a child that has ended.
long deadProcessId() {
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

class InstallRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::copy(NIMBREL_DIST_DIR, dist);
        // As setup makes them when it starts.
        sb.makeDirs("home/.local/opt");
        sb.makeDirs("home/.local/bin");
    }

    // The installer's steps as its window takes them.
    void install(InstallRun& run) {
        run.prepare(target);
        run.copy(target, windows);
        run.group(programManager, target, windows);
        run.registerInstallation(target, windows);
    }
    void install() {
        InstallRun run(dist + "/");
        install(run);
    }
    // The uninstaller's steps as its window takes them; returns the files it had to leave.
    std::vector<std::string> uninstall() {
        UninstallRun run(windows + "/NBUnInst.exe");
        EXPECT_NO_THROW(run.unregister());
        run.deleteFiles();
        run.removeFolder();
        return run.filesLeft();
    }

    testsupport::Sandbox sb;
    const std::string dist = sb.path("dist");
    const std::string target = sb.path("home/.local/opt/Nimbrel");
    const std::string windows = sb.path("home/.local/bin");
    host::ProgramManager programManager;
};

TEST_F(InstallRunTest, FileThatCannotBeCopiedTakesBackWhatWasCopied) {
    // Whichever copy fails, the copies before it go again, the folder the run made too, and
    // nothing is registered.
    for (std::size_t failing = 0; failing < std::size(kSources); ++failing) {
        SCOPED_TRACE(kSources[failing]);
        fs::remove_all(dist);
        fs::copy(NIMBREL_DIST_DIR, dist);
        fs::remove(dist + "/" + kSources[failing]);

        InstallRun run(dist + "/");
        std::string error;
        std::string path;
        try {
            install(run);
        } catch (const host::Error& e) {
            error = e.what();
            path = e.path();
        }
        EXPECT_EQ(error, "Cannot copy files!");
        EXPECT_EQ(path, dist + "/" + kSources[failing]);
        EXPECT_FALSE(fs::exists(target));
        EXPECT_EQ(namesIn(windows), std::vector<std::string>{});
        EXPECT_FALSE(keyOpens(nimbrel::settings::kKeyPath));
        EXPECT_EQ(namesIn(sb.path("home/.local/share/applications")), std::vector<std::string>{});
    }
}

TEST_F(InstallRunTest, TemporaryCopiesAKilledSetupLeftAreRemoved) {
    // A setup killed while it copied the cleaner left its temporary copy; one whose writer still
    // runs (here the process that started the test) is left to it.
    const std::string dead = std::to_string(deadProcessId());
    const std::string running = std::to_string(getppid());
    sb.writeFileOfSize("home/.local/opt/Nimbrel/.Nimbrel.exe.tmp" + dead + ".1", 1 << 20);
    sb.writeFileOfSize("home/.local/opt/Nimbrel/.Readme.txt.tmp" + running + ".0", 10);
    sb.writeFileOfSize("home/.local/bin/.NBUnInst.exe.tmp" + dead + ".5", 10);
    sb.writeFile("home/.local/opt/Nimbrel/.notes.tmp" + dead + ".1", "not ours");
    install();
    EXPECT_FALSE(sb.exists("home/.local/opt/Nimbrel/.Nimbrel.exe.tmp" + dead + ".1"));
    EXPECT_FALSE(sb.exists("home/.local/bin/.NBUnInst.exe.tmp" + dead + ".5"));
    EXPECT_TRUE(sb.exists("home/.local/opt/Nimbrel/.Readme.txt.tmp" + running + ".0"));
    EXPECT_TRUE(sb.exists("home/.local/opt/Nimbrel/.notes.tmp" + dead + ".1"));

    // The uninstallation removes those it finds too; what is not its own keeps the folder.
    fs::remove(target + "/.Readme.txt.tmp" + running + ".0");
    sb.writeFileOfSize("home/.local/opt/Nimbrel/.Nimbrel.hlp.tmp" + dead + ".2", 10);
    sb.writeFileOfSize("home/.local/opt/Nimbrel/.nb.ini.tmp" + dead + ".0", 10);
    EXPECT_EQ(uninstall(), std::vector<std::string>{});
    EXPECT_EQ(namesIn(target), std::vector<std::string>{".notes.tmp" + dead + ".1"});
}

TEST_F(InstallRunTest, ListFilesTheFolderHeldBeforeSetupAreKept) {
    // The user's own lists in the folder setup installs into stay after the uninstallation;
    // the lists the installed cleaner made there go with it.
    const struct {
        const char* what;
        std::vector<std::string> before; // list files there before setup came
        std::vector<std::string> left;
    } cases[] = {
        {"none", {}, {}},
        {"the directory list", {"nb.ini"}, {"nb.ini"}},
        {"both", {"NBext.ini", "nb.ini"}, {"NBext.ini", "nb.ini"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(target);
        for (const std::string& name : c.before)
            sb.writeFile("home/.local/opt/Nimbrel/" + name, "mine\r\n");
        install();
        // The installed cleaner saves its lists beside itself.
        for (const char* name : {"nb.ini", "NBext.ini"}) {
            if (!fs::exists(target + "/" + name))
                sb.writeFile("home/.local/opt/Nimbrel/" + std::string(name), "/tmp/x\r\n");
        }
        EXPECT_EQ(uninstall(), std::vector<std::string>{});
        EXPECT_EQ(namesIn(target), c.left);
        for (const std::string& name : c.left)
            EXPECT_EQ(sb.readFile("home/.local/opt/Nimbrel/" + name), "mine\r\n");
    }
}

TEST_F(InstallRunTest, FilesInUseAreLeftAndNamed) {
    install();
    const std::string cleaner = target + "/Nimbrel.exe";
    sb.writeFile("home/.local/opt/Nimbrel/nb.ini", "/tmp/x\r\n");
    testsupport::FileHolder running(cleaner, true); // the cleaner runs from it
    testsupport::FileHolder open(target + "/nb.ini", false);
    ASSERT_TRUE(running.ok() && open.ok());
    EXPECT_EQ(uninstall(), (std::vector<std::string>{cleaner, target + "/nb.ini"}));
    EXPECT_EQ(namesIn(target), (std::vector<std::string>{"Nimbrel.exe", "nb.ini"}));
    EXPECT_FALSE(keyOpens(nimbrel::settings::kKeyPath));
}

} // namespace
