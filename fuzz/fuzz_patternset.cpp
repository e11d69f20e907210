// The scan's pattern set (extensions, literal endings, exact names and wildcards sorted apart)
// against the plain matcher of wildcard_reference.h: the first pattern in list order that
// matches a name, or none. Input: up to 16 patterns and then the name, each ended by a zero
// byte but the last.
#include "wildcard_reference.h"

#include <cleaner/core/scanengine.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> patterns;
    for (std::size_t cut; (cut = input.find('\0')) != std::string_view::npos;) {
        if (patterns.size() == 16 || cut > 64)
            return 0;
        patterns.emplace_back(input.substr(0, cut));
        input.remove_prefix(cut + 1);
    }
    const std::string_view name = input;
    // A directory entry's name: never empty, never holding a slash.
    if (patterns.empty() || name.empty() || name.size() > 255 ||
        name.find('/') != std::string_view::npos)
        return 0;
    std::size_t expected = nimbrel::PatternSet::npos;
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        if (fuzzref::matches(patterns[i], name)) {
            expected = i;
            break;
        }
    }
    const std::size_t got = nimbrel::PatternSet(patterns).firstMatch(name);
    if (got != expected) {
        std::fprintf(stderr, "name \"%.*s\": pattern set says %zd, the plain matcher %zd\n",
                     static_cast<int>(name.size()), name.data(), static_cast<std::ptrdiff_t>(got),
                     static_cast<std::ptrdiff_t>(expected));
        for (const std::string& p : patterns)
            std::fprintf(stderr, "  pattern \"%s\"\n", p.c_str());
        std::abort();
    }
    return 0;
}
