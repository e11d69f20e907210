#pragma once
// What a file-name pattern matches, written the plain way for the fuzz targets to check the
// program's matchers against: a table over (pattern position, name position). `*` any run, `?`
// one byte, ASCII letters without case, and "x.*" also matches a name with no dot, as "x" would.

#include <string_view>
#include <vector>

namespace fuzzref {

inline char fold(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// can[i][j]: pattern from i matches name from j.
inline bool plainMatch(std::string_view p, std::string_view s) {
    std::vector<std::vector<char>> can(p.size() + 1, std::vector<char>(s.size() + 1, 0));
    can[p.size()][s.size()] = 1;
    for (size_t i = p.size(); i-- > 0;) {
        for (size_t j = s.size() + 1; j-- > 0;) {
            if (p[i] == '*')
                can[i][j] = can[i + 1][j] || (j < s.size() && can[i][j + 1]);
            else if (j < s.size() && (p[i] == '?' || fold(p[i]) == fold(s[j])))
                can[i][j] = can[i + 1][j + 1];
        }
    }
    return can[0][0];
}

inline bool matches(std::string_view pattern, std::string_view name) {
    if (plainMatch(pattern, name))
        return true;
    return pattern.ends_with(".*") && name.find('.') == std::string_view::npos &&
           plainMatch(pattern.substr(0, pattern.size() - 2), name);
}

} // namespace fuzzref
