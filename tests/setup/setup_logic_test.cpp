// The setup program's plain rules: the menu group command blocks, the mode by file name, the
// licence text's lines and the files the uninstaller may remove.
#include <setup/progmanblock.h>
#include <setup/setuprules.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace nimbrel::setup;
using namespace std::string_literals;

TEST(SetupGroupBlock, IsTheSevenLinesJoinedByCrLfWithATerminatingNul) {
    const std::string expected =
        "[CreateGroup(Nimbrel 3.0)]\r\n"
        "[ShowGroup(Nimbrel 3.0,1)]\r\n"
        "[AddItem(\"/usr/local/bin/NBUnInst.exe\",Uninstall Nimbrel,,0)]\r\n"
        "[AddItem(\"/opt/Nimbrel/Readme.txt\",Readme,,0)]\r\n"
        "[AddItem(\"/opt/Nimbrel/Nimbrel.hlp\",Nimbrel Help,,0)]\r\n"
        "[AddItem(\"/opt/Nimbrel/Nimbrel.exe\",Nimbrel,,0)]\r\n"
        "[AddItem(\"/opt/Nimbrel/Nimbrel.exe\" auto,NB Fast Clean,,0)]\r\n"
        "\0"s;
    EXPECT_EQ(commandBlock(groupCommandLines("/opt/Nimbrel", "/usr/local/bin")), expected);
}

TEST(SetupGroupBlock, UsesTheFoldersExactlyAsGiven) {
    // A trailing separator doubles; blanks and odd bytes pass unchanged.
    const auto lines = groupCommandLines("/home/u/My Apps/N\xe9/", "/w");
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[3], "[AddItem(\"/home/u/My Apps/N\xe9//Readme.txt\",Readme,,0)]");
    EXPECT_EQ(lines[6], "[AddItem(\"/home/u/My Apps/N\xe9//Nimbrel.exe\" auto,NB Fast Clean,,0)]");
}

TEST(SetupGroupBlock, RemovalDeletesTheGroup) {
    EXPECT_EQ(commandBlock(removeGroupLines()), "[DeleteGroup(Nimbrel 3.0,1)]\r\n\0"s);
}

TEST(SetupMode, InstallerOnlyUnderTheNameSetupExeInAnyCase) {
    const struct {
        const char* name;
        bool installer;
    } cases[] = {
        {"SETUP.EXE", true},
        {"setup.exe", true},
        {"Setup.exe", true},
        {"sEtUp.ExE", true},
        {"NBUnInst.exe", false},
        {"Setup1.exe", false},
        {"install.exe", false},
        {"setup", false},
        {"Setup.exe ", false},
        {"setup.exe.bak", false},
        {"", false},
        {"SETUP.EX\xc9", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isInstallerName(c.name), c.installer) << c.name;
}

TEST(SetupLicenceText, LinesEndInCrOrLfOrCrLf) {
    const struct {
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"one", {"one"}},
        {"one\r\ntwo\r\n", {"one", "two"}},
        {"one\ntwo", {"one", "two"}},
        {"one\rtwo\r", {"one", "two"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},
        {"\r\n", {""}},
        {"caf\xe9\r\n", {"caf\xe9"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitTextLines(c.bytes), c.lines) << c.bytes;
}

TEST(SetupUninstallSet, OnlyInstalledFilesAndTheCleanersListsGo) {
    for (const char* name : {"Nimbrel.exe", "Nimbrel.hlp", "Nimbrel.cnt", "License.txt",
                             "Readme.txt", "nb.ini", "NBext.ini"})
        EXPECT_TRUE(removedOnUninstall(name)) << name;
    // The uninstaller lives elsewhere; user files, other spellings and folders markers stay.
    for (const char* name : {"NBUnInst.exe", "Setup.exe", "notes.txt", "NIMBREL.EXE", "readme.txt",
                             "NB.INI", ".", "..", "", "Nimbrel.ex_"})
        EXPECT_FALSE(removedOnUninstall(name)) << name;
}
