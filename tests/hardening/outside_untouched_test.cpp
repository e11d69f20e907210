// What lies outside the folder being emptied stays exactly as it was, even where the folder
// points at it: symbolic links inside the target that lead to read-only files and folders, to a
// pipe, to a folder of files, or nowhere, go themselves and nothing of what they lead to changes,
// not even a mode. And the system's root is never emptied, whatever list names it: the purge is
// shut into a folder of its own (chroot), so that a fault could only empty that folder.

#include "harness.h"

#include <cleaner/core/purge.h>
#include <host/base/errors.h>
#include <support/sandbox.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::Sandbox;

namespace {

TEST(Outside, LinksInsideTheTargetLeaveWhatTheyLeadToAsItWas) {
    Sandbox sb;
    sb.writeFile("outside/read-only.txt", "keep");
    sb.writeFile("outside/private.txt", "keep");
    sb.writeFile("outside/read-only-dir/inner.txt", "keep");
    sb.writeFile("outside/dir/f.txt", "keep");
    sb.writeFile("outside/dir/sub/g.txt", "keep");
    ASSERT_EQ(::mkfifo(sb.path("outside/pipe").c_str(), 0600), 0);
    ASSERT_EQ(::chmod(sb.path("outside/read-only.txt").c_str(), 0444), 0);
    ASSERT_EQ(::chmod(sb.path("outside/private.txt").c_str(), 0600), 0);
    ASSERT_EQ(::chmod(sb.path("outside/read-only-dir").c_str(), 0555), 0);

    const std::string out = sb.path("outside");
    const struct {
        const char* link;
        std::string target;
    } links[] = {
        {"t/to-read-only", out + "/read-only.txt"},
        {"t/to-private", out + "/private.txt"},
        {"t/to-read-only-dir", "../outside/read-only-dir"},
        {"t/to-dir", out + "/dir"},
        {"t/to-pipe", out + "/pipe"},
        {"t/to-outside", out},
        {"t/sub/to-read-only", "../../outside/read-only.txt"},
        {"t/sub/deeper/to-dir-file", out + "/dir/f.txt"},
        {"t/chain", "to-read-only"},
        {"t/dangling", out + "/missing"},
    };
    sb.makeDirs("t/sub/deeper");
    for (const auto& l : links)
        ASSERT_NO_THROW(fs::create_symlink(l.target, sb.path(l.link))) << l.link;
    // Read-only entries of the target's own go as they are.
    sb.writeFile("t/read-only-own.txt", "junk");
    sb.writeFile("t/read-only-own-dir/f.txt", "junk");
    ASSERT_EQ(::chmod(sb.path("t/read-only-own.txt").c_str(), 0444), 0);
    ASSERT_EQ(::chmod(sb.path("t/read-only-own-dir").c_str(), 0555), 0);

    const auto before = hardening::fingerprint(out);
    int deleted = 0;
    nimbrel::purgeDirectory(sb.path("t"), [&](std::string_view, std::int64_t) { ++deleted; });

    EXPECT_TRUE(fs::is_empty(sb.path("t")));
    EXPECT_EQ(deleted, static_cast<int>(std::size(links)) + 2) << "every link and file counts";
    const auto after = hardening::fingerprint(out);
    EXPECT_EQ(hardening::lostOrChanged(before, after), 0);
    for (const auto& [path, mode] : {std::pair{"outside/read-only.txt", 0444u},
                                     {"outside/private.txt", 0600u},
                                     {"outside/read-only-dir", 0555u}}) {
        struct stat st;
        ASSERT_EQ(::stat(sb.path(path).c_str(), &st), 0) << path;
        EXPECT_EQ(st.st_mode & 07777, mode) << path;
    }
}

// With no home folder and no settings folder in the way, only the rule for the root itself can
// refuse it; a fault would empty the throw-away folder the child is shut into.
TEST(Outside, TheRootDirectoryIsNeverEmptied) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to shut the purge into a folder of its own (chroot)";
    Sandbox sb;
    const std::string marker = "nimbrel-jail-" + fs::path(sb.root()).filename().string();
    sb.writeFile("jail/" + marker, "keep");
    sb.writeFile("jail/bin/program", "keep");
    sb.writeFile("jail/home/u/Documents/thesis.txt", "keep");
    sb.writeFile("jail/var/tmp/junk.tmp", "junk");
    const std::string jail = sb.path("jail");
    ASSERT_NE(::access(("/" + marker).c_str(), F_OK), 0);
    const auto before = hardening::fingerprint(jail);

    const std::string result = hardening::inChild([&]() -> std::string {
        if (::chroot(jail.c_str()) != 0 || ::chdir("/") != 0)
            return "SKIP: cannot shut the purge into a folder of its own";
        // Nothing is purged unless "/" is the throw-away folder now.
        if (::access(("/" + marker).c_str(), F_OK) != 0)
            return "SKIP: the root is not the throw-away folder";
        ::setenv("HOME", "/no-home", 1);
        ::setenv("XDG_CONFIG_HOME", "/no-home/.config", 1);
        std::string faults;
        for (const char* target : {"/", "//", "/.", "/..", "/./", "/../..", "/var/.."}) {
            std::string error;
            try {
                nimbrel::purgeDirectory(target, {});
            } catch (const host::InOutError& e) {
                error = e.what();
            }
            if (error != "File access denied")
                faults += std::string(target) + ": \"" + error + "\"; ";
        }
        return faults;
    });
    if (result.starts_with("SKIP: "))
        GTEST_SKIP() << result.substr(6);
    EXPECT_EQ(result, "");
    EXPECT_EQ(hardening::lostOrChanged(before, hardening::fingerprint(jail)), 0);
}

} // namespace
