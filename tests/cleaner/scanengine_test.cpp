// The scan engine on real trees in a sandbox: which directories are collected, which files are
// found under which pattern, and the pattern matcher itself.
#include <cleaner/core/lists.h>
#include <cleaner/core/scanengine.h>
#include <host/fs/attributes.h>
#include <host/fs/dirreader.h>
#include <host/fs/dirsearch.h>
#include <host/fs/walker.h>

#include <support/processes.h>
#include <support/sandbox.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <stdio.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using nimbrel::PatternSet;
using nimbrel::ScanEngine;

const std::vector<std::string> kDefaultPatterns = nimbrel::defaultFileTypes();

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

// A file system mounted inside the drive is neither collected nor searched. Mounting needs a
// private mount namespace, made in a child process; where that is not allowed the test skips.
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

// --- The parallel walk against the directory search --------------------------------------------

// What a scan gives, as text: the directory list, and per pattern "directory/name:size" in the
// order handed out.
struct Result {
    std::vector<std::string> directories;
    std::vector<std::vector<std::string>> files;
    bool operator==(const Result&) const = default;
};

// "" when equal, else where `got` first parts from `expected`.
std::string difference(const Result& got, const Result& expected) {
    auto first = [](const std::vector<std::string>& a, const std::vector<std::string>& b) {
        const auto [x, y] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
        return "at " + std::to_string(x - a.begin()) + " of " + std::to_string(a.size()) + "/" +
               std::to_string(b.size()) + ": got " + (x == a.end() ? "(end)" : *x) + ", expected " +
               (y == b.end() ? "(end)" : *y);
    };
    if (got.directories != expected.directories)
        return "directories " + first(got.directories, expected.directories);
    if (got.files.size() != expected.files.size())
        return "patterns";
    for (std::size_t k = 0; k < got.files.size(); ++k) {
        if (got.files[k] != expected.files[k])
            return "pattern " + std::to_string(k) + " " + first(got.files[k], expected.files[k]);
    }
    return "";
}

std::string withSize(const std::string& path) {
    struct stat st;
    return path + ":" + (::lstat(path.c_str(), &st) == 0 ? std::to_string(st.st_size) : "gone");
}

Result engineResult(const std::vector<std::string>& patterns, const std::vector<std::string>& roots,
                    nimbrel::ScanOptions options) {
    ScanEngine engine(patterns, options);
    for (const auto& r : roots)
        engine.scanDrive(r);
    Result out{engine.directories(), {}};
    for (std::size_t k = 0; k < engine.patternCount(); ++k) {
        out.files.emplace_back();
        for (const auto& f : engine.takeNewFiles(k))
            out.files.back().push_back(f.directory + "/" + f.name + ":" + std::to_string(f.size));
    }
    return out;
}

// The scan done with the directory search, one call at a time: a directory is collected when
// its listing yields ".", before what it holds, and every other entry that is not a system one
// (a mount root, a socket, FIFO or device) is listed in turn; then each pattern is searched for
// in every collected directory, passing over directories and files that are already listed.
void listDirectories(const std::string& path, bool driveRoot, std::vector<std::string>& out) {
    std::vector<std::string> entries;
    host::DirSearch search;
    for (bool more = search.findFirst(path + "/*"); more; more = search.findNext()) {
        if (!(search.current().attr & host::faSysFile))
            entries.push_back(search.current().name);
    }
    search.close();
    if (!driveRoot && std::count(entries.begin(), entries.end(), "."))
        out.push_back(path);
    for (const auto& name : entries) {
        if (name != "." && name != "..")
            listDirectories(path + "/" + name, false, out);
    }
}

Result referenceResult(const std::vector<std::string>& patterns,
                       const std::vector<std::string>& roots) {
    Result out;
    for (const auto& r : roots)
        listDirectories(r, true, out.directories);
    std::set<std::string> listed;
    for (const auto& pattern : patterns) {
        out.files.emplace_back();
        for (const auto& dir : out.directories) {
            host::DirSearch search;
            for (bool more = search.findFirst(dir + "/" + pattern); more;
                 more = search.findNext()) {
                const std::string path = dir + "/" + search.current().name;
                if (!(search.current().attr & host::faDirectory) && listed.insert(path).second)
                    out.files.back().push_back(withSize(path));
            }
        }
    }
    return out;
}

// A random tree some eight levels deep: hidden directories and directories named like
// patterns, junk and plain names in mixed letter case, names that are not UTF-8, one name in
// many folders, links to files and to directories, FIFOs, and files in the drive's root.
// Returns its directories below the root.
std::vector<std::string> buildRandomTree(const std::string& root, unsigned seed, int dirs,
                                         int files) {
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    std::filesystem::create_directories(root);
    std::vector<std::string> made;
    std::vector<int> depth;
    for (int i = 0; i < dirs; ++i) {
        std::size_t parent = made.size();
        if (!made.empty() && pick(8) != 0) {
            parent = pick(3) == 0
                         ? static_cast<std::size_t>(pick(static_cast<int>(made.size())))
                         : made.size() - 1 -
                               static_cast<std::size_t>(pick(std::min<int>(5, made.size())));
            if (depth[parent] >= 8)
                parent = made.size();
        }
        static const char* const forms[] = {"d%d", ".h%d", "sub%d.bak", "~Dir%d", "D%d"};
        char name[32];
        std::snprintf(name, sizeof name, forms[pick(5)], i);
        const bool top = parent == made.size();
        const std::string path = (top ? root : made[parent]) + "/" + name;
        if (::mkdir(path.c_str(), 0755) != 0)
            ADD_FAILURE() << "cannot make " << path;
        depth.push_back(top ? 1 : depth[parent] + 1);
        made.push_back(path);
    }
    static const char* const junk[] = {"%d.bak",     "R%d.BaK",      "~w%d.tmp",  "~lock%d",
                                       "a%d.~1",     "f%d.$$$",      "x%d.CHK",   "y%d.txt.old",
                                       "\xff%d.tmp", "sp ace%d.TMP", "Core%d.Dmp"};
    static const char* const plain[] = {"readme%d.txt", "notes%d", "img%d.png", "%d.tmp.txt",
                                        "\xc3\xa9t\xc3\xa9%d.c"};
    for (int i = 0; i < files; ++i) {
        const std::string dir =
            pick(20) == 0 ? root
                          : made[static_cast<std::size_t>(pick(static_cast<int>(made.size())))];
        char name[64];
        const int kind = pick(40);
        if (kind == 0) {
            std::snprintf(name, sizeof name, "%s", pick(2) ? "FILE_ID.DIZ" : "anti-vir.dat");
        } else if (kind < 16) {
            std::snprintf(name, sizeof name, junk[pick(11)], i);
        } else {
            std::snprintf(name, sizeof name, plain[pick(5)], i);
        }
        const std::string path = dir + "/" + name;
        if (kind == 1) {
            ::symlink("../elsewhere.tmp", path.c_str()); // found as itself
        } else if (kind == 2) {
            ::symlink(root.c_str(), (dir + "/link" + std::to_string(i)).c_str()); // never entered
        } else if (kind == 3) {
            ::mkfifo(path.c_str(), 0600);
        } else {
            const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            if (fd >= 0) {
                (void)!::ftruncate(fd, pick(6000));
                ::close(fd);
            }
        }
    }
    return made;
}

// Whatever the number of threads and however few descriptors they may keep open, the walk gives
// the directory search's own result: the same directories and files in the same order.
TEST(ScanEngine, GivesTheDirectorySearchsResultOnRandomTrees) {
    const nimbrel::ScanOptions tunings[] = {{1, 32}, {2, 32}, {8, 32}, {2, 6}, {3, 8}};
    const std::vector<std::string> firstWins = {"*.TMP", "~*.*", "*.b?k", "*"};
    for (unsigned seed = 1; seed <= 4; ++seed) {
        testsupport::Sandbox sb;
        const std::string root = sb.path("drive");
        const auto dirs = buildRandomTree(root, seed, 300, 2000);
        const std::vector<std::vector<std::string>> runs = {{root}, {root, root}, {dirs[0], root}};
        for (const auto& roots : runs) {
            const auto& patterns = seed == 4 ? firstWins : kDefaultPatterns;
            const Result expected = referenceResult(patterns, roots);
            ASSERT_GT(expected.directories.size(), 0u);
            for (const auto& tuning : tunings) {
                EXPECT_EQ(difference(engineResult(patterns, roots, tuning), expected), "")
                    << "seed " << seed << ", " << roots.size() << " drives, " << tuning.threads
                    << " threads, " << tuning.descriptors << " descriptors";
            }
        }
    }
}

// A stop ends the walk wherever it comes. What the engine then hands out is a part of the whole
// result: some of the directories, in the whole result's order, and for each of them all of its
// files and only those. A stop requested before the walk reads nothing.
TEST(ScanEngine, AStopEndsTheWalkWithAWholePartOfTheResult) {
    testsupport::Sandbox sb;
    const std::string root = sb.path("drive");
    buildRandomTree(root, 5, 400, 2500);
    const Result whole = referenceResult(kDefaultPatterns, {root});
    const auto partOfWhole = [&](const Result& part) {
        std::set<std::string> collected(part.directories.begin(), part.directories.end());
        auto at = whole.directories.begin();
        for (const std::string& dir : part.directories) {
            at = std::find(at, whole.directories.end(), dir);
            if (at == whole.directories.end())
                return "not in the whole result, or out of its order: " + dir;
        }
        for (std::size_t k = 0; k < whole.files.size(); ++k) {
            std::vector<std::string> expected;
            for (const std::string& file : whole.files[k]) {
                if (collected.count(file.substr(0, file.rfind('/'))))
                    expected.push_back(file);
            }
            if (part.files[k] != expected)
                return "the files of pattern " + std::to_string(k) + " differ";
        }
        return std::string();
    };

    std::stop_source before;
    before.request_stop();
    const Result none = engineResult(kDefaultPatterns, {root}, {4, 32, before.get_token()});
    EXPECT_TRUE(none.directories.empty());
    EXPECT_EQ(partOfWhole(none), "");

    std::mt19937 rng(11);
    int cut = 0;
    for (int round = 0; round < 24; ++round) {
        std::stop_source stop;
        const auto delay =
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, 1500)(rng));
        std::thread stopper([&] {
            std::this_thread::sleep_for(delay);
            stop.request_stop();
        });
        const Result part = engineResult(
            kDefaultPatterns, {root},
            {static_cast<unsigned>(1 + round % 8), round % 3 ? 32u : 8u, stop.get_token()});
        stopper.join();
        EXPECT_EQ(partOfWhole(part), "") << "round " << round;
        cut += part.directories.size() < whole.directories.size();
    }
    std::printf("%d of 24 walks ended early\n", cut);
}

// Directories that cannot be read are left out with everything below them, as the directory
// search leaves them out; run as an ordinary user, to whom permissions apply.
TEST(ScanEngine, LeavesOutWhatCannotBeReadLikeTheDirectorySearch) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a part as another user";
    testsupport::Sandbox sb;
    ::chmod(sb.root().c_str(), 0755);
    const std::string root = sb.path("drive");
    const auto dirs = buildRandomTree(root, 7, 200, 1000);
    for (std::size_t i = 0; i < dirs.size(); i += 9)
        ::chmod(dirs[i].c_str(), 0700);
    const int status = testsupport::runAsUser(testsupport::kOtherUid, [&] {
        const Result expected = referenceResult(kDefaultPatterns, {root});
        if (expected.directories.size() >= dirs.size())
            return 10; // nothing was locked out
        for (const auto& tuning : {nimbrel::ScanOptions{1, 32}, nimbrel::ScanOptions{4, 10}}) {
            if (!(engineResult(kDefaultPatterns, {root}, tuning) == expected))
                return 11;
        }
        return 0;
    });
    EXPECT_EQ(status, 0);
}

// What the listing hands out while the walk goes on: for each directory of the directory list
// that holds found files, its matching files in the order the directory lists them ("path:size").
// A folder with thousands of matching files, sized in parts by whichever threads have nothing
// else to do, lists the same as with one thread, and each directory takes its place in the
// directory list's order, whichever thread read it when.
TEST(ScanEngine, ListsEachFoldersFilesInTheWalksOrderAsTheyCome) {
    testsupport::Sandbox sb;
    const std::string root = sb.path("drive");
    buildRandomTree(root, 9, 200, 1500);
    for (int i = 0; i < 5000; ++i) {
        const std::string name =
            i % 3 ? "many/" + std::to_string(i) + ".tmp" : "many/keep" + std::to_string(i) + ".txt";
        sb.writeFileOfSize("drive/d0/" + name, i % 4000);
    }
    const PatternSet patterns(kDefaultPatterns);
    std::vector<std::string> expected;
    for (const std::string& dir : referenceResult(kDefaultPatterns, {root}).directories) {
        host::DirReader reader = host::DirReader::open(dir);
        for (const host::DirEntry& e : reader) {
            struct stat st;
            if (::fstatat(reader.fd(), e.name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                !S_ISDIR(st.st_mode) && patterns.firstMatch(e.view()) != PatternSet::npos)
                expected.push_back(dir + "/" + e.name + ":" + std::to_string(st.st_size));
        }
    }
    ASSERT_GT(expected.size(), 3333u);
    for (const auto& tuning : {nimbrel::ScanOptions{1, 32}, nimbrel::ScanOptions{8, 80}}) {
        SCOPED_TRACE(std::to_string(tuning.threads) + " threads");
        ScanEngine engine(kDefaultPatterns, tuning);
        std::vector<std::string> listed;
        engine.setListing([&](std::uint32_t dir, std::span<const nimbrel::Found> files) {
            if (dir == host::WalkTree::kNone)
                return; // the walk waits for its threads
            for (const nimbrel::Found& f : files)
                listed.push_back(engine.store()->directoryPath(dir) + "/" + f.name + ":" +
                                 std::to_string(f.size));
        });
        engine.scanDrive(root);
        EXPECT_EQ(listed, expected);
        std::size_t handedOut = 0;
        for (std::size_t k = 0; k < engine.patternCount(); ++k)
            handedOut += engine.takeNewFound(k).size();
        EXPECT_EQ(handedOut, expected.size());
    }
}

int openDescriptors() {
    return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                          std::filesystem::directory_iterator()));
}

// A comb: every level of a deep chain has leaves beside the way down, so that many levels wait
// with subdirectories still to open while the walk goes deeper. However the threads run, the
// descriptors open stay within the bound given, and closed directories are opened again.
TEST(ScanEngine, KeepsItsDescriptorsWithinTheBound) {
    testsupport::Sandbox sb;
    const std::string root = sb.path("drive");
    std::string path = root;
    const int levels = 150;
    for (int i = 0; i < levels; ++i) {
        for (const char* leaf : {"/a", "/b", "/c"})
            sb.writeFileOfSize(path.substr(sb.root().size() + 1) + leaf + "/x.tmp", 1);
        path += "/m";
    }
    sb.makeDirs(path.substr(sb.root().size() + 1));
    const Result expected = referenceResult(kDefaultPatterns, {root});
    ASSERT_EQ(expected.directories.size(), static_cast<std::size_t>(4 * levels));

    for (const auto& tuning :
         {nimbrel::ScanOptions{4, 12}, nimbrel::ScanOptions{2, 6}, nimbrel::ScanOptions{15, 32}}) {
        const int before = openDescriptors();
        std::atomic<bool> done{false};
        std::atomic<int> most{0};
        std::thread watch([&] {
            while (!done)
                most = std::max(most.load(), openDescriptors() - before);
        });
        const Result got = engineResult(kDefaultPatterns, {root}, tuning);
        done = true;
        watch.join();
        EXPECT_LE(most, static_cast<int>(tuning.descriptors)) << tuning.threads << " threads";
        EXPECT_EQ(difference(got, expected), "") << tuning.threads << " threads";
        EXPECT_EQ(openDescriptors(), before) << "every descriptor closed at the end";
    }
}

// A directory swapped for a link to a folder outside while the walk runs: nothing from outside
// is ever listed, whether the swap comes before the directory is opened, while its
// subdirectories wait, or while a closed ancestor is opened again.
TEST(ScanEngine, DirectoriesTurningIntoLinksListNothingFromOutside) {
    testsupport::Sandbox sb;
    for (const char* top : {"drive", "outside"}) {
        for (int i = 0; i < 20; ++i)
            sb.writeFileOfSize(std::string(top) + "/a/b/c" + std::to_string(i) + "/" +
                                   (top[0] == 'd' ? "inside.tmp" : "outside.tmp"),
                               1);
    }
    std::filesystem::create_directory_symlink(sb.path("outside"), sb.path("drive/a.link"));
    std::filesystem::create_directory_symlink(sb.path("outside/a/b"), sb.path("drive/a/b.link"));
    const std::pair<std::string, std::string> pairs[] = {
        {sb.path("drive/a"), sb.path("drive/a.link")},
        {sb.path("drive/a/b"), sb.path("drive/a/b.link")}};
    std::atomic<bool> done{false};
    std::atomic<long> swaps{0};
    std::thread swapper([&] {
        while (!done) {
            for (const auto& [real, link] : pairs)
                swaps += ::renameat2(AT_FDCWD, real.c_str(), AT_FDCWD, link.c_str(),
                                     RENAME_EXCHANGE) == 0;
        }
    });
    int scans = 0, insideFound = 0;
    for (; scans < 300; ++scans) {
        ScanEngine engine(kDefaultPatterns, {static_cast<unsigned>(1 + scans % 4), 10});
        engine.scanDrive(sb.path("drive"));
        for (const auto& f : engine.takeNewFiles(1)) {
            ASSERT_EQ(f.name, "inside.tmp") << f.directory;
            ++insideFound;
        }
    }
    done = true;
    swapper.join();
    EXPECT_GT(swaps, scans) << "the swapper hardly ran: the races prove little";
    EXPECT_GT(insideFound, 0);
}

} // namespace
