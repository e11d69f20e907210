#pragma once
// The directory purge: empties a directory tree, deleting every file it may and removing every
// subdirectory that ends up empty, bottom-up. The directory itself stays.
//
// The folder handed to it is opened by host::openDirectory: a symbolic link on its path is
// followed only when it belongs to the user or to root. Inside it, the purge works through
// directory handles (openat/unlinkat, no link ever followed, checking the device of every
// directory it enters), so a directory swapped for a symbolic link while it runs can never make
// it delete outside the target. It passes over a subdirectory on another file system and one
// owned by another user, files it may not delete (see host::deleteFile, except that a read-only
// file goes, its mode unchanged), and whatever vanishes while it works (another purge of the
// same tree running at the same time). It keeps no recursion on the call stack and a bounded
// number of descriptors open.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace nimbrel {

// Called after each deleted file with its bare name and its size in kilobytes (size / 1024; 0
// for a symbolic link).
using PurgeReport = std::function<void(std::string_view name, std::int64_t kilobytes)>;

// Empties `path`. Raises host::InOutError, naming `path` as the error's path, when `path` (or a
// subdirectory that has to be entered) cannot be entered: missing, empty path ("File not
// found"), not a directory, access denied. "File access denied" also refuses, before anything is
// deleted, a path through another user's symbolic link, a relative path, the system's root, the
// home folder or a folder holding it, and a folder holding the registry files. On a normal
// return the process's current directory is `path`.
void purgeDirectory(const std::string& path, const PurgeReport& report);

// Called for each file a purge would delete, with its full path (`path` followed by the names
// below it) and its size in kilobytes as the purge counts it.
using PreviewReport = std::function<void(const std::string& path, std::int64_t kilobytes)>;

// What purgeDirectory(path) would delete now, changing nothing: the same walk by the same rules,
// in the same order, raising the same errors at the same points. Files in a folder the user may
// not change are not listed (the purge could not delete them); the purge would make a read-only
// subdirectory of the user's writable first, so what lies in one is listed. The current
// directory stays as it is.
void previewPurge(const std::string& path, const PreviewReport& report);

} // namespace nimbrel
