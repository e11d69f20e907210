// The built distribution folder and the setup program run as a real process: its contents, and
// the mode chosen by the name the program is started under.
#include <setup/core/commandline.h>

#include <support/elf.h>
#include <support/manpage.h>
#include <support/processes.h>
#include <support/sandbox.h>

#include <host/base/errors.h>
#include <host/fs/files.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string bytesOf(const std::string& path) {
    try {
        return host::readWholeFile(path);
    } catch (const host::Error&) {
        return "<missing>";
    }
}

// Runs a program with the test-only request to print its mode and end.
std::string modeOf(const std::string& program) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("NIMBREL_SETUP_PRINT_MODE", "1");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(QString::fromStdString(program), {});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return "<failed>";
    return p.readAllStandardOutput().trimmed().toStdString();
}

} // namespace

TEST(SetupDistribution, HoldsExactlyTheSixFilesTheInstallerTakes) {
    const std::string dist = NIMBREL_DIST_DIR;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dist))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"License.txt", "Nimbrel.cn_", "Nimbrel.ex_",
                                               "Nimbrel.hl_", "Readme.txt", "Setup.exe"}));
    const struct {
        const char* name;
        std::string source;
    } files[] = {
        {"Nimbrel.hl_", NIMBREL_SOURCE_DIR "/cleaner/help/Nimbrel.hlp"},
        {"Nimbrel.cn_", NIMBREL_SOURCE_DIR "/cleaner/help/Nimbrel.cnt"},
        {"License.txt", NIMBREL_SOURCE_DIR "/LICENSE"},
        {"Readme.txt", NIMBREL_SOURCE_DIR "/setup/dist/Readme.txt"},
    };
    for (const auto& f : files) {
        const std::string copy = bytesOf(dist + "/" + f.name);
        EXPECT_NE(copy, "<missing>") << f.name;
        EXPECT_EQ(copy, bytesOf(f.source)) << f.name;
    }
    // The programs are the ones built, stripped.
    const struct {
        const char* name;
        std::string built;
    } programs[] = {
        {"Nimbrel.ex_", NIMBREL_CLEANER_PROGRAM},
        {"Setup.exe", NIMBREL_SETUP_PROGRAM},
    };
    for (const auto& p : programs) {
        const std::string copy = dist + "/" + p.name;
        EXPECT_TRUE(testsupport::isStripped(copy)) << p.name;
        EXPECT_NE(testsupport::buildId(copy), "") << p.name;
        EXPECT_EQ(testsupport::buildId(copy), testsupport::buildId(p.built)) << p.name;
    }
    const std::string licence = bytesOf(dist + "/License.txt");
    EXPECT_NE(licence.find("MIT License"), std::string::npos);
    EXPECT_NE(licence.find("Copyright (c) 2026 The Nimbrel developers"), std::string::npos);
    // Nothing in the programs points back into the build tree.
    for (const char* program : {"Nimbrel.ex_", "Setup.exe"}) {
        QProcess readelf;
        readelf.start("readelf", {"-d", QString::fromStdString(dist + "/" + program)});
        ASSERT_TRUE(readelf.waitForFinished(60000));
        const std::string dynamic = readelf.readAllStandardOutput().toStdString();
        EXPECT_EQ(dynamic.find("RPATH"), std::string::npos) << program;
        EXPECT_EQ(dynamic.find("RUNPATH"), std::string::npos) << program;
    }
}

TEST(SetupDistribution, ModeFollowsTheNameTheProgramRunsUnder) {
    testsupport::Sandbox sandbox;
    const struct {
        const char* relative;
        const char* mode;
    } cases[] = {
        {"a/Setup.exe", "installer"},          {"b/setup.exe", "installer"},
        {"c/SETUP.EXE", "installer"},          {"d/NBUnInst.exe", "uninstaller"},
        {"e/Setup1.exe", "uninstaller"},       {"f/install.exe", "uninstaller"},
        {"setup/NBUnInst.exe", "uninstaller"}, {"setup/setup", "uninstaller"},
        {"Setup.exe/Setup.exe", "installer"},
    };
    for (const auto& c : cases) {
        const std::string path = sandbox.path(c.relative);
        fs::create_directories(fs::path(path).parent_path());
        fs::copy_file(NIMBREL_DIST_DIR "/Setup.exe", path);
        EXPECT_EQ(modeOf(path), c.mode) << c.relative;
    }
}

// A display number that no X server serves here: its socket is not there.
std::string unservedDisplay() {
    for (int n = 4242;; ++n) {
        if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(n)))
            return ":" + std::to_string(n);
    }
}

TEST(SetupWithoutDisplay, SaysSoInOneLineAndEndsWithStatusOne) {
    // Nobody can answer its windows: no display at all, a display that cannot be opened (a
    // server that has gone), or Qt's offscreen platform. Under either name it says so in one
    // line, never aborts and never waits.
    testsupport::Sandbox sandbox;
    const std::string program = sandbox.path("dist/Setup.exe");
    fs::create_directories(sandbox.path("dist"));
    fs::copy_file(NIMBREL_DIST_DIR "/Setup.exe", program);
    fs::copy_file(NIMBREL_DIST_DIR "/License.txt", sandbox.path("dist/License.txt"));
    fs::copy_file(program, sandbox.path("dist/NBUnInst.exe"));
    const std::string display = unservedDisplay();
    const struct {
        const char* what;
        std::vector<std::pair<const char*, std::string>> environment;
        std::string line;
    } screens[] = {
        {"no display", {}, "no display found (neither DISPLAY nor WAYLAND_DISPLAY is set)"},
        {"a display nobody serves",
         {{"DISPLAY", display}},
         "no display found (the display \"" + display + "\" cannot be opened)"},
        {"Qt's offscreen platform",
         {{"QT_QPA_PLATFORM", "offscreen"}},
         "no display found (Qt's \"offscreen\" platform has no screen)"},
    };
    for (const auto& screen : screens) {
        SCOPED_TRACE(screen.what);
        testsupport::RunOptions options;
        options.environment = testsupport::environmentWithoutDisplay();
        for (const auto& [name, value] : screen.environment)
            options.environment.insert(QString::fromLatin1(name), QString::fromStdString(value));
        options.timeout = std::chrono::seconds(60); // a window left open counts as a failure
        for (const std::string name : {"Setup.exe", "NBUnInst.exe"}) {
            SCOPED_TRACE(name);
            const auto run = testsupport::runProgram(sandbox.path("dist/" + name), {}, options);
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err,
                      "Nimbrel Setup: " + screen.line + ". Start it in a desktop session.\n");
        }
    }
}

// An error while the windows are made on Qt's offscreen platform (here the licence missing from
// setup's folder) is that one line, as every error without a display.
TEST(SetupWithoutDisplay, AnErrorWhileTheWindowsAreMadeIsOneLine) {
    testsupport::Sandbox sandbox;
    const std::string program = sandbox.path("dist/Setup.exe");
    fs::create_directories(sandbox.path("dist"));
    fs::copy_file(NIMBREL_DIST_DIR "/Setup.exe", program);
    testsupport::RunOptions options;
    options.environment = testsupport::environmentWithoutDisplay();
    options.environment.insert("QT_QPA_PLATFORM", "offscreen");
    const auto offscreen = testsupport::runProgram(program, {}, options);
    EXPECT_EQ(offscreen.status, 1);
    EXPECT_EQ(offscreen.err, "Nimbrel Setup: " + sandbox.path("dist/license.txt") +
                                 ": Cannot open file license.txt.\n");
}

// On a real X server (Xvfb) with keys as the X server delivers them (XTEST, as xdotool and
// accessibility aids send them): Return held down on the licence, as a held key does or a tool's
// key press whose release never came, accepts the licence once, and its repeats reach the setup
// window that takes its place without pressing Install there; a Return of its own installs.
TEST(SetupOnAnXServer, ReturnHeldOnTheLicenceNeverPressesInstall) {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (xvfb.isEmpty() || xdotool.isEmpty())
        GTEST_SKIP() << "needs Xvfb and xdotool (Debian packages xvfb and xdotool)";
    testsupport::Sandbox sandbox;
    fs::copy(NIMBREL_DIST_DIR, sandbox.path("dist"), fs::copy_options::recursive);

    // A display of its own: the server picks a free number and writes it on standard output.
    QProcess server;
    server.start(xvfb,
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                  QStringLiteral("0"), QStringLiteral("800x600x24"), QStringLiteral("-nolisten"),
                  QStringLiteral("tcp")});
    ASSERT_TRUE(server.waitForStarted(10000));
    // Ended by a signal it answers, so that it removes its socket and lock file from /tmp.
    const auto stopServer = qScopeGuard([&] {
        server.terminate();
        server.waitForFinished(10000);
    });
    QByteArray number;
    while (!number.contains('\n') && server.waitForReadyRead(20000))
        number += server.readAllStandardOutput();
    ASSERT_TRUE(number.contains('\n')) << server.readAllStandardError().toStdString();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + QString::fromLatin1(number.trimmed()));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Under AddressSanitizer: libxkbcommon-x11, which the X11 platform uses, hands strndup a name
    // with no NUL within its length, which the strict string checks report; the others stay on.
    if (env.contains(QStringLiteral("ASAN_OPTIONS")))
        env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) +
                                                       QStringLiteral(":strict_string_checks=0"));
    const auto x = [&](const QStringList& args) {
        QProcess tool;
        tool.setProcessEnvironment(env);
        tool.start(xdotool, args);
        if (!tool.waitForFinished(20000)) {
            tool.kill();
            tool.waitForFinished();
        }
        return tool.readAllStandardOutput().trimmed().toStdString();
    };
    const auto windowNamed = [&](const char* name) {
        return x({QStringLiteral("search"), QStringLiteral("--sync"),
                  QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                  QString::fromLatin1(name)});
    };

    QProcess setup;
    setup.setProcessEnvironment(env);
    setup.setWorkingDirectory(QString::fromStdString(sandbox.path("dist")));
    setup.start(QString::fromStdString(sandbox.path("dist/Setup.exe")), {});
    ASSERT_TRUE(setup.waitForStarted(10000));
    ASSERT_NE(windowNamed("Nimbrel 3.0 License Agreement"), "")
        << setup.readAllStandardError().toStdString();
    x({QStringLiteral("keydown"), QStringLiteral("Return")});
    std::this_thread::sleep_for(std::chrono::milliseconds(1500)); // the key repeats meanwhile
    x({QStringLiteral("keyup"), QStringLiteral("Return")});
    EXPECT_NE(windowNamed("Nimbrel 3.0 Setup"), "");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(sandbox.exists("home/.local/opt/Nimbrel")) << "the held Return installed";
    EXPECT_EQ(setup.state(), QProcess::Running);

    x({QStringLiteral("key"), QStringLiteral("Return")});
    EXPECT_TRUE(setup.waitForFinished(20000)) << "a Return on the setup window did not install";
    EXPECT_TRUE(sandbox.exists("home/.local/opt/Nimbrel/Nimbrel.exe"));
}

// --help, --version and an unknown option answer at once under either name: no window, nothing
// installed or removed, no folder made.
TEST(SetupCommandLine, HelpVersionAndErrorsEndAtOnceUnderEitherName) {
    testsupport::Sandbox sandbox;
    for (const std::string name : {"Setup.exe", "NBUnInst.exe"}) {
        SCOPED_TRACE(name);
        const std::string program = sandbox.path("dist/" + name);
        fs::create_directories(sandbox.path("dist"));
        fs::copy_file(NIMBREL_DIST_DIR "/Setup.exe", program);
        testsupport::RunOptions options;
        options.environment = testsupport::environmentWithoutDisplay();
        options.workingDirectory = sandbox.path("dist");
        const struct {
            const char* arg;
            int status;
            std::string out;
            std::string err;
        } cases[] = {
            {"--help", 0, nimbrel::setup::setupUsage(), ""},
            {"-h", 0, nimbrel::setup::setupUsage(), ""},
            {"--version", 0, "Nimbrel Setup 3.0\n", ""},
            {"--bogus", 2, "",
             name + ": unknown option '--bogus'\nTry '" + name +
                 " --help' for more information.\n"},
        };
        for (const auto& c : cases) {
            const auto run = testsupport::runProgram(program, {c.arg}, options);
            EXPECT_EQ(run.status, c.status) << c.arg;
            EXPECT_EQ(run.out, c.out) << c.arg;
            EXPECT_EQ(run.err, c.err) << c.arg;
        }
    }
    EXPECT_FALSE(sandbox.exists("home/.config/nimbrel"));
    EXPECT_FALSE(sandbox.exists("home/.local/bin"));
    EXPECT_FALSE(sandbox.exists("home/.local/opt"));
}

// --help and --version that cannot be written (a full disk, standard output closed) are an
// error under either name: the line on standard error and status 1.
TEST(SetupCommandLine, HelpAndVersionThatCannotBeWrittenAreAnError) {
    testsupport::Sandbox sandbox;
    fs::create_directories(sandbox.path("dist"));
    for (const std::string name : {"Setup.exe", "NBUnInst.exe"}) {
        SCOPED_TRACE(name);
        const std::string program = sandbox.path("dist/" + name);
        fs::copy_file(NIMBREL_DIST_DIR "/Setup.exe", program);
        for (const bool closed : {false, true}) {
            SCOPED_TRACE(closed ? "closed" : "/dev/full");
            for (const char* arg : {"--help", "--version"}) {
                SCOPED_TRACE(arg);
                testsupport::RunOptions options;
                options.environment = testsupport::environmentWithoutDisplay();
                options.outputFile = closed ? "" : "/dev/full";
                options.closeOutput = closed;
                const auto run = testsupport::runProgram(program, {arg}, options);
                EXPECT_EQ(run.status, 1);
                EXPECT_EQ(run.err, name + (closed ? ": File not open.\n" : ": Disk full.\n"));
            }
        }
    }
}

TEST(SetupManualPage, FormatsWithoutWarningsAndNamesEveryOption) {
    EXPECT_EQ(testsupport::manualPageProblems(NIMBREL_SOURCE_DIR "/doc/nimbrel-setup.1",
                                              nimbrel::setup::setupOptions()),
              "");
}
