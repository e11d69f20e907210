#include "purge.h"

#include "host/errors.h"
#include "host/files.h"

#include <cerrno>
#include <climits>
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

// One directory being emptied: its handle, identity and the names it held when it was entered.
struct Frame {
    int fd = -1;
    dev_t dev = 0;
    ino_t ino = 0;
    std::string name;           // its name in the parent directory
    std::string names;          // every entry name, each ended by a NUL
    std::vector<unsigned> offs; // where each name starts in `names`
    size_t next = 0;
};

bool isSpecial(mode_t mode) {
    return S_ISSOCK(mode) || S_ISFIFO(mode) || S_ISCHR(mode) || S_ISBLK(mode);
}

dev_t devOf(const struct statx& sx) {
    return makedev(sx.stx_dev_major, sx.stx_dev_minor);
}

// Reads every entry of a freshly opened directory but "." and "..".
bool readEntries(Frame& f) {
    static thread_local std::vector<char> buf(1 << 17);
    for (;;) {
        const ssize_t n = ::getdents64(f.fd, buf.data(), buf.size());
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

class Purger {
public:
    explicit Purger(const PurgeReport& report) : report_(report), uid_(::geteuid()) {}
    ~Purger() {
        for (Frame& f : stack_)
            if (f.fd >= 0)
                ::close(f.fd);
    }

    void run(const std::string& path) {
        if (path.empty())
            throw host::InOutError(2);
        Frame top;
        top.fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (top.fd < 0)
            throw host::InOutError::fromErrno(errno);
        stack_.push_back(std::move(top));
        Frame& t = stack_.back();
        struct statx sx;
        if (::statx(t.fd, "", AT_EMPTY_PATH, kStatMask, &sx) != 0)
            throw host::InOutError::fromErrno(errno);
        t.dev = devOf(sx);
        t.ino = sx.stx_ino;
        // The system's root directory is never emptied, whatever list it came from.
        struct stat root;
        if (::stat("/", &root) == 0 && root.st_dev == t.dev && root.st_ino == t.ino)
            throw host::InOutError(5);
        // Like entering the folder: the current directory is the purged one from here on.
        if (::fchdir(t.fd) != 0)
            throw host::InOutError::fromErrno(errno);
        topDev_ = t.dev;
        topMount_ = (sx.stx_mask & STATX_MNT_ID) ? sx.stx_mnt_id : 0;
        if (!readEntries(t))
            throw host::InOutError::fromErrno(errno);
        open_ = host::OpenFileSet::snapshot();
        loop();
        if (::fchdir(stack_.front().fd) != 0)
            throw host::InOutError::fromErrno(errno);
    }

private:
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
            if (::statx(f.fd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kStatMask, &sx) != 0)
                continue; // gone meanwhile
            if (S_ISDIR(sx.stx_mode))
                enterDirectory(name, sx);
            else
                deleteEntry(f.fd, name, sx);
        }
    }

    // A file, link or special file of the directory `dirFd`.
    void deleteEntry(int dirFd, const char* name, const struct statx& sx) {
        if (isSpecial(sx.stx_mode) || sx.stx_uid != uid_)
            return;
        const bool regular = S_ISREG(sx.stx_mode);
        if (regular) {
            if (open_.contains(devOf(sx), sx.stx_ino))
                return;
            // Clear read-only first; the change never follows a link.
            if (!(sx.stx_mode & S_IWUSR) &&
                ::fchmodat(dirFd, name, (sx.stx_mode & 07777) | S_IWUSR, AT_SYMLINK_NOFOLLOW) != 0)
                return;
        }
        if (::unlinkat(dirFd, name, 0) != 0)
            return;
        std::int32_t kb = 0;
        if (regular) {
            const std::uint64_t k = sx.stx_size / 1024;
            kb = k > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(k);
        }
        if (report_)
            report_(name, kb);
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
        Frame& parent = stack_.back();
        const int fd = ::openat(parent.fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            // Swapped for something else or gone since it was listed: nothing to do here.
            if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP)
                return;
            throw host::InOutError::fromErrno(errno);
        }
        struct stat st;
        if (::fstat(fd, &st) != 0 || st.st_dev != devOf(sx) || st.st_ino != sx.stx_ino ||
            st.st_uid != uid_) {
            ::close(fd);
            return;
        }
        // A read-only directory is made writable so that its entries can go.
        if (!(st.st_mode & S_IWUSR))
            ::fchmod(fd, (st.st_mode & 07777) | S_IWUSR);
        Frame child;
        child.fd = fd;
        child.dev = st.st_dev;
        child.ino = st.st_ino;
        child.name = name;
        stack_.push_back(std::move(child));
        if (!readEntries(stack_.back()))
            throw host::InOutError::fromErrno(errno);
        // Keep only the deepest handles open.
        if (stack_.size() - lowestOpen_ > kOpenWindow) {
            ::close(stack_[lowestOpen_].fd);
            stack_[lowestOpen_].fd = -1;
            ++lowestOpen_;
        }
    }

    // The deepest directory is done: back to its parent, then remove it.
    void leaveDirectory() {
        Frame child = std::move(stack_.back());
        stack_.pop_back();
        const size_t parentIndex = stack_.size() - 1;
        Frame& parent = stack_.back();
        if (parent.fd < 0) {
            const int fd =
                ::openat(child.fd, "..", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            struct stat st;
            const bool same = fd >= 0 && ::fstat(fd, &st) == 0 && st.st_dev == parent.dev &&
                              st.st_ino == parent.ino;
            ::close(child.fd);
            if (!same) {
                // The tree was moved while it was purged: what lies above is no longer known
                // to be inside the target. Go on from the top with what is left there.
                if (fd >= 0)
                    ::close(fd);
                stack_.resize(1);
                lowestOpen_ = 1;
                return;
            }
            parent.fd = fd;
            lowestOpen_ = parentIndex;
        } else {
            ::close(child.fd);
            if (lowestOpen_ > stack_.size())
                lowestOpen_ = stack_.size();
        }
        ::unlinkat(parent.fd, child.name.c_str(), AT_REMOVEDIR); // failure ignored
    }

    const PurgeReport& report_;
    uid_t uid_;
    dev_t topDev_ = 0;
    std::uint64_t topMount_ = 0;
    host::OpenFileSet open_;
    std::vector<Frame> stack_;
    size_t lowestOpen_ = 1;
};

} // namespace

void purgeDirectory(const std::string& path, const PurgeReport& report) {
    Purger(report).run(path);
}

} // namespace nimbrel
