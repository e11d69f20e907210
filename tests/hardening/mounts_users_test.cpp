// Mount points and other users' entries inside a purge target: nothing on the other file
// system and nothing of the other user is touched, and the purge completes. The mounts are made
// in a child in a mount namespace of its own, so they vanish with it whatever happens.

#include "harness.h"

#include <cleaner/core/purge.h>
#include <host/fs/files.h>
#include <support/processes.h>
#include <support/sandbox.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <sys/mount.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::Sandbox;

namespace {

std::string fail(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

TEST(MountsAndUsers, PurgePassesOverOtherFileSystemsAndOtherUsersEntries) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to mount and to give entries to another user";
    Sandbox sb;
    const std::string result = hardening::inChild(
        [&]() -> std::string {
            const uid_t other = testsupport::kOtherUid;
            sb.writeFile("outside/keep.txt", "keep");
            sb.writeFile("outside/sub/keep.txt", "keep");
            for (const char* d : {"t/tmpfs", "t/bind", "t/deep/er/bind"})
                sb.makeDirs(d);
            if (::mount("tmpfs", sb.path("t/tmpfs").c_str(), "tmpfs", 0, "size=1m") != 0)
                return "SKIP: " + fail("cannot mount a tmpfs");
            if (::mount(sb.path("outside").c_str(), sb.path("t/bind").c_str(), nullptr, MS_BIND,
                        nullptr) != 0 ||
                ::mount(sb.path("outside/sub").c_str(), sb.path("t/deep/er/bind").c_str(), nullptr,
                        MS_BIND, nullptr) != 0)
                return "SKIP: " + fail("cannot bind-mount");
            sb.writeFile("t/tmpfs/on-tmpfs.txt", "keep");
            sb.writeFile("t/tmpfs/dir/nested.txt", "keep");
            // Another user's file, folder (with contents) and a folder of ours inside theirs.
            sb.writeFile("t/theirs.txt", "theirs");
            sb.writeFile("t/their-dir/inside.txt", "theirs");
            sb.writeFile("t/their-dir/ours/mine.txt", "mine");
            for (const char* p : {"t/theirs.txt", "t/their-dir", "t/their-dir/inside.txt"})
                if (::lchown(sb.path(p).c_str(), other, other) != 0)
                    return fail("chown");
            // Ours, to be deleted.
            sb.writeFile("t/mine.txt", "mine");
            sb.writeFile("t/deep/er/mine.txt", "mine");
            sb.writeFile("t/deep/mine.txt", "mine");

            const auto outside = hardening::fingerprint(sb.path("outside"));
            const auto onTmpfs = hardening::fingerprint(sb.path("t/tmpfs"));
            const auto theirs = hardening::fingerprint(sb.path("t/their-dir"));
            nimbrel::purgeDirectory(sb.path("t"), {});

            std::string faults;
            if (hardening::fingerprint(sb.path("outside")) != outside)
                faults += "the bind-mounted folder changed; ";
            if (hardening::fingerprint(sb.path("t/tmpfs")) != onTmpfs)
                faults += "the tmpfs changed; ";
            if (hardening::fingerprint(sb.path("t/their-dir")) != theirs)
                faults += "the other user's folder changed; ";
            if (sb.readFile("t/theirs.txt") != "theirs")
                faults += "the other user's file went; ";
            for (const char* p : {"t/mine.txt", "t/deep/er/mine.txt", "t/deep/mine.txt"})
                if (sb.exists(p))
                    faults += std::string(p) + " stayed; ";
            for (const char* p : {"t/tmpfs", "t/bind", "t/deep/er/bind"})
                if (!sb.exists(p))
                    faults += std::string("the mount point ") + p + " went; ";
            // The scan's delete refuses the other user's file by path too.
            if (host::deleteFile(sb.path("t/theirs.txt")))
                faults += "deleteFile removed the other user's file; ";
            ::umount2(sb.path("t/deep/er/bind").c_str(), MNT_DETACH);
            ::umount2(sb.path("t/bind").c_str(), MNT_DETACH);
            ::umount2(sb.path("t/tmpfs").c_str(), MNT_DETACH);
            return faults;
        },
        true);
    if (result.starts_with("SKIP: "))
        GTEST_SKIP() << result.substr(6);
    EXPECT_EQ(result, "");
    EXPECT_EQ(sb.readFile("outside/sub/keep.txt"), "keep");
}

} // namespace
