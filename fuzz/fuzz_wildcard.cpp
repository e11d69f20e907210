// The directory search's file-name matcher against the plain one of wildcard_reference.h.
// Input: pattern, a zero byte, name.
#include "wildcard_reference.h"

#include <host/fs/dirsearch.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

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
    if (got != fuzzref::matches(pattern, name)) {
        std::fprintf(stderr, "pattern \"%.*s\" name \"%.*s\": matcher says %d\n",
                     static_cast<int>(pattern.size()), pattern.data(),
                     static_cast<int>(name.size()), name.data(), got);
        std::abort();
    }
    return 0;
}
