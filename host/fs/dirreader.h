#pragma once
// The one way the programs list a directory: its entries read from a directory handle in large
// blocks (getdents64), each with its name and the type the directory entry gives; "." and ".."
// are left out. A failed read is a value (error()), never a silent end of the list.

#include "handles.h"

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include <dirent.h>
#include <sys/stat.h>

namespace host {

struct DirEntry {
    const char* name = nullptr; // NUL-ended; valid until the reader reads its next block
    unsigned char type =
        DT_UNKNOWN; // DT_DIR, DT_REG, DT_LNK, ...; DT_UNKNOWN: the entry does not say
    std::string_view view() const noexcept { return name; }
};

// Reads the entries of an open directory. It owns the handle; the buffer is its own or one lent
// by the caller (a walk reading many directories reuses one).
class DirReader {
public:
    static constexpr std::size_t kDefaultBuffer = 32 * 1024;

    DirReader() = default;
    explicit DirReader(Fd dir, std::size_t bufferSize = kDefaultBuffer);
    DirReader(Fd dir, std::span<char> buffer) noexcept;
    DirReader(DirReader&&) noexcept = default;
    DirReader& operator=(DirReader&&) noexcept = default;

    // Opens `path` to list it. Links on the path are followed as any open follows them; the
    // callers that must not follow one open the handle themselves (handles.h). When it cannot be
    // opened, error() tells why and the list is empty.
    static DirReader open(const std::string& path);

    // The next entry, or false at the end of the list or when a read failed (then error() is
    // the errno of that read; 0 at the end).
    bool next(DirEntry& entry);
    int error() const noexcept { return error_; }
    // How many blocks were read so far: a folder read in more than one may list a name twice
    // when it changed in between.
    std::size_t blocks() const noexcept { return blocks_; }
    int fd() const noexcept { return dir_.get(); }
    explicit operator bool() const noexcept { return static_cast<bool>(dir_); }
    Fd release() noexcept { return std::move(dir_); }

    // Range-for over the entries.
    class iterator {
    public:
        using value_type = DirEntry;
        using difference_type = std::ptrdiff_t;
        iterator() = default;
        explicit iterator(DirReader* r) : r_(r) { ++*this; }
        const DirEntry& operator*() const noexcept { return e_; }
        const DirEntry* operator->() const noexcept { return &e_; }
        iterator& operator++() {
            if (r_ && !r_->next(e_))
                r_ = nullptr;
            return *this;
        }
        bool operator==(const iterator& o) const noexcept { return r_ == o.r_; }

    private:
        DirReader* r_ = nullptr;
        DirEntry e_;
    };
    iterator begin() { return iterator(this); }
    iterator end() { return iterator(); }

private:
    Fd dir_;
    std::unique_ptr<char[]> own_;
    char* buf_ = nullptr;
    std::size_t size_ = 0;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    std::size_t blocks_ = 0;
    int error_ = 0;
    bool done_ = false;
};

} // namespace host
