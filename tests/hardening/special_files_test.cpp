// Files in use and special files inside a purge target and among found files: a file another
// process holds open or has mapped, a FIFO, a live UNIX socket and a device node are never
// deleted; the run completes and everything else goes.

#include "harness.h"

#include "cleaner/purge.h"
#include "host/files.h"
#include "support/processes.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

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
    const host::OpenFileSet open = host::OpenFileSet::snapshot();
    for (const Entry& e : kEntries) {
        const std::string path = sb.path(std::string("t/") + e.name);
        const bool keep = kept(e.kind, tree->devices);
        EXPECT_EQ(host::deleteFile(path, open), !keep) << e.name;
        EXPECT_EQ(sb.exists(std::string("t/") + e.name), keep) << e.name;
    }
}

} // namespace
