// The list-file reader takes any bytes; what it reads, written back and read again, gives the
// same entries (the entries it returns never hold a line break or a zero byte).
#include <host/storage/listfile.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto entries = nimbrel::parseListText(text);
    for (const auto& e : entries) {
        if (e.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
            std::fprintf(stderr, "an entry holds a line break or a zero byte\n");
            std::abort();
        }
    }
    if (nimbrel::parseListText(nimbrel::formatListText(entries)) != entries) {
        std::fprintf(stderr, "%zu entries do not survive being written and read\n", entries.size());
        std::abort();
    }
    return 0;
}
