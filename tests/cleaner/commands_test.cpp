// The program's modes without a window, run as real processes with no display: --preview lists
// exactly what the unattended clean then deletes, and --scan lists what the Scan page would
// find. Neither deletes anything or writes a setting.
#include <host/storage/settings.h>

#include <host/fs/files.h>
#include <host/registry/registry.h>

#include <support/processes.h>
#include <support/sandbox.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
namespace settings = nimbrel::settings;

testsupport::Finished runWithoutDisplay(const testsupport::Sandbox& sb, const std::string& program,
                                        const std::vector<std::string>& args) {
    return testsupport::runWithoutDisplay(program, args, sb.root());
}

std::string copyProgram(const testsupport::Sandbox& sb) {
    sb.makeDirs("app");
    const std::string program = sb.path("app/Nimbrel");
    fs::copy_file(NIMBREL_PROGRAM, program);
    return program;
}

void completeKey(bool temp, std::int32_t cleaned) {
    host::Registry reg(host::RootKey::LocalMachine);
    ASSERT_TRUE(reg.openKey(settings::kKeyPath, true));
    reg.writeString(settings::kInstallDir, "/opt/nimbrel");
    for (int tag = 1; tag <= 5; ++tag)
        reg.writeBool(settings::systemFolderValueName(tag), tag == 1 && temp);
    reg.writeBool(settings::kStClean, false);
    reg.writeInteger(settings::kCleaned, cleaned);
}

// Every line "kilobytes<TAB>path" of a listing, by path; fails on a line of another form.
std::map<std::string, std::int64_t> listing(const std::string& out) {
    std::map<std::string, std::int64_t> files;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        const auto tab = line.find('\t');
        EXPECT_NE(tab, std::string::npos) << line;
        EXPECT_TRUE(files.emplace(line.substr(tab + 1), std::stoll(line.substr(0, tab))).second)
            << "listed twice: " << line;
    }
    return files;
}

// Everything but folders below `roots`, links not followed.
std::set<std::string> filesBelow(const std::vector<std::string>& roots) {
    std::set<std::string> out;
    for (const auto& root : roots) {
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            if (e.symlink_status().type() != fs::file_type::directory)
                out.insert(e.path().string());
        }
    }
    return out;
}

TEST(PreviewCommand, ListsExactlyWhatTheUnattendedCleanThenDeletes) {
    testsupport::Sandbox sb;
    const std::string program = copyProgram(sb);
    completeKey(true, 100);
    sb.writeFileOfSize("tmp/junk", 4096);
    sb.writeFileOfSize("tmp/.hidden", 1500);
    sb.writeFileOfSize("tmp/sub/deeper/small", 1023);
    sb.writeFileOfSize("tmp/ro/inside", 2048);
    ::chmod(sb.path("tmp/ro").c_str(), 0555); // the clean makes it writable first
    sb.writeFileOfSize("outside/keep", 8192);
    fs::create_symlink(sb.path("outside/keep"), sb.path("tmp/link")); // the link goes, not its file
    fs::create_symlink(sb.path("outside"), sb.path("tmp/dirlink"));
    ASSERT_EQ(::mkfifo(sb.path("tmp/fifo").c_str(), 0600), 0);
    sb.writeFileOfSize("tmp/busy", 3072);
    testsupport::FileHolder holder(sb.path("tmp/busy"), false);
    ASSERT_TRUE(holder.ok());
    sb.writeFileOfSize("tmp/others", 5120);
    if (::geteuid() == 0) {
        ASSERT_EQ(
            ::chown(sb.path("tmp/others").c_str(), testsupport::kOtherUid, testsupport::kOtherUid),
            0);
    }
    sb.writeFileOfSize("list/\xff name", 1024);
    sb.writeFileOfSize("list/nested/x", 10240);
    sb.writeFile("app/nb.ini", sb.path("list") + "\r\n");

    const std::vector<std::string> roots = {sb.path("tmp"), sb.path("list"), sb.path("outside")};
    const std::set<std::string> before = filesBelow(roots);
    const std::string hive = sb.readFile("home/.config/nimbrel/system.reg");

    const auto preview = runWithoutDisplay(sb, program, {"--preview"});
    ASSERT_EQ(preview.status, 0) << preview.err;
    const auto previewed = listing(preview.out);
    std::int64_t sum = 0;
    for (const auto& [path, kb] : previewed)
        sum += kb;
    EXPECT_EQ(preview.err, std::to_string(previewed.size()) + " files, " + std::to_string(sum) +
                               "KB would be cleaned\n");
    // Nothing deleted, nothing written.
    EXPECT_EQ(filesBelow(roots), before);
    EXPECT_EQ(sb.readFile("home/.config/nimbrel/system.reg"), hive);
    struct stat st {};
    ASSERT_EQ(::stat(sb.path("tmp/ro").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0555u);

    std::map<std::string, std::int64_t> expected = {
        {sb.path("tmp/junk"), 4},
        {sb.path("tmp/.hidden"), 1},
        {sb.path("tmp/sub/deeper/small"), 0},
        {sb.path("tmp/ro/inside"), 2},
        {sb.path("tmp/link"), 0},
        {sb.path("tmp/dirlink"), 0},
        {sb.path("list/\xff name"), 1},
        {sb.path("list/nested/x"), 10},
    };
    if (::geteuid() != 0)
        expected.emplace(sb.path("tmp/others"), 5); // the user's own file, then
    EXPECT_EQ(previewed, expected);

    const auto clean = runWithoutDisplay(sb, program, {"auto"});
    ASSERT_EQ(clean.status, 0) << clean.err;
    const std::set<std::string> after = filesBelow(roots);
    std::set<std::string> deleted;
    for (const auto& f : before) {
        if (!after.count(f))
            deleted.insert(f);
    }
    std::set<std::string> listed;
    for (const auto& [path, kb] : previewed)
        listed.insert(path);
    EXPECT_EQ(deleted, listed);
    EXPECT_TRUE(sb.exists("outside/keep"));
    host::Registry reg(host::RootKey::LocalMachine);
    ASSERT_TRUE(reg.openKey(settings::kKeyPath, false));
    EXPECT_EQ(reg.readInteger(settings::kCleaned), 100 + sum);
}

TEST(PreviewCommand, StopsWithTheCleanRunsErrorAfterTheFoldersBeforeIt) {
    testsupport::Sandbox sb;
    const std::string program = copyProgram(sb);
    completeKey(false, 0);
    sb.writeFileOfSize("a/one", 2048);
    sb.writeFileOfSize("c/three", 2048);
    sb.writeFile("app/nb.ini",
                 sb.path("a") + "\r\n" + sb.path("b") + "\r\n" + sb.path("c") + "\r\n");

    const auto run = runWithoutDisplay(sb, program, {"--preview"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "2\t" + sb.path("a/one") + "\n");
    EXPECT_EQ(run.err, "Nimbrel: " + sb.path("b") + ": File not found.\n");
    EXPECT_TRUE(sb.exists("a/one"));
    EXPECT_TRUE(sb.exists("c/three"));
}

// The preview's lines against what the unattended clean then deletes below `roots`: the same
// files, the same exit status and the same error line.
struct PreviewAndClean {
    std::set<std::string> previewed;
    std::set<std::string> deleted;
    testsupport::Finished preview;
    testsupport::Finished clean;
};

PreviewAndClean previewThenClean(const testsupport::Sandbox& sb, const std::string& program,
                                 const std::vector<std::string>& roots) {
    PreviewAndClean r;
    const std::set<std::string> before = filesBelow(roots);
    r.preview = runWithoutDisplay(sb, program, {"--preview"});
    for (const auto& [path, kb] : listing(r.preview.out))
        r.previewed.insert(path);
    EXPECT_EQ(filesBelow(roots), before) << "the preview changed something";
    r.clean = runWithoutDisplay(sb, program, {"auto"});
    const std::set<std::string> after = filesBelow(roots);
    for (const auto& f : before) {
        if (!after.count(f))
            r.deleted.insert(f);
    }
    return r;
}

// The last line of what a run wrote to standard error: its error line, or the preview's summary.
std::string errorLine(const testsupport::Finished& run) {
    return run.status == 0 ? "" : run.err;
}

void expectSame(const PreviewAndClean& r) {
    EXPECT_EQ(r.previewed, r.deleted);
    EXPECT_EQ(r.preview.status, r.clean.status) << r.preview.err << r.clean.err;
    EXPECT_EQ(errorLine(r.preview), errorLine(r.clean));
}

void setShellFolder(const char* name, const std::string& path) {
    host::Registry reg(host::RootKey::CurrentUser);
    ASSERT_TRUE(reg.openKey(settings::kShellFoldersKeyPath, true));
    reg.writeString(name, path);
}

// A target inside an earlier one: the clean's first purge takes it away, and the clean ends
// with "File not found" for it. The preview lists the same files once and ends the same way.
TEST(PreviewCommand, SeesLaterTargetsAsTheCleanLeavesThem) {
    const struct {
        const char* what;
        bool temp;             // the Temp folder (tmp/) ticked
        const char* listed[2]; // the user directory list
        int status;
        const char* missing; // the target the error names, or ""
    } cases[] = {
        {"a listed folder and one inside it", false, {"junk", "junk/sub"}, 1, "junk/sub"},
        {"the Temp folder and a listed folder inside it",
         true,
         {"tmp/inner", nullptr},
         1,
         "tmp/inner"},
        {"a listed folder and one inside it that keeps a busy file",
         false,
         {"busy", "busy/sub"},
         0,
         ""},
        {"the same folder twice", false, {"junk", "junk/"}, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::Sandbox sb;
        const std::string program = copyProgram(sb);
        completeKey(c.temp, 0);
        sb.writeFileOfSize("junk/a.txt", 2048);
        sb.writeFileOfSize("junk/sub/b.txt", 1024);
        sb.writeFileOfSize("junk/sub/deeper/c.txt", 10);
        sb.writeFileOfSize("tmp/t.txt", 3000);
        sb.writeFileOfSize("tmp/inner/i.txt", 5000);
        sb.writeFileOfSize("busy/sub/held.txt", 10);
        sb.writeFileOfSize("busy/sub/free.txt", 10);
        testsupport::FileHolder holder(sb.path("busy/sub/held.txt"), false);
        ASSERT_TRUE(holder.ok());
        std::string list;
        for (const char* l : c.listed)
            if (l)
                list += sb.path(l) + "\r\n";
        sb.writeFile("app/nb.ini", list);

        const auto r =
            previewThenClean(sb, program, {sb.path("junk"), sb.path("tmp"), sb.path("busy")});
        expectSame(r);
        EXPECT_EQ(r.clean.status, c.status);
        if (*c.missing) {
            EXPECT_EQ(r.clean.err, "Nimbrel: " + sb.path(c.missing) + ": File not found.\n");
        }
        EXPECT_FALSE(r.deleted.empty());
    }
}

// Where the clean can delete nothing, the preview lists nothing: a read-only bind mount of a
// tree, a file system of the kernel (whose files root may even write), a file something is
// mounted on and an immutable file.
TEST(PreviewCommand, ListsNothingWhereTheCleanCannotDelete) {
    testsupport::Sandbox sb;
    const std::string program = copyProgram(sb);
    completeKey(false, 0);
    sb.writeFileOfSize("data/a.txt", 2048);
    sb.writeFileOfSize("data/sub/b.txt", 1024);
    sb.makeDirs("ro");
    const bool mounted =
        ::mount(sb.path("data").c_str(), sb.path("ro").c_str(), nullptr, MS_BIND, nullptr) == 0 &&
        (::mount(nullptr, sb.path("ro").c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
                 nullptr) == 0 ||
         (::umount2(sb.path("ro").c_str(), MNT_DETACH), false));
    std::vector<std::string> listed = {"/proc/sys/vm", sb.path("w")};
    if (mounted)
        listed.push_back(sb.path("ro"));
    sb.writeFile("w/over.txt", "under");
    sb.writeFile("w/locked.txt", "locked");
    const bool fileMounted = ::mount(sb.path("data/a.txt").c_str(), sb.path("w/over.txt").c_str(),
                                     nullptr, MS_BIND, nullptr) == 0;
    bool locked = false;
    if (const int fd = ::open(sb.path("w/locked.txt").c_str(), O_RDONLY); fd >= 0) {
        int flags = 0;
        locked = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                 (flags |= FS_IMMUTABLE_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
        ::close(fd);
    }
    if (!fileMounted)
        ::unlink(sb.path("w/over.txt").c_str());
    if (!locked)
        ::unlink(sb.path("w/locked.txt").c_str());
    std::string list;
    for (const auto& l : listed)
        list += l + "\r\n";
    sb.writeFile("app/nb.ini", list);
    setShellFolder("Cache", "/proc/sys/kernel");
    {
        host::Registry reg(host::RootKey::LocalMachine);
        ASSERT_TRUE(reg.openKey(settings::kKeyPath, false));
        reg.writeBool(settings::kCache, true);
    }

    const auto preview = runWithoutDisplay(sb, program, {"--preview"});
    EXPECT_EQ(preview.status, 0) << preview.err;
    EXPECT_EQ(preview.out, "");
    EXPECT_EQ(preview.err, "0 files, 0KB would be cleaned\n");
    const auto clean = runWithoutDisplay(sb, program, {"auto"});
    EXPECT_EQ(clean.status, 0) << clean.err;
    EXPECT_TRUE(sb.exists("data/a.txt"));
    EXPECT_TRUE(sb.exists("data/sub/b.txt"));
    EXPECT_EQ(sb.exists("w/over.txt"), fileMounted);
    EXPECT_EQ(sb.exists("w/locked.txt"), locked);
    if (mounted)
        ::umount2(sb.path("ro").c_str(), MNT_DETACH);
    if (fileMounted)
        ::umount2(sb.path("w/over.txt").c_str(), MNT_DETACH);
    if (locked) {
        const int fd = ::open(sb.path("w/locked.txt").c_str(), O_RDONLY);
        int flags = 0;
        ::ioctl(fd, FS_IOC_GETFLAGS, &flags);
        flags &= ~FS_IMMUTABLE_FL;
        ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        ::close(fd);
    }
    if (!mounted || !fileMounted || !locked)
        std::printf("[ skipped ] what this machine cannot make: %s%s%s\n",
                    mounted ? "" : "a read-only bind mount; ",
                    fileMounted ? "" : "a mounted file; ", locked ? "" : "an immutable file");
}

// Random trees with random targets (nested, overlapping, missing, read-only parts, links inside
// and out, busy files, other users' files): whatever the preview lists, the clean then deletes,
// nothing more, with the same exit status and error line.
TEST(PreviewCommand, ListsWhatTheCleanDeletesOnRandomTrees) {
    const int rounds = 12;
    for (unsigned seed = 1; seed <= rounds; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
        testsupport::Sandbox sb;
        const std::string program = copyProgram(sb);
        completeKey(pick(2) == 0, 0);
        std::vector<std::string> dirs = {"r"};
        for (int i = 0; i < 14; ++i) {
            const std::string d =
                dirs[static_cast<std::size_t>(pick(static_cast<int>(dirs.size())))] + "/d" +
                std::to_string(i);
            sb.makeDirs(d);
            dirs.push_back(d);
        }
        if (pick(2) == 0)
            dirs.push_back("tmp");
        sb.makeDirs("tmp");
        sb.writeFileOfSize("outside/keep.txt", 100);
        std::vector<std::string> files;
        for (int i = 0; i < 30; ++i) {
            const std::string f =
                dirs[static_cast<std::size_t>(pick(static_cast<int>(dirs.size())))] + "/f" +
                std::to_string(i);
            switch (pick(8)) {
            case 0:
                ::symlink(sb.path("outside").c_str(), sb.path(f).c_str());
                break;
            case 1:
                ::symlink("..", sb.path(f).c_str());
                break;
            default:
                sb.writeFileOfSize(f, pick(5000));
                files.push_back(f);
            }
        }
        for (const auto& f : files) {
            if (pick(6) == 0)
                ::chmod(sb.path(f).c_str(), 0444);
            if (::geteuid() == 0 && pick(10) == 0)
                ::lchown(sb.path(f).c_str(), testsupport::kOtherUid, testsupport::kOtherUid);
        }
        for (std::size_t i = 1; i < dirs.size(); ++i)
            if (pick(8) == 0)
                ::chmod(sb.path(dirs[i]).c_str(), 0555);
        testsupport::FileHolder holder(
            sb.path(files.at(static_cast<std::size_t>(pick(static_cast<int>(files.size()))))),
            false);
        ASSERT_TRUE(holder.ok());
        std::string list;
        for (int t = pick(4) + 1; t > 0; --t) {
            const int which = pick(static_cast<int>(dirs.size()) + 1);
            list += (which == static_cast<int>(dirs.size())
                         ? sb.path("nothere")
                         : sb.path(dirs[static_cast<std::size_t>(which)])) +
                    "\r\n";
        }
        sb.writeFile("app/nb.ini", list);

        const auto r =
            previewThenClean(sb, program, {sb.path("r"), sb.path("tmp"), sb.path("outside")});
        expectSame(r);
        EXPECT_TRUE(sb.exists("outside/keep.txt"));
        for (std::size_t i = 1; i < dirs.size(); ++i)
            ::chmod(sb.path(dirs[i]).c_str(), 0755); // for the sandbox's clean-up
    }
}

TEST(ScanCommand, ListsTheStoredFileTypesInTheGivenFoldersTheirOwnFilesIncluded) {
    testsupport::Sandbox sb;
    const std::string program = copyProgram(sb);
    sb.writeFileOfSize("s/b.bak", 2048);
    sb.writeFileOfSize("s/sub/c.TMP", 3072);
    sb.writeFileOfSize("s/sub/keep.txt", 1024);
    sb.writeFileOfSize("s/sub/\xff.tmp", 1024);
    sb.writeFileOfSize("t/a.old", 1023);
    sb.writeFileOfSize("t/d.xyz", 4096);

    // The default types, the folders' own files included, in the result list's order.
    auto run = runWithoutDisplay(sb, program, {"--scan", sb.path("s"), sb.path("t") + "/"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string head = "0\t" + sb.path("t/a.old") + "\n2\t" + sb.path("s/b.bak") + "\n3\t" +
                             sb.path("s/sub/c.TMP") + "\n";
    EXPECT_EQ(run.out.substr(0, head.size()), head);
    EXPECT_EQ(listing(run.out).count(sb.path("s/sub/\xff.tmp")), 1u); // the bytes as they are
    EXPECT_EQ(listing(run.out).size(), 4u);
    EXPECT_EQ(run.err, "Found: 6Kb in 4 files\n");

    // The stored types, when there are.
    sb.writeFile("app/NBext.ini", "*.XYZ\r\n");
    run = runWithoutDisplay(sb, program, {"--scan", sb.path("s"), sb.path("t")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "4\t" + sb.path("t/d.xyz") + "\n");

    // A folder that is not there: the error, before anything is listed.
    run = runWithoutDisplay(sb, program, {"--scan", sb.path("t"), sb.path("nothere")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "Nimbrel: " + sb.path("nothere") + ": File not found.\n");

    for (const char* f : {"s/b.bak", "s/sub/c.TMP", "s/sub/\xff.tmp", "t/a.old", "t/d.xyz"})
        EXPECT_TRUE(sb.exists(f)) << f;
    EXPECT_EQ(sb.readFile("app/NBext.ini"), "*.XYZ\r\n");
}

// One folder named five ways, and a folder inside it: each file is listed once, and the total
// counts it once.
TEST(ScanCommand, ListsEachFileOnceHoweverItsFolderIsSpelt) {
    testsupport::Sandbox sb;
    const std::string program = copyProgram(sb);
    sb.writeFileOfSize("x/a.bak", 2048);
    sb.writeFileOfSize("x/sub/b.tmp", 1024);
    sb.writeFileOfSize("x/sub/deeper/c.old", 3072);
    fs::create_directory_symlink(sb.path("x"), sb.path("mylink"));
    const auto run =
        runWithoutDisplay(sb, program,
                          {"--scan", sb.path("x"), sb.root() + "//x", sb.root() + "/./x", "x",
                           sb.path("mylink"), sb.path("x/sub/.."), sb.path("x/sub")});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto listed = listing(run.out); // fails on a path listed twice
    std::set<std::string> names;
    for (const auto& [path, kb] : listed)
        EXPECT_TRUE(names.insert(path.substr(path.rfind('/'))).second) << "listed twice: " << path;
    EXPECT_EQ(names, (std::set<std::string>{"/a.bak", "/b.tmp", "/c.old"}));
    EXPECT_EQ(run.err, "Found: 6Kb in 3 files\n");
}

// Out of descriptors, the scan ends with the error and the folder it could not open, never
// with part of the files and a success.
TEST(ScanCommand, RunningOutOfDescriptorsIsAnErrorNotAShortList) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizers' own checks need descriptors, which this test takes away";
#endif
    testsupport::Sandbox sb;
    const std::string program = copyProgram(sb);
    for (int i = 0; i < 30; ++i)
        for (int j = 0; j < 30; ++j)
            sb.writeFileOfSize("s/d" + std::to_string(i) + "/e" + std::to_string(j) + "/f.tmp", 1);
    for (const int limit : {24, 10, 5}) {
        SCOPED_TRACE("ulimit -n " + std::to_string(limit));
        const auto run = runWithoutDisplay(
            sb, "/bin/sh",
            {"-c", "ulimit -n " + std::to_string(limit) + " && exec \"$0\" --scan \"$1\"", program,
             sb.path("s")});
        if (run.status == 0) {
            EXPECT_EQ(listing(run.out).size(), 900u);
            EXPECT_EQ(limit == 5, false) << "five descriptors cannot hold three levels";
            continue;
        }
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(run.err.starts_with("Nimbrel: " + sb.path("s")) &&
                    run.err.ends_with(": Too many open files.\n"))
            << run.err;
    }
}

// Folders the user may not read are passed over and counted at the end of the summary.
TEST(ScanCommand, CountsTheFoldersItCouldNotRead) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run as an ordinary user";
    testsupport::Sandbox sb;
    const std::string program = copyProgram(sb);
    const std::string top = sb.ordinaryUsersFolder("s");
    ASSERT_FALSE(top.empty());
    sb.writeFileOfSize("s/open/a.tmp", 1024);
    sb.writeFileOfSize("s/shut1/b.tmp", 1024);
    sb.writeFileOfSize("s/shut2/c.tmp", 1024);
    for (const char* d : {"s/open", "s/open/a.tmp"})
        ASSERT_EQ(::chown(sb.path(d).c_str(), testsupport::kOtherUid, testsupport::kOtherUid), 0);
    ::chmod(sb.path("s/shut1").c_str(), 0700);
    ::chmod(sb.path("s/shut2").c_str(), 0700);
    testsupport::RunOptions options;
    options.environment = testsupport::environmentWithoutDisplay();
    options.uid = testsupport::kOtherUid;
    options.workingDirectory = "/";
    const auto run = testsupport::runProgram(program, {"--scan", top}, options);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "1\t" + sb.path("s/open/a.tmp") + "\n");
    EXPECT_EQ(run.err, "Found: 1Kb in 1 files; 2 folders could not be read\n");
}

TEST(Preview, OnAFreshAccountWritesNothing) {
    // No settings folder yet: the preview reads what a first start would find (nothing ticked)
    // and leaves no folder, lock file or registry file behind.
    testsupport::Sandbox sb;
    const std::string program = copyProgram(sb);
    fs::remove_all(sb.path("home/.config/nimbrel"));
    const auto run = runWithoutDisplay(sb, program, {"--preview"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(sb.exists("home/.config/nimbrel"));
}

} // namespace
