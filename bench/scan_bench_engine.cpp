// The scan engine alone, as a program of its own for scan_bench to time: walks ROOT as a drive's
// root with the default file types, hands out the files of each type, and prints how many it
// found and its peak memory in KiB. Without Qt, so that it starts as quickly as the tools it is
// compared with.
//
//   scan_bench_engine ROOT [THREADS]
#include "scanbench.h"

#include <cleaner/core/scanengine.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: scan_bench_engine ROOT [THREADS]\n");
        return 2;
    }
    const unsigned threads = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 0;
    nimbrel::ScanEngine engine(bench::kPatterns, {threads});
    engine.scanDrive(argv[1]);
    std::size_t rows = 0;
    for (std::size_t k = 0; k < engine.patternCount(); ++k)
        rows += engine.takeNewFound(k).size();
    std::printf("%zu %ld\n", rows, bench::peakKiB());
    return 0;
}
