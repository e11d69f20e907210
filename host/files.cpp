/*
 * Implements the host's file layer on Linux system calls. It provides a wildcard matcher and a
 * descriptor owner, and opens directories component by component, following only links of the user
 * or root. A directory search reports names with platform attributes derived from lstat, and there
 * are attribute getters and setters, a /proc snapshot of files held open, guarded deletion, and
 * atomic replacement through a temporary file and rename. DirSearch keeps its open stream, pattern
 * and mask in Impl between findFirst and findNext. deleteFile builds on openDirectory and
 * OpenFileSet, while copyFile and replaceFileAtomically share createTemporary, writeAll and
 * syncDirectoryOf.
 */
#include "files.h"

#include "errors.h"
#include "text.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace host {

namespace {

// Sockets, FIFOs and device nodes: these get the system attribute and are refused by deleteFile.
bool isSpecial(mode_t mode) {
    return S_ISSOCK(mode) || S_ISFIFO(mode) || S_ISCHR(mode) || S_ISBLK(mode);
}

// A dot-name such as ".profile" is hidden; the "." and ".." entries themselves are not.
bool isHiddenName(std::string_view name) {
    return !name.empty() && name[0] == '.' && name != "." && name != "..";
}

// Attributes from an lstat result; `mountRoot` tells whether a directory is the root of
// another file system than its parent's.
int attributesOf(const struct stat& st, std::string_view name, bool mountRoot) {
    // The type sets exactly one of directory, system or archive; a symbolic link falls through to
    // archive.
    int attr = 0;
    if (S_ISDIR(st.st_mode)) {
        attr |= faDirectory;
        if (mountRoot)
            attr |= faSysFile;
    } else if (isSpecial(st.st_mode)) {
        attr |= faSysFile;
    } else {
        attr |= faArchive;
    }
    // A link is never read-only here, because lstat gives the link's own mode bits, not its
    // target's.
    if (!S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR))
        attr |= faReadOnly;
    if (isHiddenName(name))
        attr |= faHidden;
    return attr;
}

// Whether a directory is the root of a mount (another file system, or a bind mount of part of
// one). `name` is looked up in `dirFd` without following a link; an empty name means dirFd.
bool isMountRoot(int dirFd, const char* name) {
    struct statx sx;
    // With an empty name, AT_EMPTY_PATH makes statx describe dirFd itself; AT_NO_AUTOMOUNT keeps
    // the query from triggering an automount.
    const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (*name ? 0 : AT_EMPTY_PATH);
    if (::statx(dirFd, name, flags, STATX_TYPE | STATX_INO, &sx) != 0)
        return false;
    // The kernel's answer is used only when its mask says it knows the mount-root attribute.
    if (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT)
        return (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    // Older kernels: compare with the parent directory.
    struct stat parent;
    // For an empty name the parent is dirFd's "..", otherwise "name/.."; flags 0 lets fstatat
    // follow links here.
    const std::string up = *name ? std::string(name) + "/.." : std::string("..");
    if (::fstatat(dirFd, up.c_str(), &parent, 0) != 0)
        return false;
    // A device other than the parent's means another file system. Sharing the parent's inode
    // happens at a root such as "/", whose ".." is itself.
    return makedev(sx.stx_dev_major, sx.stx_dev_minor) != parent.st_dev ||
           sx.stx_ino == parent.st_ino;
}

// Only hidden, system, volume and directory can filter. For example, attr 18 (directory plus
// hidden) with mask 16 is dropped because of the hidden bit; read-only and archive never exclude
// an entry.
bool excludedByMask(int attr, int mask) {
    const int special = faHidden | faSysFile | faVolumeID | faDirectory;
    return (attr & special & ~mask) != 0;
}

// A bare name has no directory part, so "." is used and open and fsync act on the current
// directory.
std::string dirPartOrDot(std::string_view path) {
    std::string dir = extractFilePath(path);
    return dir.empty() ? std::string(".") : dir;
}

// A name for a temporary file beside `path` that no one else is using.
std::string temporaryBeside(const std::string& path) {
    // The process id plus a shared atomic counter gives names such as "dir/.a.txt.tmp1234.0".
    // createTemporary still retries on EEXIST.
    static std::atomic<unsigned> counter{0};
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, "%ld.%u", static_cast<long>(::getpid()),
                  counter.fetch_add(1));
    return atomicTempPrefix(path) + suffix;
}

// Loops over short writes and retries EINTR; any other write error returns false with write's
// errno.
bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Flushes the directory so that a rename just made is recorded; failure to open or fsync is
// ignored.
void syncDirectoryOf(const std::string& path) {
    Fd dir(::open(dirPartOrDot(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir)
        ::fsync(dir.get());
}

// Creates a fresh temporary file beside `target` (mode 0666 less the umask). Returns the
// descriptor, or -1.
int createTemporary(const std::string& target, std::string& tempPath) {
    // O_EXCL makes creation fail on a name that already exists, so the file returned was made by
    // this call. Only EEXIST leads to another name, for up to 100 tries; any other error returns
    // -1 at once with errno set.
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = temporaryBeside(target);
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Gives the temporary file the mode of the file it replaces, when there is one.
void keepModeOf(const std::string& target, int fd) {
    // stat follows links, so a link target's mode is copied. Only a regular file counts, its
    // permission and special bits are kept, and any failure leaves the umask-based mode.
    struct stat st;
    if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        ::fchmod(fd, st.st_mode & 07777);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Wildcards

namespace {
// Matching with backtracking to the latest '*': starP is the star's position, and starS is where
// in s its match ends. On a mismatch the star absorbs one more byte. For example, "a*c" against
// "abbc": 'c' fails on 'b' twice, the star grows to "bb", then 'c' matches.
template <typename Same>
bool matchPlain(std::string_view p, std::string_view s, Same same) noexcept {
    size_t pi = 0, si = 0;
    size_t starP = std::string_view::npos, starS = 0;
    while (si < s.size()) {
        if (pi < p.size() && p[pi] == '*') {
            starP = pi++;
            starS = si;
        } else if (pi < p.size() && (p[pi] == '?' || same(p[pi], s[si]))) {
            ++pi;
            ++si;
        } else if (starP != std::string_view::npos) {
            pi = starP + 1;
            si = ++starS;
        } else {
            return false;
        }
    }
    // Trailing stars match an empty rest, so "abc*" matches "abc".
    while (pi < p.size() && p[pi] == '*')
        ++pi;
    return pi == p.size();
}

// Compares one byte at a time through equalsNoCase.
bool sameNoCase(char a, char b) noexcept {
    return equalsNoCase(std::string_view(&a, 1), std::string_view(&b, 1));
}
} // namespace

bool matchesWildcard(std::string_view pattern, std::string_view name) noexcept {
    if (matchPlain(pattern, name, sameNoCase))
        return true;
    // A dotless name that fails against a pattern ending in ".*" is retried without that suffix.
    // For example, "*.*" on "README" is retried as "*" and matches.
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
        name.find('.') == std::string_view::npos)
        return matchPlain(pattern.substr(0, pattern.size() - 2), name, sameNoCase);
    return false;
}

bool matchesFoldedGlob(std::string_view lowerPattern, std::string_view lowerName) noexcept {
    return matchPlain(lowerPattern, lowerName, [](char a, char b) { return a == b; });
}

// ---------------------------------------------------------------------------------------------
// Descriptors and opening directories

void Fd::reset(int fd) noexcept {
    // errno is saved around close, so a caller that inspects errno after a failed call sees that
    // call's error.
    if (fd_ >= 0) {
        const int saved = errno;
        ::close(fd_);
        errno = saved;
    }
    fd_ = fd;
}

namespace {

// Pushes the components of `path` onto `pending` so that the first comes off first.
void pushComponents(std::string_view path, std::vector<std::string>& pending) {
    // Empty components (from "//" or a trailing "/") and "." are dropped; ".." is kept for the
    // kernel to resolve against the current handle. The new entries are reversed so that
    // pending.back() is the first component: "a//./b" leaves [b, a].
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
    // An empty path makes readlinkat read the link named by linkFd itself. A result that fills the
    // buffer may be cut short, so the buffer doubles until the text fits with room to spare.
    std::vector<char> buf(256);
    for (;;) {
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

// Works through a stack of pending components, opening each with O_PATH|O_NOFOLLOW relative to the
// current handle, so the checks are made on the object actually opened. A directory becomes the
// new base. A link's text is pushed in its place, resuming from the current handle if relative and
// from "/" if absolute.
Fd openDirectory(std::string_view path, int flags) {
    if (path.empty()) {
        errno = ENOENT;
        return Fd();
    }
    constexpr int kStep = O_PATH | O_NOFOLLOW | O_CLOEXEC;
    constexpr int kMaxLinks = 40; // as the kernel's own path walk
    const uid_t me = ::geteuid();
    // If this first open fails, the loop never runs and the empty Fd is returned with open's
    // errno.
    Fd dir(::open(path.starts_with('/') ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    std::vector<std::string> pending;
    pushComponents(path, pending);
    int links = 0;
    while (dir && !pending.empty()) {
        const std::string part = std::move(pending.back());
        pending.pop_back();
        // The entry itself, a link included: what is judged below is what is used.
        Fd next(::openat(dir.get(), part.c_str(), kStep));
        struct stat st;
        if (!next || ::fstat(next.get(), &st) != 0)
            return Fd();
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
        // Every link followed counts, so a link pointing at itself ends with ELOOP after 40 hops.
        if (++links > kMaxLinks) {
            errno = ELOOP;
            return Fd();
        }
        if (!readLinkText(next.get(), target))
            return Fd();
        // An empty link text would push no components and leave the walk where it was, as if the
        // link were ".".
        if (target.empty()) {
            errno = ENOENT;
            return Fd();
        }
        if (target.starts_with('/'))
            dir = Fd(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        pushComponents(target, pending);
    }
    if (!dir)
        return dir;
    // Reopens the reached handle with the caller's flags; "." keeps the result on the directory
    // already resolved.
    return Fd(::openat(dir.get(), ".", flags | O_DIRECTORY | O_CLOEXEC));
}

Fd openSubdirectory(int parentFd, const char* name, int flags, Mounts mounts) {
    // O_NOFOLLOW makes a link at name fail with ELOOP, and O_DIRECTORY makes a non-directory fail
    // with ENOTDIR.
    flags |= O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    if (mounts == Mounts::Allow)
        return Fd(::openat(parentFd, name, flags));
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags);
    // RESOLVE_NO_XDEV has the kernel refuse a mount crossing within the open itself, so there is
    // no gap between opening and checking.
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_NO_XDEV;
    const long fd = ::syscall(SYS_openat2, parentFd, name, &how, sizeof how);
    // Only ENOSYS falls back; any other result, success or error, is the answer.
    if (fd >= 0 || errno != ENOSYS)
        return Fd(static_cast<int>(fd));
    // A kernel without openat2: open it, then compare the devices.
    Fd opened(::openat(parentFd, name, flags));
    struct stat above, here;
    // The fallback compares devices only, and a failing fstat is treated as a refusal.
    if (opened && (::fstat(parentFd, &above) != 0 || ::fstat(opened.get(), &here) != 0 ||
                   above.st_dev != here.st_dev)) {
        errno = EXDEV;
        return Fd();
    }
    return opened;
}

// ---------------------------------------------------------------------------------------------
// Directory search

struct DirSearch::Impl {
    // Lives between findFirst and findNext; isFsRoot tells whether the searched directory itself
    // is a mount root.
    DIR* dir = nullptr;
    std::string pattern;
    int mask = 0;
    bool isFsRoot = false;
    ~Impl() {
        if (dir)
            ::closedir(dir);
    }
};

DirSearch::DirSearch() = default;
DirSearch::~DirSearch() = default;

void DirSearch::close() {
    impl_.reset();
}

bool DirSearch::findFirst(const std::string& pathAndPattern, int attrMask) {
    // Any earlier search is closed first, so one object can be reused for a new findFirst.
    close();
    const size_t slash = pathAndPattern.rfind('/');
    std::string dirPath, pattern;
    if (slash == std::string::npos) {
        dirPath = ".";
        pattern = pathAndPattern;
    } else {
        dirPath = slash == 0 ? "/" : pathAndPattern.substr(0, slash);
        pattern = pathAndPattern.substr(slash + 1);
    }
    // A symbolic link is never followed, not even as the folder searched: a walk that calls
    // the search on every entry must not wander off through a link.
    const int fd = ::open(dirPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    auto impl = std::make_unique<Impl>();
    // Measured on fd before fdopendir takes it over.
    impl->isFsRoot = isMountRoot(fd, "");
    impl->dir = ::fdopendir(fd);
    // When fdopendir fails, fd is still owned here, hence the explicit close.
    if (!impl->dir) {
        ::close(fd);
        return false;
    }
    impl->pattern = std::move(pattern);
    impl->mask = attrMask;
    impl_ = std::move(impl);
    // findFirst succeeds only if at least one entry passes; otherwise the search is closed and
    // later findNext calls return false.
    if (findNext())
        return true;
    close();
    return false;
}

bool DirSearch::findNext() {
    if (!impl_)
        return false;
    const int dfd = ::dirfd(impl_->dir);
    while (const dirent* e = ::readdir(impl_->dir)) {
        const std::string_view name(e->d_name);
        const bool dotEntry = name == "." || name == "..";
        // At a mount root both "." and ".." are skipped; elsewhere they go through the pattern and
        // mask like other directories.
        if (dotEntry && impl_->isFsRoot)
            continue;
        if (!matchesWildcard(impl_->pattern, name))
            continue;
        struct stat st;
        // AT_SYMLINK_NOFOLLOW gives a link's own type, so a link to a directory is reported as an
        // archive entry.
        if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // vanished meanwhile
        // The dot entries are never checked as mount roots, so they never gain the system bit.
        const bool mountRoot = !dotEntry && S_ISDIR(st.st_mode) && isMountRoot(dfd, e->d_name);
        const int attr = attributesOf(st, name, mountRoot);
        if (excludedByMask(attr, impl_->mask))
            continue;
        rec_.name.assign(name);
        rec_.attr = attr;
        // Only regular files report a size; directories, links and special files report 0.
        rec_.size = S_ISREG(st.st_mode) ? static_cast<std::int64_t>(st.st_size) : 0;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Attributes

int fileGetAttr(const std::string& path) noexcept {
    struct stat st;
    if (path.empty() || ::lstat(path.c_str(), &st) != 0)
        return -1;
    // The hidden test uses the part after the last slash, so "dir/.x" is hidden and "dir/" has an
    // empty name that never is.
    const bool mountRoot = S_ISDIR(st.st_mode) && isMountRoot(AT_FDCWD, path.c_str());
    return attributesOf(st, extractFileName(path), mountRoot);
}

// Only the read-only bit changes anything. A special file accepts a request that keeps the system
// bit and refuses one that drops it. An unchanged mode returns 0 without any ownership check, but
// a real change on another user's file returns code 5 before chmod is tried.
int fileSetAttr(const std::string& path, int attr) noexcept {
    struct stat st;
    if (path.empty() || ::lstat(path.c_str(), &st) != 0)
        return InOutError::codeFromErrno(errno);
    if (isSpecial(st.st_mode))
        return (attr & faSysFile) ? 0 : InOutError::codeFromErrno(EACCES);
    if (S_ISLNK(st.st_mode))
        return 0; // a link has no permissions of its own
    const mode_t wanted = (attr & faReadOnly) ? (st.st_mode & ~S_IWUSR) : (st.st_mode | S_IWUSR);
    if ((wanted & 07777) == (st.st_mode & 07777))
        return 0;
    if (st.st_uid != ::geteuid())
        return InOutError::codeFromErrno(EACCES);
    if (::fchmodat(AT_FDCWD, path.c_str(), wanted & 07777, AT_SYMLINK_NOFOLLOW) != 0)
        return InOutError::codeFromErrno(errno);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Files held open or mapped

OpenFileSet::OpenFileSet() {
    read();
}

bool OpenFileSet::contains(dev_t dev, ino_t ino) {
    // A set older than kMaxAge is re-read before it answers, so a long deletion run reads /proc
    // about every 250 ms rather than once per file.
    if (std::chrono::steady_clock::now() - readAt_ >= kMaxAge)
        read();
    return keys_.count({dev, ino}) != 0;
}

void OpenFileSet::read() {
    // Cleared first, so a /proc that cannot be opened leaves an empty set and contains answers
    // false.
    keys_.clear();
    readAt_ = std::chrono::steady_clock::now();
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return;
    const int procFd = ::dirfd(proc);
    std::string line;
    std::unordered_set<std::string> mappedPaths;
    while (const dirent* p = ::readdir(proc)) {
        // Only entries starting with a digit are processes; names such as "self" are skipped.
        if (p->d_name[0] < '0' || p->d_name[0] > '9')
            continue;
        const std::string pid = p->d_name;
        // Descriptors: stat follows each /proc link to the open file itself.
        Fd fdDir(::openat(procFd, (pid + "/fd").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (fdDir) {
            if (DIR* d = ::fdopendir(fdDir.get())) {
                // After fdopendir the descriptor belongs to the stream, so the Fd lets go of it to
                // avoid a second close.
                fdDir.release(); // owned by d now
                while (const dirent* e = ::readdir(d)) {
                    if (e->d_name[0] == '.')
                        continue;
                    struct stat st;
                    // Flags 0 follow each fd link to the open object. Directories are left out;
                    // deleteFile refuses those anyway.
                    if (::fstatat(::dirfd(d), e->d_name, &st, 0) == 0 && !S_ISDIR(st.st_mode))
                        keys_.insert({st.st_dev, st.st_ino});
                }
                ::closedir(d);
            }
        }
        // Mappings: the device and inode columns, and the file by its path (on stacked file
        // systems the columns name the file underneath).
        Fd maps(::openat(procFd, (pid + "/maps").c_str(), O_RDONLY | O_CLOEXEC));
        if (!maps)
            continue;
        std::string text;
        char buf[65536];
        ssize_t n;
        // Reads the whole maps file; a read error stops with what was gathered so far.
        while ((n = ::read(maps.get(), buf, sizeof buf)) > 0)
            text.append(buf, static_cast<size_t>(n));
        size_t pos = 0;
        while (pos < text.size()) {
            size_t end = text.find('\n', pos);
            if (end == std::string::npos)
                end = text.size();
            line.assign(text, pos, end - pos);
            pos = end + 1;
            unsigned maj = 0, min = 0;
            unsigned long long ino = 0;
            int pathAt = 0;
            // The columns are address, permissions, offset, device as hex major:minor, and decimal
            // inode; %n records where the path begins. For example, "08:01 1234 /usr/lib/x.so"
            // gives makedev(8,1) and inode 1234. Inode 0 marks an anonymous mapping and is
            // skipped.
            if (std::sscanf(line.c_str(), "%*s %*s %*s %x:%x %llu %n", &maj, &min, &ino, &pathAt) <
                    3 ||
                ino == 0)
                continue;
            keys_.insert({makedev(maj, min), static_cast<ino_t>(ino)});
            // Only text beginning with "/" is a file path; bracketed names such as [heap] are not
            // stat'd.
            if (pathAt > 0 && line[static_cast<size_t>(pathAt)] == '/') {
                // A library mapped by every process is looked at once.
                std::string path = line.substr(static_cast<size_t>(pathAt));
                if (!mappedPaths.insert(path).second)
                    continue;
                struct stat st;
                if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
                    keys_.insert({st.st_dev, st.st_ino});
            }
        }
    }
    ::closedir(proc);
}

// ---------------------------------------------------------------------------------------------
// Deleting and directories

bool deleteFile(const std::string& path) {
    // A fresh OpenFileSet reads all of /proc for this single call; the two-argument form lets many
    // deletions share one set.
    OpenFileSet open;
    return deleteFile(path, open);
}

bool deleteFile(const std::string& path, OpenFileSet& open) {
    if (path.empty())
        return false;
    const std::string name = extractFileName(path);
    // A path ending in "/" has an empty name and is refused, as are "." and "..".
    if (name.empty() || name == "." || name == "..")
        return false;
    // The entry is judged and removed through its directory's handle, so that what was judged
    // is what goes, and a link is never followed at the entry. On the way to it only the user's
    // own links and the system's are: a directory of the path swapped for another user's link
    // since the path was found must not lead the deletion into another tree.
    const std::string dirPart = extractFilePath(path);
    // O_PATH is enough: the handle serves only as the base for fstatat and unlinkat.
    const Fd dir = openDirectory(dirPart.empty() ? std::string_view(".") : dirPart, O_PATH);
    if (!dir)
        return false;
    struct stat st;
    if (::fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    // Judged on the entry itself: directories, special files and anything the effective user does
    // not own are refused.
    if (S_ISDIR(st.st_mode) || isSpecial(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    // A link skips the write-bit and open-file checks: its own mode and inode say nothing about
    // its target.
    if (!S_ISLNK(st.st_mode)) {
        if (!(st.st_mode & S_IWUSR) || open.contains(st.st_dev, st.st_ino))
            return false;
    }
    return ::unlinkat(dir.get(), name.c_str(), 0) == 0;
}

void removeDirectory(const std::string& path) {
    // An empty path raises code 2 before any call; other failures turn errno into an InOutError
    // through fromErrno.
    if (path.empty())
        throw InOutError(2);
    if (::rmdir(path.c_str()) != 0)
        throw InOutError::fromErrno(errno);
}

void changeDirectory(const std::string& path) {
    if (path.empty())
        throw InOutError(2);
    if (::chdir(path.c_str()) != 0)
        throw InOutError::fromErrno(errno);
}

std::string currentDirectory() {
    // The buffer doubles on ERANGE, trying at most 32 MiB. Any other failure, such as a removed
    // current directory, gives an empty string.
    std::vector<char> buf(4096);
    for (;;) {
        if (::getcwd(buf.data(), buf.size()))
            return std::string(buf.data());
        if (errno != ERANGE || buf.size() > (1u << 24))
            return std::string();
        buf.resize(buf.size() * 2);
    }
}

bool fileExists(const std::string& path) {
    struct stat st;
    // stat follows links, so a link to a file counts and a dangling one does not; directoryExists
    // uses lstat, so a link to a directory does not count as one.
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool directoryExists(const std::string& path) {
    struct stat st;
    return !path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool createDirectory(const std::string& path) {
    // Mode 0777 less the umask; a path that already exists fails.
    return !path.empty() && ::mkdir(path.c_str(), 0777) == 0;
}

// Copies into a fresh temporary file beside target, then sets its mode, fsyncs, closes and renames
// it over target. If any step fails, the temporary file is removed and target stays as it was.
bool copyFile(const std::string& source, const std::string& target) {
    if (source.empty() || target.empty())
        return false;
    Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st;
    // Only regular files are copied; a directory or device may open but is refused here.
    if (!in || ::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    std::string temp;
    Fd out(createTemporary(target, temp));
    if (!out)
        return false;
    bool ok = true;
    char buf[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in.get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        if (!writeAll(out.get(), buf, static_cast<size_t>(n))) {
            ok = false;
            break;
        }
    }
    // Takes the source's permission bits only, without setuid, setgid or sticky.
    ok = ok && ::fchmod(out.get(), st.st_mode & 0777) == 0 && ::fsync(out.get()) == 0;
    // close is checked because it can report a write error; release hands the descriptor over so
    // the Fd does not close it a second time.
    ok = (::close(out.release()) == 0) && ok;
    ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    syncDirectoryOf(target);
    return true;
}

std::string atomicTempPrefix(const std::string& path) {
    // "dir/a.txt" gives "dir/.a.txt.tmp", and a bare "a.txt" gives ".a.txt.tmp".
    return extractFilePath(path) + "." + extractFileName(path) + ".tmp";
}

bool replaceFileAtomically(const std::string& path, std::string_view bytes, int mode) {
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    std::string temp;
    const int fd = createTemporary(path, temp);
    if (fd < 0)
        return false;
    // A given mode is applied as is, not masked by the umask; a failing fchmod is ignored.
    if (mode >= 0)
        ::fchmod(fd, static_cast<mode_t>(mode));
    else
        keepModeOf(path, fd);
    bool ok = writeAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    // errno is saved before close may change it. After unlink, the latest nonzero errno is
    // restored, falling back to the one from writing.
    const int saved = errno;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        const int err = errno ? errno : saved;
        ::unlink(temp.c_str());
        errno = err;
        return false;
    }
    syncDirectoryOf(path);
    return true;
}

void writeFileAtomically(const std::string& path, std::string_view bytes) {
    if (!replaceFileAtomically(path, bytes))
        throw FileError::cannotCreate(path);
}

std::string readWholeFile(const std::string& path, std::size_t maxBytes) {
    // Opened without waiting (a FIFO would block the open) and judged on what was opened: only
    // a regular file within the limit is read, so a pipe, a device or an endless file cannot
    // hang the program or fill its memory.
    Fd fd(path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st;
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uint64_t>(st.st_size) > maxBytes)
        throw FileError::cannotOpen(path);
    std::string text;
    // The reservation is bounded by maxBytes through the size check above.
    text.reserve(static_cast<size_t>(st.st_size));
    char buf[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        // The limit is checked again while reading, so a file that grows after fstat still cannot
        // pass maxBytes.
        if (n < 0 || text.size() + static_cast<size_t>(n) > maxBytes)
            throw FileError::cannotOpen(path);
        if (n == 0)
            return text;
        text.append(buf, static_cast<size_t>(n));
    }
}

// ---------------------------------------------------------------------------------------------
// Paths

std::string programPath() {
    std::vector<char> buf(4096);
    std::string path;
    for (;;) {
        // A result that fills the buffer may be cut short, so the buffer doubles as in
        // readLinkText.
        const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0)
            return std::string();
        if (static_cast<size_t>(n) < buf.size()) {
            path.assign(buf.data(), static_cast<size_t>(n));
            break;
        }
        buf.resize(buf.size() * 2);
    }
    // A program replaced on disk while it runs (an update) is named by the kernel with
    // " (deleted)" after its path; the path itself names the program now there.
    constexpr std::string_view kDeleted = " (deleted)";
    struct stat st;
    // st_nlink 0 confirms that the running image has been unlinked, so a real path that merely
    // ends in " (deleted)" is kept whole.
    if (path.ends_with(kDeleted) && ::stat("/proc/self/exe", &st) == 0 && st.st_nlink == 0)
        path.resize(path.size() - kDeleted.size());
    return path;
}

std::string programDirectory() {
    // Empty when programPath fails, since an empty path has no slash.
    return extractFilePath(programPath());
}

std::string extractFilePath(std::string_view path) {
    // Keeps the trailing slash: "a/b/c" gives "a/b/" and "/x" gives "/".
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string extractFileName(std::string_view path) {
    const size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string resolveNoCase(const std::string& path) {
    struct stat st;
    // Any path that exists as written, even a dangling link, is returned unchanged.
    if (path.empty() || ::lstat(path.c_str(), &st) == 0)
        return path;
    const std::string dir = extractFilePath(path);
    const std::string name = extractFileName(path);
    if (name.empty())
        return path;
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d)
        return path;
    std::string found;
    // Only the last component is matched without regard to case, and the directory part must exist
    // as written. Among several case variants, the first one readdir returns wins.
    while (const dirent* e = ::readdir(d)) {
        if (equalsNoCase(e->d_name, name)) {
            found = dir + e->d_name;
            break;
        }
    }
    ::closedir(d);
    return found.empty() ? path : found;
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa {};
    struct stat sb {};
    // stat follows links, so a link and its target compare equal, and a missing path gives false.
    return !a.empty() && !b.empty() && ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

} // namespace host
