// The registry under real concurrent processes and kills.
#include <host/registry/hive.h>
#include <host/registry/registry.h>
#include <support/sandbox.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <dirent.h>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using host::Registry;
using host::RootKey;

namespace {

// Settings key that both tests create, then reopen in every child process.
const char* const kSettings = "\\Software\\Brelund\\Nimbrel";

// Runs f in a child process; returns the pid.
template <class F> pid_t spawn(F f) {
    // The child runs f and leaves with its return value, or with 1 if f throws; _exit skips atexit
    // handlers and stdio flushing, so the child does not run the parent's test teardown a second
    // time.
    const pid_t pid = fork();
    if (pid == 0) {
        int code = 1;
        try {
            code = f();
        } catch (...) {
        }
        _exit(code);
    }
    return pid;
}

int waitFor(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal gives 128 plus its number, so a SIGKILL (9) reads as 137 and can
    // never be mistaken for a normal exit code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

TEST(RegistryDurability, TwoProcessesLoseNoUpdate) {
    testsupport::Sandbox box;
    {
        Registry reg(RootKey::LocalMachine);
        ASSERT_TRUE(reg.openKey(kSettings, true));
        reg.writeInteger("Cleaned", 0);
    }
    auto adder = [] {
        for (int i = 0; i < 1000; ++i) {
            Registry reg(RootKey::LocalMachine);
            if (!reg.openKey(kSettings, false))
                return 2;
            // Read and write are separate calls, so the final 2000 holds only if neither process's
            // increment lands between the other's read and write.
            reg.writeInteger("Cleaned", reg.readInteger("Cleaned") + 1);
            // Closing each round makes the next round reopen the key, which covers 1000 open and
            // close cycles per process.
            reg.closeKey();
        }
        return 0;
    };
    const pid_t a = spawn(adder);
    const pid_t b = spawn(adder);
    EXPECT_EQ(waitFor(a), 0);
    EXPECT_EQ(waitFor(b), 0);
    Registry reg(RootKey::LocalMachine);
    ASSERT_TRUE(reg.openKey(kSettings, false));
    EXPECT_EQ(reg.readInteger("Cleaned"), 2000);
}

TEST(RegistryDurability, AKilledWriterNeverLeavesAHalfWrittenHive) {
    testsupport::Sandbox box;
    // A large value makes each write take long enough to be caught in the middle.
    const std::string big(64 * 1024, 'x');
    {
        Registry reg(RootKey::LocalMachine);
        ASSERT_TRUE(reg.openKey(kSettings, true));
        reg.writeString("Big", big);
        reg.writeInteger("Cleaned", 0);
    }
    const std::string file = Registry::hivePath(RootKey::LocalMachine);
    // The fixed seed makes the kill moments the same on every run; each delay is up to 30 ms.
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> delay(0, 30000);
    int last = 0;
    for (int round = 0; round < 200; ++round) {
        const pid_t pid = spawn([&] {
            // The loop has no exit, so SIGKILL is the only way the child ends.
            for (int i = 0;; ++i) {
                Registry reg(RootKey::LocalMachine);
                if (!reg.openKey(kSettings, false))
                    return 2;
                reg.writeInteger("Cleaned", reg.readInteger("Cleaned") + 1);
                // i % 7 trims 0 to 6 bytes, so consecutive writes differ in size; this is why the
                // check below allows big.size() - 6.
                reg.writeString("Big", big.substr(0, big.size() - static_cast<size_t>(i % 7)));
            }
        });
        std::this_thread::sleep_for(std::chrono::microseconds(delay(rng)));
        kill(pid, SIGKILL);
        ASSERT_EQ(waitFor(pid), 128 + SIGKILL);

        // The file parses and holds a whole state.
        std::string text = box.readFile(file.substr(box.root().size() + 1));
        host::hive::ParseError err;
        auto tree = host::hive::parse(text, "HKEY_LOCAL_MACHINE", err);
        ASSERT_TRUE(tree) << "round " << round << ", line " << err.line << ": " << err.message;
        Registry reg(RootKey::LocalMachine);
        ASSERT_TRUE(reg.openKey(kSettings, false));
        const int now = reg.readInteger("Cleaned");
        // The counter must never go back across a kill.
        EXPECT_GE(now, last);
        last = now;
        EXPECT_GE(reg.readString("Big").size(), big.size() - 6);
    }
    EXPECT_GT(last, 0);
    // Temporary files of killed writers are swept by the next writer of a fresh process.
    const pid_t sweeper = spawn([] {
        Registry reg(RootKey::LocalMachine);
        return reg.openKey(kSettings, false) ? 0 : 1;
    });
    EXPECT_EQ(waitFor(sweeper), 0);
    int leftovers = 0;
    if (DIR* d = opendir(box.path("home/.config/nimbrel").c_str())) {
        while (const dirent* e = readdir(d))
            leftovers += std::string_view(e->d_name).starts_with(".system.reg.tmp");
        closedir(d);
    }
    EXPECT_EQ(leftovers, 0);
}
