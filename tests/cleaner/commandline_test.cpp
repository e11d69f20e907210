// The cleaner's command line as a real process with no display: --help, --version and an
// unknown option answer at once, open no window and leave the settings alone; and its manual
// page formats without a warning and describes every option.
#include <cleaner/core/commandline.h>

#include <support/manpage.h>
#include <support/processes.h>
#include <support/sandbox.h>

#include <host/fs/files.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testsupport::runProgram;

// Runs the cleaner with no display, its home in the sandbox.
testsupport::Finished runCleaner(const testsupport::Sandbox& sb, const std::string& program,
                                 const std::vector<std::string>& args) {
    testsupport::RunOptions options;
    for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        options.environment.remove(QString::fromLatin1(var));
    options.workingDirectory = sb.root();
    return runProgram(program, args, options);
}

TEST(CleanerCommandLine, HelpVersionAndErrorsEndAtOnce) {
    testsupport::Sandbox sb;
    sb.makeDirs("bin");
    const std::string program = sb.path("bin/nimbrel");
    fs::copy_file(NIMBREL_PROGRAM, program);
    // Would be emptied by an unattended clean.
    sb.writeFileOfSize("tmp/junk", 4096);

    const struct {
        std::vector<std::string> args;
        int status;
        std::string out;
        std::string err;
    } cases[] = {
        {{"--help"}, 0, nimbrel::cleanerUsage(program), ""},
        {{"-h"}, 0, nimbrel::cleanerUsage(program), ""},
        {{"auto", "--help"}, 0, nimbrel::cleanerUsage(program), ""},
        {{"--version"}, 0, "Nimbrel 3.0\n", ""},
        {{"-V"}, 0, "Nimbrel 3.0\n", ""},
        {{"--bogus"},
         2,
         "",
         "nimbrel: unknown option '--bogus'\nTry 'nimbrel --help' for more information.\n"},
        // Not the unattended clean (that takes "auto" exactly), and no window either.
        {{"-auto"},
         2,
         "",
         "nimbrel: unknown option '-auto'\nTry 'nimbrel --help' for more information.\n"},
        {{"AUTO", "--nonsense"},
         2,
         "",
         "nimbrel: unknown option '--nonsense'\nTry 'nimbrel --help' for more information.\n"},
        // The modes without a window take no other mode, and no operand but the scan's folders.
        {{"--preview", "--scan"},
         2,
         "",
         "nimbrel: --preview and --scan cannot be combined\nTry 'nimbrel --help' for more "
         "information.\n"},
        {{"auto", "--preview"},
         2,
         "",
         "nimbrel: unexpected operand 'auto' with --preview\nTry 'nimbrel --help' for more "
         "information.\n"},
        {{"--help-topics", "--scan", "/"},
         2,
         "",
         "nimbrel: --help-topics and --scan cannot be combined\nTry 'nimbrel --help' for more "
         "information.\n"},
        // The forms of a listing: one at most, and only with a listing.
        {{"--scan", "-0", "--json"},
         2,
         "",
         "nimbrel: --null and --json cannot be combined\nTry 'nimbrel --help' for more "
         "information.\n"},
        {{"--json"},
         2,
         "",
         "nimbrel: --json needs --preview or --scan\nTry 'nimbrel --help' for more "
         "information.\n"},
        {{"auto", "-0"},
         2,
         "",
         "nimbrel: --null needs --preview or --scan\nTry 'nimbrel --help' for more "
         "information.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        const auto run = runCleaner(sb, program, c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
    }
    // No settings were written, no list file, no entry, and nothing was cleaned.
    EXPECT_FALSE(sb.exists("home/.config/nimbrel"));
    EXPECT_FALSE(sb.exists("home/.config/autostart"));
    EXPECT_FALSE(sb.exists("bin/nb.ini"));
    EXPECT_TRUE(sb.exists("tmp/junk"));
    EXPECT_EQ(nimbrel::cleanerUsage(program).rfind("Usage: nimbrel [auto]\n", 0), 0u);
}

// On Qt's offscreen platform a window waits for ever for a user: only the unattended clean runs
// there; the window and the help topics say so in one line and change nothing.
TEST(CleanerCommandLine, AWindowWithoutAScreenSaysSoAndEnds) {
    testsupport::Sandbox sb;
    sb.makeDirs("bin");
    const std::string program = sb.path("bin/nimbrel");
    fs::copy_file(NIMBREL_PROGRAM, program);
    testsupport::RunOptions options;
    options.environment.insert("QT_QPA_PLATFORM", "offscreen");
    options.workingDirectory = sb.root();
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"--help-topics"}}) {
        SCOPED_TRACE(args.empty() ? "the window" : args.front());
        const auto run = runProgram(program, args, options);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "Nimbrel: no display found (Qt's \"offscreen\" platform has no "
                           "screen). Start it in a desktop session, or run \"Nimbrel auto\" for "
                           "an unattended clean.\n");
    }
    EXPECT_FALSE(sb.exists("home/.config/nimbrel"));
    EXPECT_FALSE(sb.exists("bin/nb.ini"));
}

TEST(CleanerManualPage, FormatsWithoutWarningsAndNamesEveryOption) {
    // The English page and its translations.
    for (const char* page : {"doc/nimbrel.1", "doc/de/nimbrel.1", "doc/fr/nimbrel.1"}) {
        SCOPED_TRACE(page);
        const std::string path = std::string(NIMBREL_SOURCE_DIR "/") + page;
        EXPECT_EQ(testsupport::manualPageProblems(path, nimbrel::cleanerOptions()), "");
        EXPECT_NE(host::readWholeFile(path).find(".B auto\n"), std::string::npos);
    }
}

} // namespace
