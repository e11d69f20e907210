#pragma once
// The directory purge: empties a directory tree, deleting every file it may and removing every
// subdirectory that ends up empty, bottom-up. The directory itself stays.
//
// The folder handed to it is opened by host::openDirectory: a symbolic link on its path is
// followed only when it belongs to the user or to root. Inside it, the purge is the walk of
// host/fs/walker.h (directory handles, no link ever followed, no other mount entered, a bounded
// number of descriptors, no recursion on the call stack) with the purge's action: each folder's
// entries that are not folders are judged by host::DeletionRule (read-only files go, as they
// are), and what the rule lets go is handed to a Removal. It passes over a subdirectory on
// another file system and one owned by another user, and whatever vanishes while it works
// (another purge of the same tree running at the same time). A folder is listed whole before
// anything in it goes; then its entries go in the order listed, a subdirectory where it is
// listed: emptied depth first and removed before the entries listed after it. A subdirectory
// that cannot be entered ends the purge there, with the entries after it (in its folder and in
// the folders above) left as they are.
//
// The Removal is what makes a clean or its preview: Deletion deletes; PreviewRecord deletes
// nothing, reports the path of each file a clean would delete and remembers, for the rest of its
// run, what the clean would have removed, so that later targets see the tree as the clean would
// leave it and end with the same error where the clean would.

#include <host/fs/handles.h>
#include <host/fs/identity.h>

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace host {
class WalkTree;
}

namespace nimbrel {

// Called after each deleted file with its bare name and its size in kilobytes (size / 1024; 0
// for a symbolic link).
using PurgeReport = std::function<void(std::string_view name, std::int64_t kilobytes)>;

// Where the purge met an entry: the folder (its handle, identity and node in the walk) and the
// entry's name.
struct PurgePlace {
    const host::WalkTree& tree;
    std::uint32_t node;
    int dirFd;
    host::FileIdentity folder;
    const char* name;
    std::string path() const; // the folder's path, "/" and the name
};

// What the purge does with what its rules let go.
class Removal {
public:
    virtual ~Removal() = default;
    // The file (link, ...) `at.name`, of `kilobytes` as the purge counts it: true once it is gone.
    virtual bool removeFile(const PurgePlace& at, std::int64_t kilobytes) = 0;
    // The subdirectory `at.name` (identity `folder`), everything below it done; `emptied`:
    // nothing is left in it by the purge's count. True once it is gone.
    virtual bool removeFolder(const PurgePlace& at, const host::FileIdentity& folder,
                              bool emptied) = 0;
    // The user's read-only folder `fd` (status `sx`) is made writable before it is emptied.
    virtual void makeWritable(int fd, const struct statx& sx) = 0;
    // What an earlier purge of the run removed or changed, as a later one must see it: the file
    // `name` of the folder `folder`, a folder, a folder made writable.
    virtual bool fileGone(const host::FileIdentity& folder, std::string_view name) const;
    virtual bool folderGone(const host::FileIdentity& folder) const;
    virtual bool madeWritable(const host::FileIdentity& folder) const;
    // For resolving a target's path as it resolves after the earlier purges of the run.
    virtual host::EntryCheck pathCheck() const { return {}; }
};

// Deletes: unlinkat, rmdir, chmod through the folders' handles.
class Deletion final : public Removal {
public:
    bool removeFile(const PurgePlace& at, std::int64_t kilobytes) override;
    bool removeFolder(const PurgePlace& at, const host::FileIdentity& folder,
                      bool emptied) override;
    void makeWritable(int fd, const struct statx& sx) override;
};

// Deletes nothing: reports the full path and kilobytes of each file a clean would delete, and
// remembers (by identity) what the clean would have removed and made writable.
class PreviewRecord final : public Removal {
public:
    using Report = std::function<void(const std::string& path, std::int64_t kilobytes)>;
    explicit PreviewRecord(Report report);
    ~PreviewRecord() override;

    bool removeFile(const PurgePlace& at, std::int64_t kilobytes) override;
    bool removeFolder(const PurgePlace& at, const host::FileIdentity& folder,
                      bool emptied) override;
    void makeWritable(int fd, const struct statx& sx) override;
    bool fileGone(const host::FileIdentity& folder, std::string_view name) const override;
    bool folderGone(const host::FileIdentity& folder) const override;
    bool madeWritable(const host::FileIdentity& folder) const override;
    host::EntryCheck pathCheck() const override;

private:
    struct Memory;
    Report report_;
    std::unique_ptr<Memory> memory_;
};

// Told after each folder the purge has read: the walk's tree and the folder's node in it (its
// path is tree.pathOf(node)). For showing progress.
using PurgeProgress = std::function<void(const host::WalkTree& tree, std::uint32_t node)>;

// Empties `path` with `removal` (by default it deletes). Raises host::InOutError, naming `path`
// as the error's path, when `path` (or a subdirectory that has to be entered) cannot be entered:
// missing, empty path ("File not found"), not a directory, access denied, or another error of
// the system (too many open files, ...). "File access denied" also refuses, before anything is
// removed, a path through another user's symbolic link, a relative path, the system's root, the
// home folder or a folder holding it, and a folder holding the registry files. Returns the
// folder's handle; the process's current directory is left as it is.
host::Fd purgeDirectory(const std::string& path, const PurgeReport& report);
host::Fd purgeDirectory(const std::string& path, const PurgeReport& report, Removal& removal,
                        const PurgeProgress& progress = {});

} // namespace nimbrel
