// The hive parser takes any bytes without crashing; what it accepts serializes to a text that
// parses back to the same hive.
#include <host/registry/hive.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    host::hive::ParseError error;
    const auto tree = host::hive::parse(text, "HKEY_LOCAL_MACHINE", error);
    if (!tree)
        return 0;
    const std::string once = host::hive::serialize(*tree, "HKEY_LOCAL_MACHINE");
    const auto again = host::hive::parse(once, "HKEY_LOCAL_MACHINE", error);
    if (!again) {
        std::fprintf(stderr, "serialized hive does not parse: line %d: %s\n", error.line,
                     error.message.c_str());
        std::abort();
    }
    if (host::hive::serialize(*again, "HKEY_LOCAL_MACHINE") != once) {
        std::fprintf(stderr, "serialized hive parses to another hive\n");
        std::abort();
    }
    return 0;
}
