// The file-name matcher against a plain reference: a table over (pattern position, name
// position) filled the obvious way. Input: pattern, a zero byte, name.
#include <host/fs/dirsearch.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

char fold(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// can[i][j]: pattern from i matches name from j.
bool referenceMatch(std::string_view p, std::string_view s) {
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

bool reference(std::string_view pattern, std::string_view name) {
    if (referenceMatch(pattern, name))
        return true;
    // "x.*" also matches a name with no dot at all, as "x" would.
    return pattern.ends_with(".*") && name.find('.') == std::string_view::npos &&
           referenceMatch(pattern.substr(0, pattern.size() - 2), name);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t cut = input.find('\0');
    if (cut == std::string_view::npos)
        return 0;
    const std::string_view pattern = input.substr(0, cut);
    const std::string_view name = input.substr(cut + 1);
    if (pattern.size() > 256 || name.size() > 256)
        return 0;
    const bool got = host::matchesWildcard(pattern, name);
    if (got != reference(pattern, name)) {
        std::fprintf(stderr, "pattern \"%.*s\" name \"%.*s\": matcher says %d\n",
                     static_cast<int>(pattern.size()), pattern.data(),
                     static_cast<int>(name.size()), name.data(), got);
        std::abort();
    }
    return 0;
}
