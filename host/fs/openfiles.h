#pragma once
// Files held open or mapped by running processes, as /proc shows them.

#include <chrono>
#include <cstddef>
#include <functional>
#include <unordered_set>

#include <sys/types.h>

namespace host {

// The files as (device, inode) pairs. /proc shows an ordinary user only the open files of their
// own processes. The set is read from /proc when it is made and read again whenever it is asked
// about a file while older than kMaxAge, so that a run deleting many files one after another
// sees every file that was opened at least kMaxAge before the run came to it.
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
        std::size_t operator()(const Key& k) const noexcept {
            return std::hash<ino_t>()(k.ino) ^ (k.dev << 1);
        }
    };
    std::unordered_set<Key, KeyHash> keys_;
    std::chrono::steady_clock::time_point readAt_;
};

} // namespace host
