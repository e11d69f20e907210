#pragma once
// Replacing a file so that a crash or kill at any moment leaves either the old or the new
// contents, never a mixture: the bytes go to a temporary file in the same folder, which is
// flushed to disk and renamed over the target; then the folder itself is flushed.

#include <string>
#include <string_view>

#include <sys/types.h>

namespace host {

// Writes path atomically with the given permission bits (before the umask). Returns false, with
// errno set and the old file untouched, when it cannot.
bool replaceFileAtomically(const std::string& path, std::string_view bytes, mode_t mode = 0644);

// The prefix of the temporary files replaceFileAtomically leaves behind when it is killed while
// writing path ("<folder>/.<name>.tmp-"); a writer holding the file's lock may remove them.
std::string atomicTempPrefix(const std::string& path);

} // namespace host
