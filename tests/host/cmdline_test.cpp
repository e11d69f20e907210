// The command-line parser: options anywhere among the operands, "--" to end them, operands that
// belong to an option, and the replies to --help, --version and a bad command line.
#include <host/base/cmdline.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using host::cmdline::Option;
using host::cmdline::parse;
using Args = std::vector<std::string>;

// A table like a program's: an operand word it knows, an option that takes the operands after
// it, and one that only says how another works.
constexpr Option kTable[] = {
    {"auto", {}, {}, "clean\nthen end"},
    host::cmdline::kHelp,
    host::cmdline::kVersion,
    {"--scan", {}, "[PATH...]", "scan these folders"},
    {"--preview", {}, {}, "show what would go"},
    {"--null", "-0", {}, "end lines with NUL", true},
};

// The parse in one line: options with their operands in brackets, then "|" and the operands,
// or "error: ..." when the command line is not valid.
std::string summary(const Args& args) {
    const auto parsed = parse(args, kTable);
    if (!parsed.error.empty())
        return "error: " + parsed.error;
    std::string s;
    for (const auto& given : parsed.options) {
        s += std::string(given.option->name);
        if (!given.operands.empty()) {
            s += "[";
            for (std::size_t i = 0; i < given.operands.size(); ++i)
                s += (i ? "," : "") + given.operands[i];
            s += "]";
        }
        s += " ";
    }
    s += "|";
    for (const auto& operand : parsed.operands)
        s += " " + operand;
    return s;
}

TEST(CommandLine, ParsesOptionsAndOperands) {
    const struct {
        Args args;
        const char* expected;
    } cases[] = {
        {{}, "|"},
        {{"auto"}, "| auto"},
        {{"AUTO", "extra"}, "| AUTO extra"},
        {{"--help"}, "--help |"},
        {{"-h"}, "--help |"},
        {{"-V"}, "--version |"},
        {{"auto", "--version"}, "--version | auto"},
        {{"--scan", "/a", "/b c"}, "--scan[/a,/b c] |"},
        {{"--scan", "/a", "--preview", "x"}, "--scan[/a] --preview | x"},
        // A modifier among the operands: they still belong to the option before it.
        {{"--scan", "-0", "/a", "/b"}, "--scan[/a,/b] --null |"},
        {{"--scan", "/a", "--null", "/b"}, "--scan[/a,/b] --null |"},
        {{"-0", "x", "--preview"}, "--null --preview | x"},
        {{"--scan", "--", "-odd", "--help"}, "--scan[-odd,--help] |"},
        {{"--", "--help"}, "| --help"},
        {{"-"}, "| -"},
        {{"--bogus"}, "error: unknown option '--bogus'"},
        {{"-auto"}, "error: unknown option '-auto'"},
        {{"--help=yes"}, "error: unknown option '--help=yes'"},
        {{"-hV"}, "error: unknown option '-hV'"},
        {{"--HELP"}, "error: unknown option '--HELP'"},
        {{"auto", "--help", "--x", "--y"}, "error: unknown option '--x'"},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const auto& a : c.args)
            joined += "'" + a + "' ";
        EXPECT_EQ(summary(c.args), c.expected) << joined;
    }
}

TEST(CommandLine, RepliesToHelpVersionAndErrors) {
    const auto reply = [](const Args& args) {
        return host::cmdline::standardReply(parse(args, kTable), "prog", "USAGE\n", "Prog 1.0");
    };
    const auto none = reply({"auto"});
    EXPECT_FALSE(none.done);

    const auto help = reply({"auto", "-h", "--version"});
    EXPECT_TRUE(help.done);
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_EQ(help.out, "USAGE\n");
    EXPECT_EQ(help.err, "");

    const auto version = reply({"--version"});
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_EQ(version.out, "Prog 1.0\n");

    // A bad option wins over --help: nothing runs on a command line that was mistyped.
    const auto bad = reply({"--help", "--bogus"});
    EXPECT_TRUE(bad.done);
    EXPECT_EQ(bad.exitStatus, 2);
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.err, "prog: unknown option '--bogus'\nTry 'prog --help' for more information.\n");
}

TEST(CommandLine, OptionLinesAreAligned) {
    EXPECT_EQ(host::cmdline::optionLines(kTable),
              "  auto                  clean\n"
              "                        then end\n"
              "  -h, --help            show this help and end\n"
              "  -V, --version         show the name and version and end\n"
              "      --scan [PATH...]  scan these folders\n"
              "      --preview         show what would go\n"
              "  -0, --null            end lines with NUL\n");
}

} // namespace
