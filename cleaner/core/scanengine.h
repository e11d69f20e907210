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
//    folder walked from two roots, however they were spelt) is reported once: a folder is known
//    by its device and inode, and a folder met again lists nothing.
// Any other failure (too many open files, an input/output error, ...) ends the scan with
// host::InOutError naming the folder.
//
// Several threads read directories at once (more than there are cores: a read that misses the
// cache waits on the disk), each in a part of the tree of its own. Every directory is opened
// once per run, from its parent's descriptor, refusing a symbolic link and the root of another
// mount in the same call, read in large blocks (getdents64) and its entries typed from the
// directory entry itself; only matching files are sized. Each read records the directory's
// subdirectories and matching files in the order read, and the threads tell the thread that
// runs the scan which directories they are done with, in batches. That thread puts the
// directory list together from these records as they come: it is the depth-first order of a
// walk by one thread, whichever thread read what and when, and each directory takes its place
// in it as soon as every directory before it has been read, while the walk goes on. The walk
// keeps a bounded number of descriptors open and reopens a closed directory from a near
// relative, so paths longer than the system's path limit and trees of any depth are walked in
// time linear in their size.
//
// Results are compact: a found file is a small fixed record and its name's bytes, and every
// directory is kept once, as its parent and its name, in a store that the rows showing the
// files share.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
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

// Found files of one folder that lie one after another, and where the folder's next ones lie
// (a folder holding many keeps them in several runs).
struct FoundRun {
    const Found* files;
    std::uint32_t count;
    const FoundRun* next;
};

// What one walking thread adds to a store: found files (their names are in the walk's tree), in
// runs: those of a folder holding few one after another in blocks, those of a folder holding
// many in vectors of their own.
struct Shelf {
    Blocks<Found> found{1024};
    Blocks<FoundRun> runs{256};
    std::vector<std::vector<Found>> large;
};

// A count that one thread adds to and another reads, on a cache line of its own.
struct alignas(64) Counter {
    std::atomic<std::size_t> value{0};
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
    // Threads reading directories; 0 for the default. Each needs five of the descriptors: at
    // most descriptors / 5 run.
    unsigned threads = 0;
    // Descriptors the walk keeps open at most, all threads together (at least 5); 0 for the
    // default: a quarter of what the process may open, from 32 to 256.
    unsigned descriptors = 0;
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

    // The threads it uses: those asked for, or eight per core; as many as the descriptor bound
    // lets run.
    unsigned threads() const noexcept { return threads_; }

    // Called on the thread that called scanDrive while the walk runs, every few milliseconds
    // while directories are being collected and once at the end of the drive, with the number
    // collected so far in this run.
    using Progress = std::function<void(std::size_t directories)>;
    // Called on the thread that called scanDrive with each collected directory that holds found
    // files (a folder met again excepted), and its files in the order read (in one call, or in
    // several one after another for a folder holding many): in directory-list order, as soon as
    // every directory before it is collected, while the walk goes on. Also called with the
    // directory host::WalkTree::kNone and no files when the walk waits for its threads: the
    // moment to pass on what was listed.
    using Listing = std::function<void(std::uint32_t directory, std::span<const Found> files)>;
    void setListing(Listing listing) { listing_ = std::move(listing); }

    // Walks the drive whose root is `root` ("" stands for "/"; otherwise a path without a
    // trailing "/") and returns once it is walked. The directory list grows across the drives
    // of one run.
    void scanDrive(const std::string& root, const Progress& progress = {});
    // The same for a folder whose own files are searched too: the folder itself is collected,
    // ahead of the directories below it.
    void scanFolder(const std::string& folder, const Progress& progress = {});

    // The directories collected so far, in walk order.
    std::size_t directoryCount() const noexcept { return directories_.size(); }
    // The last directory collected (host::WalkTree::kNone before the first).
    std::uint32_t lastDirectory() const noexcept {
        return directories_.empty() ? host::WalkTree::kNone : directories_.back();
    }
    // Entries other than directories in the directories read so far in this run, all threads
    // together (a figure for progress; may be called while the walk runs, on the thread that
    // runs it).
    std::size_t filesSeen() const noexcept;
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
    // Collects the directories of the walk of `top` whose place in the directory list is known
    // (all of them once `final`: those never read are left out).
    void collect(bool final);

    PatternSet patterns_;
    ScanOptions options_;
    unsigned threads_;
    std::shared_ptr<ScanStore> store_;
    std::vector<std::uint32_t> directories_; // collected nodes, in walk order
    std::vector<std::uint32_t> withFiles_;   // those of them holding found files, each folder once
    std::unordered_set<host::FileIdentity> withFilesSeen_; // their folders
    std::size_t unreadable_ = 0;
    host::WalkCounts counts_;
    Listing listing_;
    std::unique_ptr<scan_detail::Counter[]> seen_; // entries seen, one per thread
    // The walk being collected: its top, whether the top itself is collected, and the ranges
    // of subdirectories still to go through, the innermost last.
    std::uint32_t top_ = host::WalkTree::kNone;
    bool topCollected_ = false;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pending_;
};

} // namespace nimbrel
