/*
 * Writes a file through a uniquely named hidden temporary beside it, setting its permissions,
 * writing and syncing it, then renaming it over the target and syncing the folder. folderOf and
 * atomicTempPrefix split at the same last slash, so the temporary always lands in the target's own
 * folder.
 */
#include "host/atomicfile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

namespace {

// "a.txt" gives ".", "/a" gives "/", and "/x/a" gives "/x".
std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// write may take fewer bytes than asked, so the loop goes on; an interrupted call is retried.
bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

} // namespace

std::string atomicTempPrefix(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string folder = folderOf(path);
    // "/etc/hosts" gives "/etc/.hosts.tmp-"; for the root folder the empty part avoids
    // "//.a.tmp-".
    return (folder == "/" ? "" : folder) + "/." + name + ".tmp-";
}

bool replaceFileAtomically(const std::string& path, std::string_view bytes, mode_t mode) {
    std::string tmp = atomicTempPrefix(path) + "XXXXXX";
    const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    // The umask can only be read by setting it, so it is set to 0 and put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    bool ok = ::fchmod(fd, mode & ~mask) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    // Saved before close can change errno; a close failure only replaces it when every earlier
    // step succeeded.
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        errno = err;
        return false;
    }
    // The rename itself must reach the disk before the change counts as done.
    const int dfd = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

} // namespace host
