/*
 * Turns list files into entries and back: parseListText splits raw text at line ends, and
 * formatListText joins entries with CR LF. The read and write helpers wrap these around host's
 * whole-file read and atomic write. Saving clears leftover temporaries of the target before it
 * replaces the file.
 */
#include "listfile.h"

#include <host/fs/atomicwrite.h>
#include <host/fs/files.h>

namespace nimbrel {

std::vector<std::string> parseListText(std::string_view text) {
    // Everything from the first zero byte on is dropped before splitting, so "a\nb\0c" yields "a"
    // and "b".
    if (const auto nul = text.find('\0'); nul != std::string_view::npos)
        text = text.substr(0, nul);
    std::vector<std::string> entries;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            ++i;
            continue;
        }
        entries.emplace_back(text.substr(start, i - start));
        // A CR directly followed by LF is one line end: "a\r\nb" gives "a" and "b", while "a\n\rb"
        // gives "a", "" and "b".
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = ++i;
    }
    // When the text ends in a line end, start equals the size and nothing is added, so "a\r\n"
    // yields only "a".
    if (start < text.size())
        entries.emplace_back(text.substr(start));
    return entries;
}

std::string formatListText(const std::vector<std::string>& entries) {
    std::string text;
    for (const auto& entry : entries) {
        text += entry;
        text += "\r\n";
    }
    return text;
}

std::vector<std::string> readListFile(const std::string& path) {
    return parseListText(host::readWholeFile(path));
}

std::optional<std::vector<std::string>> readListFileIfPresent(const std::string& path) {
    if (!host::fileExists(path))
        return std::nullopt;
    return readListFile(path);
}

void writeListFile(const std::string& path, const std::vector<std::string>& entries) {
    // What a writer killed in the middle of a save left beside the list goes with the next save.
    host::removeLeftoverTemporaries(path);
    host::writeFileAtomically(path, formatListText(entries));
}

} // namespace nimbrel
