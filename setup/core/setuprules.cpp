/*
 * Setup's plain checks: the installer mode from its upper-cased own file name, splitting the
 * licence text into lines, and deciding whether those lines were wrapped by hand.
 */
#include "setuprules.h"

#include <host/base/text.h>

#include <algorithm>

namespace nimbrel::setup {

bool isInstallerName(const std::string& ownFileName) {
    return host::upperAscii(ownFileName) == "SETUP.EXE";
}

std::vector<std::string> splitTextLines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::string line;
    // A text that ends with a line end adds no empty last line, while blank lines inside the text
    // are kept. "a\n\nb" gives ["a","","b"], "a\n" gives ["a"], and "" gives none.
    bool pending = false; // a line has started and not yet ended
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(std::move(line));
            line.clear();
            pending = false;
            // CR LF is one line end, not two. In "a\r\r\n" the first CR ends "a" and the CR LF
            // ends an empty line.
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        } else {
            line.push_back(c);
            pending = true;
        }
    }
    if (pending)
        lines.push_back(std::move(line));
    return lines;
}

bool isHardWrapped(const std::vector<std::string>& lines) {
    constexpr std::ptrdiff_t kColumns = 80;
    // A line of exactly 80 characters passes and one of 81 fails. An empty list counts as hard
    // wrapped.
    return std::ranges::all_of(lines, [](const std::string& line) {
        // A character is a byte that does not continue a UTF-8 sequence.
        return std::ranges::count_if(line, [](char c) { return (c & 0xC0) != 0x80; }) <= kColumns;
    });
}

} // namespace nimbrel::setup
