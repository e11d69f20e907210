// Where the program keeps the files it would keep beside itself: there while its folder can be
// written, else in the user's configuration folder.
#include <host/paths.h>

#include <support/processes.h>
#include <support/sandbox.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

TEST(OwnFiles, BesideAWritableProgramElseInTheConfigurationFolder) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a part as another user";
    testsupport::Sandbox sb;
    sb.makeDirs("usr/bin");                                      // root's, as a package's
    const std::string own = sb.ordinaryUsersFolder("opt");       // the user's, as setup's
    const std::string config = sb.ordinaryUsersFolder("config"); // $XDG_CONFIG_HOME
    ASSERT_FALSE(own.empty());
    ASSERT_FALSE(config.empty());

    // As root every folder can be written.
    EXPECT_EQ(host::ownFilesDirectory(sb.path("usr/bin/")), sb.path("usr/bin"));

    const int status = testsupport::runAsUser(testsupport::kOtherUid, [&] {
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        if (host::ownFilesDirectory(own + "/") != own)
            return 1;
        if (std::filesystem::exists(config + "/nimbrel"))
            return 2;
        if (host::ownFilesDirectory(sb.path("usr/bin/")) != config + "/nimbrel")
            return 3;
        // Made when missing, so the first list file can be saved.
        return std::filesystem::is_directory(config + "/nimbrel") ? 0 : 4;
    });
    EXPECT_EQ(status, 0);
}

} // namespace
