#include "purge.h"

#include <host/base/errors.h>
#include <host/fs/entryrule.h>
#include <host/fs/openfiles.h>
#include <host/fs/paths.h>
#include <host/fs/walker.h>
#include <host/registry/registry.h>

#include <cerrno>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nimbrel {

namespace {

constexpr int kAccessDenied = 5;

using host::FileIdentity;

// A folder and every folder above it, by what the path names (links followed, as a person
// means it) and by the real parents of where it leads.
void addFolderAndItsParents(const std::string& path, std::vector<FileIdentity>& out) {
    struct stat st;
    for (size_t end = path.size(); end != std::string::npos && end > 0;
         end = path.rfind('/', end - 1)) {
        if (::stat(path.substr(0, end).c_str(), &st) == 0)
            out.push_back(FileIdentity::of(st));
    }
    host::Fd dir(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    while (dir && ::fstat(dir.get(), &st) == 0) {
        const FileIdentity id = FileIdentity::of(st);
        out.push_back(id);
        host::Fd up(::openat(dir.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat upSt;
        if (!up || ::fstat(up.get(), &upSt) != 0 || FileIdentity::of(upSt) == id)
            break; // the system's root is its own parent
        dir = std::move(up);
    }
}

// Folders that are never emptied, whatever list names them: the system's root, the home
// folder and every folder holding it, and every folder holding the registry files (emptying
// any of them would take the user's files, the settings and the cleaned total with it).
std::vector<FileIdentity> protectedFolders() {
    std::vector<FileIdentity> out;
    struct stat st;
    if (::stat("/", &st) == 0)
        out.push_back(FileIdentity::of(st));
    addFolderAndItsParents(host::homeDirectory(), out);
    const std::string hive = host::Registry::hivePath(host::RootKey::LocalMachine);
    addFolderAndItsParents(hive.substr(0, hive.rfind('/')), out);
    return out;
}

// The purge as the walk's action: a folder's entries are taken in the order listed. The files
// go (as the rule and the removal allow) up to the first subdirectory the rule lets it enter,
// which the walk then empties; once the walk leaves it, it is removed and the entries listed
// after it are taken, up to the next. A subdirectory that vanished lets the entries after it go
// just the same; an error ends the purge before them. The walk runs on one thread, which leaves
// a folder's subdirectories in the order they were handed to it.
class PurgeAction final : public host::WalkAction {
public:
    PurgeAction(host::WalkTree& tree, std::uint32_t top, const struct statx& topStatus,
                host::Refusal fileSystem, const PurgeReport& report, Removal& removal)
        : tree_(tree), top_(top), topStatus_(topStatus), fileSystem_(fileSystem), report_(report),
          removal_(removal), rule_(host::DeletionRule::ReadOnlyFiles::Deleted, open_) {}

    int visit(host::WalkFolder& folder, host::DirReader& reader,
              std::vector<host::Subdirectory>& into) override {
        // The whole listing first: removing entries while the folder is read could make the
        // reading pass over others.
        Entries& listed = listed_;
        listed.names.clear();
        listed.items.clear();
        types_.clear();
        for (const host::DirEntry& e : reader) {
            listed.items.push_back(static_cast<std::uint32_t>(listed.names.size()));
            listed.names.append(e.name, e.view().size() + 1);
            types_.push_back(e.type);
        }
        if (reader.error())
            return 0; // the walk reports it
        struct statx self;
        if (!host::entryStatus(folder.fd, "", self))
            return errno;
        Folder& f = info(folder.node);
        f.id = FileIdentity::of(self);
        bool writable = folder.node == top_ ? removal_.madeWritable(f.id) : true;
        if (folder.node != top_ && !(self.stx_mode & S_IWUSR) && fileSystem_ == host::Refusal::None)
            removal_.makeWritable(folder.fd, self); // so that its entries can go
        f.removable = fileSystem_ == host::Refusal::None &&
                      host::DeletionRule::folder(folder.fd, self, writable) == host::Refusal::None;

        // The subdirectories to enter are handed to the walk now, in the order listed, and
        // marked in their places; the files are looked at when their turn comes.
        std::size_t kept = 0;
        for (std::size_t i = 0; i < listed.items.size(); ++i) {
            const std::uint32_t at = listed.items[i];
            const char* name = listed.names.data() + at;
            if (types_[i] == DT_DIR || types_[i] == DT_UNKNOWN) {
                struct statx sx;
                if (!host::entryStatus(folder.fd, name, sx)) {
                    if (!vanished(errno))
                        ++f.remaining;
                    continue;
                }
                if (S_ISDIR(sx.stx_mode)) {
                    const FileIdentity id = FileIdentity::of(sx);
                    if (removal_.folderGone(id))
                        continue;
                    ++f.remaining;
                    if (rule_.subdirectory(sx, topStatus_) != host::Refusal::None)
                        continue; // neither entered nor removed
                    into.push_back({tree_.keepName(folder.thread, name), id});
                    listed.items[kept++] = kSubdirectory;
                    continue;
                }
            }
            ++f.remaining;
            listed.items[kept++] = at;
        }
        listed.items.resize(kept);
        listed.next = 0;
        takeFiles(folder.node, folder.fd, f, listed);
        if (listed.next < listed.items.size())
            waiting_.emplace(folder.node, keepRest(listed));
        return 0;
    }

    bool leavesFolders() const override { return true; }

    void leave(std::uint32_t node, int, int parentFd) override {
        const std::uint32_t parent = tree_.node(node).parent;
        const bool read = tree_.node(node).state == host::WalkTree::State::Read;
        const Folder f = read ? info(node) : Folder{};
        Folder& p = info(parent);
        if (read && parentFd >= 0 && p.removable) {
            const PurgePlace place{tree_, parent, parentFd, p.id, tree_.node(node).name};
            if (removal_.removeFolder(place, f.id, f.remaining == 0))
                --p.remaining;
        }
        // On to the entries listed after it. Without the parent's handle they stay.
        const auto it = waiting_.find(parent);
        if (it == waiting_.end())
            return;
        Entries& rest = it->second;
        ++rest.next; // past this subdirectory
        if (parentFd >= 0) {
            takeFiles(parent, parentFd, p, rest);
        } else {
            while (rest.next < rest.items.size() && rest.items[rest.next] != kSubdirectory)
                ++rest.next;
        }
        if (rest.next == rest.items.size())
            waiting_.erase(it);
    }

private:
    struct Folder {
        FileIdentity id{};
        std::uint32_t remaining = 0; // entries the purge has not removed
        bool removable = false;      // whether entries can be removed from it at all
    };
    // A folder's entries in the order listed: the files by where their names start in `names`
    // (each ended by a NUL), and kSubdirectory where a subdirectory handed to the walk is.
    struct Entries {
        std::string names;
        std::vector<std::uint32_t> items;
        std::size_t next = 0; // the first not yet taken
    };
    static constexpr std::uint32_t kSubdirectory = static_cast<std::uint32_t>(-1);

    // Gone or changed since it was listed.
    static bool vanished(int error) { return error == ENOENT || error == ENOTDIR; }

    Folder& info(std::uint32_t node) {
        if (node >= folders_.size())
            folders_.resize(static_cast<std::size_t>(node) + 1);
        return folders_[node];
    }

    // The entries from `entries.next` up to the next subdirectory (or the end) of the folder
    // `node`, open as `fd`: each file goes, as the rule and the removal allow.
    void takeFiles(std::uint32_t node, int fd, Folder& f, Entries& entries) {
        for (; entries.next < entries.items.size(); ++entries.next) {
            const std::uint32_t at = entries.items[entries.next];
            if (at == kSubdirectory)
                return;
            const char* name = entries.names.data() + at;
            struct statx sx;
            if (!host::entryStatus(fd, name, sx)) {
                if (vanished(errno))
                    --f.remaining;
                continue;
            }
            if (S_ISDIR(sx.stx_mode))
                continue; // a folder now, where a file was listed: left as it is
            if (removal_.fileGone(f.id, name)) {
                --f.remaining;
                continue;
            }
            if (!f.removable || rule_.file(sx) != host::Refusal::None)
                continue;
            const std::int64_t kb =
                S_ISREG(sx.stx_mode) ? static_cast<std::int64_t>(sx.stx_size / 1024) : 0;
            const PurgePlace place{tree_, node, fd, f.id, name};
            // A file that will not go is gone meanwhile (another run deleted it and counts it),
            // or not ours to delete.
            if (!removal_.removeFile(place, kb))
                continue;
            --f.remaining;
            if (report_)
                report_(name, kb);
        }
    }

    // What is left of `listed` (from its next entry, a subdirectory, on), kept while the walk is
    // below that subdirectory: the names of the files still to come, and no others.
    static Entries keepRest(const Entries& listed) {
        Entries rest;
        for (std::size_t i = listed.next; i < listed.items.size(); ++i) {
            const std::uint32_t at = listed.items[i];
            if (at == kSubdirectory) {
                rest.items.push_back(kSubdirectory);
                continue;
            }
            rest.items.push_back(static_cast<std::uint32_t>(rest.names.size()));
            const char* name = listed.names.data() + at;
            rest.names.append(name, std::strlen(name) + 1);
        }
        return rest;
    }

    host::WalkTree& tree_;
    std::uint32_t top_;
    struct statx topStatus_;
    host::Refusal fileSystem_;
    const PurgeReport& report_;
    Removal& removal_;
    // Files held open by running programs, read again as the purge goes on (see OpenFileSet).
    host::OpenFileSet open_;
    host::DeletionRule rule_;
    std::vector<Folder> folders_; // by node
    // The folders the walk is below, with the entries listed after the subdirectory it is in.
    std::unordered_map<std::uint32_t, Entries> waiting_;
    Entries listed_; // the folder being visited
    std::vector<unsigned char> types_;
};

} // namespace

std::string PurgePlace::path() const {
    return tree.pathOf(node) + "/" + name;
}

// --- Removals --------------------------------------------------------------------------------

bool Removal::fileGone(const FileIdentity&, std::string_view) const {
    return false;
}
bool Removal::folderGone(const FileIdentity&) const {
    return false;
}
bool Removal::madeWritable(const FileIdentity&) const {
    return false;
}

bool Deletion::removeFile(const PurgePlace& at, std::int64_t) {
    return ::unlinkat(at.dirFd, at.name, 0) == 0;
}

bool Deletion::removeFolder(const PurgePlace& at, const FileIdentity&, bool) {
    return ::unlinkat(at.dirFd, at.name, AT_REMOVEDIR) == 0; // not empty: it stays
}

void Deletion::makeWritable(int fd, const struct statx& sx) {
    ::fchmod(fd, (sx.stx_mode & 07777) | S_IWUSR);
}

struct PreviewRecord::Memory {
    std::unordered_set<FileIdentity> folders;  // removed
    std::unordered_set<FileIdentity> writable; // made writable
    // Files removed, by the folder holding them (a name, not an inode: another name of the
    // same file elsewhere goes too, on its own).
    std::unordered_map<FileIdentity, std::unordered_set<std::string>> files;
};

PreviewRecord::PreviewRecord(Report report)
    : report_(std::move(report)), memory_(std::make_unique<Memory>()) {}

PreviewRecord::~PreviewRecord() = default;

bool PreviewRecord::removeFile(const PurgePlace& at, std::int64_t kilobytes) {
    memory_->files[at.folder].emplace(at.name);
    if (report_)
        report_(at.path(), kilobytes);
    return true;
}

bool PreviewRecord::removeFolder(const PurgePlace&, const FileIdentity& folder, bool emptied) {
    if (!emptied)
        return false;
    memory_->folders.insert(folder);
    memory_->files.erase(folder); // all of it is gone now
    return true;
}

void PreviewRecord::makeWritable(int, const struct statx& sx) {
    memory_->writable.insert(FileIdentity::of(sx));
}

bool PreviewRecord::fileGone(const FileIdentity& folder, std::string_view name) const {
    const auto it = memory_->files.find(folder);
    return it != memory_->files.end() && it->second.count(std::string(name)) != 0;
}

bool PreviewRecord::folderGone(const FileIdentity& folder) const {
    return memory_->folders.count(folder) != 0;
}

bool PreviewRecord::madeWritable(const FileIdentity& folder) const {
    return memory_->writable.count(folder) != 0;
}

host::EntryCheck PreviewRecord::pathCheck() const {
    return [this](int parentFd, std::string_view name, const struct stat& st) {
        if (S_ISDIR(st.st_mode))
            return !folderGone(FileIdentity::of(st));
        struct stat parent;
        return ::fstat(parentFd, &parent) != 0 || !fileGone(FileIdentity::of(parent), name);
    };
}

// --- The purge -------------------------------------------------------------------------------

host::Fd purgeDirectory(const std::string& path, const PurgeReport& report) {
    Deletion deletion;
    return purgeDirectory(path, report, deletion);
}

host::Fd purgeDirectory(const std::string& path, const PurgeReport& report, Removal& removal,
                        const PurgeProgress& progress) {
    auto fail = [&](int code) {
        host::InOutError error(code);
        error.setPath(path); // the folder the purge could not empty
        return error;
    };
    if (path.empty())
        throw fail(2);
    // What a relative path names depends on the directory the program happens to be in.
    if (path.front() != '/')
        throw fail(kAccessDenied);
    host::Fd top = host::openDirectory(path, O_RDONLY, removal.pathCheck());
    if (!top)
        throw fail(host::InOutError::codeFromErrno(errno));
    struct statx sx;
    if (!host::entryStatus(top.get(), "", sx))
        throw fail(host::InOutError::codeFromErrno(errno));
    for (const FileIdentity& id : protectedFolders())
        if (id == FileIdentity::of(sx))
            throw fail(kAccessDenied);
    host::Fd kept(::fcntl(top.get(), F_DUPFD_CLOEXEC, 0));
    if (!kept)
        throw fail(host::InOutError::codeFromErrno(errno));

    std::string shown = path;
    while (shown.size() > 1 && shown.back() == '/')
        shown.pop_back();
    host::WalkTree tree;
    tree.prepareThreads(1);
    const std::uint32_t topNode = tree.addNodes(1);
    tree.node(topNode).name = tree.keepName(0, shown);
    PurgeAction action(tree, topNode, sx, host::DeletionRule::fileSystem(top.get()), report,
                       removal);
    host::Walker walker(tree, action, {.threads = 1});
    host::WalkReceiver told;
    if (progress) {
        told = [&](std::span<const std::uint32_t> folders) {
            for (const std::uint32_t node : folders)
                progress(tree, node);
        };
    }
    if (const host::WalkError error = walker.run(topNode, std::move(top), told))
        throw fail(host::InOutError::codeFromErrno(error.error));
    return kept;
}

} // namespace nimbrel
