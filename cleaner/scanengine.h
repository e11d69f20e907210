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
// Every directory is opened once per run, read in large blocks (getdents64) and its entries typed
// from the directory entry itself; only matching files are sized. The walk keeps its own stack,
// so deep trees need no call-stack depth. Directories are kept as (parent, name) and opened from
// their parent's descriptor without following links, so paths longer than the system's path
// limit are walked too; a bounded window of ancestor descriptors stays open, and an ancestor that
// fell out of it is opened again name by name from the nearest one still open.

#include <cstddef>
#include <cstdint>
#include <functional>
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
// ("file_id.diz") and general wildcards, and each name is lower-cased once.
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
    mutable std::string lower_;    // the name being matched, lower-cased
};

// One file found by a scan.
struct FoundFile {
    std::string name;      // the bare name, raw bytes
    std::string directory; // the directory as collected (no trailing "/")
    std::int64_t size = 0; // bytes (lstat: a symbolic link's own size)
};

class ScanEngine {
public:
    // `patterns`: the ticked patterns, in list order.
    explicit ScanEngine(const std::vector<std::string>& patterns);
    ~ScanEngine() { closeChain(); }
    ScanEngine(const ScanEngine&) = delete;
    ScanEngine& operator=(const ScanEngine&) = delete;

    // Called after each directory is collected with the number collected so far in this run.
    using Progress = std::function<void(std::size_t directories)>;

    // Walks the drive whose root is `root` ("" stands for "/"; otherwise a path without a
    // trailing "/"). The directory list grows across the drives of one run.
    void scanDrive(const std::string& root, const Progress& progress = {});

    // The directories collected so far, in walk order.
    std::size_t directoryCount() const noexcept { return directories_.size(); }
    std::string directoryPath(std::size_t i) const { return nodePath(directories_[i]); }
    std::vector<std::string> directories() const; // every path; for small trees and tests
    std::size_t patternCount() const noexcept { return patterns_.size(); }

    // The files that the search for pattern `k` adds to the result list, in directory-list
    // order. Call once for each pattern, in increasing order, after the walk.
    std::vector<FoundFile> takeNewFiles(std::size_t k);

private:
    static constexpr std::uint32_t kNoParent = static_cast<std::uint32_t>(-1);
    struct Node {
        std::uint32_t parent; // kNoParent for a drive's root
        std::uint32_t depth;
        std::string name; // the root's whole path for a drive's root
    };
    struct Open {
        std::uint32_t node;
        int fd; // -1 once closed to keep the number of descriptors bounded
    };

    std::string nodePath(std::uint32_t node) const;
    int openNode(std::uint32_t node);
    void closeChain();

    struct Match {
        std::uint32_t directory; // node index
        std::uint32_t pattern;   // the first pattern that matches
        std::int64_t size;
        std::string name;
    };

    void readDirectory(int fd, std::uint32_t node, bool collect,
                       std::vector<std::string>& subdirectories);

    PatternSet patterns_;
    std::vector<Node> nodes_;
    std::vector<std::uint32_t> directories_; // collected nodes, in walk order
    std::vector<Open> chain_;                // the open path from a drive's root downwards
    std::vector<Match> matches_;
    std::vector<std::vector<std::uint32_t>> byPattern_; // match indices per pattern
    std::unordered_set<std::string> reported_;          // "directory/name" of every file handed out
    bool sorted_ = false;
    std::vector<char> buffer_;
};

} // namespace nimbrel
