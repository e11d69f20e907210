#pragma once
// File descriptors, and directories opened through directory handles so that a symbolic link
// swapped into a path cannot lead elsewhere.

#include <functional>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>

namespace host {

// The owner of one file descriptor: closes it when it goes (keeping errno as it was).
class Fd {
public:
    Fd() noexcept = default;
    explicit Fd(int fd) noexcept : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int get() const noexcept { return fd_; }
    explicit operator bool() const noexcept { return fd_ >= 0; }
    int release() noexcept {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1) noexcept;

private:
    int fd_ = -1;
};

// Opens a directory by its path, one component at a time through directory handles. A symbolic
// link met on the way, the last component included, is followed only when the link itself
// belongs to the user running the program or to root (judged on the link as it is resolved, so
// it cannot be swapped between the check and its use); any other link fails with EACCES. Paths
// longer than PATH_MAX work too; a relative path starts at the current directory, an empty one
// fails with ENOENT. `flags`: O_RDONLY to read the directory, O_PATH for a handle that only
// serves as the base of *at calls (O_DIRECTORY and O_CLOEXEC are added). On failure the Fd is
// empty and errno tells why.
Fd openDirectory(std::string_view path, int flags = O_RDONLY);
// The same, with each entry met on the way (a link included) passed to `exists` with the handle
// of the directory holding it: an entry it turns down is taken as not there (ENOENT). A preview
// resolves a path through it as the path will resolve once what it has counted as removed is gone.
using EntryCheck =
    std::function<bool(int parentFd, std::string_view name, const struct stat& entry)>;
Fd openDirectory(std::string_view path, int flags, const EntryCheck& exists);
// Opens the entry `name` of the directory `parentFd` as a directory without following a link
// (a link or other non-directory fails with ELOOP or ENOTDIR). Flags as for openDirectory.
// With Mounts::Refuse the root of another mounted file system (a mount point, a bind mount)
// fails with EXDEV too, in the same call where the kernel allows it.
enum class Mounts { Allow, Refuse };
Fd openSubdirectory(int parentFd, const char* name, int flags = O_RDONLY,
                    Mounts mounts = Mounts::Allow);
// Opens the directory `relative` (names joined by "/", no "." or "..") below `dirFd` as a
// directory: no link followed and no other mount entered on the way (ELOOP, ENOTDIR or EXDEV
// otherwise). Where the kernel has openat2, one call per PATH_MAX bytes of path; else one per
// name. Flags as for openDirectory.
Fd openBelow(int dirFd, std::string_view relative, int flags = O_RDONLY);

} // namespace host
