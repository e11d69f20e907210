#pragma once
// A file's identity: the device it lies on and its inode number. Two names of one file have one
// identity. It names a file only while the file exists: the number of a removed file is given to
// the next file made on that device, so an identity taken earlier must be checked by something
// that reuse cannot fake before it is trusted again.

#include <cstddef>
#include <functional>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>

namespace host {

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0; // 0: unknown

    static FileIdentity of(const struct stat& st) noexcept { return {st.st_dev, st.st_ino}; }
    static FileIdentity of(const struct statx& sx) noexcept {
        return {makedev(sx.stx_dev_major, sx.stx_dev_minor), sx.stx_ino};
    }
    bool known() const noexcept { return inode != 0; }
    bool operator==(const FileIdentity&) const = default;
};

} // namespace host

namespace std {
template <> struct hash<host::FileIdentity> {
    size_t operator()(const host::FileIdentity& id) const noexcept {
        return hash<ino_t>()(id.inode) ^ (hash<dev_t>()(id.device) << 1);
    }
};
} // namespace std
