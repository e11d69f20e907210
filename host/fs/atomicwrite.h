#pragma once
// Files written whole and atomically: a temporary file beside the target is written, flushed
// and renamed over it, so that the target holds the old contents or the new, never part of
// them.

#include <string>
#include <string_view>

namespace host {

// Copies bytes, replacing the target atomically. Returns false on any failure and leaves an
// existing target as it was.
bool copyFile(const std::string& source, const std::string& target);
// Replaces a file's contents atomically: a temporary file named atomicTempPrefix(path) plus a
// unique suffix is written, flushed and renamed over path, then the folder is flushed. The new
// file gets `mode` (-1: the mode of the file it replaces, else 0666 less the umask). Returns
// false, with errno set and the old file intact, when it cannot.
bool replaceFileAtomically(const std::string& path, std::string_view bytes, int mode = -1);
// "<folder>/.<name>.tmp": what the temporary files of replaceFileAtomically(path) begin with
// (a writer that was killed leaves one behind; the next writer holding a lock may remove it).
std::string atomicTempPrefix(const std::string& path);
// Removes the temporary files of replaceFileAtomically(path) and copyFile(.., path) that a writer
// left when it was killed: those whose writer (by the process id in the name) no longer runs.
void removeLeftoverTemporaries(const std::string& path);
// Writes a whole file atomically, keeping the old file on failure. Raises
// FileError::cannotCreate(path) when it cannot.
void writeFileAtomically(const std::string& path, std::string_view bytes);

} // namespace host
