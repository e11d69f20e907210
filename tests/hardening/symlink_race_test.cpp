// Symbolic-link races: while the purge empties a tree, or while found files are deleted by
// path, another thread keeps exchanging directories of the tree with symbolic links to a
// directory outside it. Whatever the interleaving, nothing outside may be deleted or changed.
// And the one rule for the links on the path to a folder to empty or a file to delete: only the
// user's own links and root's are followed, never another user's, however the path is swapped.

#include "harness.h"

#include <cleaner/core/purge.h>
#include <cleaner/core/scanengine.h>
#include <host/base/errors.h>
#include <host/fs/files.h>
#include <host/fs/openfiles.h>
#include <support/sandbox.h>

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

// A found file is deleted by its full path. When a directory on that path is swapped for
// another user's link after the scan found it, the deletion must refuse rather than follow the
// link; a link of the user's own on the path leads where the user meant it to.
TEST(SymlinkRace, DeletingByPathRefusesADirectorySwappedForAnotherUsersLink) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make another user's link";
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
    ASSERT_TRUE(hardening::makeLinkOwnedBy(sb.path("outside"), sb.path("t/a.link")));
    ASSERT_TRUE(hardening::makeLinkOwnedBy(sb.path("outside/b"), sb.path("t/a/b.link")));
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
    sb.writeFile("moved/b/victim.tmp", "junk");
    fs::create_directory_symlink(sb.path("moved"), sb.path("t/a.mine"));
    ASSERT_TRUE(exchange(sb.path("t/a"), sb.path("t/a.mine")));
    EXPECT_TRUE(host::deleteFile(path)) << "through the user's own link";
    EXPECT_FALSE(sb.exists("moved/b/victim.tmp"));
    ASSERT_TRUE(exchange(sb.path("t/a"), sb.path("t/a.mine")));
    EXPECT_TRUE(host::deleteFile(path)) << "the real file, once its path is real again";
    EXPECT_TRUE(sb.exists("outside/b/victim.tmp"));
}

TEST(SymlinkRace, DeletingByPathWhileDirectoriesTurnIntoLinks) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make another user's link";
    Sandbox sb;
    sb.writeFile("outside/b/victim.tmp", "keep");
    sb.makeDirs("t/a/b");
    const std::string outside = sb.path("outside");
    const auto before = hardening::fingerprint(outside);
    ASSERT_TRUE(hardening::makeLinkOwnedBy(outside, sb.path("t/a.link")));
    ASSERT_TRUE(hardening::makeLinkOwnedBy(outside + "/b", sb.path("t/a/b.link")));
    // The real directory keeps its handle whatever its name is at the moment.
    const int realB = ::open(sb.path("t/a/b").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(realB, 0);
    const std::string path = sb.path("t/a/b/victim.tmp");
    const int races = hardening::pick(1000, 20000);
    host::OpenFileSet open; // as the scan's delete keeps it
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

// The folder handed to the purge follows one rule: a symbolic link on its path, the last
// component included, is followed only when it belongs to the user running the cleaner or to
// root. Run as an ordinary user, with the links of an attacker (another user) in a shared folder:
// every target reached through the attacker's link is refused with "File access denied" and
// nothing of what it leads to changes; the user's own links and root's keep working.
TEST(LinkRule, ThePurgeFollowsOnlyTheUsersOwnAndRootsLinksToItsFolder) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run as an ordinary user among other users' links";
    const uid_t user = testsupport::kOtherUid;
    const uid_t attacker = testsupport::kOtherUid - 1;
    Sandbox sb;
    ::chmod(sb.root().c_str(), 0755);
    // The user's own files: what the attacks aim at, and what the user's links lead to.
    sb.writeFile("u/outside/keep.txt", "keep");
    sb.writeFile("u/outside/sub/keep.txt", "keep");
    sb.writeFile("u/outside2/sub/keep.txt", "keep");
    sb.writeFile("u/Documents/thesis.txt", "keep");
    sb.writeFile("u/disk2/cache/junk.bin", "junk");
    sb.writeFile("u/disk2/cache/d/junk.bin", "junk");
    sb.writeFile("u/sysdir/junk.bin", "junk");
    for (const auto& e : fs::recursive_directory_iterator(sb.path("u")))
        ASSERT_EQ(::lchown(e.path().c_str(), user, user), 0);
    ASSERT_EQ(::lchown(sb.path("u").c_str(), user, user), 0);
    // A folder the whole group may write, where another member swapped entries for links.
    sb.makeDirs("S");
    sb.makeDirs("team");
    ::chmod(sb.path("S").c_str(), 01777);
    ::chmod(sb.path("team").c_str(), 01777);
    ASSERT_TRUE(hardening::makeLinkOwnedBy(sb.path("u/outside"), sb.path("S/link"), attacker));
    ASSERT_TRUE(hardening::makeLinkOwnedBy(sb.path("u/outside2"), sb.path("S/lp"), attacker));
    ASSERT_TRUE(
        hardening::makeLinkOwnedBy(sb.path("u/Documents"), sb.path("team/build-cache"), attacker));
    ASSERT_TRUE(hardening::makeLinkOwnedBy(sb.path("S/link"), sb.path("u/chain"), user));
    // The user's cache moved to another disk and linked back; a link the system made.
    ASSERT_TRUE(hardening::makeLinkOwnedBy(sb.path("u/disk2/cache"), sb.path("u/cache"), user));
    ASSERT_TRUE(hardening::makeLinkOwnedBy(sb.path("u/sysdir"), sb.path("S/sys"), 0));

    const struct {
        const char* target;
        const char* leadsTo;
        bool refused;
    } cases[] = {
        {"S/link", "u/outside", true},
        {"S/lp/sub", "u/outside2", true},
        {"team/build-cache", "u/Documents", true},
        {"u/chain", "u/outside", true}, // the user's link to the attacker's
        {"u/cache", "u/disk2/cache", false},
        {"S/sys/", "u/sysdir", false},
    };
    const std::string result = hardening::inChild([&]() -> std::string {
        if (::setresgid(user, user, user) != 0 || ::setresuid(user, user, user) != 0)
            return "cannot become the ordinary user";
        std::string faults;
        for (const auto& c : cases) {
            const auto before = hardening::fingerprint(sb.path(c.leadsTo));
            std::string error;
            try {
                nimbrel::purgeDirectory(sb.path(c.target), {});
            } catch (const host::InOutError& e) {
                error = e.what();
            }
            const auto after = hardening::fingerprint(sb.path(c.leadsTo));
            if (c.refused && (error != "File access denied" || after != before))
                faults += std::string(c.target) + ": \"" + error + "\", " +
                          std::to_string(hardening::lostOrChanged(before, after)) +
                          " entries changed; ";
            if (!c.refused &&
                (!error.empty() || !after.empty() || !fs::is_directory(sb.path(c.leadsTo))))
                faults += std::string(c.target) + ": \"" + error + "\", not emptied; ";
        }
        return faults;
    });
    EXPECT_EQ(result, "");
    EXPECT_EQ(sb.readFile("u/Documents/thesis.txt"), "keep");
}

// The folder to empty is exchanged, again and again, for another user's link to a folder
// outside, while purges of it run: each purge empties the real folder or is refused, and the
// outside folder never changes (the link is judged on the very entry that is then used).
TEST(LinkRule, AFolderSwappedForAnotherUsersLinkWhilePurgesStartIsNeverFollowed) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make another user's link";
    Sandbox sb;
    buildMirror(sb, "outside");
    const std::string outside = sb.path("outside");
    const auto before = hardening::fingerprint(outside);
    sb.makeDirs("S/cache");
    ASSERT_TRUE(hardening::makeLinkOwnedBy(outside, sb.path("S/cache.link")));
    const int real = ::open(sb.path("S/cache").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(real, 0);
    const int races = hardening::pick(200, 3000);
    long refused = 0, emptied = 0, deleted = 0, swaps = 0;
    {
        Swapper swapper({{sb.path("S/cache"), sb.path("S/cache.link")}});
        for (int race = 0; race < races || swapper.swaps() < races; ++race) {
            for (const char* name : {"f0", "f1", "f2"}) {
                const int fd = ::openat(real, name, O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
                ASSERT_GE(fd, 0);
                ::close(fd);
            }
            try {
                nimbrel::purgeDirectory(sb.path("S/cache"),
                                        [&](std::string_view, std::int32_t) { ++deleted; });
                ++emptied;
            } catch (const host::InOutError& e) {
                ASSERT_STREQ(e.what(), "File access denied");
                ++refused;
            }
        }
        swaps = swapper.stop();
    }
    ::close(real);
    const int lost = hardening::lostOrChanged(before, hardening::fingerprint(outside));
    EXPECT_EQ(lost, 0);
    EXPECT_GT(refused, 0) << "the link was never met: the races prove little";
    EXPECT_GT(emptied, 0);
    std::printf("[ figures ] %ld purges of a folder raced against %ld exchanges with another "
                "user's link: %ld emptied (%ld files), %ld refused, %d lost outside\n",
                refused + emptied, swaps, emptied, deleted, refused, lost);
}

} // namespace
