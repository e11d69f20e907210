#pragma once
// What the scan benchmark and its engine program share: the 19 file types a new file-type list
// holds, which they search for, and the reading of a process's peak memory.

#include <cleaner/core/lists.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace bench {

inline const std::vector<std::string> kPatterns = nimbrel::defaultFileTypes();

// This process's peak resident size (VmHWM), in KiB.
inline long peakKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    }
    return -1;
}

} // namespace bench
