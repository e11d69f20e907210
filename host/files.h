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

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>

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

// Files held open or mapped by a running process, as /proc shows them: (device, inode) pairs.
class OpenFileSet {
public:
    static OpenFileSet snapshot(); // reads /proc once
    bool contains(dev_t dev, ino_t ino) const;

private:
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
};

// Deletes one file. Refuses (returns false) a directory, a read-only file, a socket, FIFO or
// device node, a file held open or mapped by a running process, and a file owned by another
// user. A symbolic link is removed itself, never its target, and no symbolic link in the
// directories of the path is followed: a path leading through one is refused.
bool deleteFile(const std::string& path);
// The same against a snapshot taken by the caller (for deleting many files in one run).
bool deleteFile(const std::string& path, const OpenFileSet& open);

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
// Reads a whole file; raises FileError::cannotOpen(path) when it cannot.
std::string readWholeFile(const std::string& path);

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
