#pragma once
// Names matched by wildcards, and the directory search that lists the entries of a folder whose
// names match one, with their attributes (attributes.h).
//
// No program lists folders with the search: the purge and the scan are the walk of walker.h. It
// stays as the platform's search in its own shape (FindFirst / FindNext over the directory
// reader, one entry at a time), which the scan's tests take as the reference for what a walk
// finds, and through which the attribute rules are tested.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace host {

// `*` any run, `?` one byte, ASCII letter case ignored; a pattern ending in ".*" also matches a
// name with no dot (so "*.*" matches every name).
bool matchesWildcard(std::string_view pattern, std::string_view name) noexcept;
// The same for a pattern and a name whose letters the caller already folded to one case: for
// matching many names quickly.
bool matchesFoldedWildcard(std::string_view lowerPattern, std::string_view lowerName) noexcept;

struct SearchRec {
    std::string name; // bare name
    int attr = 0;
    std::int64_t size = 0; // true size in bytes
};

// Directory search: FindFirst / FindNext / FindClose. The argument is a directory path, "/" and
// a wildcard name ("dir/*.*"); every entry whose name matches is reported, whatever its
// attributes. "." and ".." are reported like the platform does, except that the root directory
// of a file system lists no "." entry. The folder searched is never reached through a link.
class DirSearch {
public:
    DirSearch();
    ~DirSearch();
    DirSearch(const DirSearch&) = delete;
    DirSearch& operator=(const DirSearch&) = delete;

    bool findFirst(const std::string& pathAndPattern); // true: current() is valid
    bool findNext();
    void close();
    const SearchRec& current() const noexcept { return rec_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    SearchRec rec_;
};

} // namespace host
