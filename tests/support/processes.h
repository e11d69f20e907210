#pragma once
// Helpers for tests that need another process: one that holds a file open or mapped while the
// test runs, one that runs a piece of the test under another user id, or a program run to its
// end.

#include <QProcessEnvironment>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>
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

// Runs `body` in a forked child as an ordinary user, to whom permissions apply: as kOtherUid
// when the tests run as root, else as the user running them. Returns what runAsUser returns.
int runAsOrdinaryUser(const std::function<int()>& body);

// The test's environment as an unattended start sees it: no display (DISPLAY, WAYLAND_DISPLAY
// and QT_QPA_PLATFORM unset) and no XDG_RUNTIME_DIR.
QProcessEnvironment environmentWithoutDisplay();

// A program run to its end: exit status (-1 when it crashed, did not start or did not end within
// its time, ten minutes unless told) and what it wrote to standard output and standard error.
struct Finished {
    int status = -1;
    std::string out;
    std::string err;
};
struct RunOptions {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    std::optional<uid_t> uid; // run under this user and group id
    std::string workingDirectory;
    // Resource limits set in the program's process (after the change of user), as prlimit sets
    // them: {RLIMIT_NPROC, 1} leaves it no thread to start.
    std::vector<std::pair<int, rlim_t>> limits;
    // Standard output to this file ("/dev/full"), or closed when `closeOutput` is set.
    std::string outputFile;
    bool closeOutput = false;
    // How long the program may take before it counts as hanging: it is then killed, and the
    // result says "did not start or end".
    std::chrono::milliseconds timeout = std::chrono::minutes(10);
};
// `program` is a path or a name looked up in PATH.
Finished runProgram(const std::string& program, const std::vector<std::string>& args,
                    const RunOptions& options = {});
// Compiles the locale `name` (such as "de_DE.UTF-8") from the system's locale sources `source`
// and `charmap` into the folder `dir`, to be used through LOCPATH. Returns why it could not be
// made (no localedef: Debian package locales), or an empty string.
std::string compileLocale(const std::string& dir, const char* source, const char* charmap,
                          const char* name);

// Runs `program` as an unattended start runs it (the environment above), in `workingDirectory`.
Finished runWithoutDisplay(const std::string& program, const std::vector<std::string>& args,
                           const std::string& workingDirectory);

} // namespace testsupport
