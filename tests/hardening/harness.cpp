/*
 * Implements the hardening helpers with /proc and POSIX calls. Descriptor and memory figures are
 * read from /proc/self. Fingerprints describe each entry by lstat and a hash of its bytes. inChild
 * forks a child that sends its result text back through a pipe. Program starts a process with
 * posix_spawnp and a filtered environment, keeps its standard error in a temporary file, and is
 * reaped by wait or by the destructor.
 */
#include "harness.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace hardening {

// Only the exact value "1" counts; "true" or "01" select the short runs.
bool longMode() {
    const char* v = std::getenv("NIMBREL_LONG_HARNESS");
    return v != nullptr && std::strcmp(v, "1") == 0;
}

// Counts open descriptors by listing /proc/self/fd, which also shows the descriptor that the
// listing itself holds while it runs.
int openDescriptors() {
    int n = 0;
    for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
        (void)e;
        ++n;
    }
    return n - 1; // the iterator's own
}

namespace {
// The line must start with the field name followed directly by ':', and strtol skips the spaces
// after it, so "VmHWM:    12345 kB" gives 12345 (kilobytes); -1 when no line matches.
long statusField(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t len = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, len, field) == 0 && line.size() > len && line[len] == ':')
            return std::strtol(line.c_str() + len + 1, nullptr, 10);
    return -1;
}
} // namespace

long residentKb() {
    return statusField("VmRSS");
}

long peakResidentKb() {
    return statusField("VmHWM");
}

// Keys are paths relative to `root`, such as "/d/x" for root/d/x. The inode number is part of each
// description, so a file deleted and remade with the same bytes still differs. Links are described
// by their target and never followed, and an entry that lstat cannot read is left out.
Fingerprint fingerprint(const std::string& root) {
    Fingerprint out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        const std::string path = it->path().string();
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0)
            continue;
        std::ostringstream d;
        d << std::oct << st.st_mode << std::dec << ' ' << st.st_uid << ' ' << st.st_size << ' '
          << st.st_ino;
        if (S_ISLNK(st.st_mode)) {
            d << " -> " << fs::read_symlink(it->path(), ec).string();
        } else if (S_ISREG(st.st_mode)) {
            std::ifstream in(path, std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            d << " #" << std::hash<std::string>()(bytes.str());
        }
        out[path.substr(root.size())] = d.str();
    }
    return out;
}

// Only entries of `before` are checked; entries that appear only in `after` add nothing.
int lostOrChanged(const Fingerprint& before, const Fingerprint& after) {
    int n = 0;
    for (const auto& [path, description] : before) {
        const auto it = after.find(path);
        n += it == after.end() || it->second != description;
    }
    return n;
}

bool makeLinkOwnedBy(const std::string& target, const std::string& link, uid_t owner) {
    return ::symlink(target.c_str(), link.c_str()) == 0 &&
           ::lchown(link.c_str(), owner, owner) == 0;
}

std::string inChild(const std::function<std::string()>& body, bool privateMounts) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return "pipe failed";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        std::string result;
        // The new mount namespace alone is not enough: / is made recursively private so that
        // mounts made in the child do not propagate back to the parent's namespace.
        if (privateMounts && (::unshare(CLONE_NEWNS) != 0 ||
                              ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)) {
            result = std::string("SKIP: no private mount namespace here: ") + std::strerror(errno);
        } else {
            try {
                result = body();
            } catch (const std::exception& e) {
                result = std::string("exception: ") + e.what();
            } catch (...) {
                result = "unknown exception";
            }
        }
        // The result goes to the parent in as many writes as the pipe takes; _exit then ends the
        // child without running the test framework's exit handlers in it.
        const char* p = result.data();
        size_t left = result.size();
        while (left > 0) {
            const ssize_t n = ::write(pipeFds[1], p, left);
            if (n <= 0)
                break;
            p += n;
            left -= static_cast<size_t>(n);
        }
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    // Reads until end of file, which comes only when the child's write end closes at its exit,
    // since the parent has already closed its own copy.
    std::string result;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buf, sizeof buf)) > 0)
        result.append(buf, static_cast<size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return result + " (child ended with status " + std::to_string(status) + ")";
    return result;
}

Program::Program(const std::vector<std::string>& argv) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string var(*e);
        if (!var.starts_with("DISPLAY=") && !var.starts_with("WAYLAND_DISPLAY=") &&
            !var.starts_with("QT_QPA_PLATFORM="))
            env.push_back(var);
    }
    std::vector<char*> envp, args;
    for (auto& v : env)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    std::vector<std::string> argCopy = argv;
    for (auto& a : argCopy)
        args.push_back(a.data());
    args.push_back(nullptr);
    char errTemplate[] = "/tmp/nimbrel-program-stderr-XXXXXX";
    const int errFd = ::mkstemp(errTemplate);
    errFile_ = errTemplate;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, errFd, 2);
    if (::posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) != 0)
        pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(errFd);
}

// With a limit of zero, a program that is still running is killed at once and reaped, so none
// outlives its Program.
Program::~Program() {
    if (pid_ > 0)
        wait(std::chrono::seconds(0));
    ::unlink(errFile_.c_str());
}

// Polls every 20 ms without blocking. Afterwards pid_ is -1, so a second call, and the
// destructor's call, return at once.
int Program::wait(std::chrono::seconds limit) {
    if (pid_ <= 0)
        return -1;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    pid_t done;
    while ((done = ::waitpid(pid_, &status, WNOHANG)) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            timedOut_ = true;
            ::kill(pid_, SIGKILL);
            done = ::waitpid(pid_, &status, 0);
            break;
        }
        ::usleep(20000);
    }
    pid_ = -1;
    if (done < 0 || timedOut_ || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

std::string Program::errors() const {
    std::ifstream in(errFile_, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace hardening
