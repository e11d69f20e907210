// The help as another user would plant it: a help file beside the program in a folder others
// can write, a spelling of "NIMBREL.HLP" that another user added beside the user's own, and help
// pages whose links lead to files, programs and names relative to the current folder. The help
// follows the list files' rule (beside the program only in a folder and from a file of the
// user's alone, else the installed one), and a help page hands the desktop web and mail
// addresses alone: a stand-in xdg-open, first in PATH, records what the desktop was asked to
// open. Other users' files are made as root for an ordinary uid (skipped as an ordinary user).

#include <host/window/help.h>

#include <support/processes.h>
#include <support/sandbox.h>

#include <QApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTest>
#include <QTextBrowser>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::Sandbox;

namespace {

// A help page whose second topic lies far below its first, with the link to try in the first.
QString page(const char* link) {
    return QStringLiteral("<html><body><h1 id=\"topic-2\">Start</h1><p><a href=\"%1\">the "
                          "link</a></p>%2<h1 id=\"topic-3\">More</h1><p>more</p></body></html>")
        .arg(QString::fromLatin1(link).toHtmlEscaped(),
             QStringLiteral("<p>filler</p>").repeated(200));
}

// A help file in the sandbox, of the given owner and mode.
void plant(const Sandbox& sb, const std::string& relative, uid_t owner, mode_t mode,
           const std::string& body = "<html><body><h1 id=\"topic-2\">x</h1></body></html>") {
    sb.writeFile(relative, body);
    ASSERT_EQ(::chown(sb.path(relative).c_str(), owner, owner), 0);
    ASSERT_EQ(::chmod(sb.path(relative).c_str(), mode), 0);
}

TEST(HelpTrust, AnotherUsersHelpFileIsNeverTaken) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make files of another user";
    const uid_t me = ::geteuid();
    const uid_t other = testsupport::kOtherUid;
    // The installed help, in the data folder of a program in bin/.
    const std::string installed = "share/nimbrel/Nimbrel.hlp";
    const struct {
        const char* what;
        mode_t folderMode;
        std::vector<std::tuple<const char*, uid_t, mode_t>> files; // in bin/
        const char* taken;                                         // below the sandbox
    } cases[] = {
        {"the user's own, in the user's folder",
         0755,
         {{"NIMBREL.HLP", me, 0644}},
         "bin/NIMBREL.HLP"},
        {"another user's exact name beside the user's own spelling",
         0755,
         {{"NIMBREL.HLP", other, 0644}, {"Nimbrel.hlp", me, 0644}},
         "bin/Nimbrel.hlp"},
        {"the user's own spelling beside another user's",
         0755,
         {{"nimbrel.HLP", other, 0644}, {"NimBrel.Hlp", other, 0644}, {"nimbrel.hlp", me, 0644}},
         "bin/nimbrel.hlp"},
        {"only another user's", 0755, {{"Nimbrel.hlp", other, 0644}}, installed.c_str()},
        {"the user's own, writable by others",
         0755,
         {{"Nimbrel.hlp", me, 0666}},
         installed.c_str()},
        {"the user's own, in a folder everyone may write (/tmp)",
         01777,
         {{"Nimbrel.hlp", me, 0644}},
         installed.c_str()},
        {"the user's own, in another user's folder",
         0755,
         {{"Nimbrel.hlp", me, 0644}},
         installed.c_str()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox sb;
        sb.makeDirs("bin");
        ::chmod(sb.path("bin").c_str(), c.folderMode);
        if (std::string(c.what).find("another user's folder") != std::string::npos) {
            ASSERT_EQ(::chown(sb.path("bin").c_str(), other, other), 0);
        }
        for (const auto& [name, owner, mode] : c.files)
            plant(sb, std::string("bin/") + name, owner, mode);
        plant(sb, installed, 0, 0644);
        EXPECT_EQ(host::helpFileFor(sb.path("bin/")), sb.path(c.taken));
    }

    // An installed help that another user may change is not read: the window says it cannot
    // open it, and nothing of it is shown.
    Sandbox sb;
    sb.makeDirs("bin");
    plant(sb, "share/nimbrel/Nimbrel.hlp", other, 0644,
          "<html><body><h1 id=\"topic-2\">PLANTED</h1></body></html>");
    const std::string help = host::helpFileFor(sb.path("bin/"));
    QWidget owner;
    QWidget* window = host::showHelpTopics(&owner, help);
    ASSERT_NE(window, nullptr);
    const auto* text = window->findChild<QTextBrowser*>(QStringLiteral("HelpText"));
    ASSERT_NE(text, nullptr);
    EXPECT_FALSE(text->toPlainText().contains(QStringLiteral("PLANTED")));
    EXPECT_TRUE(text->toPlainText().startsWith(QStringLiteral("Cannot open the help file")))
        << text->toPlainText().toStdString();
    window->close();
}

// What the stand-in xdg-open was asked to open, one line an address, once `lines` have come or
// a few seconds have passed (the desktop's handler is started in the background).
std::vector<std::string> opened(const std::string& record, std::size_t lines) {
    std::vector<std::string> result;
    for (int i = 0; i < 50; ++i) {
        result.clear();
        if (FILE* f = std::fopen(record.c_str(), "r")) {
            char line[4096];
            while (std::fgets(line, sizeof line, f)) {
                std::string s(line);
                if (!s.empty() && s.back() == '\n')
                    s.pop_back();
                result.push_back(s);
            }
            std::fclose(f);
        }
        if (result.size() >= lines)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return result;
}

// Qt's offscreen platform, on which the tests run, hands the desktop nothing at all: the links
// are followed on an X server of the test's own (Xvfb), by this test run once more there.
TEST(HelpTrust, OnlyWebAndMailLinksReachTheDesktop) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            GTEST_SKIP() << "needs Xvfb (Debian package xvfb)";
        QProcess server;
        server.start(xvfb,
                     {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                      QStringLiteral("0"), QStringLiteral("800x600x24"),
                      QStringLiteral("-nolisten"), QStringLiteral("tcp")});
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
        testsupport::RunOptions options;
        options.environment.insert("DISPLAY",
                                   QLatin1Char(':') + QString::fromLatin1(number.trimmed()));
        options.environment.insert("QT_QPA_PLATFORM", "xcb");
        options.environment.remove("WAYLAND_DISPLAY");
        // Under AddressSanitizer: the X11 platform's keyboard library hands strndup a name with
        // no NUL within its length, which the strict string checks report.
        if (options.environment.contains("ASAN_OPTIONS"))
            options.environment.insert("ASAN_OPTIONS", options.environment.value("ASAN_OPTIONS") +
                                                           ":strict_string_checks=0");
        options.timeout = std::chrono::minutes(2);
        const auto run = testsupport::runProgram(
            fs::read_symlink("/proc/self/exe").string(),
            {"--gtest_filter=HelpTrust.OnlyWebAndMailLinksReachTheDesktop"}, options);
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_NE(run.out.find("[  PASSED  ] 1 test"), std::string::npos) << run.out;
        return;
    }
    Sandbox sb;
    const std::string record = sb.path("opened");
    sb.writeFile("stand-in/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"" + record + "\"\n");
    ASSERT_EQ(::chmod(sb.path("stand-in/xdg-open").c_str(), 0755), 0);
    const std::string path = sb.path("stand-in") + ":" + std::getenv("PATH");
    testsupport::ScopedEnv inPath("PATH", path.c_str());
    // The desktop's handler is chosen by what the session says it is: a plain one here.
    testsupport::ScopedEnv desktop("XDG_CURRENT_DESKTOP", nullptr);
    sb.writeFile("shadow", "secret");   // a bare name, relative to the current folder
    sb.writeFile("bin/run.sh", "echo"); // a program beside the help
    ASSERT_EQ(::chdir(sb.root().c_str()), 0);

    const struct {
        const char* link;
        const char* desktop; // what the desktop is asked to open, or nullptr
        bool staysOnTopic3;  // followed inside the help window
    } links[] = {
        {"https://nimbrel.example.org/", "https://nimbrel.example.org/", false},
        {"HTTP://nimbrel.example.org/a", "http://nimbrel.example.org/a", false},
        {"mailto:someone@example.org", "mailto:someone@example.org", false},
        {"#topic-3", nullptr, true},
        {"Nimbrel.hlp#topic-3", nullptr, true},
        {"file:///etc/shadow", nullptr, false},
        {"shadow", nullptr, false},
        {"/etc/passwd", nullptr, false},
        {"run.sh", nullptr, false},
        {"Other.hlp#topic-3", nullptr, false},
        {"../bin/Nimbrel.hlp#topic-3", nullptr, false},
        {"ftp://example.org/x", nullptr, false},
        {"javascript:alert(1)", nullptr, false},
        {"x-scheme-handler:open", nullptr, false},
    };
    std::size_t toDesktop = 0;
    for (const auto& l : links) {
        SCOPED_TRACE(l.link);
        sb.writeFile("bin/Nimbrel.hlp", page(l.link).toStdString());
        QWidget owner;
        QWidget* window = host::showHelpTopics(&owner, sb.path("bin/Nimbrel.hlp"));
        ASSERT_NE(window, nullptr);
        auto* text = window->findChild<QTextBrowser*>(QStringLiteral("HelpText"));
        ASSERT_NE(text, nullptr);
        QApplication::processEvents();
        text->setFocus();
        // The link by the keyboard: Tab to it, Return to follow it.
        QTest::keyClick(text, Qt::Key_Tab);
        ASSERT_TRUE(text->textCursor().hasSelection());
        const int before = text->verticalScrollBar()->value();
        QTest::keyClick(text, Qt::Key_Return);
        QApplication::processEvents();
        if (l.desktop)
            ++toDesktop;
        const auto asked = opened(record, toDesktop);
        ASSERT_EQ(asked.size(), toDesktop);
        if (l.desktop) {
            EXPECT_EQ(asked.back(), l.desktop);
        }
        EXPECT_EQ(text->verticalScrollBar()->value() > before, l.staysOnTopic3);
        window->close();
        delete window;
    }
}

} // namespace
