#pragma once
// The one rule for what the programs may delete, and why not. Deleting one file (DeleteFile),
// the directory purge, its preview and the deletion of scan results all ask it, so that what a
// preview lists is what a clean deletes and nothing one of them refuses another takes.
//
// An entry is judged on its own status (statx without following a link, kRuleStatMask), taken
// through the handle of the folder holding it, so that what was judged is what is then removed.

#include "openfiles.h"

#include <sys/stat.h>
#include <sys/types.h>

namespace host {

enum class Refusal : unsigned char {
    None,
    Directory,          // a folder is not deleted as a file
    Special,            // a socket, FIFO or device node
    ReadOnly,           // a read-only file (where read-only files are kept) or a folder the
                        // user may not change
    OtherUser,          // it belongs to another user
    Busy,               // a running program holds it open or has it mapped
    MountPoint,         // something is mounted on it
    Locked,             // immutable or append-only (chattr), or in such a folder
    OtherFileSystem,    // a folder on another file system or mount than the one being emptied
    ReadOnlyFileSystem, // on a read-only file system or read-only mount
    KernelFileSystem,   // on a file system of the kernel (/proc, /sys, ...), which holds no files
};

constexpr unsigned kRuleStatMask =
    STATX_TYPE | STATX_MODE | STATX_UID | STATX_INO | STATX_SIZE | STATX_MNT_ID;

class DeletionRule {
public:
    // A read-only file: kept by DeleteFile (scan results), deleted as it is by the purge (which
    // clears the attribute first on the platform the programs were made for; on Linux the
    // write bit does not stop an unlink, and the file's mode is never touched).
    enum class ReadOnlyFiles { Kept, Deleted };

    DeletionRule(ReadOnlyFiles readOnly, OpenFileSet& open);

    // May the entry `sx` be deleted as a file?
    Refusal file(const struct statx& sx);
    // May the purge enter the subdirectory `sx` of a tree on the file system and mount of `top`
    // to empty and then remove it?
    Refusal subdirectory(const struct statx& sx, const struct statx& top) const;
    // May anything be removed from the folder `dirFd` (status `sx`)? `madeWritable`: the purge
    // makes the user's read-only folders writable before it empties them; a folder it does not
    // make writable counts as it is.
    static Refusal folder(int dirFd, const struct statx& sx, bool madeWritable);
    // May anything be removed on the file system of `dirFd` at all?
    static Refusal fileSystem(int dirFd);

private:
    ReadOnlyFiles readOnly_;
    OpenFileSet& open_;
    uid_t user_;
};

// The status of the entry `name` of `dirFd` (or of dirFd itself for ""), with kRuleStatMask.
bool entryStatus(int dirFd, const char* name, struct statx& sx);

} // namespace host
