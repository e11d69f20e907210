// What a purge must leave alone even when a list leads it there: nothing outside the folder
// being emptied changes, not even the mode of a file that is also linked from inside it; and the
// home folder, every folder holding it, every folder holding the registry files, and a relative
// path are refused with "File access denied" before anything is deleted.

#include "harness.h"

#include <cleaner/core/purge.h>
#include <host/base/errors.h>
#include <host/registry/registry.h>
#include <host/storage/settings.h>
#include <support/sandbox.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::Sandbox;
namespace settings = nimbrel::settings;

namespace {

// A read-only file outside, hard-linked into the target (as local clones and backup tools
// do): the name inside goes and counts, the file outside keeps its contents and its mode.
TEST(Protected, AReadOnlyFileLinkedFromOutsideKeepsItsMode) {
    Sandbox sb;
    sb.writeFileOfSize("outside/pack.idx", 4096);
    sb.writeFileOfSize("t/own-read-only.txt", 2048);
    sb.makeDirs("t/clone");
    ASSERT_EQ(::link(sb.path("outside/pack.idx").c_str(), sb.path("t/clone/pack.idx").c_str()), 0);
    ASSERT_EQ(::chmod(sb.path("outside/pack.idx").c_str(), 0444), 0);
    ASSERT_EQ(::chmod(sb.path("t/own-read-only.txt").c_str(), 0444), 0);
    const auto before = hardening::fingerprint(sb.path("outside"));
    long long kb = 0;
    nimbrel::purgeDirectory(sb.path("t"), [&](std::string_view, std::int32_t k) { kb += k; });
    EXPECT_TRUE(fs::is_empty(sb.path("t"))) << "read-only files in the target are deleted";
    EXPECT_EQ(kb, 4 + 2) << "and counted";
    EXPECT_EQ(hardening::fingerprint(sb.path("outside")), before);
    struct stat st;
    ASSERT_EQ(::stat(sb.path("outside/pack.idx").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
}

TEST(Protected, TheHomeFolderTheFoldersHoldingItAndTheSettingsAreNeverEmptied) {
    Sandbox sb;
    {
        host::Registry reg(host::RootKey::LocalMachine);
        ASSERT_TRUE(reg.openKey(settings::kKeyPath, true));
        reg.writeInteger(settings::kCleaned, 1234);
    }
    sb.writeFile("home/Documents/thesis.txt", "keep");
    sb.writeFile("home/.config/autostart/Nimbrel.desktop", "[Desktop Entry]\n");
    sb.writeFile("home/.cache/thumbnails/t.png", "junk");
    sb.writeFile("elsewhere/config/nimbrel/user.reg", "REGEDIT4\n");
    sb.writeFile("elsewhere/config/other/junk", "junk");
    fs::create_directory_symlink(sb.path("home"), sb.path("home-link"));
    ASSERT_EQ(::chdir(sb.root().c_str()), 0);

    const struct {
        std::string target;
        const char* what;
    } refused[] = {
        {sb.path("home"), "the home folder ($TMPDIR=$HOME with Temp ticked)"},
        {sb.path("home/"), "the home folder with a trailing slash"},
        {sb.path("home-link"), "a link of the user's own to the home folder"},
        {sb.path("home/.config"), "the folder holding the registry folder"},
        {sb.path("home/.config/nimbrel"), "the registry folder"},
        {sb.root(), "a folder holding the home folder"},
        {"home", "a relative path naming the home folder"},
        {"elsewhere", "a relative path"},
        {".", "the current directory"},
    };
    const auto home = hardening::fingerprint(sb.path("home"));
    for (const auto& c : refused) {
        std::string error;
        try {
            nimbrel::purgeDirectory(c.target, {});
        } catch (const host::InOutError& e) {
            error = e.what();
        }
        EXPECT_EQ(error, "File access denied") << c.what;
        EXPECT_EQ(hardening::lostOrChanged(home, hardening::fingerprint(sb.path("home"))), 0)
            << c.what;
    }
    EXPECT_TRUE(sb.exists("elsewhere/config/other/junk")) << "nothing relative was purged";

    // The registry folder where XDG_CONFIG_HOME puts it.
    ::setenv("XDG_CONFIG_HOME", sb.path("elsewhere/config").c_str(), 1);
    for (const char* rel : {"elsewhere", "elsewhere/config", "elsewhere/config/nimbrel"}) {
        std::string error;
        try {
            nimbrel::purgeDirectory(sb.path(rel), {});
        } catch (const host::InOutError& e) {
            error = e.what();
        }
        EXPECT_EQ(error, "File access denied") << rel;
    }
    EXPECT_EQ(sb.readFile("elsewhere/config/nimbrel/user.reg"), "REGEDIT4\n");
    ::setenv("XDG_CONFIG_HOME", sb.path("home/.config").c_str(), 1);

    // Folders inside the home folder that hold neither it nor the settings are emptied.
    nimbrel::purgeDirectory(sb.path("home/.cache"), {});
    nimbrel::purgeDirectory(sb.path("elsewhere/config/other"), {});
    EXPECT_TRUE(fs::is_empty(sb.path("home/.cache")));
    EXPECT_TRUE(fs::is_empty(sb.path("elsewhere/config/other")));
    EXPECT_EQ(sb.readFile("home/Documents/thesis.txt"), "keep");
    host::Registry reg(host::RootKey::LocalMachine);
    ASSERT_TRUE(reg.openKey(settings::kKeyPath, false));
    EXPECT_EQ(reg.readInteger(settings::kCleaned), 1234);
}

} // namespace
