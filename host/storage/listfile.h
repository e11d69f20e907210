#pragma once
// The format of the list files (nb.ini, NBext.ini; where they live and when they are read and
// saved: settings.h): one entry a line, raw bytes, no header, no escaping. Reading cuts the text at
// every CR, LF and CR LF; a line end at the very end adds no empty entry, other empty lines are
// entries, and a zero byte ends the text. Writing puts CR LF after every entry, the last one
// included.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

std::vector<std::string> parseListText(std::string_view text);
std::string formatListText(const std::vector<std::string>& entries);

// Reads a list file whole. Raises host::FileError "Cannot open file <path>" when it cannot.
std::vector<std::string> readListFile(const std::string& path);
// The same for a file that may be missing: nothing when there is no such file.
std::optional<std::vector<std::string>> readListFileIfPresent(const std::string& path);
// Writes a list file whole: the new text replaces the old file only once it is completely on
// disk, so a failed write leaves the previous file as it was. Raises host::FileError
// "Cannot create file <path>" when it cannot.
void writeListFile(const std::string& path, const std::vector<std::string>& entries);

} // namespace nimbrel
