#include "purge.h"

#include <host/attributes.h>
#include <host/errors.h>
#include <host/handles.h>
#include <host/openfiles.h>
#include <host/paths.h>
#include <host/registry.h>

#include <cerrno>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace nimbrel {

namespace {

// Directory handles kept open below the top: the deepest ones. A shallower directory whose
// handle was closed is reopened from its child through "..", and checked to be the same one.
constexpr size_t kOpenWindow = 16;

constexpr unsigned kStatMask =
    STATX_TYPE | STATX_MODE | STATX_UID | STATX_INO | STATX_SIZE | STATX_MNT_ID;

constexpr int kAccessDenied = 5;

// One directory being emptied: its handle, identity and the names it held when it was entered.
struct Frame {
    host::Fd fd; // empty once closed to keep the number of descriptors bounded
    dev_t dev = 0;
    ino_t ino = 0;
    std::string name;           // its name in the parent directory
    std::string names;          // every entry name, each ended by a NUL
    std::vector<unsigned> offs; // where each name starts in `names`
    size_t next = 0;
};

struct Identity {
    dev_t dev;
    ino_t ino;
    bool operator==(const Identity&) const = default;
};

dev_t devOf(const struct statx& sx) {
    return makedev(sx.stx_dev_major, sx.stx_dev_minor);
}

// Reads every entry of a freshly opened directory but "." and "..". False, with errno set, when
// the directory cannot be read; ENOENT means it was removed after it was opened.
bool readEntries(Frame& f) {
    static thread_local std::vector<char> buf(1 << 17);
    for (;;) {
        const ssize_t n = ::getdents64(f.fd.get(), buf.data(), buf.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
        for (ssize_t pos = 0; pos < n;) {
            const auto* d = reinterpret_cast<const dirent64*>(buf.data() + pos);
            pos += d->d_reclen;
            const char* name = d->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            f.offs.push_back(static_cast<unsigned>(f.names.size()));
            f.names.append(name);
            f.names.push_back('\0');
        }
    }
}

// A folder and every folder above it, by what the path names (links followed, as a person
// means it) and by the real parents of where it leads.
void addFolderAndItsParents(const std::string& path, std::vector<Identity>& out) {
    struct stat st;
    for (size_t end = path.size(); end != std::string::npos && end > 0;
         end = path.rfind('/', end - 1)) {
        if (::stat(path.substr(0, end).c_str(), &st) == 0)
            out.push_back({st.st_dev, st.st_ino});
    }
    host::Fd dir(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    while (dir && ::fstat(dir.get(), &st) == 0) {
        const Identity id{st.st_dev, st.st_ino};
        out.push_back(id);
        host::Fd up(::openat(dir.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat upSt;
        if (!up || ::fstat(up.get(), &upSt) != 0 || Identity{upSt.st_dev, upSt.st_ino} == id)
            break; // the system's root is its own parent
        dir = std::move(up);
    }
}

// Folders that are never emptied, whatever list names them: the system's root, the home
// folder and every folder holding it, and every folder holding the registry files (emptying
// any of them would take the user's files, the settings and the cleaned total with it).
std::vector<Identity> protectedFolders() {
    std::vector<Identity> out;
    struct stat st;
    if (::stat("/", &st) == 0)
        out.push_back({st.st_dev, st.st_ino});
    addFolderAndItsParents(host::homeDirectory(), out);
    const std::string hive = host::Registry::hivePath(host::RootKey::LocalMachine);
    addFolderAndItsParents(hive.substr(0, hive.rfind('/')), out);
    return out;
}

class Purger {
public:
    explicit Purger(const PurgeReport& report) : report_(report), uid_(::geteuid()) {}
    explicit Purger(const PreviewReport& preview) : preview_(&preview), uid_(::geteuid()) {}

    void run(const std::string& path) {
        try {
            walk(path);
        } catch (host::Error& e) {
            // The folder the purge could not empty, unless the error names one already.
            if (e.path().empty())
                e.setPath(path);
            throw;
        }
    }

private:
    void walk(const std::string& path) {
        if (path.empty())
            throw host::InOutError(2);
        // What a relative path names depends on the directory the previous purge left current.
        if (path.front() != '/')
            throw host::InOutError(kAccessDenied);
        Frame top;
        top.fd = host::openDirectory(path);
        if (!top.fd)
            throw host::InOutError::fromErrno(errno);
        struct statx sx;
        if (::statx(top.fd.get(), "", AT_EMPTY_PATH, kStatMask, &sx) != 0)
            throw host::InOutError::fromErrno(errno);
        top.dev = devOf(sx);
        top.ino = sx.stx_ino;
        for (const Identity& id : protectedFolders())
            if (id == Identity{top.dev, top.ino})
                throw host::InOutError(kAccessDenied);
        if (preview_) {
            top_ = path;
            while (top_.size() > 1 && top_.back() == '/')
                top_.pop_back();
            // Nothing can be deleted from a folder the user may not change.
            topWritable_ = ::faccessat(top.fd.get(), ".", W_OK, AT_EACCESS) == 0;
        } else if (::fchdir(top.fd.get()) != 0) {
            // Like entering the folder: the current directory is the purged one from here on.
            throw host::InOutError::fromErrno(errno);
        }
        topDev_ = top.dev;
        topMount_ = (sx.stx_mask & STATX_MNT_ID) ? sx.stx_mnt_id : 0;
        // A folder removed by someone else once it was opened is simply empty.
        if (!readEntries(top) && errno != ENOENT)
            throw host::InOutError::fromErrno(errno);
        stack_.push_back(std::move(top));
        loop();
        if (!preview_ && ::fchdir(stack_.front().fd.get()) != 0)
            throw host::InOutError::fromErrno(errno);
    }

    void loop() {
        while (true) {
            Frame& f = stack_.back();
            if (f.next == f.offs.size()) {
                if (stack_.size() == 1)
                    return;
                leaveDirectory();
                continue;
            }
            const char* name = f.names.data() + f.offs[f.next++];
            struct statx sx;
            if (::statx(f.fd.get(), name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kStatMask, &sx) !=
                0)
                continue; // gone meanwhile
            if (S_ISDIR(sx.stx_mode))
                enterDirectory(name, sx);
            else
                deleteEntry(f.fd.get(), name, sx);
        }
    }

    // A file, link or special file of the directory `dirFd`. Unlinking needs no write bit on
    // the file itself, so a read-only file goes as it is: its mode is never changed (another
    // name of the same file may live outside the target).
    void deleteEntry(int dirFd, const char* name, const struct statx& sx) {
        if (host::isSpecialFile(sx.stx_mode) || sx.stx_uid != uid_)
            return;
        const bool regular = S_ISREG(sx.stx_mode);
        if (regular && open_.contains(devOf(sx), sx.stx_ino))
            return;
        const std::int64_t kb = regular ? static_cast<std::int64_t>(sx.stx_size / 1024) : 0;
        if (preview_) {
            if (stack_.size() > 1 || topWritable_)
                (*preview_)(pathOf(name), kb);
            return;
        }
        if (::unlinkat(dirFd, name, 0) != 0)
            return; // gone meanwhile (another run deleted it and counts it), or not ours to delete
        if (report_)
            report_(name, kb);
    }

    // The full path of an entry of the deepest directory.
    std::string pathOf(const char* name) const {
        std::string path = top_;
        for (std::size_t i = 1; i < stack_.size(); ++i)
            path.append(1, '/').append(stack_[i].name);
        return path.append(1, '/').append(name);
    }

    void enterDirectory(const char* name, const struct statx& sx) {
        // Another file system (a mount point, bind mounts included) or another user's
        // directory: passed over, neither entered nor removed.
        if (devOf(sx) != topDev_ || sx.stx_uid != uid_)
            return;
        if ((sx.stx_mask & STATX_MNT_ID) && topMount_ != 0 && sx.stx_mnt_id != topMount_)
            return;
        if ((sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) &&
            (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT))
            return;
        Frame child;
        child.fd = host::openSubdirectory(stack_.back().fd.get(), name);
        if (!child.fd) {
            // Swapped for something else or gone since it was listed: nothing to do here.
            if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP)
                return;
            throw host::InOutError::fromErrno(errno);
        }
        struct stat st;
        if (::fstat(child.fd.get(), &st) != 0 || st.st_dev != devOf(sx) ||
            st.st_ino != sx.stx_ino || st.st_uid != uid_)
            return;
        // A read-only directory is made writable so that its entries can go.
        if (!preview_ && !(st.st_mode & S_IWUSR))
            ::fchmod(child.fd.get(), (st.st_mode & 07777) | S_IWUSR);
        child.dev = st.st_dev;
        child.ino = st.st_ino;
        child.name = name;
        if (!readEntries(child)) {
            // Removed by someone else (another run) after it was opened: nothing left to do.
            if (errno == ENOENT)
                return;
            throw host::InOutError::fromErrno(errno);
        }
        stack_.push_back(std::move(child));
        // Keep only the deepest handles open.
        if (stack_.size() - lowestOpen_ > kOpenWindow) {
            stack_[lowestOpen_].fd.reset();
            ++lowestOpen_;
        }
    }

    // The deepest directory is done: back to its parent, then remove it.
    void leaveDirectory() {
        Frame child = std::move(stack_.back());
        stack_.pop_back();
        const size_t parentIndex = stack_.size() - 1;
        Frame& parent = stack_.back();
        if (!parent.fd) {
            host::Fd up(::openat(child.fd.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            struct stat st;
            const bool same = up && ::fstat(up.get(), &st) == 0 && st.st_dev == parent.dev &&
                              st.st_ino == parent.ino;
            if (!same) {
                // The tree was moved or removed while it was purged: what lies above is no
                // longer known to be inside the target. Go on from the top with what is left
                // there.
                stack_.resize(1);
                lowestOpen_ = 1;
                return;
            }
            parent.fd = std::move(up);
            lowestOpen_ = parentIndex;
        } else if (lowestOpen_ > stack_.size()) {
            lowestOpen_ = stack_.size();
        }
        child.fd.reset();
        if (!preview_)
            ::unlinkat(parent.fd.get(), child.name.c_str(), AT_REMOVEDIR); // failure ignored
    }

    PurgeReport report_;
    const PreviewReport* preview_ = nullptr; // set for a preview, which changes nothing
    std::string top_;                        // the folder previewed, without a trailing "/"
    bool topWritable_ = false;
    uid_t uid_;
    dev_t topDev_ = 0;
    std::uint64_t topMount_ = 0;
    // Files held open by running programs, read again as the purge goes on (see OpenFileSet).
    host::OpenFileSet open_;
    std::vector<Frame> stack_;
    size_t lowestOpen_ = 1;
};

} // namespace

void purgeDirectory(const std::string& path, const PurgeReport& report) {
    Purger(report).run(path);
}

void previewPurge(const std::string& path, const PreviewReport& report) {
    Purger(report).run(path);
}

} // namespace nimbrel
