// The link rule as an ordinary user meets it in the real program: "Nimbrel auto" run by that
// user, with lists naming folders reached through links. Through the user's own link and
// root's the folder is emptied; through another user's link (also one that a link of the user's
// own leads to) the clean stops with "File access denied" on standard error and status 1,
// nothing the link leads to changes, and the folders listed after it are not touched.

#include "harness.h"

#include <support/processes.h>
#include <support/sandbox.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::Sandbox;

namespace {

TEST(UnattendedLinkRule, TheCleanStopsAtAnotherUsersLinkWithAccessDenied) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run the program as an ordinary user among other users' "
                        "links";
    const uid_t user = testsupport::kOtherUid;
    const uid_t attacker = testsupport::kOtherUid - 1;
    Sandbox sb;
    const std::string u = sb.ordinaryUsersFolder("u");
    ASSERT_FALSE(u.empty());
    ASSERT_EQ(testsupport::runAsUser(
                  user,
                  [&] {
                      for (const char* d :
                           {"home/.config", "home/.cache", "home/.local/share", "tmp", "app"})
                          fs::create_directories(u + "/" + d);
                      for (const char* f :
                           {"outside/keep.txt", "outside/sub/keep.txt", "later/keep.txt",
                            "disk2/cache/junk.bin", "disk2/cache/d/junk.bin", "sysdir/junk.bin"}) {
                          fs::create_directories(fs::path(u + "/" + f).parent_path());
                          std::ofstream(u + "/" + f) << "bytes";
                      }
                      return 0;
                  }),
              0);
    const std::string program = u + "/app/Nimbrel";
    fs::copy_file(NIMBREL_PROGRAM, program);
    ASSERT_EQ(::lchown(program.c_str(), user, user), 0);
    // A folder every user may write, where another user put links.
    sb.makeDirs("S");
    ::chmod(sb.path("S").c_str(), 01777);
    ASSERT_TRUE(hardening::makeLinkOwnedBy(u + "/outside", sb.path("S/link"), attacker));
    ASSERT_TRUE(hardening::makeLinkOwnedBy(u + "/sysdir", sb.path("S/sys"), 0));
    ASSERT_TRUE(hardening::makeLinkOwnedBy(u + "/disk2/cache", u + "/cache", user));
    ASSERT_TRUE(hardening::makeLinkOwnedBy(sb.path("S/link"), u + "/chain", user));

    testsupport::RunOptions options;
    options.environment = testsupport::environmentWithoutDisplay();
    for (const auto& [name, folder] : {std::pair{"HOME", "/home"},
                                       {"XDG_CONFIG_HOME", "/home/.config"},
                                       {"XDG_CACHE_HOME", "/home/.cache"},
                                       {"XDG_DATA_HOME", "/home/.local/share"},
                                       {"TMPDIR", "/tmp"}})
        options.environment.insert(name, QString::fromStdString(u + folder));
    options.uid = user;

    const std::string denied = "File access denied.\n";
    const struct {
        std::vector<std::string> listed; // in list order
        const char* emptied;             // "" when nothing is
        std::string error;               // "" when the run ends well
    } runs[] = {
        {{u + "/cache"}, "disk2/cache", ""},
        {{sb.path("S/sys")}, "sysdir", ""},
        {{sb.path("S/link"), u + "/later"}, "", "Nimbrel: " + sb.path("S/link") + ": " + denied},
        {{u + "/chain", u + "/later"}, "", "Nimbrel: " + u + "/chain: " + denied},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.listed.front());
        std::string list;
        for (const auto& folder : run.listed)
            list += folder + "\r\n";
        ASSERT_EQ(testsupport::runAsUser(user,
                                         [&] {
                                             std::ofstream(u + "/app/nb.ini") << list;
                                             return 0;
                                         }),
                  0);
        const auto outside = hardening::fingerprint(u + "/outside");
        const auto later = hardening::fingerprint(u + "/later");
        const auto result = testsupport::runProgram(program, {"auto"}, options);
        EXPECT_EQ(result.status, run.error.empty() ? 0 : 1);
        EXPECT_EQ(result.err, run.error);
        EXPECT_EQ(hardening::lostOrChanged(outside, hardening::fingerprint(u + "/outside")), 0);
        EXPECT_EQ(hardening::lostOrChanged(later, hardening::fingerprint(u + "/later")), 0);
        if (*run.emptied) {
            EXPECT_TRUE(fs::is_directory(u + "/" + run.emptied));
            EXPECT_TRUE(fs::is_empty(u + "/" + run.emptied));
        }
    }
}

} // namespace
