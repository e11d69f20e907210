/*
 * Starts helper processes three ways: FileHolder forks a child that holds a file and speaks to the
 * parent over two pipes, runInChild forks to run a test body under another user, and runProgram
 * drives a QProcess to its end, optionally changing user, limits or output inside the child before
 * it starts the program.
 */
#include "processes.h"

#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <fcntl.h>
#include <grp.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

FileHolder::FileHolder(const std::string& path, bool map) {
    // ready carries the child's one status byte to the parent; release is never written, so the
    // child's read on it returns only once the parent closes its end.
    int ready[2], release[2];
    if (::pipe(ready) != 0)
        return;
    if (::pipe(release) != 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
        // Keep only the two pipe ends of this holder: an inherited release end of an earlier
        // holder would keep that holder waiting forever when it is let go.
        const int keepLow = std::min(ready[1], release[0]);
        const int keepHigh = std::max(ready[1], release[0]);
        ::close_range(3, keepLow - 1, 0);
        ::close_range(keepLow + 1, keepHigh - 1, 0);
        ::close_range(keepHigh + 1, ~0U, 0);
        const int fd = ::open(path.c_str(), O_RDONLY);
        // 'y' when the file opened; with map set it is replaced below by whether the mapping
        // worked.
        char status = fd >= 0 ? 'y' : 'n';
        if (fd >= 0 && map) {
            struct stat st;
            // An empty file is mapped with length 1, since mmap refuses a length of zero.
            void* p = ::fstat(fd, &st) == 0 ? ::mmap(nullptr, st.st_size > 0 ? st.st_size : 1,
                                                     PROT_READ, MAP_SHARED, fd, 0)
                                            : MAP_FAILED;
            ::close(fd); // only the mapping holds it now
            status = p != MAP_FAILED ? 'y' : 'n';
        }
        if (::write(ready[1], &status, 1) != 1)
            ::_exit(1);
        char c;
        // Blocks until the parent closes release[1], so the file stays held for the holder's whole
        // lifetime.
        while (::read(release[0], &c, 1) > 0) {
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_ = release[1];
    char status = 'n';
    // A failed fork leaves pid_ negative and ok_ false; a child that dies before writing makes
    // read return 0, leaving ok_ false too.
    if (pid_ > 0 && ::read(ready[0], &status, 1) == 1)
        ok_ = status == 'y';
    ::close(ready[0]);
}

FileHolder::~FileHolder() {
    // Closing the release end lets the child leave its read loop; waitpid then reaps it, so the
    // file is let go before the destructor returns.
    if (release_ >= 0)
        ::close(release_);
    if (pid_ > 0) {
        int status;
        ::waitpid(pid_, &status, 0);
    }
}

namespace {

// Runs `body` in a forked child, under user and group id `uid` when one is given.
int runInChild(std::optional<uid_t> uid, const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The group is changed before the user, because after setresuid the process may no longer
        // change its group.
        if (uid && ::setresgid(*uid, *uid, *uid) != 0)
            ::_exit(101);
        if (uid && ::setresuid(*uid, *uid, *uid) != 0)
            ::_exit(102);
        // 99 stays when body throws; catching here keeps an exception from unwinding into the test
        // code the child copied from the parent.
        int result = 99;
        try {
            result = body();
        } catch (...) {
        }
        ::_exit(result);
    }
    int status = 0;
    // -1 covers a failed fork, a failed wait and a child ended by a signal.
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace

int runAsUser(uid_t uid, const std::function<int()>& body) {
    return runInChild(uid, body);
}

int runAsOrdinaryUser(const std::function<int()>& body) {
    // Root is switched to kOtherUid because permission checks do not bind root; any other user is
    // already ordinary and stays.
    return runInChild(::geteuid() == 0 ? std::optional<uid_t>(kOtherUid) : std::nullopt, body);
}

QProcessEnvironment environmentWithoutDisplay() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"})
        env.remove(QString::fromLatin1(var));
    return env;
}

std::string compileLocale(const std::string& dir, const char* source, const char* charmap,
                          const char* name) {
    QProcess localedef;
    localedef.start(QStringLiteral("localedef"),
                    {QStringLiteral("-c"), QStringLiteral("-i"), QString::fromLatin1(source),
                     QStringLiteral("-f"), QString::fromLatin1(charmap),
                     QString::fromStdString(dir + "/" + name)});
    if (!localedef.waitForStarted())
        return "localedef cannot be started (Debian package locales)";
    localedef.waitForFinished(-1);
    // Success is judged by the new locale's LC_NUMERIC file rather than the exit code, since -c
    // lets localedef write a locale despite warnings.
    if (!std::filesystem::exists(dir + "/" + name + "/LC_NUMERIC"))
        return "localedef made no locale: " + localedef.readAllStandardError().toStdString();
    return {};
}

Finished runWithoutDisplay(const std::string& program, const std::vector<std::string>& args,
                           const std::string& workingDirectory) {
    RunOptions options;
    options.environment = environmentWithoutDisplay();
    options.workingDirectory = workingDirectory;
    return runProgram(program, args, options);
}

Finished runProgram(const std::string& program, const std::vector<std::string>& args,
                    const RunOptions& options) {
    QStringList arguments;
    for (const std::string& a : args)
        arguments << QString::fromStdString(a);
    QProcess p;
    p.setProcessEnvironment(options.environment);
    if (!options.workingDirectory.empty())
        p.setWorkingDirectory(QString::fromStdString(options.workingDirectory));
    if (!options.outputFile.empty())
        p.setStandardOutputFile(QString::fromStdString(options.outputFile));
    const std::optional<uid_t> uid = options.uid;
    // The modifier runs in the forked child, so it captures copies of these values rather than
    // referring to options.
    const std::vector<std::pair<int, rlim_t>> limits = options.limits;
    const bool closeOutput = options.closeOutput;
    if (uid || !limits.empty() || closeOutput) {
        p.setChildProcessModifier([uid, limits, closeOutput] {
            // setgroups(0) drops the supplementary groups inherited from the test; exit code 126
            // marks a failed user change, 125 a failed limit.
            if (uid && (::setgroups(0, nullptr) != 0 || ::setresgid(*uid, *uid, *uid) != 0 ||
                        ::setresuid(*uid, *uid, *uid) != 0))
                ::_exit(126);
            // After the change of user: a task limit already exceeded there would stop the
            // program's start itself, not only the threads it starts.
            for (const auto& [resource, value] : limits) {
                const rlimit limit{value, value};
                if (::setrlimit(resource, &limit) != 0)
                    ::_exit(125);
            }
            if (closeOutput)
                ::close(STDOUT_FILENO);
        });
    }
    p.start(QString::fromStdString(program), arguments);
    Finished result;
    // A guard against a program that never ends, not a measure of speed.
    if (!p.waitForStarted(60000) || !p.waitForFinished(static_cast<int>(options.timeout.count()))) {
        p.kill();
        p.waitForFinished();
        result.err = "did not start or end: " + program;
        return result;
    }
    result.out = p.readAllStandardOutput().toStdString();
    result.err = p.readAllStandardError().toStdString();
    // A crash leaves status at -1, though the output read above is kept.
    if (p.exitStatus() == QProcess::NormalExit)
        result.status = p.exitCode();
    return result;
}

} // namespace testsupport
