// Exec quoting: any argument list, quoted into an Exec value, parses back to itself; and the
// parser takes any bytes without crashing. Input: arguments separated by zero bytes.
#include <host/desktop/desktopentry.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    (void)host::parseExec(input);

    std::vector<std::string> argv;
    for (size_t start = 0; start <= input.size();) {
        const size_t end = std::min(input.find('\0', start), input.size());
        argv.emplace_back(input.substr(start, end - start));
        start = end + 1;
    }
    const std::string exec = host::buildExec(argv);
    const auto back = host::parseExec(exec);
    if (!back || *back != argv) {
        std::fprintf(stderr, "Exec value \"%s\" does not give its %zu arguments back\n",
                     exec.c_str(), argv.size());
        std::abort();
    }
    return 0;
}
