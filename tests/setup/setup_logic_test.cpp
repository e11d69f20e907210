// The setup program's plain rules: the menu group command blocks, the mode by file name, the
// licence text's lines, the record of installed files and the program of a start-up command.
#include <setup/core/installrecord.h>
#include <setup/core/progmanblock.h>
#include <setup/core/setuprules.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace nimbrel::setup;
using nimbrel::settings::commandProgram;
using nimbrel::settings::parseRecord;
using nimbrel::settings::recordData;
using namespace std::string_literals;

// The first folder given to groupCommandLines holds Readme.txt and Nimbrel.exe, and the second
// holds only NBUnInst.exe. The help and fast-clean items put their argument after the closing
// quote, so only the path is quoted.
TEST(SetupGroupBlock, IsTheSevenLinesJoinedByCrLfWithATerminatingNul) {
    // The "s" suffix builds a std::string that keeps the final "\0" byte, which a plain string
    // literal would end at, so the expected block is each line plus CRLF, then one NUL.
    const std::string expected =
        "[CreateGroup(Nimbrel 3.0)]\r\n"
        "[ShowGroup(Nimbrel 3.0,1)]\r\n"
        "[AddItem(\"/usr/local/bin/NBUnInst.exe\",Uninstall Nimbrel,,0)]\r\n"
        "[AddItem(\"/opt/Nimbrel/Readme.txt\",Readme,,0)]\r\n"
        "[AddItem(\"/opt/Nimbrel/Nimbrel.exe\" --help-topics,Nimbrel Help,,0)]\r\n"
        "[AddItem(\"/opt/Nimbrel/Nimbrel.exe\",Nimbrel,,0)]\r\n"
        "[AddItem(\"/opt/Nimbrel/Nimbrel.exe\" auto,NB Fast Clean,,0)]\r\n"
        "\0"s;
    EXPECT_EQ(commandBlock(groupCommandLines("/opt/Nimbrel", "/usr/local/bin")), expected);
}

TEST(SetupGroupBlock, UsesTheFoldersExactlyAsGiven) {
    // A trailing separator doubles; blanks and odd bytes pass unchanged.
    const auto lines = groupCommandLines("/home/u/My Apps/N\xe9/", "/w");
    // ASSERT rather than EXPECT stops the test before lines[3] and lines[6] are read from a
    // shorter vector.
    ASSERT_EQ(lines.size(), 7u);
    // "/home/u/My Apps/N\xe9/" + "/" + "Readme.txt" keeps both slashes. The space and the byte
    // 0xE9 are copied as they are, with no quoting or escaping beyond the surrounding quotes.
    EXPECT_EQ(lines[3], "[AddItem(\"/home/u/My Apps/N\xe9//Readme.txt\",Readme,,0)]");
    EXPECT_EQ(lines[6], "[AddItem(\"/home/u/My Apps/N\xe9//Nimbrel.exe\" auto,NB Fast Clean,,0)]");
}

TEST(SetupGroupBlock, RemovalDeletesTheGroup) {
    // Removal is a single line, yet it gets the same CRLF ending and trailing NUL as the install
    // block.
    EXPECT_EQ(commandBlock(removeGroupLines()), "[DeleteGroup(Nimbrel 3.0,1)]\r\n\0"s);
}

// Only the whole name counts, compared without regard to ASCII case. A trailing space, an extra
// suffix, the empty name or a non-ASCII byte in place of the last E all fail.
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
    // Streaming the name after a failed EXPECT shows which case broke.
    for (const auto& c : cases)
        EXPECT_EQ(isInstallerName(c.name), c.installer) << c.name;
}

// Each of CR, LF and CRLF ends one line, but LF followed by CR is two ends, so "a\n\rb" gives "a",
// "", "b". A final line end adds no empty line after it, and empty input gives no lines at all.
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

TEST(SetupInstallRecord, DataIsSizeAndDigestOfABareName) {
    const std::string digest(64, 'a');
    const FileRecord record{"Nimbrel.exe", 123456, digest};
    // The data is the decimal size, one blank, then the digest: here "123456 " followed by 64 'a'.
    EXPECT_EQ(recordData(record), "123456 " + digest);
    EXPECT_EQ(parseRecord("Nimbrel.exe", recordData(record)), record);
    // A size of zero is accepted, and the name is passed apart from the data.
    EXPECT_EQ(parseRecord("empty", "0 " + digest), (FileRecord{"empty", 0, digest}));

    // A record that could lead the uninstaller anywhere else, or that is not of this form,
    // is no record.
    const struct {
        const char* what;
        std::string name;
        std::string data;
    } refused[] = {
        {"path", "../notes.txt", "1 " + digest},
        {"absolute path", "/etc/passwd", "1 " + digest},
        {"dot", ".", "1 " + digest},
        {"dot dot", "..", "1 " + digest},
        {"empty name", "", "1 " + digest},
        {"no size", "a", digest},
        {"negative size", "a", "-1 " + digest},
        {"size with sign", "a", "+1 " + digest},
        {"size not a number", "a", "1x " + digest},
        {"short digest", "a", "1 " + digest.substr(1)},
        {"long digest", "a", "1 " + digest + "a"},
        {"upper-case digest", "a", "1 " + std::string(64, 'A')},
        {"not hex", "a", "1 " + std::string(64, 'g')},
        {"two blanks", "a", "1  " + digest.substr(1)},
        {"empty", "a", ""},
    };
    // Every row must give nullopt. The "two blanks" row drops one digest character so the total
    // length matches a valid record, and only the doubled blank is wrong.
    for (const auto& c : refused)
        EXPECT_EQ(parseRecord(c.name, c.data), std::nullopt) << c.what;
}

TEST(SetupStartupCommand, ProgramIsTheQuotedPathOrTheFirstWord) {
    const struct {
        const char* command;
        const char* program;
    } cases[] = {
        {"\"/opt/My Apps/Nimbrel.exe\" auto", "/opt/My Apps/Nimbrel.exe"},
        {"\"/opt/Nimbrel/Nimbrel.exe\"", "/opt/Nimbrel/Nimbrel.exe"},
        {"/opt/Nimbrel/Nimbrel.exe auto", "/opt/Nimbrel/Nimbrel.exe"},
        {"\"/unclosed auto", "/unclosed auto"},
        {"", ""},
    };
    // An unquoted command ends its program at the first blank. An opening quote with no closing
    // one takes the rest of the string without the quote, and an empty command gives an empty
    // program.
    for (const auto& c : cases)
        EXPECT_EQ(commandProgram(c.command), c.program) << c.command;
}
