#pragma once
// Helpers for tests that need another process: one that holds a file open or mapped while the
// test runs, one that runs a piece of the test under another user id, or a program run to its
// end.

#include <QProcessEnvironment>
#include <QStringList>

#include <functional>
#include <string>

#include <sys/types.h>

namespace testsupport {

// A child process that opens `path` (and maps it when `map` is set) and keeps it until the
// object is destroyed. The constructor returns once the child holds the file.
class FileHolder {
public:
    FileHolder(const std::string& path, bool map);
    ~FileHolder();
    FileHolder(const FileHolder&) = delete;
    FileHolder& operator=(const FileHolder&) = delete;
    bool ok() const { return ok_; }

private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool ok_ = false;
};

// Runs `body` in a forked child under user and group id `uid` and returns its exit status
// (the body's result; 100 + n for setup failures, 99 for an exception).
int runAsUser(uid_t uid, const std::function<int()>& body);

constexpr uid_t kOtherUid = 65534;

// The test's environment as an unattended start sees it: no display (DISPLAY, WAYLAND_DISPLAY
// and QT_QPA_PLATFORM unset) and no XDG_RUNTIME_DIR.
QProcessEnvironment environmentWithoutDisplay();

struct ProgramRun {
    bool ended = false; // false: it was still running after a minute and was killed
    int exitCode = -1;
    std::string err;
};

// Runs a program as a real process to its end and collects its standard error. The minute it is
// given is a guard against a program that never ends, not a measure of speed.
ProgramRun runProgram(const std::string& program, const QStringList& args,
                      const QProcessEnvironment& env, const std::string& workingDirectory = {});

} // namespace testsupport
