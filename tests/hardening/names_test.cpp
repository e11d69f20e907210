// File names of every byte value but "/" and NUL (line breaks, invalid UTF-8, a leading dash,
// blanks at both ends): the scan finds each under its true name, deleting by that name removes
// exactly that file, and the list file keeps every name it can hold (CR and LF end an entry).

#include "harness.h"

#include <cleaner/core/scanengine.h>
#include <host/fs/files.h>
#include <host/fs/openfiles.h>
#include <host/storage/listfile.h>
#include <support/sandbox.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::Sandbox;

namespace {

std::set<std::string> hostileNames() {
    std::set<std::string> names;
    for (int b = 1; b < 256; ++b) {
        if (b == '/')
            continue;
        const char c = static_cast<char>(b);
        names.insert(std::string("x") + c + "y");
        if (c != '.')
            names.insert(std::string(1, c));
    }
    for (const char* n : {"\n", "\r\n", "-rf", "--", "-", " both ends ", "\xff\xfe", "\xc3\x28",
                          "tab\tname", ".hidden", "...", "*", "?", "\\", "a\"b'c", "%s%n"})
        names.insert(n);
    return names;
}

TEST(Names, EveryByteIsFoundDeletedAndListedByItsTrueName) {
    Sandbox sb;
    sb.makeDirs("drive/t");
    const auto names = hostileNames();
    const int dir = ::open(sb.path("drive/t").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dir, 0);
    for (const auto& n : names) {
        const int fd = ::openat(dir, n.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0) << n;
        ASSERT_EQ(::write(fd, "junk", 4), 4);
        ::close(fd);
    }
    ::close(dir);

    nimbrel::ScanEngine scan({"*"});
    scan.scanDrive(sb.path("drive"));
    std::set<std::string> found;
    for (const auto& f : scan.takeNewFiles(0)) {
        EXPECT_EQ(f.directory, sb.path("drive/t"));
        EXPECT_EQ(f.size, 4);
        found.insert(f.name);
    }
    EXPECT_EQ(found, names);

    // The list file keeps every name without a line break, byte for byte.
    std::vector<std::string> listed;
    for (const auto& n : names)
        if (n.find_first_of("\r\n") == std::string::npos)
            listed.push_back(sb.path("drive/t/") + n);
    const std::string list = sb.path("nb.ini");
    nimbrel::writeListFile(list, listed);
    EXPECT_EQ(nimbrel::readListFile(list), listed);

    host::OpenFileSet open;
    int deleted = 0;
    for (const auto& n : found) {
        EXPECT_TRUE(host::deleteFile(sb.path("drive/t/") + n, open)) << n;
        ++deleted;
    }
    EXPECT_TRUE(fs::is_empty(sb.path("drive/t")));
    std::printf("[ figures ] %zu hostile names found, %d deleted by name, %zu kept in nb.ini\n",
                found.size(), deleted, listed.size());
}

} // namespace
