// The autostart entry the start-up option writes must run the cleaner, and nothing else, under
// every launcher: GLib's (`gio launch`, as GNOME-style sessions start entries) and a plain
// Desktop Entry parser. The program lives in folders whose names hold blanks, quotes, "$",
// backslashes, "%" and backquotes, beside a decoy at a shorter path; a recorder script in its
// place writes down how it was started. The entry names the program by its path even when the
// program was replaced on disk while it ran, and a folder name that is not UTF-8 (which no
// desktop file can hold) gives the registry's write error instead of an entry that never runs.

#include "harness.h"

#include <host/atomicwrite.h>
#include <host/autostart.h>
#include <host/desktopentry.h>
#include <host/errors.h>
#include <host/files.h>
#include <host/paths.h>
#include <host/registry.h>
#include <host/storage/settings.h>
#include <support/desktopvalidate.h>
#include <support/sandbox.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::Sandbox;
namespace settings = nimbrel::settings;

namespace {

// Run as a probe (a copy of this test program started with NIMBREL_PROBE_GO set): waits until
// that file exists, then refreshes the Run value with its own path as the start-up option does,
// and ends.
const bool kProbe = [] {
    const char* go = std::getenv("NIMBREL_PROBE_GO");
    if (!go)
        return false;
    for (int i = 0; i < 3000 && ::access(go, F_OK) != 0; ++i)
        ::usleep(10000);
    int status = 1;
    try {
        host::Registry reg(host::RootKey::LocalMachine);
        if (reg.openKey(settings::kRunKeyPath, false)) {
            reg.writeString(settings::kRunValueName, settings::startupCommand(host::programPath()));
            status = 0;
        }
    } catch (const host::Error&) {
    }
    std::_Exit(status);
}();

void writeScript(const std::string& path, const std::string& body) {
    fs::create_directories(fs::path(path).parent_path());
    host::writeFileAtomically(path, "#!/bin/sh\n" + body);
    ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
}

// Writes the Run value for a program, as ticking "Clean on Windows startup" does.
void writeRunValue(const std::string& program) {
    host::Registry reg(host::RootKey::LocalMachine);
    ASSERT_TRUE(reg.openKey(settings::kRunKeyPath, false));
    reg.writeString(settings::kRunValueName, settings::startupCommand(program));
}

std::string entryPath() {
    return host::autostart::entryPath(host::autostart::Kind::Run, settings::kRunValueName);
}

// Waits for a recorder to leave its file, and returns what it wrote.
std::string recorded(const std::string& file) {
    for (int i = 0; i < 1000 && ::access(file.c_str(), F_OK) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // let it finish writing
    std::string text;
    try {
        text = host::readWholeFile(file);
    } catch (const host::FileError&) {
        return "(nothing ran)";
    }
    ::unlink(file.c_str());
    return text;
}

TEST(AutostartEntry, GlibAndAPlainParserRunTheCleanerAndNothingElse) {
    Sandbox sb;
    const struct {
        const char* folder;
        const char* decoy; // a file at a shorter path that a wrong split would run
    } cases[] = {
        {"x/a\" b", "x/a"},
        {"dir with spaces", "dir"},
        {"q\"uo'te", nullptr},
        {"$HOME ${PATH} $(id)", nullptr},
        {"back\\slash\\", nullptr},
        {"100% tools", "100%"},
        {"%u %f %%", nullptr},
        {"`touch x`", nullptr},
        {"mixed \"$x\" `y` \\z 50%", "mixed"},
    };
    const std::string record = sb.path("record");
    ::setenv("NIMBREL_RECORD", record.c_str(), 1);
    int launched = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const std::string program = sb.path(std::string(c.folder) + "/Nimbrel");
        writeScript(program, "printf '%s\\n' \"$0\" \"$@\" > \"$NIMBREL_RECORD\"\n");
        if (c.decoy)
            writeScript(sb.path(c.decoy), "echo DECOY > \"$NIMBREL_RECORD\"\n");
        writeRunValue(program);
        const std::string expected = program + "\nauto\n";
        EXPECT_EQ(testsupport::validateDesktopFile(entryPath()), "");

        hardening::Program gio({"gio", "launch", entryPath()});
        EXPECT_EQ(gio.wait(std::chrono::seconds(60)), 0) << gio.errors();
        EXPECT_EQ(recorded(record), expected) << "gio launch";

        const auto keys = host::readDesktopFile(entryPath());
        ASSERT_TRUE(keys);
        std::string exec;
        for (const auto& [key, value] : *keys)
            if (key == "Exec")
                exec = value;
        const auto argv = host::parseExec(exec);
        ASSERT_TRUE(argv) << exec;
        hardening::Program plain(*argv);
        EXPECT_EQ(plain.wait(std::chrono::seconds(60)), 0) << plain.errors();
        EXPECT_EQ(recorded(record), expected) << "Exec parsed by the Desktop Entry rules";
        ++launched;
    }
    ::unsetenv("NIMBREL_RECORD");
    std::printf("[ figures ] %d program folders, each launched by gio and by a plain parser\n",
                launched);
}

// An update replaces the program on disk while it runs: the entry it writes names the path,
// not the kernel's "... (deleted)".
TEST(AutostartEntry, AProgramReplacedWhileItRunsIsNamedByItsPath) {
    Sandbox sb;
    const std::string program = sb.path("app/Nimbrel");
    fs::create_directories(sb.path("app"));
    fs::copy_file("/proc/self/exe", program);
    ::chmod(program.c_str(), 0755);
    const std::string go = sb.path("go");
    ::setenv("NIMBREL_PROBE_GO", go.c_str(), 1);
    hardening::Program probe({program});
    ::unsetenv("NIMBREL_PROBE_GO");
    // The update: a new file renamed over the running one.
    fs::copy_file(program, sb.path("app/Nimbrel.new"));
    ASSERT_EQ(::rename(sb.path("app/Nimbrel.new").c_str(), program.c_str()), 0);
    host::writeFileAtomically(go, "");
    EXPECT_EQ(probe.wait(std::chrono::seconds(60)), 0) << probe.errors();
    host::Registry reg(host::RootKey::LocalMachine);
    ASSERT_TRUE(reg.openKey(settings::kRunKeyPath, false));
    EXPECT_EQ(reg.readString(settings::kRunValueName), "\"" + program + "\" auto");
}

// A folder name that is not UTF-8 cannot stand in a desktop file: the Run value is not
// written, with the registry's write error, and no entry is left behind.
TEST(AutostartEntry, AFolderNameThatIsNotUtf8GivesTheWriteError) {
    Sandbox sb;
    const std::string program = sb.path("caf\xe9/Nimbrel");
    std::string error;
    try {
        writeRunValue(program);
    } catch (const host::RegistryError& e) {
        error = e.what();
    }
    EXPECT_EQ(error, "Failed to set data for 'Nimbrel'");
    EXPECT_FALSE(fs::exists(entryPath()));
}

} // namespace
