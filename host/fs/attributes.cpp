/*
 * Maps lstat results onto the attribute bits of attributes.h and changes read-only, the one
 * attribute backed by a permission bit. Directories that are mount roots are detected through
 * statx, or by comparing with the parent directory when the kernel does not report it.
 */
#include "attributes.h"

#include "paths.h"

#include <host/base/errors.h>

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace host {

namespace {

bool isHiddenName(std::string_view name) {
    // "." and ".." begin with a dot but are not hidden.
    return !name.empty() && name[0] == '.' && name != "." && name != "..";
}

} // namespace

bool isSpecialFile(mode_t mode) noexcept {
    return S_ISSOCK(mode) || S_ISFIFO(mode) || S_ISCHR(mode) || S_ISBLK(mode);
}

int attributesOf(const struct stat& st, std::string_view name, bool mountRoot) {
    int attr = 0;
    if (S_ISDIR(st.st_mode)) {
        attr |= faDirectory;
        if (mountRoot)
            attr |= faSysFile;
    } else if (isSpecialFile(st.st_mode)) {
        attr |= faSysFile;
    } else {
        attr |= faArchive;
    }
    // A symbolic link is never read-only; its own mode bits are ignored.
    if (!S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR))
        attr |= faReadOnly;
    if (isHiddenName(name))
        attr |= faHidden;
    return attr;
}

bool isMountRoot(int dirFd, const char* name) {
    struct statx sx;
    // An empty name with AT_EMPTY_PATH makes statx describe dirFd itself.
    const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (*name ? 0 : AT_EMPTY_PATH);
    if (::statx(dirFd, name, flags, STATX_TYPE | STATX_INO, &sx) != 0)
        return false;
    if (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT)
        return (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    // Older kernels: compare with the parent directory.
    struct stat parent;
    const std::string up = *name ? std::string(name) + "/.." : std::string("..");
    if (::fstatat(dirFd, up.c_str(), &parent, 0) != 0)
        return false;
    // A device differing from that of "..", or the same inode as "..", which only happens at "/",
    // marks a mount root.
    return makedev(sx.stx_dev_major, sx.stx_dev_minor) != parent.st_dev ||
           sx.stx_ino == parent.st_ino;
}

int fileGetAttr(const std::string& path) noexcept {
    struct stat st;
    if (path.empty() || ::lstat(path.c_str(), &st) != 0)
        return -1;
    const bool mountRoot = S_ISDIR(st.st_mode) && isMountRoot(AT_FDCWD, path.c_str());
    return attributesOf(st, extractFileName(path), mountRoot);
}

int fileSetAttr(const std::string& path, int attr) noexcept {
    struct stat st;
    if (path.empty() || ::lstat(path.c_str(), &st) != 0)
        return InOutError::codeFromErrno(errno);
    if (isSpecialFile(st.st_mode))
        return (attr & faSysFile) ? 0 : InOutError::codeFromErrno(EACCES);
    if (S_ISLNK(st.st_mode))
        return 0; // a link has no permissions of its own
    const mode_t wanted = (attr & faReadOnly) ? (st.st_mode & ~S_IWUSR) : (st.st_mode | S_IWUSR);
    // When the mode is already as asked this succeeds without chmod, even on a file owned by
    // another user.
    if ((wanted & 07777) == (st.st_mode & 07777))
        return 0;
    // Only the owner may change the mode here; anyone else gets EACCES before any attempt.
    if (st.st_uid != ::geteuid())
        return InOutError::codeFromErrno(EACCES);
    if (::fchmodat(AT_FDCWD, path.c_str(), wanted & 07777, AT_SYMLINK_NOFOLLOW) != 0)
        return InOutError::codeFromErrno(errno);
    return 0;
}

} // namespace host
