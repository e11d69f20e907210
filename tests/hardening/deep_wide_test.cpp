// Deep and wide trees: 10,000 levels of 200-character names (paths some 2 MB long, far beyond
// PATH_MAX) and a folder of 200,000 entries. The purge empties them completely with a bounded
// number of descriptors and within a stated memory budget; a file at the bottom is deleted by
// its full path; the scan walks the deep tree completely and lists the wide folder within its
// budget.

#include "harness.h"

#include <cleaner/core/purge.h>
#include <cleaner/core/scanengine.h>
#include <host/fs/files.h>
#include <support/sandbox.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::Sandbox;

namespace {

constexpr int kLevels = 10000;
const std::string kLongName(200, 'n');

// Makes `levels` nested folders below `top` with a file every 100 levels and one at the
// bottom; returns the bottom file's full path.
std::string buildDeep(const std::string& top, int levels) {
    int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::string path = top;
    for (int i = 0; i < levels && fd >= 0; ++i) {
        if (::mkdirat(fd, kLongName.c_str(), 0755) != 0)
            return "";
        if (i % 100 == 0)
            ::close(::openat(fd, "file.tmp", O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
        const int next = ::openat(fd, kLongName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
        path += "/" + kLongName;
    }
    if (fd < 0)
        return "";
    ::close(::openat(fd, "bottom.tmp", O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
    ::close(fd);
    return path + "/bottom.tmp";
}

TEST(DeepAndWide, TenThousandLevelsArePurgedWithFewDescriptors) {
    Sandbox sb;
    sb.makeDirs("t");
    const std::string bottom = buildDeep(sb.path("t"), kLevels);
    ASSERT_FALSE(bottom.empty());
    ASSERT_GT(bottom.size(), 2'000'000u);

    // The scan walks every level, with a bounded number of descriptors, and finds the file at
    // the bottom under its full path.
    {
        const int before = hardening::openDescriptors();
        int peak = before;
        nimbrel::ScanEngine scan({"bottom.tmp"});
        scan.scanDrive(sb.path("t"),
                       [&](std::size_t) { peak = std::max(peak, hardening::openDescriptors()); });
        EXPECT_EQ(scan.directoryCount(), static_cast<std::size_t>(kLevels));
        const auto found = scan.takeNewFiles(0);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].directory + "/" + found[0].name, bottom);
        EXPECT_LE(peak - before, 40) << "descriptors open while scanning";
        std::printf("[ figures ] %d levels scanned, peak %d extra descriptors\n", kLevels,
                    peak - before);
    }

    // A found file at the bottom goes by its full path, whatever its length.
    EXPECT_TRUE(host::deleteFile(bottom));
    EXPECT_FALSE(host::deleteFile(bottom)) << "already gone";

    const int before = hardening::openDescriptors();
    int peak = before;
    int files = 0;
    nimbrel::purgeDirectory(sb.path("t"), [&](std::string_view, std::int32_t) {
        ++files;
        peak = std::max(peak, hardening::openDescriptors());
    });
    EXPECT_EQ(files, kLevels / 100);
    EXPECT_LE(peak - before, 40) << "descriptors open while purging";
    EXPECT_TRUE(fs::is_empty(sb.path("t")));
    std::printf("[ figures ] %d levels of %zu-byte names purged, %d files, peak %d extra "
                "descriptors\n",
                kLevels, kLongName.size(), files, peak - before);
}

// The budget for purging a folder of 200,000 entries: what the purge may add to the resident
// size of the process at its peak.
constexpr long kWideBudgetKb = 48 * 1024;
// The scan keeps every file it finds (name, folder, size) until the list is shown.
constexpr long kWideScanBudgetKb = 96 * 1024;

TEST(DeepAndWide, AFolderOfManyEntriesIsPurgedWithinTheMemoryBudget) {
    Sandbox sb;
    sb.makeDirs("t/wide");
    const int entries = hardening::pick(50'000, 200'000);
    {
        const int fd = ::open(sb.path("t/wide").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        char name[64];
        for (int i = 0; i < entries; ++i) {
            std::snprintf(name, sizeof name, "junk-file-%07d.tmp", i);
            const int f = ::openat(fd, name, O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            ASSERT_GE(f, 0);
            ::close(f);
        }
        ::close(fd);
    }
    // Measured in a child, whose peak starts at the size it has when it is made.
    const std::string scanned = hardening::inChild([&]() -> std::string {
        const long start = hardening::residentKb();
        nimbrel::ScanEngine scan({"*.tmp"});
        scan.scanDrive(sb.path("t"));
        const size_t found = scan.takeNewFiles(0).size();
        const long grown = hardening::peakResidentKb() - start;
        return std::to_string(found) + " " + std::to_string(grown);
    });
    size_t found = 0;
    long scanKb = -1;
    ASSERT_EQ(std::sscanf(scanned.c_str(), "%zu %ld", &found, &scanKb), 2) << scanned;
    EXPECT_EQ(found, static_cast<size_t>(entries));
    EXPECT_LE(scanKb, kWideScanBudgetKb);

    long grownKb = -1;
    int deleted = 0;
    const std::string result = hardening::inChild([&]() -> std::string {
        const long start = hardening::residentKb();
        int n = 0;
        nimbrel::purgeDirectory(sb.path("t"), [&](std::string_view, std::int32_t) { ++n; });
        const long grown = hardening::peakResidentKb() - start;
        return std::to_string(n) + " " + std::to_string(grown);
    });
    ASSERT_EQ(std::sscanf(result.c_str(), "%d %ld", &deleted, &grownKb), 2) << result;
    EXPECT_EQ(deleted, entries);
    EXPECT_TRUE(fs::is_empty(sb.path("t")));
    EXPECT_LE(grownKb, kWideBudgetKb);
    std::printf("[ figures ] %d entries in one folder: scan found %zu, peak memory growth %ld KB "
                "(budget %ld KB); purge peak memory growth %ld KB (budget %ld KB)\n",
                entries, found, scanKb, kWideScanBudgetKb, grownKb, kWideBudgetKb);
}

} // namespace
