// tools/deps.sh as an ordinary user runs it once the packages it asked for are installed. This
// suite was built with them, so the check passes and prints nothing, for the cleaner alone
// (--run), for the tests, and for the options of this run of tools/test.sh (NIMBREL_DEPS_ARGS).
#include <support/processes.h>
#include <support/sandbox.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class DependencyCheck : public ::testing::Test {
protected:
    void SetUp() override {
        // A copy the ordinary user can read wherever the source tree is.
        script_ = sb.path("deps.sh");
        fs::copy_file(NIMBREL_SOURCE_DIR "/tools/deps.sh", script_);
        fs::permissions(sb.root(), fs::perms::owner_all | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read |
                                       fs::perms::others_exec);
    }

    testsupport::Finished runAsOrdinaryUser(const std::vector<std::string>& args,
                                            const std::string& extra = {}) {
        testsupport::RunOptions options;
        if (::geteuid() == 0)
            options.uid = testsupport::kOtherUid;
        options.environment.remove("NIMBREL_DEPS_EXTRA");
        if (!extra.empty())
            options.environment.insert("NIMBREL_DEPS_EXTRA", QString::fromStdString(extra));
        std::vector<std::string> argv{script_};
        argv.insert(argv.end(), args.begin(), args.end());
        return testsupport::runProgram("bash", argv, options);
    }

    testsupport::Sandbox sb;
    std::string script_;
};

TEST_F(DependencyCheck, PassesForAnOrdinaryUserOnceInstalled) {
    std::vector<std::vector<std::string>> runs = {{"--run"}, {}};
    if (const char* given = std::getenv("NIMBREL_DEPS_ARGS"); given && *given) {
        std::istringstream words(given);
        runs.emplace_back(std::istream_iterator<std::string>(words),
                          std::istream_iterator<std::string>());
    }
    for (const auto& args : runs) {
        std::string shown;
        for (const auto& a : args)
            shown += a + " ";
        SCOPED_TRACE("deps.sh " + shown);
        const auto run = runAsOrdinaryUser(args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "");
    }
}

TEST_F(DependencyCheck, NamesExactlyWhatIsMissing) {
    const auto run = runAsOrdinaryUser({"--run"}, "nimbrel-no-such-package qt6-base-dev");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Missing packages. Install them with:\n"
                       "  sudo apt-get install nimbrel-no-such-package\n");
    EXPECT_EQ(runAsOrdinaryUser({"--bogus"}).status, 2);
}

} // namespace
