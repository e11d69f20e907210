#pragma once
// The directory purge: empties a directory tree, deleting every file it may and removing every
// subdirectory that ends up empty, bottom-up. The directory itself stays.
//
// It works through directory handles (openat/unlinkat with O_NOFOLLOW|O_DIRECTORY, checking the
// device of every directory it enters), so a directory swapped for a symbolic link while it runs
// can never make it delete outside the target. It passes over a subdirectory on another file
// system and one owned by another user, and files it may not delete (see host::deleteFile). It
// keeps no recursion on the call stack and a bounded number of descriptors open.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace nimbrel {

// Called after each deleted file with its bare name and its size in kilobytes (size / 1024).
using PurgeReport = std::function<void(std::string_view name, std::int32_t kilobytes)>;

// Empties `path`. Raises host::InOutError when `path` (or a subdirectory that has to be
// entered) cannot be entered: missing, empty path ("File not found"), not a directory, access
// denied. On a normal return the process's current directory is `path`.
void purgeDirectory(const std::string& path, const PurgeReport& report);

} // namespace nimbrel
