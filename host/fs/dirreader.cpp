/*
 * Lists a directory with getdents64 into a buffer the reader owns or borrows. It hands out names
 * one at a time from the current block and fetches the next block when that one is used up. A read
 * error and the end of the list both set done_, so later calls return false without reading again.
 */
#include "dirreader.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace host {

DirReader::DirReader(Fd dir, std::size_t bufferSize)
    : dir_(std::move(dir)), own_(std::make_unique_for_overwrite<char[]>(bufferSize)),
      buf_(own_.get()), size_(bufferSize) {}

DirReader::DirReader(Fd dir, std::span<char> buffer) noexcept
    : dir_(std::move(dir)), buf_(buffer.data()), size_(buffer.size()) {}

DirReader DirReader::open(const std::string& path) {
    Fd fd(path.empty() ? -1
                       : ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC));
    // errno is taken before anything else can change it; an empty path reports ENOENT without
    // calling open.
    const int err = path.empty() ? ENOENT : errno;
    const bool opened = static_cast<bool>(fd);
    // A reader whose open failed gets a zero-size buffer.
    DirReader reader(std::move(fd), opened ? kDefaultBuffer : 0);
    if (!opened) {
        reader.error_ = err;
        reader.done_ = true;
    }
    return reader;
}

bool DirReader::next(DirEntry& entry) {
    for (;;) {
        while (pos_ < end_) {
            const auto* d = reinterpret_cast<const dirent64*>(buf_ + pos_);
            // d_reclen steps to the next record; records are padded, so it can exceed the name's
            // length.
            pos_ += d->d_reclen;
            const char* name = d->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            entry.name = name;
            entry.type = d->d_type;
            return true;
        }
        if (done_ || !dir_)
            return false;
        // The whole buffer is refilled here, so names handed out from the previous block stop
        // being valid.
        const ssize_t n = ::getdents64(dir_.get(), buf_, size_);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error_ = errno;
            done_ = true;
            return false;
        }
        if (n == 0) {
            done_ = true;
            return false;
        }
        pos_ = 0;
        end_ = static_cast<std::size_t>(n);
        ++blocks_;
    }
}

} // namespace host
