/*
 * Whole-file writes that replace a target by renaming a fully written and flushed temporary file
 * beside it, plus cleanup of temporaries left by killed writers. Temporaries are named
 * atomicTempPrefix plus "<pid>.<counter>" and created with O_EXCL; removeLeftoverTemporaries
 * parses that same suffix to judge whether their writer still runs. copyFile and
 * replaceFileAtomically both write, set the mode, fsync, close, rename, then fsync the folder so
 * the rename itself is durable. On failure the temporary is unlinked and the target is left as it
 * was.
 */
#include "atomicwrite.h"

#include "dirreader.h"
#include "handles.h"
#include "paths.h"

#include <host/base/errors.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

namespace {

// extractFilePath gives an empty string for a bare name; "." then stands for the current folder.
std::string dirPartOrDot(std::string_view path) {
    std::string dir = extractFilePath(path);
    return dir.empty() ? std::string(".") : dir;
}

// A name for a temporary file beside `path` that no one else is using.
std::string temporaryBeside(const std::string& path) {
    // The atomic counter keeps names apart between threads of one process; the pid keeps processes
    // apart. For example, pid 4321 on its third call gives the prefix plus "4321.2".
    static std::atomic<unsigned> counter{0};
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, "%ld.%u", static_cast<long>(::getpid()),
                  counter.fetch_add(1));
    return atomicTempPrefix(path) + suffix;
}

bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        // EINTR retries the same write; a short write continues from where it stopped.
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

void syncDirectoryOf(const std::string& path) {
    // Flushing the folder makes the rename durable. A folder that cannot be opened or flushed is
    // ignored, because the file is already in place.
    Fd dir(::open(dirPartOrDot(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir)
        ::fsync(dir.get());
}

// Creates a fresh temporary file beside `target` (mode 0666 less the umask). Returns the
// descriptor, or -1.
int createTemporary(const std::string& target, std::string& tempPath) {
    // O_EXCL makes an existing name fail with EEXIST. Only that error tries a new name; any other
    // error returns -1 at once with errno set.
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = temporaryBeside(target);
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Gives the temporary file the mode of the file it replaces, when there is one.
void keepModeOf(const std::string& target, int fd) {
    struct stat st;
    // Only a regular file's permission bits are copied. With no target, or a non-regular one, the
    // creation mode stays.
    if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        ::fchmod(fd, st.st_mode & 07777);
}

} // namespace

bool copyFile(const std::string& source, const std::string& target) {
    if (source.empty() || target.empty())
        return false;
    // Opened without waiting (a FIFO would block the open) and judged on what was opened.
    Fd in(::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st;
    // The descriptor is checked, not the path, so the type check and the reads concern the same
    // file.
    if (!in || ::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    std::string temp;
    Fd out(createTemporary(target, temp));
    if (!out)
        return false;
    bool ok = true;
    char buf[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in.get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        if (!writeAll(out.get(), buf, static_cast<size_t>(n))) {
            ok = false;
            break;
        }
    }
    // The copy gets the source's rwx bits only; the 0777 mask drops setuid, setgid and sticky.
    ok = ok && ::fchmod(out.get(), st.st_mode & 0777) == 0 && ::fsync(out.get()) == 0;
    // release() hands the descriptor over, so close runs even after an earlier failure. A close
    // error also fails the copy.
    ok = (::close(out.release()) == 0) && ok;
    ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    syncDirectoryOf(target);
    return true;
}

std::string atomicTempPrefix(const std::string& path) {
    return extractFilePath(path) + "." + extractFileName(path) + ".tmp";
}

void removeLeftoverTemporaries(const std::string& path) {
    const std::string prefix = atomicTempPrefix(path);
    const std::string folder = dirPartOrDot(prefix);
    const std::string namePrefix = extractFileName(prefix);
    DirReader entries = DirReader::open(folder);
    for (const DirEntry& e : entries) {
        const std::string_view name = e.view();
        if (!name.starts_with(namePrefix))
            continue;
        // "<pid>.<n>": a writer that still runs is still writing it.
        long pid = 0;
        const std::string_view suffix = name.substr(namePrefix.size());
        const auto [end, error] =
            std::from_chars(suffix.data(), suffix.data() + suffix.size(), pid);
        // The suffix must be digits followed by '.'; any other file with the prefix is left alone.
        if (error != std::errc() || end == suffix.data() + suffix.size() || *end != '.')
            continue;
        // Signal 0 only tests whether the process exists; EPERM means it exists under another
        // user, so its file is kept. Names carrying this process's own id, or a pid of 0 or less,
        // are removed.
        if (pid > 0 && pid != ::getpid() &&
            (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM))
            continue;
        ::unlinkat(entries.fd(), e.name, 0);
    }
}

bool replaceFileAtomically(const std::string& path, std::string_view bytes, int mode) {
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    std::string temp;
    const int fd = createTemporary(path, temp);
    if (fd < 0)
        return false;
    if (mode >= 0)
        ::fchmod(fd, static_cast<mode_t>(mode));
    else
        keepModeOf(path, fd);
    bool ok = writeAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    // Keeps the write or fsync error, since close may overwrite errno.
    const int saved = errno;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        // The errno of the failing close or rename is preferred, else the saved one; it is
        // restored after unlink, which may change it.
        const int err = errno ? errno : saved;
        ::unlink(temp.c_str());
        errno = err;
        return false;
    }
    syncDirectoryOf(path);
    return true;
}

void writeFileAtomically(const std::string& path, std::string_view bytes) {
    if (!replaceFileAtomically(path, bytes))
        throw FileError::cannotCreate(path);
}

} // namespace host
