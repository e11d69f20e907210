#pragma once
// Files and directories with the attributes and refusals of the desktop platform the programs
// were designed for, made from lstat and friends (a symbolic link is never followed):
//   directory (16): a real directory, not a symbolic link
//   read-only (1):  the owner-write permission bit is clear
//   hidden (2):     the name begins with "." (other than "." and "..")
//   system (4):     a socket, FIFO or device node, or a directory that is the root of another
//                   mounted file system
//   archive (32):   regular files (and symbolic links); volume label (8): never
// Paths use "/" and are byte strings; nothing is re-encoded.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>

#include <fcntl.h>
#include <sys/types.h>

namespace host {

constexpr int faReadOnly = 1;
constexpr int faHidden = 2;
constexpr int faSysFile = 4;
constexpr int faVolumeID = 8;
constexpr int faDirectory = 16;
constexpr int faArchive = 32;
constexpr int faAnyFile = 63;

// `*` any run, `?` one byte, ASCII letter case ignored; a pattern ending in ".*" also matches a
// name with no dot (so "*.*" matches every name).
bool matchesWildcard(std::string_view pattern, std::string_view name) noexcept;
// The `*` / `?` matching alone, for a pattern and a name whose letters are already folded to
// one case by the caller (no case folding, no ".*" rule): for matching many names quickly.
bool matchesFoldedGlob(std::string_view lowerPattern, std::string_view lowerName) noexcept;

struct SearchRec {
    std::string name; // bare name
    int attr = 0;
    std::int64_t size = 0; // true size in bytes
};

// Directory search: FindFirst / FindNext / FindClose. The argument is a directory path, "/" and
// a wildcard name ("dir/*.*"). An entry is left out when it carries hidden, system, volume label
// or directory and the mask lacks that bit. "." and ".." are reported like the platform does,
// except that the root directory of a file system lists no "." entry.
class DirSearch {
public:
    DirSearch();
    ~DirSearch();
    DirSearch(const DirSearch&) = delete;
    DirSearch& operator=(const DirSearch&) = delete;

    bool findFirst(const std::string& pathAndPattern, int attrMask); // true: current() is valid
    bool findNext();
    void close();
    const SearchRec& current() const noexcept { return rec_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    SearchRec rec_;
};

// Attributes of a path (lstat), or -1 when it does not exist.
int fileGetAttr(const std::string& path) noexcept;
// Sets or clears read-only (the owner-write bit). Clearing hidden changes nothing and is no
// failure; clearing system on a special file fails. Returns 0 on success, else an error code.
int fileSetAttr(const std::string& path, int attr) noexcept;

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
// Opens the entry `name` of the directory `parentFd` as a directory without following a link
// (a link or other non-directory fails with ELOOP or ENOTDIR). Flags as for openDirectory.
// With Mounts::Refuse the root of another mounted file system (a mount point, a bind mount)
// fails with EXDEV too, in the same call where the kernel allows it.
enum class Mounts { Allow, Refuse };
Fd openSubdirectory(int parentFd, const char* name, int flags = O_RDONLY,
                    Mounts mounts = Mounts::Allow);

// Files held open or mapped by running processes, as /proc shows them: (device, inode) pairs.
// /proc shows an ordinary user only the open files of their own processes. The set is read from
// /proc when it is made and read again whenever it is asked about a file while older than
// kMaxAge, so that a run deleting many files one after another sees every file that was opened
// at least kMaxAge before the run came to it.
class OpenFileSet {
public:
    static constexpr std::chrono::milliseconds kMaxAge{250};

    OpenFileSet(); // reads /proc
    bool contains(dev_t dev, ino_t ino);

private:
    void read();

    struct Key {
        dev_t dev;
        ino_t ino;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const noexcept {
            return std::hash<ino_t>()(k.ino) ^ (k.dev << 1);
        }
    };
    std::unordered_set<Key, KeyHash> keys_;
    std::chrono::steady_clock::time_point readAt_;
};

// Deletes one file. Refuses (returns false) a directory, a read-only file, a socket, FIFO or
// device node, a file held open or mapped by a running process, and a file owned by another
// user. A symbolic link is removed itself, never its target. The directory part of the path is
// opened by openDirectory: a path leading through another user's link is refused.
bool deleteFile(const std::string& path);
// The same with a set of open files kept by the caller (for deleting many files in one run).
bool deleteFile(const std::string& path, OpenFileSet& open);

// Removes an empty directory; raises InOutError when it cannot.
void removeDirectory(const std::string& path);
// Changes the current directory; raises InOutError when it cannot (an empty path is code 2).
void changeDirectory(const std::string& path);
std::string currentDirectory();

bool fileExists(const std::string& path);      // exists and is not a directory
bool directoryExists(const std::string& path); // exists and is a directory (no link followed)
bool createDirectory(const std::string& path); // one level; the parent must exist
// Copies bytes, replacing the target atomically (temporary file in the target's folder +
// rename). Returns false on any failure and leaves an existing target as it was.
bool copyFile(const std::string& source, const std::string& target);
// Replaces a file's contents atomically: a temporary file named atomicTempPrefix(path) plus a
// unique suffix is written, flushed and renamed over path, then the folder is flushed. The new
// file gets `mode` (-1: the mode of the file it replaces, else 0666 less the umask). Returns
// false, with errno set and the old file intact, when it cannot.
bool replaceFileAtomically(const std::string& path, std::string_view bytes, int mode = -1);
// "<folder>/.<name>.tmp": what the temporary files of replaceFileAtomically(path) begin with
// (a writer that was killed leaves one behind; the next writer holding a lock may remove it).
std::string atomicTempPrefix(const std::string& path);
// Writes a whole file atomically (temporary file + fsync + rename), keeping the old file on
// failure. Raises FileError::cannotCreate(path) when it cannot.
void writeFileAtomically(const std::string& path, std::string_view bytes);
// Reads a whole file that is a regular file of at most maxBytes; raises
// FileError::cannotOpen(path) when it cannot, and for anything else (a FIFO, a device, a
// directory, a larger file) without waiting on it or reading past the limit.
constexpr std::size_t kMaxTextFileBytes = 16u << 20;
std::string readWholeFile(const std::string& path, std::size_t maxBytes = kMaxTextFileBytes);

// The running program's full path (/proc/self/exe) and its directory, ending in "/".
std::string programPath();
std::string programDirectory();
// The directory part of a path, up to and including the last "/" ("" when there is none).
std::string extractFilePath(std::string_view path);
// The name after the last "/".
std::string extractFileName(std::string_view path);

// True when both paths name one existing file (the same device and inode, links followed).
bool sameFile(const std::string& a, const std::string& b);

// A bare name that does not exist as written is looked up in its directory without regard to
// ASCII letter case. Returns the path to use (the path as given when nothing matches).
std::string resolveNoCase(const std::string& path);

} // namespace host
