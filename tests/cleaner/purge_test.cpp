// The directory purge on real trees in a temporary sandbox.

#include <cleaner/core/purge.h>
#include <host/base/errors.h>
#include <host/fs/dirreader.h>
#include <host/fs/files.h>
#include <support/processes.h>
#include <support/sandbox.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using nimbrel::purgeDirectory;
using testsupport::Sandbox;

namespace {

struct Reported {
    std::vector<std::string> names;
    std::map<std::string, int> kb;
    long long total = 0;
    nimbrel::PurgeReport callback() {
        return [this](std::string_view name, std::int32_t k) {
            names.emplace_back(name);
            kb[std::string(name)] = k;
            total += k;
        };
    }
};

bool isEmptyDir(const std::string& path) {
    return fs::is_directory(path) && fs::is_empty(path);
}

int openDescriptors() {
    int n = 0;
    for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
        (void)e;
        ++n;
    }
    return n;
}

// The names in a folder, in the order the file system lists them.
std::vector<std::string> listingOrder(const std::string& dir) {
    std::vector<std::string> names;
    host::DirReader reader = host::DirReader::open(dir);
    for (const host::DirEntry& e : reader)
        names.emplace_back(e.name);
    EXPECT_EQ(reader.error(), 0) << dir;
    return names;
}

bool isFolder(const std::string& path) {
    return fs::is_directory(fs::symlink_status(path));
}

// Every file below `dir`, as a path below it, in the order the purge meets them: each folder's
// entries as listed, a subdirectory's files where the subdirectory is listed. With
// `filesFirst`, in the order of a purge that deleted a folder's files before it entered any of
// its subdirectories.
std::vector<std::string> filesInPurgeOrder(const std::string& dir, bool filesFirst = false,
                                           const std::string& below = "") {
    std::vector<std::string> files, inFolders;
    for (const std::string& name : listingOrder(dir)) {
        const std::string relative = below.empty() ? name : below + "/" + name;
        if (!isFolder(dir + "/" + name)) {
            files.push_back(relative);
            continue;
        }
        const auto inner = filesInPurgeOrder(dir + "/" + name, filesFirst, relative);
        auto& into = filesFirst ? inFolders : files;
        into.insert(into.end(), inner.begin(), inner.end());
    }
    files.insert(files.end(), inFolders.begin(), inFolders.end());
    return files;
}

std::string bareName(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

// A tree whose folders mix files and subdirectories, every name in it unique:
// fN, dK/dKfN, dK/dKn/dKnN.
void makeMixedTree(const Sandbox& sb, const std::string& top, int files, int folders) {
    for (int i = 0; i < files; ++i)
        sb.writeFile(top + "/f" + std::to_string(i), "x");
    for (int k = 0; k < folders; ++k) {
        const std::string d = "d" + std::to_string(k);
        for (int i = 0; i < 4; ++i)
            sb.writeFile(top + "/" + d + "/" + d + "f" + std::to_string(i), "x");
        for (int i = 0; i < 2; ++i)
            sb.writeFile(top + "/" + d + "/" + d + "n/" + d + "n" + std::to_string(i), "x");
    }
}

TEST(Purge, FileSizesCountWholeKilobytesPerFile) {
    Sandbox sb;
    const struct {
        const char* name;
        long long size;
        int kb;
    } cases[] = {{"empty", 0, 0},    {"a1023", 1023, 0}, {"a1024", 1024, 1},
                 {"a2047", 2047, 1}, {"a2048", 2048, 2}, {"big", 3 * 1024 * 1024 + 5, 3072}};
    for (const auto& c : cases)
        sb.writeFileOfSize(std::string("t/") + c.name, c.size);
    Reported r;
    purgeDirectory(sb.path("t"), r.callback());
    for (const auto& c : cases) {
        ASSERT_EQ(r.kb.count(c.name), 1u) << c.name;
        EXPECT_EQ(r.kb[c.name], c.kb) << c.name;
    }
    EXPECT_EQ(r.total, 3072 + 1 + 1 + 2);
    EXPECT_TRUE(isEmptyDir(sb.path("t")));
}

TEST(Purge, LargeFileCountsItsTrueSize) {
    Sandbox sb;
    sb.makeDirs("t");
    const std::string path = sb.path("t/sparse");
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 5LL * 1024 * 1024 * 1024 + 100), 0); // 5 GiB, sparse
    ::close(fd);
    Reported r;
    purgeDirectory(sb.path("t"), r.callback());
    EXPECT_EQ(r.kb["sparse"], 5 * 1024 * 1024);
}

TEST(Purge, ReadOnlyHiddenAndOddNamesAreDeletedAndCounted) {
    Sandbox sb;
    sb.writeFileOfSize("t/readonly.txt", 4096);
    sb.writeFileOfSize("t/.hidden", 2048);
    const std::string odd = std::string("bad\xff\xfe name\n");
    sb.writeFileOfSize("t/" + odd, 1024);
    sb.writeFileOfSize("t/rodir/inner", 1024);
    ::chmod(sb.path("t/readonly.txt").c_str(), 0444);
    ::chmod(sb.path("t/rodir").c_str(), 0555);
    Reported r;
    purgeDirectory(sb.path("t"), r.callback());
    EXPECT_EQ(r.kb["readonly.txt"], 4);
    EXPECT_EQ(r.kb[".hidden"], 2);
    EXPECT_EQ(r.kb[odd], 1);
    EXPECT_EQ(r.kb["inner"], 1);
    EXPECT_EQ(r.total, 8);
    EXPECT_TRUE(isEmptyDir(sb.path("t")));
}

TEST(Purge, TreeGoesBottomUpAndTheTopStays) {
    Sandbox sb;
    sb.writeFile("t/f0", "x");
    sb.writeFile("t/a/f1", "x");
    sb.writeFile("t/a/b/f2", "x");
    sb.writeFile("t/a/b/c/f3", "x");
    sb.makeDirs("t/a/b/c/emptydir");
    Reported r;
    purgeDirectory(sb.path("t"), r.callback());
    EXPECT_EQ(r.names.size(), 4u);
    EXPECT_TRUE(isEmptyDir(sb.path("t")));
}

// A folder is purged entry by entry in the order the file system lists it: a subdirectory is
// emptied and removed where it is listed, before the entries listed after it. The clean reports
// its deleted files in that order and the preview lists them in it. A subdirectory that vanishes
// before its turn (moved away while the first file goes) is passed over, and the entries after
// it go all the same.
TEST(Purge, EntriesGoInListingOrderEachSubdirectoryInItsPlace) {
    const struct {
        const char* what;
        bool preview;
        bool vanish;
    } cases[] = {
        {"clean", false, false},
        {"preview", true, false},
        {"clean, a subdirectory vanishes", false, true},
        {"preview, a subdirectory vanishes", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox sb;
        makeMixedTree(sb, "t", 12, 3);
        const std::string top = sb.path("t");
        std::vector<std::string> expected = filesInPurgeOrder(top);
        ASSERT_NE(expected, filesInPurgeOrder(top, true))
            << "the file system lists every subdirectory after the files: no order to show";
        const std::vector<std::string> topLevel = listingOrder(top);
        auto isDir = [&](std::size_t i) { return isFolder(top + "/" + topLevel[i]); };

        // The one that vanishes: a subdirectory listed after another entry, with a file after it.
        std::string gone;
        for (std::size_t i = 1; c.vanish && gone.empty() && i < topLevel.size(); ++i) {
            for (std::size_t j = i + 1; isDir(i) && j < topLevel.size(); ++j)
                if (!isDir(j))
                    gone = topLevel[i];
        }
        if (c.vanish) {
            ASSERT_FALSE(gone.empty()) << "no subdirectory listed between other entries";
            std::erase_if(expected,
                          [&](const std::string& f) { return f.starts_with(gone + "/"); });
        }

        // At each report: the top's subdirectories still there. Those listed before the entry
        // that holds the file (or is the file) are gone in a clean.
        std::vector<std::string> names, paths, folders, expectedFolders;
        auto foldersThere = [&](std::size_t until) {
            std::string there;
            for (std::size_t i = 0; i < topLevel.size(); ++i)
                if (topLevel[i] != gone && isDir(i) && (i >= until || c.preview))
                    there += topLevel[i] + " ";
            return there;
        };
        for (const std::string& f : expected) {
            const std::string first = f.substr(0, f.find('/'));
            expectedFolders.push_back(foldersThere(
                std::find(topLevel.begin(), topLevel.end(), first) - topLevel.begin()));
        }
        const nimbrel::PurgeReport report = [&](std::string_view name, std::int64_t) {
            if (!gone.empty() && names.empty())
                fs::rename(top + "/" + gone, sb.path("moved"));
            names.emplace_back(name);
            std::string there;
            for (std::size_t i = 0; i < topLevel.size(); ++i)
                if (topLevel[i] != gone && isFolder(top + "/" + topLevel[i]))
                    there += topLevel[i] + " ";
            folders.push_back(there);
        };
        nimbrel::Deletion deletion;
        nimbrel::PreviewRecord record(
            [&](const std::string& path, std::int64_t) { paths.push_back(path); });
        purgeDirectory(top, report, c.preview ? static_cast<nimbrel::Removal&>(record) : deletion);

        std::vector<std::string> expectedNames, expectedPaths;
        for (const std::string& f : expected) {
            expectedNames.push_back(bareName(f));
            expectedPaths.push_back(top + "/" + f);
        }
        EXPECT_EQ(names, expectedNames);
        EXPECT_EQ(folders, expectedFolders);
        EXPECT_EQ(paths, c.preview ? expectedPaths : std::vector<std::string>{});
        EXPECT_EQ(isEmptyDir(top), !c.preview);
        if (c.vanish) {
            EXPECT_EQ(filesInPurgeOrder(sb.path("moved")).size(), 6u) << "the moved folder changed";
        }
    }
}

TEST(Purge, EmptyDirectoryReportsNothingAndStays) {
    Sandbox sb;
    sb.makeDirs("t");
    Reported r;
    purgeDirectory(sb.path("t"), r.callback());
    EXPECT_TRUE(r.names.empty());
    EXPECT_TRUE(isEmptyDir(sb.path("t")));
}

TEST(Purge, FileHeldOpenByThisProcessKeepsItsDirectoryChain) {
    Sandbox sb;
    sb.writeFile("t/a/b/held.txt", "keep me");
    sb.writeFile("t/a/b/other.txt", "x");
    sb.writeFile("t/a/c/gone.txt", "x");
    sb.writeFile("t/top.txt", "x");
    const int fd = ::open(sb.path("t/a/b/held.txt").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    Reported r;
    purgeDirectory(sb.path("t"), r.callback());
    ::close(fd);
    EXPECT_EQ(sb.readFile("t/a/b/held.txt"), "keep me");
    EXPECT_FALSE(sb.exists("t/a/b/other.txt"));
    EXPECT_FALSE(sb.exists("t/a/c"));
    EXPECT_FALSE(sb.exists("t/top.txt"));
    EXPECT_EQ(r.kb.count("held.txt"), 0u);
    EXPECT_EQ(r.names.size(), 3u);
}

TEST(Purge, FilesHeldOrMappedByAnotherProcessStay) {
    Sandbox sb;
    sb.writeFile("t/open.bin", "open");
    sb.writeFile("t/mapped.bin", "mapped");
    sb.writeFile("t/free.bin", "free");
    testsupport::FileHolder opened(sb.path("t/open.bin"), false);
    testsupport::FileHolder mapped(sb.path("t/mapped.bin"), true);
    ASSERT_TRUE(opened.ok());
    ASSERT_TRUE(mapped.ok());
    Reported r;
    purgeDirectory(sb.path("t"), r.callback());
    EXPECT_TRUE(sb.exists("t/open.bin"));
    EXPECT_TRUE(sb.exists("t/mapped.bin"));
    EXPECT_FALSE(sb.exists("t/free.bin"));
    EXPECT_EQ(r.names, std::vector<std::string>{"free.bin"});
}

TEST(Purge, LeavesTheCurrentDirectoryAndRefusesRelativeTargets) {
    Sandbox sb;
    sb.writeFile("one/sub/f", "x");
    sb.writeFile("one/rel/f", "x");
    ASSERT_EQ(::chdir(sb.path("one").c_str()), 0);
    sb.makeDirs("elsewhere");
    ASSERT_EQ(::chdir(sb.path("elsewhere").c_str()), 0);
    purgeDirectory(sb.path("one"), {});
    EXPECT_EQ(host::currentDirectory(), sb.path("elsewhere"));
    // What a relative target names depends on where the program happens to be: refused, and
    // nothing changes.
    sb.writeFile("elsewhere/rel/f", "x");
    try {
        purgeDirectory("rel", {});
        ADD_FAILURE() << "a relative target was purged";
    } catch (const host::InOutError& e) {
        EXPECT_STREQ(e.what(), "File access denied");
    }
    EXPECT_EQ(host::currentDirectory(), sb.path("elsewhere"));
    EXPECT_TRUE(sb.exists("elsewhere/rel/f"));
}

TEST(Purge, SymbolicLinksAreRemovedNeverFollowed) {
    Sandbox sb;
    sb.writeFile("outside/precious.txt", "precious");
    sb.writeFile("outside/dir/deep.txt", "deep");
    sb.makeDirs("t");
    fs::create_directory_symlink(sb.path("outside"), sb.path("t/linkdir"));
    fs::create_symlink(sb.path("outside/precious.txt"), sb.path("t/linkfile"));
    fs::create_symlink(sb.path("nowhere"), sb.path("t/dangling"));
    ::chmod(sb.path("outside/precious.txt").c_str(), 0444);
    Reported r;
    purgeDirectory(sb.path("t"), r.callback());
    EXPECT_TRUE(isEmptyDir(sb.path("t")));
    EXPECT_EQ(sb.readFile("outside/precious.txt"), "precious");
    EXPECT_EQ(sb.readFile("outside/dir/deep.txt"), "deep");
    struct stat st;
    ASSERT_EQ(::stat(sb.path("outside/precious.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u) << "the link's target must not be made writable";
}

TEST(Purge, TargetThatCannotBeEnteredRaises) {
    Sandbox sb;
    sb.writeFile("file.txt", "x");
    const struct {
        std::string path;
        int code;
        const char* message;
    } cases[] = {
        {"", 2, "File not found"},
        {sb.path("missing"), 2, "File not found"},
        {sb.path("file.txt"), 3, "Invalid filename"},
    };
    for (const auto& c : cases) {
        try {
            purgeDirectory(c.path, {});
            ADD_FAILURE() << "no error for '" << c.path << "'";
        } catch (const host::InOutError& e) {
            EXPECT_EQ(e.code(), c.code) << c.path;
            EXPECT_STREQ(e.what(), c.message) << c.path;
        }
    }
    EXPECT_EQ(sb.readFile("file.txt"), "x");
}

TEST(Purge, FifoAndLiveSocketStay) {
    Sandbox sb;
    sb.makeDirs("t");
    ASSERT_EQ(::mkfifo(sb.path("t/fifo").c_str(), 0644), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    ASSERT_EQ(::chdir(sb.path("t").c_str()), 0); // a short relative name fits sun_path
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "sock");
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(sock, 1), 0);
    sb.writeFile("t/plain", "x");
    Reported r;
    purgeDirectory(sb.path("t"), r.callback());
    ::close(sock);
    EXPECT_TRUE(fs::is_fifo(sb.path("t/fifo")));
    EXPECT_TRUE(fs::is_socket(sb.path("t/sock")));
    EXPECT_FALSE(sb.exists("t/plain"));
    EXPECT_EQ(r.names, std::vector<std::string>{"plain"});
}

TEST(Purge, AnotherUsersEntriesArePassedOver) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give entries to another user";
    Sandbox sb;
    sb.writeFile("t/theirs/inside.txt", "theirs");
    sb.writeFile("t/theirs/sub/deeper.txt", "theirs");
    sb.writeFile("t/theirfile.txt", "theirs");
    sb.writeFile("t/mine/f", "x");
    for (const char* p : {"t/theirs", "t/theirs/inside.txt", "t/theirs/sub", "t/theirfile.txt"})
        ASSERT_EQ(::lchown(sb.path(p).c_str(), testsupport::kOtherUid, testsupport::kOtherUid), 0);
    Reported r;
    purgeDirectory(sb.path("t"), r.callback());
    EXPECT_EQ(sb.readFile("t/theirs/inside.txt"), "theirs");
    EXPECT_EQ(sb.readFile("t/theirs/sub/deeper.txt"), "theirs");
    EXPECT_EQ(sb.readFile("t/theirfile.txt"), "theirs");
    EXPECT_FALSE(sb.exists("t/mine"));
    EXPECT_EQ(r.names, std::vector<std::string>{"f"});
}

// A subdirectory that cannot be entered ends the purge where it is listed, at every level: the
// files met before it are gone, those listed after it (in its folder and in the folders above)
// stay. The preview lists exactly the files the clean deletes and ends with the same error.
// Run as an ordinary user, to whom a folder without permissions is closed.
TEST(Purge, SubdirectoryThatCannotBeEnteredEndsThePurgeWhereItIsListed) {
    Sandbox sb;
    const std::string top = sb.ordinaryUsersFolder("t");
    const std::string out = sb.ordinaryUsersFolder("out");
    ASSERT_FALSE(top.empty());
    ASSERT_FALSE(out.empty());
    // t/fN, t/dK/dKfN, t/dK/dKn/...: the locked folder is a dKn, one level down.
    makeMixedTree(sb, "t", 10, 3);
    if (::geteuid() == 0) {
        for (const auto& e : fs::recursive_directory_iterator(top))
            ASSERT_EQ(::lchown(e.path().c_str(), testsupport::kOtherUid, testsupport::kOtherUid),
                      0);
    }
    // The locked folder: a dKn with files met before it, a file listed after it in its dK, and
    // a file listed after that dK in the top.
    const std::vector<std::string> order = filesInPurgeOrder(top);
    std::string locked;
    std::vector<std::string> deleted, kept;
    for (const std::string& outer : listingOrder(top)) {
        const std::string candidate = outer + "/" + outer + "n";
        const auto inside = std::find_if(order.begin(), order.end(), [&](const std::string& f) {
            return f.starts_with(candidate + "/");
        });
        const auto after = [&](const auto& pred) { return std::any_of(inside, order.end(), pred); };
        if (inside == order.begin() || inside == order.end() ||
            !after([](const std::string& f) { return f.find('/') == std::string::npos; }) ||
            !after([&](const std::string& f) {
                return f.starts_with(outer + "/") && !f.starts_with(candidate + "/");
            }))
            continue;
        locked = candidate;
        deleted.assign(order.begin(), inside);
        kept.assign(inside, order.end());
        break;
    }
    ASSERT_FALSE(locked.empty()) << "no folder listed between files in this file system";
    ASSERT_EQ(::chmod((top + "/" + locked).c_str(), 0), 0);

    const int status = testsupport::runAsOrdinaryUser([&] {
        std::ofstream report(out + "/report");
        auto purge = [&](nimbrel::Removal& removal) {
            try {
                purgeDirectory(
                    top, [&](std::string_view name, std::int64_t) { report << name << "\n"; },
                    removal);
                report << "no error\n";
            } catch (const host::InOutError& e) {
                report << e.code() << " " << e.what() << " " << e.path() << "\n";
            }
        };
        nimbrel::PreviewRecord record(
            [&](const std::string& path, std::int64_t) { report << path << "\n"; });
        report << "preview:\n";
        purge(record);
        report << "clean:\n";
        nimbrel::Deletion deletion;
        purge(deletion);
        return report ? 0 : 1;
    });
    ASSERT_EQ(status, 0);
    ::chmod((top + "/" + locked).c_str(), 0700);

    // The preview's lines (each file twice: its path, then its name as the clean reports it).
    std::string expected = "preview:\n";
    for (const std::string& f : deleted)
        expected += top + "/" + f + "\n" + bareName(f) + "\n";
    expected += "5 File access denied " + top + "\nclean:\n";
    for (const std::string& f : deleted)
        expected += bareName(f) + "\n";
    expected += "5 File access denied " + top + "\n";
    EXPECT_EQ(sb.readFile("out/report"), expected);
    for (const std::string& f : deleted)
        EXPECT_FALSE(sb.exists("t/" + f)) << f;
    // Everything met from the locked folder on: in it, after it in its folder, after its folder
    // in the top.
    for (const std::string& f : kept)
        EXPECT_TRUE(sb.exists("t/" + f)) << f;
}

// As an ordinary user, where permissions matter: a read-only folder is made writable so its
// files can go, and then removed; a read-only file goes too.
TEST(Purge, ReadOnlyFolderOfAnOrdinaryUserIsEmptiedAndRemoved) {
    Sandbox sb;
    const std::string top = sb.ordinaryUsersFolder("t");
    ASSERT_FALSE(top.empty());
    const int status = testsupport::runAsOrdinaryUser([&] {
        if (::mkdir((top + "/ro").c_str(), 0755) != 0)
            return 10;
        for (const char* f : {"/ro/a", "/ro/b", "/plain"}) {
            const int fd = ::open((top + f).c_str(), O_CREAT | O_WRONLY, 0444);
            if (fd < 0)
                return 11;
            ::close(fd);
        }
        if (::chmod((top + "/ro").c_str(), 0555) != 0)
            return 12;
        int files = 0;
        purgeDirectory(top, [&](std::string_view, std::int32_t) { ++files; });
        return files == 3 ? 0 : 20 + files;
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(isEmptyDir(sb.path("t")));
}

TEST(Purge, MountPointsInsideTheTargetAreNeitherEnteredNorRemoved) {
    Sandbox sb;
    sb.writeFile("elsewhere/keep.txt", "keep");
    sb.makeDirs("t/bound");
    sb.makeDirs("t/tmpfs");
    sb.writeFile("t/f", "x");
    if (::mount(sb.path("elsewhere").c_str(), sb.path("t/bound").c_str(), nullptr, MS_BIND,
                nullptr) != 0)
        GTEST_SKIP() << "cannot mount here: " << std::strerror(errno);
    const bool tmpfs = ::mount("tmpfs", sb.path("t/tmpfs").c_str(), "tmpfs", 0, "size=1m") == 0;
    if (tmpfs)
        sb.writeFile("t/tmpfs/on-tmpfs.txt", "keep");
    purgeDirectory(sb.path("t"), {});
    EXPECT_EQ(sb.readFile("elsewhere/keep.txt"), "keep");
    EXPECT_EQ(sb.readFile("t/bound/keep.txt"), "keep");
    if (tmpfs) {
        EXPECT_EQ(sb.readFile("t/tmpfs/on-tmpfs.txt"), "keep");
    }
    EXPECT_FALSE(sb.exists("t/f"));
    ::umount2(sb.path("t/bound").c_str(), MNT_DETACH);
    if (tmpfs)
        ::umount2(sb.path("t/tmpfs").c_str(), MNT_DETACH);
}

// 3,000 levels of 200-character names: the path is far beyond PATH_MAX, and the purge must
// still empty it with a bounded number of descriptors open.
TEST(Purge, DeepTreeWithLongNamesUsesFewDescriptors) {
    Sandbox sb;
    sb.makeDirs("t");
    const std::string name(200, 'd');
    constexpr int kLevels = 3000;
    int fd = ::open(sb.path("t").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    for (int i = 0; i < kLevels; ++i) {
        ASSERT_EQ(::mkdirat(fd, name.c_str(), 0755), 0);
        if (i % 100 == 0) {
            const int f = ::openat(fd, "file", O_CREAT | O_WRONLY, 0644);
            ASSERT_GE(f, 0);
            ::close(f);
        }
        const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        ASSERT_GE(next, 0);
        fd = next;
    }
    ::close(fd);
    const int before = openDescriptors();
    int peak = 0;
    int files = 0;
    purgeDirectory(sb.path("t"), [&](std::string_view, std::int32_t) {
        ++files;
        peak = std::max(peak, openDescriptors());
    });
    EXPECT_EQ(files, kLevels / 100);
    EXPECT_LE(peak - before, 40) << "descriptors open while purging";
    EXPECT_TRUE(isEmptyDir(sb.path("t")));
}

} // namespace

namespace {

// The system root is never emptied. Shown in a child whose root is a sandbox folder, so that a
// fault could only ever reach the sandbox.
TEST(Purge, TheSystemRootIsRefused) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to change the root directory";
    Sandbox sb;
    sb.writeFile("jail/keep.txt", "keep");
    const std::string jail = sb.path("jail");
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chroot(jail.c_str()) != 0 || ::chdir("/") != 0)
            ::_exit(10);
        try {
            purgeDirectory("/", {});
        } catch (const host::InOutError& e) {
            ::_exit(e.code() == 5 ? 0 : 11);
        }
        ::_exit(12);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 10)
        GTEST_SKIP() << "cannot change the root directory here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(sb.readFile("jail/keep.txt"), "keep");
}

} // namespace
