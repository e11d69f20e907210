// The Program Manager command parser takes any bytes; a block it accepts gives the same
// commands when parsed again from a copy ended by a zero byte.
#include <host/desktop/progmancommands.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view block(reinterpret_cast<const char*>(data), size);
    const auto commands = host::parseProgmanBlock(block);
    if (!commands || block.find('\0') != std::string_view::npos)
        return 0;
    std::string ended(block);
    ended.push_back('\0');
    const auto again = host::parseProgmanBlock(ended);
    if (!again || again->size() != commands->size()) {
        std::fprintf(stderr, "a zero byte at the end changes the block\n");
        std::abort();
    }
    for (size_t i = 0; i < commands->size(); ++i) {
        if ((*again)[i].name != (*commands)[i].name || (*again)[i].args != (*commands)[i].args) {
            std::fprintf(stderr, "a zero byte at the end changes command %zu\n", i);
            std::abort();
        }
    }
    return 0;
}
