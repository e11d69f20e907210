/*
 * Implements the deletion rule. Each check turns one thing into a Refusal: an entry's statx
 * status, a folder handle, or the file system under a handle. Tests run in a fixed order, so the
 * first reason that applies is the one reported. entryStatus takes the status through the folder
 * handle without following a link or triggering an automount, and file, subdirectory, folder and
 * fileSystem then judge it. The attribute helpers trust a bit only when stx_attributes_mask
 * reports that attribute as supported.
 */
#include "entryrule.h"

#include "attributes.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace host {

namespace {

bool isMountRootStatus(const struct statx& sx) {
    return (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) &&
           (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
}

bool isLocked(const struct statx& sx) {
    // Either immutable or append-only is enough to lock the entry.
    constexpr auto locked = STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND;
    return (sx.stx_attributes_mask & locked) && (sx.stx_attributes & locked);
}

} // namespace

bool entryStatus(int dirFd, const char* name, struct statx& sx) {
    // An empty name judges dirFd itself through AT_EMPTY_PATH. AT_SYMLINK_NOFOLLOW gives a link
    // its own status, so the link is judged, not its target.
    const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (*name ? 0 : AT_EMPTY_PATH);
    return ::statx(dirFd, name, flags, kRuleStatMask, &sx) == 0;
}

DeletionRule::DeletionRule(ReadOnlyFiles readOnly, OpenFileSet& open)
    : readOnly_(readOnly), open_(open), user_(::geteuid()) {}

Refusal DeletionRule::file(const struct statx& sx) {
    // The order decides which reason is reported: a directory owned by another user gives
    // Directory, not OtherUser. The open-file lookup, which may re-read /proc, comes last.
    if (S_ISDIR(sx.stx_mode))
        return Refusal::Directory;
    if (isSpecialFile(sx.stx_mode))
        return Refusal::Special;
    if (sx.stx_uid != user_)
        return Refusal::OtherUser;
    if (isLocked(sx))
        return Refusal::Locked;
    if (isMountRootStatus(sx))
        return Refusal::MountPoint;
    if (S_ISLNK(sx.stx_mode))
        return Refusal::None; // a link has no permissions of its own and is never open
    // Only with ReadOnlyFiles::Kept does a missing owner write bit refuse. For example, mode 0444
    // is refused for DeleteFile but passes for the purge.
    if (readOnly_ == ReadOnlyFiles::Kept && !(sx.stx_mode & S_IWUSR))
        return Refusal::ReadOnly;
    if (open_.contains(FileIdentity::of(sx)))
        return Refusal::Busy;
    return Refusal::None;
}

Refusal DeletionRule::subdirectory(const struct statx& sx, const struct statx& top) const {
    // Another file system (a mount point, bind mounts included) or another user's folder: passed
    // over, neither entered nor removed.
    if (FileIdentity::of(sx).device != FileIdentity::of(top).device || isMountRootStatus(sx))
        return Refusal::OtherFileSystem;
    // The mount id separates a bind mount on the same device, which the device test cannot do. It
    // is compared only when both statx calls reported it.
    if ((sx.stx_mask & top.stx_mask & STATX_MNT_ID) && sx.stx_mnt_id != top.stx_mnt_id)
        return Refusal::OtherFileSystem;
    if (sx.stx_uid != user_)
        return Refusal::OtherUser;
    return Refusal::None;
}

Refusal DeletionRule::folder(int dirFd, const struct statx& sx, bool madeWritable) {
    if (isLocked(sx))
        return Refusal::Locked;
    // faccessat with AT_EACCESS checks, for the effective user, the write permission on the folder
    // that unlink needs. The check is skipped when the purge has already made the folder writable.
    if (!madeWritable && ::faccessat(dirFd, ".", W_OK, AT_EACCESS) != 0)
        return Refusal::ReadOnly;
    return Refusal::None;
}

Refusal DeletionRule::fileSystem(int dirFd) {
    struct statvfs vfs;
    if (::fstatvfs(dirFd, &vfs) == 0 && (vfs.f_flag & ST_RDONLY))
        return Refusal::ReadOnlyFileSystem;
    struct statfs fs;
    // A failing fstatfs is not a refusal; the later unlink then meets whatever the file system
    // does.
    if (::fstatfs(dirFd, &fs) != 0)
        return Refusal::None;
    // Kernel pseudo file systems are recognised by the f_type magic numbers of linux/magic.h.
    switch (static_cast<unsigned long>(fs.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case SELINUX_MAGIC:
    case SMACK_MAGIC:
    case PSTOREFS_MAGIC:
    case EFIVARFS_MAGIC:
    case BPF_FS_MAGIC:
    case BINFMTFS_MAGIC:
    case DEVPTS_SUPER_MAGIC:
    case NSFS_MAGIC:
        return Refusal::KernelFileSystem;
    default:
        return Refusal::None;
    }
}

} // namespace host
