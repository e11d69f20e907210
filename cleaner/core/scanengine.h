#pragma once
// The junk-file scan without windows: the walk of host/fs/walker.h with the scan's action, which
// matches every entry's name against the ticked patterns while it reads the directory; then the
// files are handed out per pattern, in pattern order, each file once.
//
// The result is the one of searching every collected directory for each pattern in turn:
//  - the drive's root directory itself is not collected (files lying in it are never found);
//  - hidden directories are entered; a symbolic link is never followed; a directory that is the
//    root of another mounted file system, or that has vanished or changed since it was listed,
//    is neither collected nor entered, nor is one the user may not read (those are counted);
//  - every entry that is not a directory (regular files, symbolic links, sockets, FIFOs,
//    devices) is a file whose name can match;
//  - a file matching several patterns belongs to the first of them; a file found twice (the same
//    folder walked from two roots, however they were spelt) is reported once: files are told
//    apart by their folder's device and inode and their name.
// Any other failure (too many open files, an input/output error, ...) ends the scan with
// host::InOutError naming the folder.
//
// Several threads read directories at once (more than there are cores: a read that misses the
// cache waits on the disk). Every directory is opened once per run, from its parent's
// descriptor, refusing a symbolic link and the root of another mount in the same call, read in
// large blocks (getdents64) and its entries typed from the directory entry itself; only
// matching files are sized. Each read records the directory's subdirectories and matching files
// in the order read, and the directory list is put together from these records once the walk is
// over: it is the depth-first order of a walk by one thread, whichever thread read what and
// when. The walk keeps a bounded number of descriptors open and reopens a closed directory from
// a near relative, so paths longer than the system's path limit and trees of any depth are
// walked in time linear in their size.
//
// Results are compact: a found file is a small fixed record and its name's bytes, and every
// directory is kept once, as its parent and its name, in a store that the rows showing the
// files share.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <host/fs/drives.h>
#include <host/fs/walker.h>

namespace nimbrel {

// The drives a scan offers: the fixed disks among the first 16 drive letters (A to P), in
// letter order.
std::vector<host::Drive> scanDrives(const std::vector<host::Drive>& drives);

// File-name patterns compiled for matching many names: `*` any run, `?` one byte, ASCII letter
// case ignored, and a pattern ending in ".*" also matches a name without a dot. Patterns are
// sorted up front into extensions ("*.bak"), other literal endings ("*~"), exact names
// ("file_id.diz") and general wildcards. Matching may run on several threads at once.
class PatternSet {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    explicit PatternSet(const std::vector<std::string>& patterns);

    std::size_t size() const noexcept { return count_; }
    // The index of the first pattern (in list order) that matches `name`, or npos.
    std::size_t firstMatch(std::string_view name) const;

    // One wildcard pattern against one name, both already lower-cased.
    static bool matchLowered(std::string_view pattern, std::string_view name) noexcept;

private:
    std::size_t firstMatchLowered(std::string_view lowered) const;

    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept {
            return std::hash<std::string_view>()(s);
        }
    };
    using Index = std::unordered_map<std::string, std::size_t, Hash, std::equal_to<>>;
    struct Entry {
        std::size_t index;
        std::string lowered; // the literal ending, or the whole pattern
    };

    std::size_t count_ = 0;
    Index extensions_;             // "bak" for "*.bak": the text after the name's last dot
    Index exact_;                  // whole lower-cased names
    std::vector<Entry> endings_;   // "*" followed by a literal that is not a plain extension
    std::vector<Entry> wildcards_; // everything else
};

// One file found by a scan, as the scan keeps it: the name's bytes stay in the ScanStore.
// A plain record, so that storage for many of them is not written before it is used.
struct Found {
    const char* name;        // the bare name, raw bytes, ended by a NUL
    std::int64_t size;       // bytes (lstat: a symbolic link's own size)
    std::uint32_t directory; // the directory holding it, in the ScanStore
    std::uint32_t pattern;   // the first pattern that matches
};

// One file found by a scan, with its name and directory as strings (for small results).
struct FoundFile {
    std::string name;      // the bare name, raw bytes
    std::string directory; // the directory as collected (no trailing "/")
    std::int64_t size = 0; // bytes (lstat: a symbolic link's own size)
};

namespace scan_detail {

// Append-only storage in blocks that never move: what is stored keeps its address, and a run
// of items appended together stays contiguous.
template <class T> class Blocks {
public:
    explicit Blocks(std::size_t blockItems) : blockItems_(blockItems) {}
    T* append(const T* items, std::size_t n);

private:
    std::vector<std::unique_ptr<T[]>> blocks_;
    T* free_ = nullptr;
    std::size_t left_ = 0;
    std::size_t blockItems_;
};

// What one walking thread adds to a store: found files (their names are in the walk's tree).
struct Shelf {
    Blocks<Found> found{1024};
};

} // namespace scan_detail

// Every directory a scan met (as its parent and its name: the walk's tree) and the names of the
// files it found. Filled by the walk and read-only after it, so the rows that show found files
// share it and keep it alive.
class ScanStore {
public:
    ScanStore();
    ~ScanStore();
    ScanStore(const ScanStore&) = delete;
    ScanStore& operator=(const ScanStore&) = delete;

    // The path of a directory: its drive's root and the names down to it, joined by "/".
    std::string directoryPath(std::uint32_t directory) const { return tree_.pathOf(directory); }

private:
    friend class ScanEngine;
    friend class ScanAction;
    scan_detail::Shelf& shelf(std::size_t i);

    host::WalkTree tree_;
    std::vector<std::unique_ptr<scan_detail::Shelf>> shelves_; // one per walking thread
};

// Tuning of a scan.
struct ScanOptions {
    // Threads reading directories; 0 for the default. Each needs two of the descriptors, and
    // two are kept for opening a closed directory again: at most (descriptors - 2) / 2 run.
    unsigned threads = 0;
    // Descriptors the walk keeps open at most, all threads together (at least 4).
    unsigned descriptors = 32;
    // Once a stop is requested, the walk enters no further directory (those it is reading are
    // read to their end): what it read up to then is its result, and a later scanDrive or
    // scanFolder reads nothing.
    std::stop_token stop = {};
};

class ScanEngine {
public:
    // `patterns`: the ticked patterns, in list order.
    explicit ScanEngine(const std::vector<std::string>& patterns, ScanOptions options = {});
    ~ScanEngine();
    ScanEngine(const ScanEngine&) = delete;
    ScanEngine& operator=(const ScanEngine&) = delete;

    // The threads a scan uses by default: eight per core, as many as the descriptor bound lets
    // run (15 with 32 descriptors). A directory read that misses the cache waits on the disk,
    // and with many reads in flight a cold walk ends sooner; a warm one loses nothing by them.
    static unsigned defaultThreads();
    unsigned threads() const noexcept { return threads_; }

    // Called on the thread that called scanDrive while the walk runs, every few milliseconds
    // while directories are being collected and once at the end of the drive, with the number
    // collected so far in this run.
    using Progress = std::function<void(std::size_t directories)>;

    // Walks the drive whose root is `root` ("" stands for "/"; otherwise a path without a
    // trailing "/") and returns once it is walked. The directory list grows across the drives
    // of one run.
    void scanDrive(const std::string& root, const Progress& progress = {});
    // The same for a folder whose own files are searched too: the folder itself is collected,
    // ahead of the directories below it.
    void scanFolder(const std::string& folder, const Progress& progress = {});

    // The directories collected so far, in walk order.
    std::size_t directoryCount() const noexcept { return directories_.size(); }
    // Directories passed over because the user may not read them, so far.
    std::size_t unreadable() const noexcept { return unreadable_; }
    // What the walks did so far (opens of directories), for tests and benchmarks.
    host::WalkCounts counts() const noexcept { return counts_; }
    std::vector<std::string> directories() const; // every path; for small trees and tests
    std::size_t patternCount() const noexcept { return patterns_.size(); }

    // The files that the search for pattern `k` adds to the result list, in directory-list
    // order. Call once for each pattern, in increasing order, after the walk. The records point
    // into store(), which outlives the engine for as long as anything holds it.
    std::vector<Found> takeNewFound(std::size_t k);
    // The same with names and directories as strings.
    std::vector<FoundFile> takeNewFiles(std::size_t k);
    std::shared_ptr<const ScanStore> store() const noexcept { return store_; }

private:
    void walk(const std::string& root, bool ownFiles, const Progress& progress);

    PatternSet patterns_;
    ScanOptions options_;
    unsigned threads_;
    std::shared_ptr<ScanStore> store_;
    std::vector<std::uint32_t> directories_; // collected nodes, in walk order
    std::vector<std::uint32_t> withFiles_;   // those of them holding found files
    std::size_t roots_ = 0;                  // walked so far
    std::size_t unreadable_ = 0;
    host::WalkCounts counts_;
    // The files handed out, by their folder's device and inode and their name, once a second
    // root has been walked.
    std::unordered_set<std::string> reported_;
};

} // namespace nimbrel
