// The autostart entry the start-up option writes must run the cleaner, and nothing else, under
// every launcher: GLib's (`gio launch`, as GNOME-style sessions start entries), a plain Desktop
// Entry parser, and dex (the runner of many window managers without a desktop), which reads
// Exec by rules of its own and so would run, for a program whose folder name holds a double
// quote, "$", a backquote, a backslash, "%" or a tab, the program at another path: the same name
// with a backslash before those characters, which another user may make. For such a folder no
// entry is written: the write says why, and an entry written before goes. The program lives in
// folders whose names hold blanks, quotes and shell characters, beside a decoy at a shorter path
// and another at the path dex would take; a recorder script in its place writes down how it was
// started. Once the program is gone (the package removed), every launcher skips the entry. The
// entry names the program by its path even when the program was replaced on disk while it ran,
// and a folder name that is not UTF-8 (which no desktop file can hold) gives the registry's
// write error instead of an entry that never runs.

#include "harness.h"

#include <host/base/errors.h>
#include <host/desktop/autostart.h>
#include <host/desktop/desktopentry.h>
#include <host/fs/atomicwrite.h>
#include <host/fs/files.h>
#include <host/fs/paths.h>
#include <host/registry/registry.h>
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

// What a recorder wrote, and the file gone for the next launch; "(nothing ran)" without one.
// `wait` gives a launcher that returns before the program has ended time to let it write.
std::string recorded(const std::string& file, bool wait) {
    for (int i = 0; wait && i < 1000 && ::access(file.c_str(), F_OK) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (wait)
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

// What dex makes of a path written in a quoted Exec argument: it keeps the backslash before an
// escaped character, "%%" and a string escape ("\\t") as they are written.
std::string dexReading(const std::string& path) {
    std::string read;
    for (const char c : path) {
        if (c == '$' || c == '`' || c == '\\')
            read += '\\';
        if (c == '\t')
            read += "\\t";
        else
            read += c;
        if (c == '%')
            read += '%';
    }
    return read;
}

TEST(AutostartEntry, EveryLauncherRunsTheCleanerAndNothingElse) {
    Sandbox sb;
    const struct {
        const char* folder;
        const char* decoy; // a file at a shorter path that a wrong split would run
        bool entry;        // false: a name no Exec line holds for every launcher alike
    } cases[] = {
        {"dir with spaces", "dir", true},
        {"it's (a) <b> & c; d|e*?#~", "it", true},
        {"[x] =y= {z} !^ \xc3\xa9t\xc3\xa9 'q' ~/x", "[x]", true},
        {"x/a\" b", "x/a", false},
        {"q\"uo'te", nullptr, false},
        {"$HOME ${PATH} $(id)", nullptr, false},
        {"back\\slash\\", nullptr, false},
        {"100% tools", "100%", false},
        {"%u %f %%", nullptr, false},
        {"`touch x`", nullptr, false},
        {"tab\there", "tab", false},
        {"mixed \"$x\" `y` \\z 50%", "mixed", false},
    };
    const std::string record = sb.path("record");
    ::setenv("NIMBREL_RECORD", record.c_str(), 1);
    const std::string refused =
        "The program's path holds a character that login launchers such as dex read differently "
        "(\", $, `, \\, % or a control character), so it cannot be started at login: install it "
        "into a folder whose path has none";
    int launched = 0, refusedFolders = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const std::string program = sb.path(std::string(c.folder) + "/Nimbrel");
        writeScript(program, "printf '%s\\n' \"$0\" \"$@\" > \"$NIMBREL_RECORD\"\n");
        if (c.decoy)
            writeScript(sb.path(c.decoy), "echo DECOY > \"$NIMBREL_RECORD\"\n");
        // Another user's program where dex would look for this one.
        if (const std::string sibling = dexReading(program); sibling != program)
            writeScript(sibling, "echo SIBLING > \"$NIMBREL_RECORD\"\n");
        const std::string expected = program + "\nauto\n";

        if (!c.entry) {
            // An entry for a program elsewhere was there: it goes too.
            writeRunValue(sb.path("dir with spaces/Nimbrel"));
            ASSERT_TRUE(fs::exists(entryPath()));
            std::string error = "(no error)";
            std::string path;
            try {
                writeRunValue(program);
            } catch (const host::Error& e) {
                error = e.what();
                path = e.path();
            }
            EXPECT_EQ(error, refused);
            EXPECT_EQ(path, program);
            EXPECT_FALSE(fs::exists(entryPath()));
            // At login nothing of this starts, under dex least of all.
            const auto dex = testsupport::runProgram(
                "dex", {"--autostart", "--wait", "--search-paths", host::autostart::folder()});
            EXPECT_EQ(recorded(record, false), "(nothing ran)") << "dex: " << dex.err;
            ++refusedFolders;
            continue;
        }

        writeRunValue(program);
        EXPECT_EQ(testsupport::validateDesktopFile(entryPath()), "");

        hardening::Program gio({"gio", "launch", entryPath()});
        EXPECT_EQ(gio.wait(std::chrono::seconds(60)), 0) << gio.errors();
        EXPECT_EQ(recorded(record, true), expected) << "gio launch";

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
        EXPECT_EQ(recorded(record, true), expected) << "Exec parsed by the Desktop Entry rules";

        // dex waits for the program it starts: what it ran has written its record.
        const auto dex = testsupport::runProgram("dex", {"--wait", entryPath()});
        EXPECT_EQ(recorded(record, false), expected) << "dex: " << dex.err;
        ++launched;
    }
    ::unsetenv("NIMBREL_RECORD");
    std::printf("[ figures ] %d program folders launched by gio, a plain parser and dex; %d "
                "refused a login entry\n",
                launched, refusedFolders);
}

// After the program is removed (the package uninstalled, the folder deleted) the entry stays
// behind; its TryExec makes every launcher pass it over rather than fail at each login.
TEST(AutostartEntry, AnEntryWhoseProgramIsGoneIsSkipped) {
    Sandbox sb;
    const std::string program = sb.path("bin/Nimbrel");
    const std::string record = sb.path("record");
    testsupport::ScopedEnv recordEnv("NIMBREL_RECORD", record.c_str());
    writeScript(program, "echo RAN > \"$NIMBREL_RECORD\"\n");
    writeRunValue(program);
    // dex's view of the autostart folder: what it would start at login.
    const auto dexWouldRun = [] {
        const auto dex = testsupport::runProgram(
            "dex", {"--autostart", "--dry-run", "--search-paths", host::autostart::folder()});
        return dex.out + dex.err;
    };
    for (const bool present : {true, false}) {
        SCOPED_TRACE(present ? "program present" : "program removed");
        if (!present) {
            ASSERT_EQ(::unlink(program.c_str()), 0);
        }
        EXPECT_EQ(dexWouldRun(),
                  present ? "Executing command: " + program + " auto\n" : std::string());
        hardening::Program gio({"gio", "launch", entryPath()});
        const int status = gio.wait(std::chrono::seconds(60));
        EXPECT_EQ(status == 0, present) << gio.errors();
        EXPECT_EQ(recorded(record, present), present ? "RAN\n" : "(nothing ran)");
    }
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
