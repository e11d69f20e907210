/*
 * Opens directories by walking paths one component at a time through O_PATH handles, so each step
 * is judged on what was actually opened. openDirectory keeps a stack of pending names fed by
 * pushComponents. The text of a followed link is read with readLinkText and its components are
 * pushed on top, with the walk restarting from "/" for an absolute target. openSubdirectory and
 * openBelow refuse every link and, where asked, other mounts, using openat2 resolve flags. On
 * kernels that answer ENOSYS they fall back to per-name opens with a device comparison. Fd owns
 * each descriptor and closes it on reset or destruction.
 */
#include "handles.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace host {

void Fd::reset(int fd) noexcept {
    if (fd_ >= 0) {
        // errno is saved around close, so a caller reading errno after a failed step sees that
        // step's reason, not close's.
        const int saved = errno;
        ::close(fd_);
        errno = saved;
    }
    fd_ = fd;
}

namespace {

// Pushes the components of `path` onto `pending` so that the first comes off first.
void pushComponents(std::string_view path, std::vector<std::string>& pending) {
    // Only the slice added here is reversed, so names already pending stay below the new ones. For
    // example, "a/./b//c" on top of ["x"] gives ["x","c","b","a"], and "a" comes off first.
    const size_t at = pending.size();
    size_t pos = 0;
    while (pos < path.size()) {
        size_t end = path.find('/', pos);
        if (end == std::string_view::npos)
            end = path.size();
        if (end > pos && path.substr(pos, end - pos) != ".")
            pending.emplace_back(path.substr(pos, end - pos));
        pos = end + 1;
    }
    std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(at), pending.end());
}

// The text of the symbolic link `linkFd` (opened with O_PATH | O_NOFOLLOW).
bool readLinkText(int linkFd, std::string& text) {
    std::vector<char> buf(256);
    for (;;) {
        // An empty name with an O_PATH link descriptor reads the link itself. A result that fills
        // the whole buffer may be cut short, so the buffer doubles and the read repeats.
        const ssize_t n = ::readlinkat(linkFd, "", buf.data(), buf.size());
        if (n < 0)
            return false;
        if (static_cast<size_t>(n) < buf.size()) {
            text.assign(buf.data(), static_cast<size_t>(n));
            return true;
        }
        buf.resize(buf.size() * 2);
    }
}

} // namespace

Fd openDirectory(std::string_view path, int flags) {
    return openDirectory(path, flags, {});
}

Fd openDirectory(std::string_view path, int flags, const EntryCheck& exists) {
    if (path.empty()) {
        errno = ENOENT;
        return Fd();
    }
    constexpr int kStep = O_PATH | O_NOFOLLOW | O_CLOEXEC;
    constexpr int kMaxLinks = 40; // as the kernel's own path walk
    const uid_t me = ::geteuid();
    // The walk starts at "/" or at the current directory; the leading "/" itself yields no
    // component.
    Fd dir(::open(path.starts_with('/') ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    std::vector<std::string> pending;
    pushComponents(path, pending);
    int links = 0;
    while (dir && !pending.empty()) {
        // The back of the stack is the next component, so a link's target components are walked
        // before the rest of the original path.
        const std::string part = std::move(pending.back());
        pending.pop_back();
        // The entry itself, a link included: what is judged below is what is used.
        Fd next(::openat(dir.get(), part.c_str(), kStep));
        struct stat st;
        if (!next || ::fstat(next.get(), &st) != 0)
            return Fd();
        // An entry the check turns down counts as absent even though it was opened.
        if (exists && !exists(dir.get(), part, st)) {
            errno = ENOENT;
            return Fd();
        }
        if (S_ISDIR(st.st_mode)) {
            dir = std::move(next);
            continue;
        }
        if (!S_ISLNK(st.st_mode)) {
            errno = ENOTDIR;
            return Fd();
        }
        // Only the user's own links and the system's are followed: a link another user put in
        // the path could lead anywhere.
        if (st.st_uid != me && st.st_uid != 0) {
            errno = EACCES;
            return Fd();
        }
        std::string target;
        // Followed links are counted across the whole walk, so a loop of links ends with ELOOP
        // after 40.
        if (++links > kMaxLinks) {
            errno = ELOOP;
            return Fd();
        }
        if (!readLinkText(next.get(), target))
            return Fd();
        if (target.empty()) {
            errno = ENOENT;
            return Fd();
        }
        // An absolute target restarts at the root; a relative one continues from the directory
        // holding the link.
        if (target.starts_with('/'))
            dir = Fd(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        pushComponents(target, pending);
    }
    if (!dir)
        return dir;
    // The walk ends on an O_PATH handle. Reopening "." through it gives a descriptor for the same
    // directory with the caller's flags.
    return Fd(::openat(dir.get(), ".", flags | O_DIRECTORY | O_CLOEXEC));
}

Fd openSubdirectory(int parentFd, const char* name, int flags, Mounts mounts) {
    flags |= O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    if (mounts == Mounts::Allow)
        return Fd(::openat(parentFd, name, flags));
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags);
    // With RESOLVE_NO_XDEV, a name that is a mount point or bind mount fails with EXDEV in this
    // very call.
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_NO_XDEV;
    const long fd = ::syscall(SYS_openat2, parentFd, name, &how, sizeof how);
    // Any outcome but ENOSYS is final, a failure included, with errno as openat2 left it.
    if (fd >= 0 || errno != ENOSYS)
        return Fd(static_cast<int>(fd));
    // A kernel without openat2: open it, then compare the devices.
    Fd opened(::openat(parentFd, name, flags));
    struct stat above, here;
    // Without openat2, the parent and the opened directory must report the same device number.
    if (opened && (::fstat(parentFd, &above) != 0 || ::fstat(opened.get(), &here) != 0 ||
                   above.st_dev != here.st_dev)) {
        errno = EXDEV;
        return Fd();
    }
    return opened;
}

namespace {

long openat2Call(int dirFd, const char* path, int flags) {
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // RESOLVE_BENEATH also keeps the whole path, ".." included, inside dirFd.
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_NO_XDEV;
    return ::syscall(SYS_openat2, dirFd, path, &how, sizeof how);
}

} // namespace

Fd openBelow(int dirFd, std::string_view relative, int flags) {
    Fd at;
    int from = dirFd;
    std::string piece;
    while (!relative.empty()) {
        // As much of the path as one call takes, cut at a "/".
        std::size_t take = relative.size();
        // A path of PATH_MAX bytes or more is cut at the last "/" before PATH_MAX, or at the first
        // "/" or the end if there is none past position 0. For example, a 5000-byte path with a
        // PATH_MAX of 4096 takes at least two calls.
        if (take >= PATH_MAX) {
            take = relative.rfind('/', PATH_MAX - 1);
            if (take == std::string_view::npos || take == 0)
                take = std::min(relative.find('/'), relative.size());
        }
        piece.assign(relative.substr(0, take));
        // The "/" at the cut is dropped together with the piece.
        relative.remove_prefix(std::min(take + 1, relative.size()));
        const long fd = openat2Call(from, piece.c_str(), flags);
        if (fd < 0 && errno == ENOSYS) {
            // A kernel without openat2: one name at a time.
            Fd step;
            // Each name of the piece is opened below the previous step with mounts refused; a
            // piece without "/" still runs the loop once.
            for (std::size_t pos = 0; pos <= piece.size();) {
                const std::size_t end = std::min(piece.find('/', pos), piece.size());
                const std::string name = piece.substr(pos, end - pos);
                step =
                    openSubdirectory(step ? step.get() : from, name.c_str(), flags, Mounts::Refuse);
                if (!step)
                    return Fd();
                pos = end + 1;
            }
            at = std::move(step);
        } else if (fd < 0) {
            return Fd();
        } else {
            at = Fd(static_cast<int>(fd));
        }
        // The next piece resolves from the directory just opened; at keeps that descriptor alive.
        from = at.get();
    }
    // An empty relative path reopens dirFd itself with the caller's flags.
    if (!at)
        return Fd(::openat(dirFd, ".", flags | O_DIRECTORY | O_CLOEXEC));
    return at;
}

} // namespace host
