#pragma once
// File attributes of the desktop platform the programs were designed for, made from lstat (a
// symbolic link is never followed):
//   directory (16): a real directory, not a symbolic link
//   read-only (1):  the owner-write permission bit is clear
//   hidden (2):     the name begins with "." (other than "." and "..")
//   system (4):     a socket, FIFO or device node, or a directory that is the root of another
//                   mounted file system
//   archive (32):   regular files (and symbolic links); volume label (8): never
// Paths use "/" and are byte strings; nothing is re-encoded.

#include <string>
#include <string_view>

#include <sys/stat.h>
#include <sys/types.h>

namespace host {

constexpr int faReadOnly = 1;
constexpr int faHidden = 2;
constexpr int faSysFile = 4;
constexpr int faDirectory = 16;
constexpr int faArchive = 32;

// A socket, FIFO or device node: a file the programs never delete.
bool isSpecialFile(mode_t mode) noexcept;
// Whether a directory is the root of a mount (another file system, or a bind mount of part of
// one). `name` is looked up in `dirFd` without following a link; an empty name means dirFd.
bool isMountRoot(int dirFd, const char* name);
// The attributes of the entry `name` from its lstat result; `mountRoot` tells whether a
// directory is the root of another file system than its parent's.
int attributesOf(const struct stat& st, std::string_view name, bool mountRoot);

// Attributes of a path (lstat), or -1 when it does not exist.
int fileGetAttr(const std::string& path) noexcept;
// Sets or clears read-only (the owner-write bit). Clearing hidden changes nothing and is no
// failure; clearing system on a special file fails. Returns 0 on success, else an error code.
int fileSetAttr(const std::string& path, int attr) noexcept;

} // namespace host
