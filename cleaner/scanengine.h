#pragma once
// The junk-file scan without windows: a walk over the directories below a drive's root that
// matches every entry's name against the ticked patterns while it reads the directory, and then
// hands out the files per pattern, in pattern order, each file once.
//
// The result is the one of searching every collected directory for each pattern in turn:
//  - the drive's root directory itself is not collected (files lying in it are never found);
//  - hidden directories are entered; a symbolic link is never followed; a directory that is the
//    root of another mounted file system, or that cannot be read, is neither collected nor
//    entered;
//  - every entry that is not a directory (regular files, symbolic links, sockets, FIFOs,
//    devices) is a file whose name can match;
//  - a file matching several patterns belongs to the first of them; a (directory, name) pair
//    found twice (the same directory walked twice) is reported once.
//
// Several threads read directories at once (more than there are cores: a read that misses the
// cache waits on the disk). Every directory is opened once per run, from its parent's
// descriptor, refusing a symbolic link and the root of another mount in the same call, read in
// large blocks (getdents64) and its entries typed from the directory
// entry itself; only matching files are sized. Each read records the directory's subdirectories
// and matching files in the order read, and the directory list is put together from these
// records once the walk is over: it is the depth-first order of a walk by one thread, whichever
// thread read what and when. Paths longer than the system's path limit are walked too: the
// engine keeps a bounded number of descriptors open, and a directory whose descriptor had to be
// closed is opened again name by name from its nearest open ancestor, and must then still be the
// directory that was read.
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

#include <host/drives.h>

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

// What one walking thread adds to a store: names and found files.
struct Shelf {
    Blocks<char> names{256 * 1024};
    Blocks<Found> found{1024};
    const char* keepName(std::string_view name);
};

} // namespace scan_detail

// Every directory a scan met (as its parent and its name) and the names of the files it found.
// Filled by the walk and read-only after it, so the rows that show found files share it and
// keep it alive.
class ScanStore {
public:
    ScanStore();
    ~ScanStore();
    ScanStore(const ScanStore&) = delete;
    ScanStore& operator=(const ScanStore&) = delete;

    // The path of a directory: its drive's root and the names down to it, joined by "/".
    std::string directoryPath(std::uint32_t directory) const;

private:
    friend class ScanEngine;
    friend class ScanWalk;
    static constexpr std::uint32_t kNone = static_cast<std::uint32_t>(-1);
    enum class State : std::uint8_t { Waiting, Root, Collected, LeftOut };
    struct Node {
        const char* name = nullptr;   // a drive's root has its whole path ("" for "/")
        const Found* files = nullptr; // the matching files read in it, in the order read
        std::uint32_t parent = kNone; // kNone for a drive's root
        std::uint32_t firstChild = 0; // its subdirectories are the nodes firstChild ...
        std::uint32_t childCount = 0; // ... firstChild + childCount - 1, in the order read
        std::uint32_t fileCount = 0;
        std::uint32_t handle = kNone; // while walking: its entry among the open directories
        State state = State::Waiting;
    };
    // Nodes live in blocks reached through a table of fixed size, so that threads can read the
    // nodes made before them while another thread adds more.
    static constexpr unsigned kNodeBits = 12;
    static constexpr std::uint32_t kNodesPerBlock = 1u << kNodeBits;
    static constexpr std::size_t kBlockCount = std::size_t{1} << (32 - kNodeBits);

    Node& node(std::uint32_t i) { return blocks_[i >> kNodeBits][i & (kNodesPerBlock - 1)]; }
    const Node& node(std::uint32_t i) const {
        return blocks_[i >> kNodeBits][i & (kNodesPerBlock - 1)];
    }
    std::uint32_t nodeCount() const noexcept { return count_; }
    // Adds `n` nodes with consecutive numbers; returns the first. Called by one thread at a time.
    std::uint32_t addNodes(std::uint32_t n);
    scan_detail::Shelf& shelf(std::size_t i);

    Node** blocks_; // kBlockCount entries, never moved
    std::uint32_t count_ = 0;
    std::vector<std::unique_ptr<scan_detail::Shelf>> shelves_; // one per walking thread
};

// Tuning of a scan.
struct ScanOptions {
    // Threads reading directories; 0 for the default. Each needs two of the descriptors, and
    // two are kept for opening a closed directory again: at most (descriptors - 2) / 2 run.
    unsigned threads = 0;
    // Descriptors the walk keeps open at most, all threads together (at least 4).
    unsigned descriptors = 32;
    // Once a stop is requested, the walk reads no further directory: what it read up to then is
    // its result, and a later scanDrive or scanFolder reads nothing.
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

    struct Drive {
        std::string root;
        std::size_t firstWithFiles; // its range in withFiles_
        bool overlaps;              // shares directory paths with another drive of the run
    };

    PatternSet patterns_;
    ScanOptions options_;
    unsigned threads_;
    std::shared_ptr<ScanStore> store_;
    std::vector<std::uint32_t> directories_; // collected nodes, in walk order
    std::vector<std::uint32_t> withFiles_;   // those of them holding found files
    std::vector<Drive> drives_;
    // "directory/name" of the files handed out from drives that overlap.
    std::unordered_set<std::string> reported_;
};

} // namespace nimbrel
