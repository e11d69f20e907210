/*
 * Tests that values written under the machine root's Run and RunOnce keys become login entry files
 * in the sandbox home's autostart folder, and that a session can start those entries. Each test
 * builds its own Sandbox; the paths it checks are relative to that sandbox. The helpers work as a
 * chain. execOf pulls an entry's Exec line. runEntry parses that line into argv and forks and
 * execs it without a shell, the way a session does. errorOf turns a registry failure into its
 * message so it can be compared.
 */
#include <host/base/errors.h>
#include <host/desktop/autostart.h>
#include <host/desktop/desktopentry.h>
#include <host/registry/registry.h>
#include <support/desktopvalidate.h>
#include <support/sandbox.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using host::Registry;
using host::RootKey;
namespace autostart = host::autostart;

namespace {

// Values under these keys are kept as entry files, not in the hive; the last check of the first
// test shows "Run" never reaches system.reg.
const char* const kRun = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const char* const kRunOnce = "\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";

// A folder name no shell could take literally.
const std::string kNastyDir = "dir with space/$HOME 'q' \"d\" \\b ;|&`x`\nline";
// The awkward folder names a login entry can name for every launcher alike: no double quote,
// "$", "`", "\\", "%" or control byte.
const std::string kAwkwardDir = "dir with space/it's (a) <b> & c; d|e*?#~ =[x] \xc3\xa9t\xc3\xa9";

// Returns the first Exec value it finds. When the file cannot be read or has no Exec line, it
// returns a marker string instead, so a failure prints something readable in the test's message.
std::string execOf(const std::string& entryFile) {
    auto keys = host::readDesktopFile(entryFile);
    if (!keys)
        return "(unreadable)";
    for (const auto& [k, v] : *keys)
        if (k == "Exec")
            return v;
    return "(no Exec)";
}

// Starts the entry the way a session does: Exec parsed into argv and run without a shell.
int runEntry(const std::string& entryFile, const std::string& outFile = "") {
    auto argv = host::parseExec(execOf(entryFile));
    // An Exec line that cannot be parsed, or that is empty, gives -1, which no test accepts as
    // success.
    if (!argv || argv->empty())
        return -1;
    const pid_t pid = fork();
    // Only the child sets OUT, so the recording scripts write where the test reads. execvp
    // searches PATH, which lets a bare "rm" from a RunOnce entry resolve.
    if (pid == 0) {
        if (!outFile.empty())
            setenv("OUT", outFile.c_str(), 1);
        std::vector<char*> args;
        for (auto& a : *argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // If exec fails, the child ends with 127 and returns none of the parent's code, so the
        // test fails rather than running twice.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // Gives the child's exit status, or -1 if a signal ended it.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Only RegistryError is caught; any other exception escapes and fails the test.
std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const host::RegistryError& e) {
        return e.what();
    }
    return "(no error)";
}

} // namespace

TEST(Autostart, TheRunValueIsAnAutostartEntry) {
    testsupport::Sandbox box;
    // A program in an awkward place that records how it was started.
    const std::string rel = "home/" + kAwkwardDir + "/Nimbrel";
    // The script writes $0, then each argument, each followed by "|". Starting the program with
    // "auto" therefore leaves program + "|auto|" in the file.
    box.writeFile(rel, "#!/bin/sh\nprintf '%s|' \"$0\" \"$@\" > \"$OUT\"\n");
    const std::string program = box.path(rel);
    chmod(program.c_str(), 0755);
    const std::string command = "\"" + program + "\" auto";

    Registry reg(RootKey::LocalMachine);
    ASSERT_TRUE(reg.openKey(kRun, false)); // the folder is made on demand
    reg.writeString("Nimbrel", command);
    const std::string entry = box.path("home/.config/autostart/Nimbrel.desktop");
    EXPECT_EQ(autostart::entryPath(autostart::Kind::Run, "Nimbrel"), entry);
    ASSERT_TRUE(box.exists("home/.config/autostart/Nimbrel.desktop"));
    EXPECT_EQ(reg.readString("Nimbrel"), command);
    // Names match without regard to case: "NIMBREL" finds the value stored as "Nimbrel".
    EXPECT_EQ(reg.readString("NIMBREL"), command);
    EXPECT_EQ(reg.valueNames(), std::vector<std::string>{"Nimbrel"});
    EXPECT_EQ(testsupport::validateDesktopFile(entry), "")
        << box.readFile("home/.config/autostart/Nimbrel.desktop");

    const std::string out = box.path("started");
    EXPECT_EQ(runEntry(entry, out), 0) << execOf(entry);
    EXPECT_EQ(box.readFile("started"), program + "|auto|");

    // Rewritten in another case: still the one entry.
    reg.writeString("NIMBREL", "\"/elsewhere/Nimbrel\" auto");
    // The write under the other case replaces the command but keeps the first spelling, so there
    // is still one name and one file.
    EXPECT_EQ(reg.valueNames(), std::vector<std::string>{"Nimbrel"});
    EXPECT_EQ(host::parseExec(execOf(entry)),
              (std::vector<std::string>{"/elsewhere/Nimbrel", "auto"}));

    // The string value read as an integer gives a type error. A missing value gives a get error.
    EXPECT_EQ(errorOf([&] { reg.readInteger("Nimbrel"); }), "Invalid data type for 'Nimbrel'");
    EXPECT_EQ(errorOf([&] { reg.readBool("Other"); }), "Failed to get data for 'Other'");
    EXPECT_EQ(errorOf([&] { reg.writeInteger("Other", 1); }), "Failed to set data for 'Other'");
    EXPECT_TRUE(reg.deleteValue("Nimbrel"));
    EXPECT_FALSE(box.exists("home/.config/autostart/Nimbrel.desktop"));
    // A second delete reports false. Reading a missing string gives "" and throws nothing, unlike
    // readBool above.
    EXPECT_FALSE(reg.deleteValue("Nimbrel"));
    EXPECT_EQ(reg.readString("Nimbrel"), "");
    // The key is not in the hive.
    reg.closeKey();
    EXPECT_EQ(box.readFile("home/.config/nimbrel/system.reg").find("Run"), std::string::npos);
}

// A program whose path holds a character that some launcher reads differently gets no entry
// (dex would run the same path with a backslash before it): the write raises the reason with
// the path, and the entry written before for another path is gone too.
TEST(Autostart, NoRunEntryForAPathThatLaunchersReadDifferently) {
    testsupport::Sandbox box;
    Registry reg(RootKey::LocalMachine);
    ASSERT_TRUE(reg.openKey(kRun, false));
    const std::string entry = box.path("home/.config/autostart/Nimbrel.desktop");
    // Each folder holds one of the characters the message names. A good entry is written first in
    // each round, so the check below shows the refused write also removed it.
    for (const std::string& folder :
         std::vector<std::string>{"$HOME", "a\"b", "`id`", "back\\slash", "100%", "tab\there",
                                  "new\nline", "del\x7f", kNastyDir}) {
        SCOPED_TRACE(folder);
        reg.writeString("Nimbrel", "\"/opt/good/Nimbrel\" auto");
        ASSERT_TRUE(box.exists("home/.config/autostart/Nimbrel.desktop"));
        const std::string program = box.path("home/" + folder + "/Nimbrel");
        box.writeFile("home/" + folder + "/Nimbrel", "");
        std::string error = "(no error)";
        std::string path;
        try {
            reg.writeString("Nimbrel", "\"" + program + "\" auto");
        } catch (const host::Error& e) {
            error = e.what();
            path = e.path();
        }
        EXPECT_EQ(error, "The program's path holds a character that login launchers such as dex "
                         "read differently (\", $, `, \\, % or a control character), so it "
                         "cannot be started at login: install it into a folder whose path has "
                         "none");
        EXPECT_EQ(path, program);
        EXPECT_FALSE(box.exists("home/.config/autostart/Nimbrel.desktop"));
        EXPECT_EQ(reg.readString("Nimbrel"), "");
    }
    // The awkward set passes, UTF-8 é included. A lone 0xE9 byte, which has no continuation byte
    // and so is not valid UTF-8, fails.
    EXPECT_TRUE(host::launchersReadAlike("/opt/" + kAwkwardDir + "/Nimbrel"));
    EXPECT_FALSE(host::launchersReadAlike("caf\xe9"));
}

TEST(Autostart, NamesAreEscapedAndOtherEntriesLeftAlone) {
    testsupport::Sandbox box;
    box.writeFile("home/.config/autostart/foreign.desktop",
                  "[Desktop Entry]\nType=Application\nName=Foreign\nExec=foreign\n");
    // "/" is escaped as %2F and "%" as %25. So "a/b%c" is stored as a%2Fb%25c.desktop, while the
    // name "a%2Fb%25c" is escaped again and gets a file of its own.
    ASSERT_TRUE(autostart::writeValue(autostart::Kind::Run, "a/b%c", "prog"));
    ASSERT_TRUE(autostart::writeValue(autostart::Kind::Run, "a%2Fb%25c", "other"));
    ASSERT_TRUE(autostart::writeValue(autostart::Kind::RunOnce, "a/b%c", "once"));
    EXPECT_TRUE(box.exists("home/.config/autostart/a%2Fb%25c.desktop"));
    // Names come back sorted: "a%2Fb%25c" comes first because '%' (0x25) sorts before '/' (0x2F).
    EXPECT_EQ(autostart::valueNames(autostart::Kind::Run),
              (std::vector<std::string>{"a%2Fb%25c", "a/b%c"}));
    EXPECT_EQ(autostart::valueNames(autostart::Kind::RunOnce), std::vector<std::string>{"a/b%c"});
    EXPECT_EQ(autostart::readValue(autostart::Kind::Run, "a/b%c"), "prog");
    EXPECT_EQ(autostart::readValue(autostart::Kind::RunOnce, "a/b%c"), "once");
    // foreign.desktop was not written through writeValue; it cannot be read or deleted as a value
    // and stays on disk.
    EXPECT_FALSE(autostart::readValue(autostart::Kind::Run, "foreign"));
    EXPECT_FALSE(autostart::deleteValue(autostart::Kind::Run, "foreign"));
    EXPECT_TRUE(box.exists("home/.config/autostart/foreign.desktop"));
}

TEST(Autostart, RunOnceDelDeletesExactlyThatFileAndItself) {
    testsupport::Sandbox box;
    // The file to delete, and decoys a shell splitting the path would hit.
    const std::string rel = "home/.local/bin/" + kNastyDir + "/NBUnInst.exe";
    box.writeFile(rel, "uninstaller");
    // These decoys are the paths a shell would reach by splitting the target at spaces or by
    // expanding $HOME.
    box.writeFile("home/.local/bin/dir", "decoy");
    box.writeFile("home/.local/bin/dir with space/$HOME", "decoy");
    const std::string target = box.path(rel);

    Registry reg(RootKey::LocalMachine);
    ASSERT_TRUE(reg.openKey(kRunOnce, false));
    // The path follows "del" without quotes. The entry becomes rm -f -- target entry, which
    // removes the file and then the entry itself.
    reg.writeString("Nimbrel Uninstall", "del " + target);
    EXPECT_EQ(reg.readString("Nimbrel Uninstall"), "del " + target);
    reg.closeKey();

    const std::string entry = autostart::entryPath(autostart::Kind::RunOnce, "Nimbrel Uninstall");
    EXPECT_EQ(testsupport::validateDesktopFile(entry), "");
    EXPECT_EQ(host::parseExec(execOf(entry)),
              (std::vector<std::string>{"rm", "-f", "--", target, entry}));
    // The Run key does not see it.
    EXPECT_FALSE(autostart::readValue(autostart::Kind::Run, "Nimbrel Uninstall"));

    EXPECT_EQ(runEntry(entry), 0);
    EXPECT_FALSE(box.exists(rel));
    EXPECT_EQ(access(entry.c_str(), F_OK), -1);
    EXPECT_EQ(box.readFile("home/.local/bin/dir"), "decoy");
    EXPECT_EQ(box.readFile("home/.local/bin/dir with space/$HOME"), "decoy");
    EXPECT_TRUE(box.exists("home/.local/bin/" + kNastyDir));
}

TEST(Autostart, OtherRunOnceCommandsRunOnce) {
    testsupport::Sandbox box;
    box.writeFile("home/tool", "#!/bin/sh\nprintf '%s|' \"$@\" >> \"$OUT\"\n");
    chmod(box.path("home/tool").c_str(), 0755);
    // The program and "b c" are quoted, Windows style. $HOME stays literal because no shell runs
    // the entry.
    ASSERT_TRUE(autostart::writeValue(autostart::Kind::RunOnce, "Tool",
                                      "\"" + box.path("home/tool") + "\" a \"b c\" $HOME"));
    const std::string entry = autostart::entryPath(autostart::Kind::RunOnce, "Tool");
    EXPECT_EQ(testsupport::validateDesktopFile(entry), "");
    EXPECT_EQ(runEntry(entry, box.path("out")), 0);
    EXPECT_EQ(box.readFile("out"), "a|b c|$HOME|");
    // After one run the RunOnce entry has removed itself.
    EXPECT_EQ(access(entry.c_str(), F_OK), -1);
}

TEST(Autostart, NoFolderNoKey) {
    testsupport::Sandbox box;
    // A plain file where the autostart folder belongs means the folder cannot be made, so the
    // machine root's Run and RunOnce keys cannot open, with or without create.
    box.writeFile("home/.config/autostart", "a plain file");
    Registry reg(RootKey::LocalMachine);
    EXPECT_FALSE(reg.openKey(kRun, false));
    EXPECT_FALSE(reg.openKey(kRunOnce, true));
    EXPECT_FALSE(autostart::writeValue(autostart::Kind::Run, "Nimbrel", "x"));
    // Under the user's root the keys are ordinary keys.
    Registry user(RootKey::CurrentUser);
    // Under CurrentUser the key does not exist until it is opened with create set to true.
    EXPECT_FALSE(user.openKey(kRun, false));
    EXPECT_TRUE(user.openKey(kRun, true));
}
