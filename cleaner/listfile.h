#pragma once
// The list files beside the program (nb.ini, NBext.ini): one entry a line, raw bytes, no
// header, no escaping. Reading cuts the text at every CR, LF and CR LF; a line end at the very
// end adds no empty entry, other empty lines are entries, and a zero byte ends the text.
// Writing puts CR LF after every entry, the last one included.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

// The two list files: the user directory list and the file-type list.
inline constexpr std::string_view kDirectoryListFile = "nb.ini";
inline constexpr std::string_view kFileTypeListFile = "NBext.ini";

// The folder of the list files, ending in "/": the program's own directory while it can be
// written, else $XDG_CONFIG_HOME/nimbrel/, unless set otherwise (tests set it before they start a
// window or a run).
std::string listFileDirectory();
void setListFileDirectory(std::string directory);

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
