// Several cleaners at once on the same folders (two logins starting the cleaner together, or an
// unattended run while the window cleans): whatever one run removes under another's feet, at
// whatever step, is passed over. Every run ends by itself, and the kilobytes the runs add to the
// cleaned total are exactly those of the files there were, each counted by the run that
// deleted it.

#include "harness.h"

#include <host/registry/registry.h>
#include <host/storage/settings.h>
#include <support/sandbox.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::Sandbox;
namespace settings = nimbrel::settings;

namespace {

// `files` files of 4 KB below `top`, 100 to a folder, the folders two levels deep.
void buildTree(const std::string& top, int files) {
    static const std::string block(4096, 'j');
    fs::create_directories(top);
    for (int i = 0; i < files; ++i) {
        const std::string dir =
            top + "/d" + std::to_string(i / 1000) + "/e" + std::to_string(i / 100 % 10);
        if (i % 100 == 0)
            fs::create_directories(dir);
        const std::string file = dir + "/f" + std::to_string(i);
        const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0) << file;
        ASSERT_EQ(::write(fd, block.data(), block.size()), 4096);
        ::close(fd);
    }
}

void writeSettings(const std::string& installDir) {
    host::Registry reg(host::RootKey::LocalMachine);
    ASSERT_TRUE(reg.openKey(settings::kKeyPath, true));
    reg.writeString(settings::kInstallDir, installDir);
    for (auto name : {settings::kTemp, settings::kRecent, settings::kCache, settings::kHistory,
                      settings::kCookies, settings::kStClean})
        reg.writeBool(name, false);
    reg.writeInteger(settings::kCleaned, 0);
}

std::int32_t cleanedTotal() {
    host::Registry reg(host::RootKey::LocalMachine);
    return reg.openKey(settings::kKeyPath, false) ? reg.readInteger(settings::kCleaned) : -1;
}

TEST(ConcurrentRuns, FourUnattendedRunsAtOnceAllEndAndCountEveryKilobyteOnce) {
    constexpr int kRuns = 4;
    const int files = hardening::pick(20000, 40000);
    const int trials = hardening::pick(2, 10);
    Sandbox sb;
    sb.makeDirs("app");
    const std::string program = sb.path("app/Nimbrel");
    fs::copy_file(NIMBREL_PROGRAM, program);
    sb.writeFile("app/nb.ini", sb.path("t") + "\r\n");
    int hung = 0, failed = 0;
    long long lostKb = 0;
    for (int trial = 0; trial < trials; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        writeSettings(sb.path("app/"));
        buildTree(sb.path("t"), files);
        std::vector<std::unique_ptr<hardening::Program>> runs;
        for (int r = 0; r < kRuns; ++r)
            runs.push_back(
                std::make_unique<hardening::Program>(std::vector<std::string>{program, "auto"}));
        for (auto& run : runs) {
            const int code = run->wait(std::chrono::seconds(120));
            hung += run->timedOut();
            failed += code != 0;
            EXPECT_EQ(code, 0) << (run->timedOut() ? "the run never ended; " : "") << run->errors();
        }
        const std::int32_t cleaned = cleanedTotal();
        EXPECT_EQ(cleaned, files * 4);
        lostKb += files * 4 - cleaned;
        EXPECT_TRUE(fs::is_empty(sb.path("t")));
        fs::remove_all(sb.path("t"));
    }
    std::printf("[ figures ] %d trials of %d runs at once on %d files of 4 KB: %d runs failed, "
                "%d never ended, %lld KB missing from the total\n",
                trials, kRuns, files, failed, hung, lostKb);
}

} // namespace
