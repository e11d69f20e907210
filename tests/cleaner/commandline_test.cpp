// The cleaner's command line as a real process with no display: --help, --version and an
// unknown option answer at once, open no window and leave the settings alone; and its manual
// page formats without a warning and describes every option.
#include <cleaner/core/commandline.h>

#include <support/manpage.h>
#include <support/processes.h>
#include <support/sandbox.h>

#include <host/fs/files.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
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

// A display number that no X server serves here: its socket is not there.
std::string unservedDisplay() {
    for (int n = 4242;; ++n) {
        if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(n)))
            return ":" + std::to_string(n);
    }
}

// Where no screen can show a window (no display, a display that cannot be opened, Qt's
// offscreen platform) only the unattended clean runs: the window and the help topics window say
// why in one line and end with status 1, changing nothing, whatever stands before or after
// --help-topics, "auto" in any letter case too.
TEST(CleanerCommandLine, AWindowWithoutAScreenSaysSoAndEnds) {
    testsupport::Sandbox sb;
    sb.makeDirs("bin");
    const std::string program = sb.path("bin/nimbrel");
    fs::copy_file(NIMBREL_PROGRAM, program);
    sb.writeFileOfSize("tmp/junk", 4096); // an unattended clean would empty it
    const std::string display = unservedDisplay();
    const std::string advice =
        ". Start it in a desktop session, or run \"Nimbrel auto\" for an unattended clean.\n";
    const struct {
        const char* what;
        std::vector<std::pair<const char*, std::string>> environment; // "" removes it
        std::string line;
    } screens[] = {
        {"no display",
         {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}},
         "Nimbrel: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set)" + advice},
        {"a display nobody serves",
         {{"DISPLAY", display}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}},
         "Nimbrel: no display found (the display \"" + display + "\" cannot be opened)" + advice},
        {"a display nobody serves, X11 asked for",
         {{"DISPLAY", display}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", "xcb"}},
         "Nimbrel: no display found (the display \"" + display + "\" cannot be opened)" + advice},
        {"Qt's offscreen platform",
         {{"QT_QPA_PLATFORM", "offscreen"}},
         "Nimbrel: no display found (Qt's \"offscreen\" platform has no screen)" + advice},
    };
    const std::vector<std::string> commands[] = {
        {},
        {"--help-topics"},
        {"auto", "--help-topics"},
        {"AUTO", "--help-topics"},
        {"Auto", "extra", "--help-topics"},
        {"--help-topics", "auto"},
    };
    for (const auto& screen : screens) {
        SCOPED_TRACE(screen.what);
        testsupport::RunOptions options;
        options.workingDirectory = sb.root();
        options.timeout = std::chrono::seconds(60); // a window left open counts as a failure
        for (const auto& [name, value] : screen.environment) {
            if (value.empty())
                options.environment.remove(QString::fromLatin1(name));
            else
                options.environment.insert(QString::fromLatin1(name),
                                           QString::fromStdString(value));
        }
        for (const auto& args : commands) {
            SCOPED_TRACE(args.empty() ? "the window" : args.front() + " " + args.back());
            const auto run = runProgram(program, args, options);
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err, screen.line);
        }
    }
    EXPECT_FALSE(sb.exists("home/.config/nimbrel"));
    EXPECT_FALSE(sb.exists("bin/nb.ini"));
    EXPECT_TRUE(sb.exists("tmp/junk"));
}

// --help and --version that cannot be written (a full disk, standard output closed) are an
// error, as ls and bfs make it: the line on standard error and status 1, never a success.
TEST(CleanerCommandLine, HelpAndVersionThatCannotBeWrittenAreAnError) {
    testsupport::Sandbox sb;
    sb.makeDirs("bin");
    const std::string program = sb.path("bin/nimbrel");
    fs::copy_file(NIMBREL_PROGRAM, program);
    const struct {
        const char* what;
        std::string file;
        bool closed;
        std::string line;
    } outputs[] = {
        {"/dev/full", "/dev/full", false, "nimbrel: Disk full.\n"},
        {"closed", "", true, "nimbrel: File not open.\n"},
    };
    for (const auto& output : outputs) {
        SCOPED_TRACE(output.what);
        for (const char* arg : {"--help", "-h", "--version", "-V"}) {
            SCOPED_TRACE(arg);
            testsupport::RunOptions options;
            options.workingDirectory = sb.root();
            options.outputFile = output.file;
            options.closeOutput = output.closed;
            const auto run = runProgram(program, {arg}, options);
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err, output.line);
        }
    }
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
