// A full disk while saving: the registry hive, the list files and the files setup installs are
// never left truncated, and the user sees the error for it. The disk is a small tmpfs mounted
// in a private mount namespace (root), else a file size limit (RLIMIT_FSIZE) stands in for it.

#include "harness.h"

#include <host/base/errors.h>
#include <host/fs/atomicwrite.h>
#include <host/fs/files.h>
#include <host/registry/hive.h>
#include <host/registry/registry.h>
#include <host/storage/listfile.h>
#include <support/sandbox.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::Sandbox;

namespace {

const char* const kSettings = "\\Software\\Brelund\\Nimbrel";

// Makes `folder` a full disk: a 256 KB tmpfs filled to the last block, or, without the right to
// mount, a file size limit just above what is there now. Returns "" or why it cannot.
std::string fillDisk(const std::string& folder, bool& mounted) {
    // Mounting needs root. Through inChild's private namespace, the tmpfs covers `folder` only in
    // the child and goes with it. Its 256 KB are less than each 300 KB write the tests attempt.
    mounted = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=256k") == 0;
    // Without a mount, each file the child writes is limited to 4096 bytes. SIGXFSZ is ignored
    // first, so a write past the limit fails with EFBIG instead of ending the child, and setrlimit
    // acts only on this forked process.
    if (!mounted) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        return ::setrlimit(RLIMIT_FSIZE, &limit) == 0 ? "" : "setrlimit failed";
    }
    return "";
}

// Takes up all space on the mounted disk: blocks of 4096 bytes until one fails, then single bytes
// for any room smaller than a block. The filler file stays, so the disk remains full for the rest
// of the child.
void fill(const std::string& folder) {
    const int fd = ::open((folder + "/filler").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    static const std::string block(4096, 'f');
    while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
    }
    while (fd >= 0 && ::write(fd, block.data(), 1) > 0) {
    }
    ::close(fd);
}

// The temporary files an interrupted atomic write left in a folder, as fault text.
std::string leftoverTemporaries(const std::string& folder) {
    // Any name containing ".tmp" counts, wherever it stands; none of the files the tests write
    // into these folders has such a name.
    std::string faults;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().find(".tmp") != std::string::npos)
            faults += "a temporary file stayed: " + e.path().string() + "; ";
    return faults;
}

TEST(FullDisk, SavingTheRegistryFailsWithItsErrorAndKeepsTheOldHive) {
    Sandbox sb;
    // The whole check runs in a child, so the mount or the file size limit never reaches the test
    // process; only root asks for a private mount namespace.
    const std::string result = hardening::inChild(
        [&]() -> std::string {
            const std::string folder = sb.path("home/.config/nimbrel");
            fs::create_directories(folder);
            bool mounted = false;
            if (const std::string why = fillDisk(folder, mounted); !why.empty())
                return "SKIP: " + why;
            {
                // The first values are written in their own scope, before the disk is filled, so
                // `before` is the hive as it stands once that Registry object is gone.
                host::Registry reg(host::RootKey::LocalMachine);
                if (!reg.openKey(kSettings, true))
                    return "cannot open the key";
                reg.writeString("InstallDir", "/opt/Nimbrel/");
                reg.writeInteger("Cleaned", 42);
            }
            const std::string hive = host::Registry::hivePath(host::RootKey::LocalMachine);
            const std::string before = host::readWholeFile(hive);
            // Only a mount needs filling; under the 4096-byte limit the 300 KB value alone is
            // already too big.
            if (mounted)
                fill(folder);
            std::string message;
            try {
                host::Registry reg(host::RootKey::LocalMachine);
                if (!reg.openKey(kSettings, false))
                    return "cannot reopen the key";
                reg.writeString("Big", std::string(300 * 1024, 'b'));
            } catch (const host::RegistryError& e) {
                message = e.what();
            }
            std::string faults;
            // Besides this exact text, the hive must be byte for byte what it was, still parse,
            // and leave no temporary file beside it.
            if (message != "Failed to set data for 'Big'")
                faults += "error was \"" + message + "\"; ";
            if (host::readWholeFile(hive) != before)
                faults += "the hive changed; ";
            host::hive::ParseError err;
            if (!host::hive::parse(host::readWholeFile(hive), "HKEY_LOCAL_MACHINE", err))
                faults += "the hive does not parse; ";
            faults += leftoverTemporaries(folder);
            return faults;
        },
        ::geteuid() == 0);
    if (result.starts_with("SKIP: "))
        GTEST_SKIP() << result.substr(6);
    EXPECT_EQ(result, "");
}

TEST(FullDisk, ListFilesAndInstalledFilesAreNeverLeftTruncated) {
    Sandbox sb;
    // Written by the parent, outside the child's limits, so the source of the copy is complete.
    sb.writeFile("source/Nimbrel", std::string(300 * 1024, 'p'));
    const std::string result = hardening::inChild(
        [&]() -> std::string {
            const std::string folder = sb.path("program");
            fs::create_directories(folder);
            bool mounted = false;
            if (const std::string why = fillDisk(folder, mounted); !why.empty())
                return "SKIP: " + why;
            // The old lists and the old program are small enough to fit under either limit, and
            // they are written before the disk is filled.
            const std::vector<std::string> oldList = {"/home/u/junk", "/var/tmp/mine"};
            for (const char* name : {"nb.ini", "NBext.ini"})
                nimbrel::writeListFile(folder + "/" + name, oldList);
            host::writeFileAtomically(folder + "/Nimbrel", "old program");
            if (mounted)
                fill(folder);
            std::string faults;
            // 20,000 entries of 40 characters, some 800 KB, exceed both the tmpfs and the file
            // size limit.
            const std::vector<std::string> bigList(20000, std::string(40, 'e'));
            for (const char* name : {"nb.ini", "NBext.ini"}) {
                const std::string path = folder + "/" + name;
                std::string message;
                try {
                    nimbrel::writeListFile(path, bigList);
                } catch (const host::FileError& e) {
                    message = e.what();
                }
                if (message != "Cannot create file " + path)
                    faults += std::string(name) + ": error was \"" + message + "\"; ";
                if (nimbrel::readListFile(path) != oldList)
                    faults += std::string(name) + " changed; ";
            }
            // The copy must report failure and leave the installed file reading "old program".
            if (host::copyFile(sb.path("source/Nimbrel"), folder + "/Nimbrel"))
                faults += "copying onto a full disk succeeded; ";
            if (host::readWholeFile(folder + "/Nimbrel") != "old program")
                faults += "the installed file changed; ";
            faults += leftoverTemporaries(folder);
            return faults;
        },
        ::geteuid() == 0);
    if (result.starts_with("SKIP: "))
        GTEST_SKIP() << result.substr(6);
    EXPECT_EQ(result, "");
}

} // namespace
