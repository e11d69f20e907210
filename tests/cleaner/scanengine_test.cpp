// The scan engine on real trees in a sandbox: which directories are collected, which files are
// found under which pattern, and the pattern matcher itself.
#include <cleaner/scanengine.h>
#include <host/files.h>

#include <support/sandbox.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using nimbrel::PatternSet;
using nimbrel::ScanEngine;

const std::vector<std::string> kDefaultPatterns = {
    "*.BAK", "*.TMP", "*.OLD", "*.~*",        "~*.*",        "*.$$$", "*.---",
    "*.GID", "*.FTG", "*.FTS", "*.FND",       "*.CHK",       "*.DMP", "*.NCH",
    "*.DA0", "*.$DB", "*.DB$", "FILE_ID.DIZ", "ANTI-VIR.DAT"};

// One found file as "k:directory-relative-to-root/name:size".
std::vector<std::string> scan(const std::vector<std::string>& patterns,
                              const std::vector<std::string>& roots, const std::string& shown) {
    ScanEngine engine(patterns);
    for (const auto& r : roots)
        engine.scanDrive(r);
    std::vector<std::string> out;
    for (std::size_t k = 0; k < engine.patternCount(); ++k) {
        for (const auto& f : engine.takeNewFiles(k)) {
            std::string dir = f.directory;
            if (dir.rfind(shown, 0) == 0)
                dir = "R" + dir.substr(shown.size());
            out.push_back(std::to_string(k) + ":" + dir + "/" + f.name + ":" +
                          std::to_string(f.size));
        }
    }
    return out;
}

TEST(PatternSet, MatchesLikeTheDirectorySearch) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    const Case cases[] = {
        {"*.BAK", "report.bak", true},
        {"*.BAK", "REPORT.Bak", true},
        {"*.BAK", ".bak", true},
        {"*.BAK", "a.b.bak", true},
        {"*.BAK", "report.bak.txt", false},
        {"*.BAK", "bak", false},
        {"*.BAK", "reportbak", false},
        {"*.TMP", "~$doc.tmp", true},
        {"*.$$$", "x.$$$", true},
        {"*.---", "x.---", true},
        {"*.---", "x.--", false},
        {"*.~*", "a.~", true},
        {"*.~*", "a.~1b", true},
        {"*.~*", "a~.b", false},
        {"~*.*", "~", true}, // ".*" also stands for no extension
        {"~*.*", "~lock", true},
        {"~*.*", "~lock.x", true},
        {"~*.*", "a~.x", false},
        {"*.*", "Makefile", true},
        {"*.*", ".hidden", true},
        {"FILE_ID.DIZ", "file_id.diz", true},
        {"FILE_ID.DIZ", "file_id.dizz", false},
        {"FILE_ID.DIZ", "xfile_id.diz", false},
        {"ANTI-VIR.DAT", "Anti-Vir.Dat", true},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"a?c",
         "a\xc3\xa9"
         "c",
         false}, // `?` is one byte
        {"*~", "notes.txt~", true},
        {"*.tar.gz", "x.TAR.GZ", true},
        {"*.tar.gz", "x.gz", false},
        {"*a*b*c", "xaxbxbxc", true},
        {"*a*b*c", "xaxbxbx", false},
        {"*", "anything", true},
        {"", "x", false},
        {"\xff*.TMP", "\xff\xfe.tmp", true}, // bytes that are not UTF-8 match as they are
        {"*.\xc3\x89", "x.\xc3\x89", true},
        {"*.\xc3\x89", "x.\xc3\xa9", false}, // only ASCII letters fold
    };
    for (const Case& c : cases) {
        PatternSet set({c.pattern});
        EXPECT_EQ(set.firstMatch(c.name) == 0, c.match) << c.pattern << " vs " << c.name;
        // The one-name matcher of the directory search agrees.
        EXPECT_EQ(host::matchesWildcard(c.pattern, c.name), c.match)
            << c.pattern << " vs " << c.name;
    }
}

TEST(PatternSet, ReportsTheFirstMatchingPatternInListOrder) {
    struct Case {
        std::vector<std::string> patterns;
        const char* name;
        std::size_t first;
    };
    const Case cases[] = {
        {kDefaultPatterns, "~WRL0001.TMP", 1}, // "*.TMP" comes before "~*.*"
        {kDefaultPatterns, "~lock", 4},
        {kDefaultPatterns, "x.~1", 3},
        {kDefaultPatterns, "FILE_ID.DIZ", 17},
        {kDefaultPatterns, "readme.txt", PatternSet::npos},
        {{"~*.*", "*.TMP"}, "~x.tmp", 0},
        {{"*.tmp", "*.TMP"}, "a.tmp", 0},       // equal patterns: the first
        {{"x*", "*.tmp", "a.tmp"}, "a.tmp", 1}, // an ending before an exact name
        {{"a.tmp", "*.tmp"}, "a.tmp", 0},
        {{"*p", "a*"}, "ap", 0},
        {{"a*", "*p"}, "ap", 0},
        {{}, "a.tmp", PatternSet::npos},
    };
    for (const Case& c : cases) {
        PatternSet set(c.patterns);
        EXPECT_EQ(set.firstMatch(c.name), c.first) << c.name;
    }
}

TEST(ScanEngine, FindsFilesBelowTheRootOnly) {
    testsupport::Sandbox sb;
    const std::string root = sb.path("drive");
    sb.writeFileOfSize("drive/top.bak", 10);            // in the drive's root: never found
    sb.writeFileOfSize("drive/a/top.bak", 1023);        // one level down: found
    sb.writeFileOfSize("drive/a/~WRL0001.TMP", 2048);   // two patterns: once, under "*.TMP"
    sb.writeFileOfSize("drive/a/keep.txt", 5);          // no pattern
    sb.writeFileOfSize("drive/.hidden/x.old", 1);       // hidden directories are entered
    sb.writeFileOfSize("drive/a/.y.old", 1);            // hidden files are found
    sb.makeDirs("drive/a/dir.bak");                     // a directory named like a pattern
    sb.writeFileOfSize("drive/a/dir.bak/inner.chk", 0); // ... is walked all the same
    sb.writeFileOfSize("drive/target/real.txt", 7);
    std::filesystem::create_symlink("../target/real.txt", sb.path("drive/a/link.tmp"));
    std::filesystem::create_symlink("../target", sb.path("drive/a/dirlink"));
    mkfifo(sb.path("drive/a/pipe.dmp").c_str(), 0600); // special files are found too

    const auto found = scan(kDefaultPatterns, {root}, root);
    const std::vector<std::string> expected = {
        "0:R/a/top.bak:1023", "1:R/a/~WRL0001.TMP:2048",
        "1:R/a/link.tmp:18", // the link itself, never its target
        "2:R/a/.y.old:1",     "2:R/.hidden/x.old:1",     "11:R/a/dir.bak/inner.chk:0",
        "12:R/a/pipe.dmp:0",
    };
    // Within a pattern the order follows the directory list, and within a directory the order
    // the directory is read in: compare as sets per pattern.
    auto sorted = [](std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    EXPECT_EQ(sorted(found), sorted(expected));
    // Patterns come out in list order.
    std::vector<int> ks;
    for (const auto& f : found)
        ks.push_back(std::stoi(f));
    EXPECT_TRUE(std::is_sorted(ks.begin(), ks.end()));
}

TEST(ScanEngine, ADirectorySwappedForALinkDuringTheWalkListsNothingFromOutside) {
    testsupport::Sandbox sb;
    const std::string root = sb.path("drive");
    sb.writeFileOfSize("drive/a/b/inside.tmp", 1);
    sb.writeFileOfSize("outside/b/outside.tmp", 1);
    ScanEngine engine(kDefaultPatterns);
    bool swapped = false;
    // Once "a" has been read (its child "b" is waiting to be walked), "a" becomes a link to a
    // folder outside that has a "b" of its own.
    engine.scanDrive(root, [&](std::size_t) {
        if (swapped || engine.directories().empty() || engine.directories().back() != root + "/a")
            return;
        std::filesystem::rename(sb.path("drive/a"), sb.path("drive/a-moved"));
        std::filesystem::create_symlink(sb.path("outside"), sb.path("drive/a"));
        swapped = true;
    });
    ASSERT_TRUE(swapped);
    for (std::size_t k = 0; k < engine.patternCount(); ++k)
        for (const auto& f : engine.takeNewFiles(k))
            EXPECT_NE(f.name, "outside.tmp") << f.directory;
}

TEST(ScanEngine, CollectsEveryDirectoryBelowTheRootDepthFirst) {
    testsupport::Sandbox sb;
    const std::string root = sb.path("drive");
    for (const char* d : {"drive/a/b/c", "drive/a/d", "drive/.h", "drive/e"})
        sb.makeDirs(d);
    std::filesystem::create_symlink("a", sb.path("drive/la")); // links are not followed
    sb.writeFileOfSize("drive/f.txt", 1);

    ScanEngine engine(kDefaultPatterns);
    std::vector<std::size_t> counts;
    engine.scanDrive(root, [&](std::size_t n) { counts.push_back(n); });
    std::vector<std::string> dirs = engine.directories();
    ASSERT_EQ(dirs.size(), 6u);
    EXPECT_EQ(std::count(dirs.begin(), dirs.end(), root), 0) << "the root is not collected";
    // Each directory comes after its parent, and a subtree is contiguous (depth first).
    for (std::size_t i = 0; i < dirs.size(); ++i) {
        const std::string parent = dirs[i].substr(0, dirs[i].rfind('/'));
        if (parent != root) {
            auto p = std::find(dirs.begin(), dirs.begin() + static_cast<long>(i), parent);
            ASSERT_NE(p, dirs.begin() + static_cast<long>(i)) << dirs[i];
            for (auto q = p + 1; q != dirs.begin() + static_cast<long>(i); ++q)
                EXPECT_EQ(q->rfind(parent + "/", 0), 0u) << *q << " inside " << parent;
        }
    }
    std::sort(dirs.begin(), dirs.end());
    EXPECT_EQ(dirs, (std::vector<std::string>{root + "/.h", root + "/a", root + "/a/b",
                                              root + "/a/b/c", root + "/a/d", root + "/e"}));

    // The count keeps rising across a second drive of the same run.
    sb.makeDirs("second/x/y");
    engine.scanDrive(sb.path("second"), [&](std::size_t n) { counts.push_back(n); });
    EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
    EXPECT_EQ(counts.back(), 8u);
    EXPECT_EQ(engine.directories().size(), 8u);
}

TEST(ScanEngine, ReportsAFileOnceWhenItsDirectoryIsWalkedTwice) {
    testsupport::Sandbox sb;
    const std::string root = sb.path("drive");
    sb.writeFileOfSize("drive/a/x.tmp", 4096);
    sb.writeFileOfSize("drive/b/x.tmp", 4096); // same name elsewhere: its own file
    const auto found = scan(kDefaultPatterns, {root, root}, root);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_NE(found[0], found[1]);
}

TEST(ScanEngine, WalksTreesDeeperThanAnyCallStackWouldAllow) {
    testsupport::Sandbox sb;
    const std::string root = sb.path("drive");
    sb.makeDirs("drive");
    // 600 levels of one-letter names.
    const int depth = 600;
    int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < depth; ++i) {
        ASSERT_EQ(mkdirat(fd, "d", 0700), 0);
        const int next = openat(fd, "d", O_RDONLY | O_DIRECTORY);
        close(fd);
        fd = next;
    }
    const int file = openat(fd, "deep.bak", O_CREAT | O_WRONLY, 0600);
    close(file);
    close(fd);

    auto openDescriptors = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                             std::filesystem::directory_iterator());
    };
    const auto before = openDescriptors();
    long most = 0;
    ScanEngine engine(kDefaultPatterns);
    engine.scanDrive(root, [&](std::size_t n) {
        if (n % 50 == 0)
            most = std::max(most, static_cast<long>(openDescriptors() - before));
    });
    EXPECT_EQ(engine.directories().size(), static_cast<std::size_t>(depth));
    EXPECT_LE(most, 32) << "a bounded window of directories open, however deep";
    const auto files = engine.takeNewFiles(0);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].name, "deep.bak");
    EXPECT_EQ(files[0].directory.size(), root.size() + 2 * depth);

    // Take the chain down here: the sandbox's own clean-up is not made for such depths.
    std::string path = files[0].directory;
    unlink((path + "/deep.bak").c_str());
    for (; path.size() > root.size(); path.resize(path.size() - 2))
        ASSERT_EQ(rmdir(path.c_str()), 0) << path.size();
}

// A file system mounted inside the drive is neither collected nor searched. Mounting needs a
// private mount namespace, made in a child process; where that is not allowed the test skips.
TEST(ScanEngine, WalksPathsLongerThanThePathLimit) {
    testsupport::Sandbox sb;
    const std::string root = sb.path("drive");
    sb.makeDirs("drive");
    // 100 levels of 200-byte names: the deepest path is about 20 KB, far past PATH_MAX.
    const std::string name(200, 'n');
    const int depth = 100;
    int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < depth; ++i) {
        ASSERT_EQ(mkdirat(fd, name.c_str(), 0700), 0);
        const int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        close(fd);
        fd = next;
    }
    close(openat(fd, "deep.tmp", O_CREAT | O_WRONLY, 0600));
    close(fd);

    ScanEngine engine(kDefaultPatterns);
    engine.scanDrive(root);
    EXPECT_EQ(engine.directoryCount(), static_cast<std::size_t>(depth));
    const auto files = engine.takeNewFiles(1);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].name, "deep.tmp");
    EXPECT_EQ(files[0].directory.size(), root.size() + 201 * depth);

    // Take the chain down from the top with descriptors: the sandbox's clean-up works by path.
    const int top = open(root.c_str(), O_RDONLY | O_DIRECTORY);
    std::vector<int> fds{top};
    for (int i = 0; i < depth; ++i)
        fds.push_back(openat(fds.back(), name.c_str(), O_RDONLY | O_DIRECTORY));
    ASSERT_EQ(unlinkat(fds.back(), "deep.tmp", 0), 0);
    for (int i = depth; i > 0; --i) {
        close(fds[static_cast<std::size_t>(i)]);
        ASSERT_EQ(unlinkat(fds[static_cast<std::size_t>(i) - 1], name.c_str(), AT_REMOVEDIR), 0);
    }
    close(top);
}

TEST(ScanEngine, DoesNotEnterAnotherFileSystem) {
    testsupport::Sandbox sb;
    const std::string root = sb.path("drive");
    sb.writeFileOfSize("drive/a/outside.tmp", 1);
    sb.makeDirs("drive/a/mnt");
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(fds[0]);
        std::string out;
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", sb.path("drive/a/mnt").c_str(), "tmpfs", 0, nullptr) != 0) {
            out = "skip";
        } else {
            mkdir(sb.path("drive/a/mnt/sub").c_str(), 0700);
            close(open(sb.path("drive/a/mnt/sub/inside.tmp").c_str(), O_CREAT | O_WRONLY, 0600));
            ScanEngine engine(kDefaultPatterns);
            engine.scanDrive(root);
            for (const auto& d : engine.directories())
                out += "D" + d.substr(root.size()) + "\n";
            for (const auto& f : engine.takeNewFiles(1))
                out += "F" + f.directory.substr(root.size()) + "/" + f.name + "\n";
        }
        (void)!write(fds[1], out.data(), out.size());
        _exit(0);
    }
    close(fds[1]);
    std::string got;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        got.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    if (got == "skip")
        GTEST_SKIP() << "no permission to mount a file system here";
    EXPECT_EQ(got, "D/a\nF/a/outside.tmp\n");
}

} // namespace
