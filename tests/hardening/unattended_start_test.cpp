// The programs where no window can be had, as a login, cron or ssh starts them: the unattended
// clean ("Nimbrel auto") cleans and ends, and the windows (the cleaner's, setup's) say why in one
// line and end with status 1; none of them aborts, and none waits for ever. Attacked with a task
// limit that leaves no thread to start (ulimit -u, a login slice's TasksMax), with an
// address-space limit (ulimit -v) as tight as the listing modes bear, and on a real X server
// (Xvfb) under the task limit, where the windows' platform would start threads of its own.
// Run as an ordinary user: root is not held by a task limit.

#include "harness.h"

#include <support/processes.h>
#include <support/sandbox.h>

#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::Sandbox;

namespace {

// An ordinary user's account in the sandbox: a home with its settings, a folder of junk that
// the directory list names, and the programs in a folder of the user's own.
class Account {
public:
    explicit Account(const Sandbox& sb) : sb_(sb), home_(sb.ordinaryUsersFolder("user")) {
        if (home_.empty())
            return;
        const int made = testsupport::runAsOrdinaryUser([&] {
            for (const char* d : {".config/nimbrel", ".cache", ".local/share", "tmp", "app"})
                fs::create_directories(home_ + "/" + d);
            fs::permissions(home_ + "/.config/nimbrel", fs::perms::owner_all);
            std::ofstream(home_ + "/app/nb.ini") << home_ + "/junk\r\n";
            return 0;
        });
        ready_ = made == 0;
        program_ = home_ + "/app/Nimbrel";
        fs::copy_file(NIMBREL_PROGRAM, program_);
        fs::copy_file(NIMBREL_DIST_DIR "/Setup.exe", home_ + "/app/Setup.exe");
        fs::copy_file(NIMBREL_DIST_DIR "/License.txt", home_ + "/app/License.txt");
    }
    bool ready() const { return ready_; }
    std::string program() const { return program_; }
    std::string setup() const { return home_ + "/app/Setup.exe"; }

    // Junk for the clean, made anew.
    void plantJunk() const {
        testsupport::runAsOrdinaryUser([&] {
            fs::create_directories(home_ + "/junk/sub");
            std::ofstream(home_ + "/junk/old.tmp") << std::string(4096, 'x');
            std::ofstream(home_ + "/junk/sub/older.tmp") << std::string(2048, 'x');
            return 0;
        });
    }
    bool junkGone() const {
        return fs::is_directory(home_ + "/junk") && fs::is_empty(home_ + "/junk");
    }

    // The program as the user starts it, with no display unless one is given, in the C locale
    // (the system's words for an error in English).
    testsupport::Finished run(const std::string& program, const std::vector<std::string>& args,
                              std::vector<std::pair<int, rlim_t>> limits,
                              const std::optional<std::string>& display = {},
                              const char* platform = nullptr) const {
        testsupport::RunOptions options;
        options.environment = testsupport::environmentWithoutDisplay();
        for (const auto& [name, folder] : {std::pair{"HOME", ""},
                                           {"XDG_CONFIG_HOME", "/.config"},
                                           {"XDG_CACHE_HOME", "/.cache"},
                                           {"XDG_DATA_HOME", "/.local/share"},
                                           {"TMPDIR", "/tmp"}})
            options.environment.insert(name, QString::fromStdString(home_ + folder));
        options.environment.insert("LC_ALL", "C");
        options.environment.insert("LANGUAGE", "");
        if (display)
            options.environment.insert("DISPLAY", QString::fromStdString(*display));
        if (platform)
            options.environment.insert("QT_QPA_PLATFORM", platform);
        // The leak check at the end starts a thread of its own, which the task limit refuses.
        const QString asan = options.environment.value("ASAN_OPTIONS");
        options.environment.insert("ASAN_OPTIONS",
                                   asan + (asan.isEmpty() ? "" : ":") + "detect_leaks=0");
        if (::geteuid() == 0)
            options.uid = testsupport::kOtherUid;
        options.limits = std::move(limits);
        options.workingDirectory = home_;
        options.timeout = std::chrono::seconds(120); // a program that waits for ever fails
        return testsupport::runProgram(program, args, options);
    }

private:
    const Sandbox& sb_;
    std::string home_;
    std::string program_;
    bool ready_ = false;
};

const std::pair<int, rlim_t> kNoThread{RLIMIT_NPROC, 1};

// The tightest address space (in steps of 8 MiB) in which --preview, which needs no thread,
// lists what a clean would delete, and 8 MiB more: what the unattended clean must bear too.
std::optional<rlim_t> addressSpaceOfTheListing(const Account& account) {
    constexpr rlim_t kStep = 8u << 20;
    account.plantJunk();
    for (rlim_t limit = 6 * kStep; limit <= 64 * kStep; limit += kStep) {
        if (account.run(account.program(), {"--preview"}, {{RLIMIT_AS, limit}}).status == 0)
            return limit + kStep;
    }
    return std::nullopt;
}

TEST(UnattendedStart, TheCleanEndsWhereNoThreadCanStart) {
    Sandbox sb;
    const Account account(sb);
    ASSERT_TRUE(account.ready());
    struct Case {
        std::string what;
        std::vector<std::pair<int, rlim_t>> limits;
        const char* platform;
    };
    std::vector<Case> cases = {
        {"task limit, no display", {kNoThread}, nullptr},
        {"task limit, Qt's offscreen platform", {kNoThread}, "offscreen"},
    };
#if defined(__SANITIZE_ADDRESS__)
    std::printf("[ skipped ] the address-space limit: AddressSanitizer maps terabytes of shadow\n");
#else
    const auto space = addressSpaceOfTheListing(account);
    ASSERT_TRUE(space) << "--preview did not run within 512 MiB";
    std::printf("[ figures ] address space limit %llu MiB\n",
                static_cast<unsigned long long>(*space >> 20));
    cases.push_back({"address-space limit, no display", {{RLIMIT_AS, *space}}, nullptr});
    cases.push_back(
        {"address-space limit, Qt's offscreen platform", {{RLIMIT_AS, *space}}, "offscreen"});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        account.plantJunk();
        const auto run = account.run(account.program(), {"auto"}, c.limits, {}, c.platform);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(account.junkGone());
    }
}

// On a real X server: the window platform starts threads of its own (its event reader, its
// D-Bus connection) and would wait for ever for one that never started. Without a thread the
// windows say so and end; the unattended clean cleans without a window.
TEST(UnattendedStart, OnAnXServerAThreadThatCannotStartIsAnError) {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        GTEST_SKIP() << "needs Xvfb (Debian package xvfb)";
    Sandbox sb;
    const Account account(sb);
    ASSERT_TRUE(account.ready());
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
    const std::string display = ":" + number.trimmed().toStdString();

    const std::string reason = std::strerror(EAGAIN);
    const struct {
        const char* what;
        std::string program;
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {"the cleaner's window",
         account.program(),
         {},
         1,
         "Nimbrel: Cannot start a thread: " + reason + ".\n"},
        {"the help topics",
         account.program(),
         {"--help-topics"},
         1,
         "Nimbrel: Cannot start a thread: " + reason + ".\n"},
        {"setup",
         account.setup(),
         {},
         1,
         "Nimbrel Setup: Cannot start a thread: " + reason + ".\n"},
        {"the unattended clean", account.program(), {"auto"}, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        account.plantJunk();
        const auto run = account.run(c.program, c.args, {kNoThread}, display);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(account.junkGone(), c.status == 0);
    }
}

} // namespace
