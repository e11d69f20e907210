// Files in use and special files inside a purge target and among found files: a file another
// process holds open or has mapped (also one opened while the run is under way), a FIFO, a live
// UNIX socket and a device node are never deleted; the run completes and everything else goes.

#include "harness.h"

#include <cleaner/core/purge.h>
#include <host/fs/files.h>
#include <host/fs/openfiles.h>
#include <support/processes.h>
#include <support/sandbox.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::Sandbox;

namespace {

enum class Kind { Plain, HeldOpen, Mapped, Fifo, Socket, Device };

struct Entry {
    const char* name;
    Kind kind;
};

// The same kinds at the top and one level down, so that a kept entry also keeps its folder.
const Entry kEntries[] = {
    {"plain.tmp", Kind::Plain},      {"held.tmp", Kind::HeldOpen},     {"mapped.tmp", Kind::Mapped},
    {"pipe.tmp", Kind::Fifo},        {"socket.tmp", Kind::Socket},     {"null.tmp", Kind::Device},
    {"sub/plain.tmp", Kind::Plain},  {"sub/held.tmp", Kind::HeldOpen}, {"sub/pipe.tmp", Kind::Fifo},
    {"gone/plain.tmp", Kind::Plain},
};

// Builds the tree under `top`; holders and sockets live as long as the returned objects.
struct Tree {
    std::vector<std::unique_ptr<testsupport::FileHolder>> holders;
    std::vector<int> sockets;
    bool devices = false;
    ~Tree() {
        for (int s : sockets)
            ::close(s);
    }
};

std::unique_ptr<Tree> build(const Sandbox& sb, const std::string& top) {
    auto tree = std::make_unique<Tree>();
    tree->devices = ::geteuid() == 0;
    for (const Entry& e : kEntries) {
        const std::string rel = top + "/" + e.name;
        const std::string path = sb.path(rel);
        switch (e.kind) {
        case Kind::Plain:
            sb.writeFile(rel, "junk");
            break;
        case Kind::HeldOpen:
        case Kind::Mapped:
            sb.writeFile(rel, "in use");
            tree->holders.push_back(
                std::make_unique<testsupport::FileHolder>(path, e.kind == Kind::Mapped));
            EXPECT_TRUE(tree->holders.back()->ok()) << rel;
            break;
        case Kind::Fifo:
            sb.writeFile(rel, "");
            ::unlink(path.c_str());
            EXPECT_EQ(::mkfifo(path.c_str(), 0644), 0) << rel;
            break;
        case Kind::Socket: {
            sb.writeFile(rel, "");
            ::unlink(path.c_str());
            const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            // Bound by a short relative name: the sandbox path may exceed sun_path.
            const std::string dir = path.substr(0, path.rfind('/'));
            char cwd[4096];
            EXPECT_NE(::getcwd(cwd, sizeof cwd), nullptr);
            EXPECT_EQ(::chdir(dir.c_str()), 0);
            std::strcpy(addr.sun_path, path.substr(path.rfind('/') + 1).c_str());
            EXPECT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << rel;
            EXPECT_EQ(::listen(s, 1), 0);
            EXPECT_EQ(::chdir(cwd), 0);
            tree->sockets.push_back(s);
            break;
        }
        case Kind::Device:
            sb.writeFile(rel, "");
            if (tree->devices) {
                ::unlink(path.c_str());
                EXPECT_EQ(::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0) << rel;
            }
            break;
        }
    }
    return tree;
}

bool kept(Kind kind, bool devices) {
    return kind != Kind::Plain && (kind != Kind::Device || devices);
}

TEST(SpecialFiles, PurgeKeepsFilesInUseAndSpecialFilesAndEmptiesTheRest) {
    Sandbox sb;
    const auto tree = build(sb, "t");
    if (!tree->devices)
        std::printf("[ note    ] not root: no device node in the tree\n");
    int deleted = 0;
    nimbrel::purgeDirectory(sb.path("t"), [&](std::string_view, std::int32_t) { ++deleted; });
    int keptCount = 0;
    for (const Entry& e : kEntries) {
        const bool keep = kept(e.kind, tree->devices);
        keptCount += keep;
        EXPECT_EQ(sb.exists(std::string("t/") + e.name), keep) << e.name;
    }
    EXPECT_FALSE(sb.exists("t/gone")) << "an emptied folder goes";
    EXPECT_TRUE(sb.exists("t/sub")) << "a folder holding kept entries stays";
    EXPECT_EQ(deleted, static_cast<int>(std::size(kEntries)) - keptCount);
    std::printf("[ figures ] %d special or busy entries kept, %d deleted\n", keptCount, deleted);
}

TEST(SpecialFiles, DeletingFoundFilesKeepsFilesInUseAndSpecialFiles) {
    Sandbox sb;
    const auto tree = build(sb, "t");
    host::OpenFileSet open;
    for (const Entry& e : kEntries) {
        const std::string path = sb.path(std::string("t/") + e.name);
        const bool keep = kept(e.kind, tree->devices);
        EXPECT_EQ(host::deleteFile(path, open), !keep) << e.name;
        EXPECT_EQ(sb.exists(std::string("t/") + e.name), keep) << e.name;
    }
}

// A little more than the interval, so that it has surely passed.
constexpr auto kMargin = std::chrono::milliseconds(50);

// Files a program opens while the purge is already running: the purge reads again which files
// are held open as it goes on, so a file held open for host::OpenFileSet::kMaxAge before the
// purge comes to it is kept. Each busy file sits alone in a folder of its own; when the purge
// reports its first deletion, a program opens every busy file still there and holds it, and the
// purge then goes on only once that interval has passed.
TEST(SpecialFiles, PurgeKeepsFilesOpenedAfterItStarted) {
    Sandbox sb;
    const int rounds = hardening::pick(2, 10);
    const int busy = 19;
    int kept = 0, held = 0;
    for (int round = 0; round < rounds; ++round) {
        for (int i = 0; i < busy; ++i)
            sb.writeFile("t/busy" + std::to_string(i) + "/held-" + std::to_string(i) + ".tmp",
                         "in use");
        for (int i = 0; i < 50; ++i)
            sb.writeFile("t/junk" + std::to_string(i) + "/f.tmp", "junk");
        std::vector<std::unique_ptr<testsupport::FileHolder>> holders;
        std::vector<std::string> opened;
        nimbrel::purgeDirectory(sb.path("t"), [&](std::string_view, std::int32_t) {
            if (!holders.empty() || !opened.empty())
                return;
            for (int i = 0; i < busy; ++i) {
                const std::string rel =
                    "t/busy" + std::to_string(i) + "/held-" + std::to_string(i) + ".tmp";
                if (!sb.exists(rel))
                    continue;
                holders.push_back(std::make_unique<testsupport::FileHolder>(sb.path(rel), i % 2));
                if (holders.back()->ok())
                    opened.push_back(rel);
            }
            std::this_thread::sleep_for(host::OpenFileSet::kMaxAge + kMargin);
        });
        EXPECT_GE(opened.size(), static_cast<size_t>(busy - 1)) << "round " << round;
        for (const auto& rel : opened) {
            EXPECT_TRUE(sb.exists(rel)) << rel << " was deleted while held, round " << round;
            kept += sb.exists(rel);
        }
        held += static_cast<int>(opened.size());
        holders.clear();
        fs::remove_all(sb.path("t"));
    }
    std::printf("[ figures ] %d files opened after the purge began: %d kept\n", held, kept);
}

// The same for the scan's "Delete": the set of files held open is read when the deletion run
// starts and again as it goes on, so a file opened during the run is kept too.
TEST(SpecialFiles, DeletingFoundFilesKeepsFilesOpenedDuringTheRun) {
    Sandbox sb;
    sb.writeFile("t/first.tmp", "junk");
    sb.writeFile("t/held.tmp", "in use");
    sb.writeFile("t/mapped.tmp", "in use");
    host::OpenFileSet open; // as the deletion run keeps it
    EXPECT_TRUE(host::deleteFile(sb.path("t/first.tmp"), open));
    testsupport::FileHolder held(sb.path("t/held.tmp"), false);
    testsupport::FileHolder mapped(sb.path("t/mapped.tmp"), true);
    ASSERT_TRUE(held.ok() && mapped.ok());
    std::this_thread::sleep_for(host::OpenFileSet::kMaxAge + kMargin);
    EXPECT_FALSE(host::deleteFile(sb.path("t/held.tmp"), open));
    EXPECT_FALSE(host::deleteFile(sb.path("t/mapped.tmp"), open));
    EXPECT_TRUE(sb.exists("t/held.tmp"));
    EXPECT_TRUE(sb.exists("t/mapped.tmp"));
}

} // namespace
