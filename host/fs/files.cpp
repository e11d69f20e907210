#include "files.h"

#include "entryrule.h"
#include "handles.h"
#include "paths.h"

#include <host/base/errors.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

bool deleteFile(const std::string& path) {
    OpenFileSet open;
    return deleteFile(path, open);
}

bool deleteFile(const std::string& path, OpenFileSet& open) {
    if (path.empty())
        return false;
    const std::string name = extractFileName(path);
    if (name.empty() || name == "." || name == "..")
        return false;
    // The entry is judged and removed through its directory's handle, so that what was judged
    // is what goes, and a link is never followed at the entry. On the way to it only the user's
    // own links and the system's are: a directory of the path swapped for another user's link
    // since the path was found must not lead the deletion into another tree.
    const std::string dirPart = extractFilePath(path);
    const Fd dir = openDirectory(dirPart.empty() ? std::string_view(".") : dirPart, O_PATH);
    if (!dir)
        return false;
    struct statx sx;
    if (!entryStatus(dir.get(), name.c_str(), sx))
        return false;
    if (DeletionRule(DeletionRule::ReadOnlyFiles::Kept, open).file(sx) != Refusal::None)
        return false;
    return ::unlinkat(dir.get(), name.c_str(), 0) == 0;
}

void removeDirectory(const std::string& path) {
    if (path.empty())
        throw InOutError(2);
    if (::rmdir(path.c_str()) != 0)
        throw InOutError::fromErrno(errno);
}

void changeDirectory(const std::string& path) {
    if (path.empty())
        throw InOutError(2);
    if (::chdir(path.c_str()) != 0)
        throw InOutError::fromErrno(errno);
}

std::string currentDirectory() {
    std::vector<char> buf(4096);
    for (;;) {
        if (::getcwd(buf.data(), buf.size()))
            return std::string(buf.data());
        if (errno != ERANGE || buf.size() > (1u << 24))
            return std::string();
        buf.resize(buf.size() * 2);
    }
}

bool fileExists(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool directoryExists(const std::string& path) {
    struct stat st;
    return !path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool createDirectory(const std::string& path) {
    return !path.empty() && ::mkdir(path.c_str(), 0777) == 0;
}

std::string readWholeFile(const std::string& path, std::size_t maxBytes) {
    // Opened without waiting (a FIFO would block the open) and judged on what was opened: only
    // a regular file within the limit is read, so a pipe, a device or an endless file cannot
    // hang the program or fill its memory.
    Fd fd(path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st;
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uint64_t>(st.st_size) > maxBytes)
        throw FileError::cannotOpen(path);
    std::string text;
    text.reserve(static_cast<size_t>(st.st_size));
    char buf[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || text.size() + static_cast<size_t>(n) > maxBytes)
            throw FileError::cannotOpen(path);
        if (n == 0)
            return text;
        text.append(buf, static_cast<size_t>(n));
    }
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa {};
    struct stat sb {};
    return !a.empty() && !b.empty() && ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

} // namespace host
