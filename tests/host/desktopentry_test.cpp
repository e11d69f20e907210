/*
 * Tests the desktop-entry helpers: quoting and parsing of Exec lines, escaping of string values,
 * turning names into printable UTF-8, splitting saved command lines, and writing and reading whole
 * .desktop files. An Exec line is built by quoting each argument with quoteExecArgument and then
 * doubling every backslash once more for the file; parseExec undoes both layers and gives a value
 * that tests false for a line it refuses. The file tests run in a Sandbox folder, and
 * validateDesktopFile returns an empty string when it finds nothing to report.
 */
#include <host/desktop/desktopentry.h>
#include <support/sandbox.h>

#include <support/desktopvalidate.h>

#include <gtest/gtest.h>

using namespace std::string_literals;
using Args = std::vector<std::string>;

namespace {

// Arguments that each touch a special case of the quoting: blanks, an empty argument, quote,
// backslash, dollar, backtick, percent, line breaks, shell signs and non-ASCII UTF-8. Every one
// must come back unchanged through buildExec and parseExec.
const Args kNastyArguments = {
    "plain",
    "/path/with space/Nimbrel",
    "",
    " leading and trailing blank ",
    "quote\"d",
    "back\\slash",
    "C:\\Program Files\\",
    "$HOME and ${PATH}",
    "back`tick`",
    "%u %f %%",
    "100%",
    "new\nline",
    "tab\there",
    "carriage\rreturn",
    "semi;colon&amp|pipe",
    "<in >out",
    "~tilde",
    "*?#",
    "(paren)",
    "'single'",
    "\\\"$`%",
    "\\\\n not a newline \\s",
    "equals=sign",
    "caf\xc3\xa9",
};

} // namespace

TEST(DesktopEntry, QuotingFollowsTheDesktopEntryRules) {
    struct Case {
        std::string arg, quoted;
    };
    const Case cases[] = {
        {"plain", "plain"},   {"", "\"\""},         {"a b", "\"a b\""},     {"a\"b", "\"a\\\"b\""},
        {"a$b", "\"a\\$b\""}, {"a`b", "\"a\\`b\""}, {"a\\b", "\"a\\\\b\""}, {"50%", "50%%"},
        {"5 %", "\"5 %%\""},  {"a'b", "\"a'b\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(host::quoteExecArgument(c.arg), c.quoted) << c.arg;
    // In the file every backslash is doubled once more.
    EXPECT_EQ(host::buildExec({"/a b/x", "a\\b"}), "\"/a b/x\" \"a\\\\\\\\b\"");
    // With nothing to quote the words are joined by one blank.
    EXPECT_EQ(host::buildExec({"prog", "auto"}), "prog auto");
}

TEST(DesktopEntry, ExecParsesBackToTheSameArguments) {
    for (const auto& arg : kNastyArguments) {
        const Args argv = {"/usr/bin/prog", arg, "auto"};
        const std::string exec = host::buildExec(argv);
        // The Exec value must stay on one line, so "new\nline" must be written without a raw line
        // break.
        EXPECT_EQ(exec.find('\n'), std::string::npos) << exec;
        EXPECT_EQ(host::parseExec(exec), argv) << exec;
    }
    // The whole list as one command line, so the empty argument must also survive as its own ""
    // word among the others.
    EXPECT_EQ(host::parseExec(host::buildExec(kNastyArguments)), kNastyArguments);
}

TEST(DesktopEntry, MalformedExecIsRefused) {
    // Each is refused: an unescaped field code, an unterminated quote, an unknown escape inside
    // quotes, a bare $ outside quotes, a closing quote glued to more text, and a single % at the
    // end.
    for (const char* bad : {"prog %u", "prog \"open", "prog \"bad \\q escape\"", "prog a$b",
                            "prog \"x\"y", "prog 100%"})
        EXPECT_FALSE(host::parseExec(bad)) << bad;
    // Runs of blanks only separate words; blanks at either end give no empty words.
    EXPECT_EQ(host::parseExec("  prog   a  "), (Args{"prog", "a"}));
    // An empty line is a valid command with no words, not a refusal.
    EXPECT_EQ(host::parseExec(""), Args{});
}

TEST(DesktopEntry, StringEscapes) {
    // Each string must lose its raw tab, newline and carriage return to escapes and come back
    // exactly, the empty string included.
    for (const std::string& s : {"plain"s, " lead"s, "a\\b"s, "x\ny\tz\r"s, "\\s literal"s, ""s}) {
        const std::string e = host::escapeString(s);
        EXPECT_EQ(e.find_first_of("\n\t\r"), std::string::npos);
        EXPECT_EQ(host::unescapeString(e), s);
    }
    // A leading blank is written as \s so it survives the reader, which drops blanks after "="
    // (see "Name = spaced " below).
    EXPECT_EQ(host::escapeString(" a b"), "\\sa b");
    // An unknown escape and a lone trailing backslash are kept as they stand.
    EXPECT_EQ(host::unescapeString("a\\qb\\"), "a\\qb\\");
}

// A folder or group name goes into a Name (and the menu's XML) as printable UTF-8: what a desktop
// file may hold, with a "?" for each byte that may not stand there.
TEST(DesktopEntry, NamesBecomePrintableUtf8) {
    struct Case {
        std::string bytes;
        std::string shown;
    };
    const Case cases[] = {
        {"Nimbrel 3.0", "Nimbrel 3.0"},
        {"caf\xc3\xa9 \xf0\x9f\x98\x80", "caf\xc3\xa9 \xf0\x9f\x98\x80"}, // UTF-8 stays
        {"caf\xe9", "caf?"},                                              // Latin-1
        {"a\tb\nc\x7f", "a?b?c?"},                                        // control bytes
        {"\xc0\xaf", "??"},                                               // overlong "/"
        {"\xed\xa0\x80", "???"},                                          // a surrogate
        {"\xf4\x90\x80\x80", "????"},                                     // beyond U+10FFFF
        {"ok\xe2\x82", "ok??"},                                           // cut short
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::printableUtf8(c.bytes), c.shown) << c.bytes;
        // Whatever the input, the result must itself pass the UTF-8 check.
        EXPECT_TRUE(host::isValidUtf8(host::printableUtf8(c.bytes))) << c.bytes;
    }
}

TEST(DesktopEntry, SplitsCommandLines) {
    testsupport::Sandbox box;
    struct Case {
        std::string line;
        Args args;
    };
    // A quoted first word may hold blanks; an unterminated quote takes the rest of the line; a
    // quote not followed by a blank stays inside the path, so with"quote remains one word.
    const Case cases[] = {
        {"\"/opt/Nimbrel/Nimbrel\" auto", {"/opt/Nimbrel/Nimbrel", "auto"}},
        {"\"/a b/c d\"", {"/a b/c d"}},
        {"/usr/bin/prog -x  \"two words\"  last", {"/usr/bin/prog", "-x", "two words", "last"}},
        {"  ", {}},
        {"\"/unterminated path", {"/unterminated path"}},
        {"\"/path/with\"quote/Nimbrel\" auto", {"/path/with\"quote/Nimbrel", "auto"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(host::splitCommandLine(c.line), c.args) << c.line;
    // A path holding `" ` is ambiguous on its face; the existing file decides.
    box.writeFile("odd\" dir/prog", "");
    const std::string prog = box.path("odd\" dir/prog");
    EXPECT_EQ(host::splitCommandLine("\"" + prog + "\" auto"), (Args{prog, "auto"}));
}

TEST(DesktopEntry, FilesAreWrittenAndReadBack) {
    testsupport::Sandbox box;
    const std::string file = box.path("x.desktop");
    // Name holds an escaped leading blank and Exec the full nasty list, so reading back checks
    // that the raw values pass through the file unchanged.
    const host::DesktopKeys keys = {
        {"Type", "Application"},
        {"Name", host::escapeString(" Nimbrel & friends")},
        {"Exec", host::buildExec(kNastyArguments)},
    };
    ASSERT_TRUE(host::writeDesktopFile(file, keys));
    EXPECT_EQ(host::readDesktopFile(file), keys);
    EXPECT_EQ(testsupport::validateDesktopFile(file), "") << box.readFile("x.desktop");
    // A folder that does not exist makes the write report failure and the read give a value that
    // tests false.
    EXPECT_FALSE(host::writeDesktopFile(box.path("missing/x.desktop"), keys));
    EXPECT_FALSE(host::readDesktopFile(box.path("missing/x.desktop")));

    // Only keys of the [Desktop Entry] group are kept: the comment, the action group before it,
    // the line without "=" and the [Other] group after it are all skipped. The key is trimmed, the
    // blank after "=" and the \r are dropped, but the blank before \r stays, giving "spaced ".
    box.writeFile("other.desktop", "# comment\n[Desktop Action x]\nName=no\n[Desktop Entry]\r\n"
                                   "Name = spaced \r\nbroken line\n[Other]\nType=no\n");
    EXPECT_EQ(host::readDesktopFile(box.path("other.desktop")),
              (host::DesktopKeys{{"Name", "spaced "}}));
}
