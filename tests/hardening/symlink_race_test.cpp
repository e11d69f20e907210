// Symbolic-link races: while the purge empties a tree, or while found files are deleted by
// path, another thread keeps exchanging directories of the tree with symbolic links to a
// directory outside it. Whatever the interleaving, nothing outside may be deleted or changed.

#include "harness.h"

#include "cleaner/purge.h"
#include "cleaner/scanengine.h"
#include "host/files.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::Sandbox;

namespace {

// The outside directory mirrors the names inside the target, so a followed link always finds
// something it could delete.
void buildMirror(const Sandbox& sb, const std::string& top) {
    for (int k = 0; k < 3; ++k) {
        const std::string d = top + "/d" + std::to_string(k);
        for (int f = 0; f < 3; ++f) {
            sb.writeFile(d + "/f" + std::to_string(f), "bytes");
            sb.writeFile(d + "/inner/g" + std::to_string(f), "bytes");
        }
    }
}

bool exchange(const std::string& a, const std::string& b) {
    return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

// Keeps exchanging each pair (a real directory, a link to outside) until stopped.
class Swapper {
public:
    explicit Swapper(std::vector<std::pair<std::string, std::string>> pairs)
        : pairs_(std::move(pairs)), thread_([this] { run(); }) {}
    ~Swapper() { stop(); }
    long swaps() const { return swaps_; }
    long stop() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        return swaps_;
    }

private:
    void run() {
        while (!stop_)
            for (const auto& [a, b] : pairs_) {
                swaps_ += exchange(a, b);
                std::this_thread::yield();
            }
    }
    std::vector<std::pair<std::string, std::string>> pairs_;
    std::atomic<bool> stop_{false};
    std::atomic<long> swaps_{0};
    std::thread thread_;
};

TEST(SymlinkRace, PurgeNeverLeavesTheTargetWhileDirectoriesTurnIntoLinks) {
    Sandbox sb;
    buildMirror(sb, "outside");
    sb.writeFile("outside/keep.txt", "keep");
    const std::string outside = sb.path("outside");
    const auto before = hardening::fingerprint(outside);
    const int races = hardening::pick(200, 2000);
    long swaps = 0;
    long filesDeleted = 0;
    for (int race = 0; race < races; ++race) {
        buildMirror(sb, "t");
        std::vector<std::pair<std::string, std::string>> pairs;
        for (int k = 0; k < 3; ++k) {
            const std::string d = sb.path("t/d" + std::to_string(k));
            fs::create_directory_symlink(outside, d + ".link");
            fs::create_directory_symlink(outside + "/d" + std::to_string(k), d + "/inner.link");
            pairs.emplace_back(d, d + ".link");
            pairs.emplace_back(d + "/inner", d + "/inner.link");
        }
        {
            Swapper swapper(pairs);
            nimbrel::purgeDirectory(sb.path("t"),
                                    [&](std::string_view, std::int32_t) { ++filesDeleted; });
            swaps += swapper.stop();
        }
        // The purge may have left what the swapper moved behind its back; start clean.
        fs::remove_all(sb.path("t"));
        ASSERT_EQ(hardening::fingerprint(outside), before) << "after race " << race;
    }
    std::printf("[ figures ] %d purge races, %ld exchanges, %ld files deleted inside, 0 lost "
                "outside\n",
                races, swaps, filesDeleted);
    EXPECT_GT(swaps, races) << "the swapper hardly ran: the races prove little";
}

// A found file is deleted by its full path. When a directory on that path is swapped for a link
// after the scan found it, the deletion must refuse rather than follow the link.
TEST(SymlinkRace, DeletingByPathRefusesADirectorySwappedForALink) {
    Sandbox sb;
    sb.writeFile("outside/b/victim.tmp", "keep");
    sb.writeFile("t/a/b/victim.tmp", "junk");
    // The path as the scan hands it out.
    nimbrel::ScanEngine scan({"*.tmp"});
    scan.scanDrive(sb.path("t"));
    const auto found = scan.takeNewFiles(0);
    ASSERT_EQ(found.size(), 1u);
    const std::string path = found[0].directory + "/" + found[0].name;
    ASSERT_EQ(path, sb.path("t/a/b/victim.tmp"));
    fs::create_directory_symlink(sb.path("outside"), sb.path("t/a.link"));
    fs::create_directory_symlink(sb.path("outside/b"), sb.path("t/a/b.link"));
    struct Case {
        const char* what;
        std::string real, link;
    } cases[] = {
        {"the file's own directory", sb.path("t/a/b"), sb.path("t/a/b.link")},
        {"a directory higher up", sb.path("t/a"), sb.path("t/a.link")},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(exchange(c.real, c.link)) << c.what;
        EXPECT_FALSE(host::deleteFile(path)) << c.what;
        EXPECT_EQ(sb.readFile("outside/b/victim.tmp"), "keep") << c.what;
        ASSERT_TRUE(exchange(c.real, c.link)) << c.what;
    }
    EXPECT_TRUE(host::deleteFile(path)) << "the real file, once its path is real again";
    EXPECT_TRUE(sb.exists("outside/b/victim.tmp"));
}

TEST(SymlinkRace, DeletingByPathWhileDirectoriesTurnIntoLinks) {
    Sandbox sb;
    sb.writeFile("outside/b/victim.tmp", "keep");
    sb.makeDirs("t/a/b");
    const std::string outside = sb.path("outside");
    const auto before = hardening::fingerprint(outside);
    fs::create_directory_symlink(outside, sb.path("t/a.link"));
    fs::create_directory_symlink(outside + "/b", sb.path("t/a/b.link"));
    // The real directory keeps its handle whatever its name is at the moment.
    const int realB = ::open(sb.path("t/a/b").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(realB, 0);
    const std::string path = sb.path("t/a/b/victim.tmp");
    const int races = hardening::pick(1000, 20000);
    const host::OpenFileSet open = host::OpenFileSet::snapshot(); // once, as the scan does
    long deleted = 0;
    long swaps = 0;
    int attempts = 0;
    {
        Swapper swapper(
            {{sb.path("t/a"), sb.path("t/a.link")}, {sb.path("t/a/b"), sb.path("t/a/b.link")}});
        // As many exchanges as deletions at least, however the threads are scheduled.
        for (; attempts < races || swapper.swaps() < races; ++attempts) {
            const int fd = ::openat(realB, "victim.tmp", O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            ASSERT_GE(fd, 0);
            ::close(fd);
            deleted += host::deleteFile(path, open);
        }
        swaps = swapper.stop();
    }
    ::close(realB);
    const int lost = hardening::lostOrChanged(before, hardening::fingerprint(outside));
    EXPECT_EQ(lost, 0);
    std::printf("[ figures ] %d deletions by path raced, %ld exchanges, %ld real files deleted, "
                "%d lost outside\n",
                attempts, swaps, deleted, lost);
}

} // namespace
