// Loads registry hives holding 10,000, 100,000 and 1,000,000 values in one key and prints the
// time per value: opening the key through the registry accessor (reading and parsing the hive
// under its lock) and then reading every value by name. The reference is the same process
// reading the file and cutting it into lines, the least any loader has to do; the time per
// value should stay flat as the hive grows. Rounds are interleaved across the sizes and the
// medians printed.
//
//   registry_bench [--dir FOLDER] [--rounds N] [--max N]
//
// FOLDER defaults to the temporary directory; the hives are made in a fresh folder below it and
// removed afterwards.

#include <host/fs/atomicwrite.h>
#include <host/fs/paths.h>
#include <host/registry/registry.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

const char* const kKey = "\\Software\\Bench";

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::string valueName(long i) {
    char name[32];
    std::snprintf(name, sizeof name, "Value%07ld", i);
    return name;
}

// A hive with `count` values in one key; `round` changes the first value so that every round
// finds a hive it has not read yet.
std::string hiveText(long count, int round) {
    std::string text = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Bench]\n";
    text.reserve(static_cast<size_t>(count) * 32 + 64);
    char line[64];
    for (long i = 0; i < count; ++i) {
        std::snprintf(line, sizeof line, "\"%s\"=dword:%08lx\n", valueName(i).c_str(),
                      i == 0 ? static_cast<long>(round) : i);
        text += line;
    }
    return text;
}

struct Times {
    std::vector<double> open, readAll, lines;
};

} // namespace

int main(int argc, char** argv) {
    std::string base = host::systemTempDirectory();
    int rounds = 3;
    long max = 1'000'000;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--dir") == 0)
            base = argv[i + 1];
        else if (std::strcmp(argv[i], "--rounds") == 0)
            rounds = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--max") == 0)
            max = std::atol(argv[i + 1]);
    }
    std::string folder = base + "/registry-bench-XXXXXX";
    if (!::mkdtemp(folder.data())) {
        std::perror("registry_bench: mkdtemp");
        return 2;
    }

    std::vector<long> sizes;
    for (long n = 10'000; n <= max; n *= 10)
        sizes.push_back(n);
    std::vector<Times> times(sizes.size());
    int failures = 0;
    for (int round = 0; round < rounds; ++round) {
        for (size_t s = 0; s < sizes.size(); ++s) {
            const long n = sizes[s];
            // A folder of its own for every hive read, so that no time goes to dropping what
            // an earlier round loaded.
            const std::string config =
                folder + "/" + std::to_string(round) + "-" + std::to_string(n);
            ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
            const std::string hive = host::Registry::hivePath(host::RootKey::LocalMachine);
            std::filesystem::create_directories(config + "/nimbrel");
            host::writeFileAtomically(hive, hiveText(n, round + 1));

            using clock = std::chrono::steady_clock;
            auto t0 = clock::now();
            host::Registry reg(host::RootKey::LocalMachine);
            if (!reg.openKey(kKey, false) || reg.readInteger(valueName(0)) != round + 1) {
                std::fprintf(stderr, "registry_bench: the hive of %ld values did not load\n", n);
                ++failures;
                continue;
            }
            auto t1 = clock::now();
            long sum = 0;
            for (long i = 0; i < n; ++i)
                sum += reg.readInteger(valueName(i));
            auto t2 = clock::now();
            reg.closeKey();
            if (sum != n * (n - 1) / 2 + round + 1) {
                std::fprintf(stderr, "registry_bench: wrong values read back\n");
                ++failures;
            }

            // The reference: the file read and cut into lines.
            auto t3 = clock::now();
            std::ifstream in(hive, std::ios::binary);
            const std::string text{std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>()};
            std::vector<std::string_view> lines;
            for (size_t pos = 0; pos < text.size();) {
                size_t end = text.find('\n', pos);
                if (end == std::string::npos)
                    end = text.size();
                lines.emplace_back(text.data() + pos, end - pos);
                pos = end + 1;
            }
            auto t4 = clock::now();
            if (lines.size() < static_cast<size_t>(n))
                ++failures;

            times[s].open.push_back(seconds(t1 - t0));
            times[s].readAll.push_back(seconds(t2 - t1));
            times[s].lines.push_back(seconds(t4 - t3));
        }
    }
    std::filesystem::remove_all(folder);

    std::printf("registry_bench: median of %d interleaved rounds\n", rounds);
    std::printf("%10s %12s %14s %14s %14s %10s\n", "values", "open (s)", "open ns/value",
                "read ns/value", "lines ns/value", "open/lines");
    double firstPerValue = 0, lastPerValue = 0;
    for (size_t s = 0; s < sizes.size(); ++s) {
        if (times[s].open.empty())
            continue;
        const double n = static_cast<double>(sizes[s]);
        const double open = median(times[s].open);
        const double lines = median(times[s].lines);
        const double perValue = open / n * 1e9;
        if (s == 0)
            firstPerValue = perValue;
        lastPerValue = perValue;
        std::printf("%10ld %12.3f %14.0f %14.0f %14.0f %10.1f\n", sizes[s], open, perValue,
                    median(times[s].readAll) / n * 1e9, lines / n * 1e9, open / lines);
    }
    if (firstPerValue > 0)
        std::printf("time per value, largest hive / smallest: %.2f (flat: near 1)\n",
                    lastPerValue / firstPerValue);
    return failures == 0 ? 0 : 1;
}
