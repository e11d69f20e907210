#pragma once
// Files and directories with the refusals of the desktop platform the programs were designed
// for (a symbolic link is never followed where it would let them do more). Paths use "/" and are
// byte strings; nothing is re-encoded.

#include "openfiles.h"

#include <cstddef>
#include <string>

namespace host {

// Deletes one file. Refuses (returns false) what host::DeletionRule refuses with read-only files
// kept: a directory, a read-only file, a socket, FIFO or device node, a file held open or mapped
// by a running process, a file owned by another user, an immutable or append-only file and one
// something is mounted on. A symbolic link is removed itself, never its target. The directory part
// of the path is opened by openDirectory: a path leading through another user's link is refused.
bool deleteFile(const std::string& path);
// The same with a set of open files kept by the caller (for deleting many files in one run).
bool deleteFile(const std::string& path, OpenFileSet& open);

// Removes an empty directory; raises InOutError when it cannot.
void removeDirectory(const std::string& path);
// Changes the current directory; raises InOutError when it cannot (an empty path is code 2).
void changeDirectory(const std::string& path);
std::string currentDirectory();

bool fileExists(const std::string& path);      // exists and is not a directory
bool directoryExists(const std::string& path); // exists and is a directory (no link followed)
bool createDirectory(const std::string& path); // one level; the parent must exist

// Reads a whole file that is a regular file of at most maxBytes; raises
// FileError::cannotOpen(path) when it cannot, and for anything else (a FIFO, a device, a
// directory, a larger file) without waiting on it or reading past the limit.
constexpr std::size_t kMaxTextFileBytes = 16u << 20;
std::string readWholeFile(const std::string& path, std::size_t maxBytes = kMaxTextFileBytes);

// True when both paths name one existing file (the same device and inode, links followed).
bool sameFile(const std::string& a, const std::string& b);

} // namespace host
