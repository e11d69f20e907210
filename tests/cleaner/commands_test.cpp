// The program's modes without a window, run as real processes with no display: --preview lists
// exactly what the unattended clean then deletes, and --scan lists what the Scan page would
// find. Neither deletes anything or writes a setting.
#include <host/storage/settings.h>

#include <host/fs/files.h>
#include <host/registry/registry.h>

#include <support/processes.h>
#include <support/sandbox.h>

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

// A path as a line carries it, read back as a script reads it (bash's printf %b, Python's
// codecs.escape_decode): \\ for a backslash, \n, \t and \xHH. Fails on any other escape.
std::string unescaped(const std::string& field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            out += field[i];
            continue;
        }
        const char next = i + 1 < field.size() ? field[i + 1] : '\0';
        if (next == '\\' || next == 'n' || next == 't') {
            out += next == 'n' ? '\n' : next == 't' ? '\t' : '\\';
            ++i;
        } else if (next == 'x' && i + 3 < field.size()) {
            out += static_cast<char>(std::stoi(field.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            ADD_FAILURE() << "not an escape of the line form: " << field.substr(i);
        }
    }
    return out;
}

// The records of a listing in the line form ("kilobytes<TAB>path", the path read back), in
// order; fails on a line of another form.
std::vector<std::pair<std::string, std::int64_t>> records(const std::string& out) {
    std::vector<std::pair<std::string, std::int64_t>> files;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        const auto tab = line.find('\t');
        EXPECT_NE(tab, std::string::npos) << line;
        files.emplace_back(unescaped(line.substr(tab + 1)), std::stoll(line.substr(0, tab)));
    }
    return files;
}

// The same by path; fails on a path listed twice.
std::map<std::string, std::int64_t> listing(const std::string& out) {
    std::map<std::string, std::int64_t> files;
    for (const auto& [path, kb] : records(out))
        EXPECT_TRUE(files.emplace(path, kb).second) << "listed twice: " << path;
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
    sb.writeFileOfSize("s/sub/deeper/e.$$$", 5120);
    sb.writeFileOfSize("t/a.old", 1023);
    sb.writeFileOfSize("t/d.xyz", 4096);

    // The default types, the folders' own files included, in the walk's order: root by root,
    // a folder's files before those of the folders in it.
    auto run = runWithoutDisplay(sb, program, {"--scan", sb.path("s"), sb.path("t") + "/"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto listed = records(run.out);
    std::vector<std::string> order;
    for (const auto& [path, kb] : listed)
        order.push_back(path.substr(sb.root().size() + 1));
    ASSERT_EQ(order.size(), 5u) << run.out;
    EXPECT_EQ(order[0], "s/b.bak");
    EXPECT_EQ(std::set<std::string>(order.begin() + 1, order.begin() + 3),
              (std::set<std::string>{"s/sub/c.TMP", "s/sub/\xff.tmp"})); // as the folder lists them
    EXPECT_EQ(order[3], "s/sub/deeper/e.$$$");
    EXPECT_EQ(order[4], "t/a.old");
    EXPECT_EQ(listing(run.out),
              (std::map<std::string, std::int64_t>{{sb.path("s/b.bak"), 2},
                                                   {sb.path("s/sub/c.TMP"), 3},
                                                   {sb.path("s/sub/\xff.tmp"), 1},
                                                   {sb.path("s/sub/deeper/e.$$$"), 5},
                                                   {sb.path("t/a.old"), 0}}));
    EXPECT_NE(run.out.find(sb.path("s/sub/\\xff.tmp") + "\n"), std::string::npos)
        << "the byte escaped: " << run.out;
    EXPECT_EQ(run.err, "Found: 11KB in 5 files\n");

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
    // One whose name holds a newline and a terminal's escape: still one line, and nothing in it
    // that a terminal would act on.
    run = runWithoutDisplay(sb, program, {"--scan", sb.path("no\nfake line\x1b[2J\\")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Nimbrel: " + sb.path("no\\nfake line\\x1b[2J\\\\") + ": File not found.\n");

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
    EXPECT_EQ(run.err, "Found: 6KB in 3 files\n");
}

// Out of descriptors, the scan ends with the error and the folder it could not open, never
// with part of the files and a success; the lines written before the error name real files.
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
        const auto listed = listing(run.out);
        if (run.status == 0) {
            EXPECT_EQ(listed.size(), 900u);
            EXPECT_EQ(limit == 5, false) << "five descriptors cannot hold three levels";
            continue;
        }
        EXPECT_EQ(run.status, 1);
        EXPECT_LT(listed.size(), 900u);
        for (const auto& [path, kb] : listed)
            EXPECT_TRUE(std::filesystem::exists(path)) << path;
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
    EXPECT_EQ(run.err, "Found: 1KB in 1 files; 2 folders could not be read\n");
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

// --- Listings a script can trust, on a terminal and in a pipe -----------------------------------

// The records of the -0 form: "kilobytes<TAB>path<NUL>", the path's bytes as they are.
std::set<std::string> nullRecords(const std::string& out) {
    std::set<std::string> paths;
    EXPECT_TRUE(out.empty() || out.back() == '\0') << "ends in half a record";
    for (std::size_t at = 0; at < out.size();) {
        const std::size_t end = out.find('\0', at);
        const std::string record = out.substr(at, end - at);
        const std::size_t tab = record.find('\t');
        EXPECT_NE(tab, std::string::npos) << record;
        paths.insert(record.substr(tab + 1));
        at = end + 1;
    }
    return paths;
}

// The string at `at` (at its opening quote) of the JSON the program writes, as bytes: \uDCHH is
// the byte HH that is not UTF-8 (Python's surrogateescape); other \u escapes are the control
// characters.
std::string jsonBytes(const std::string& json, std::size_t at) {
    std::string out;
    for (std::size_t i = at + 1; i < json.size() && json[i] != '"'; ++i) {
        if (json[i] != '\\') {
            out += json[i];
            continue;
        }
        const char e = json[++i];
        if (e == 'u') {
            const int code = std::stoi(json.substr(i + 1, 4), nullptr, 16);
            out += static_cast<char>(code >= 0xDC80 ? code - 0xDC00 : code);
            i += 4;
        } else {
            out += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
        }
    }
    return out;
}

// The records of the JSON form: every "path" and "target" of the array, which must parse.
std::pair<std::set<std::string>, std::set<std::string>> jsonRecords(const std::string& out) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(out), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    EXPECT_TRUE(doc.isArray());
    std::set<std::string> paths, targets;
    for (const char* key : {"\"path\":", "\"target\":"}) {
        for (std::size_t at = out.find(key); at != std::string::npos; at = out.find(key, at + 1))
            (key[1] == 'p' ? paths : targets).insert(jsonBytes(out, at + std::strlen(key)));
    }
    EXPECT_EQ(paths.size(), static_cast<std::size_t>(doc.array().size()));
    return {paths, targets};
}

// A folder of files whose names try to break the lines: one inside a folder named so that its
// line reads as the line of a real file outside ("x<newline>0<tab>" and then that file's path:
// `cut -f2- | xargs -d '\n' rm` would delete it), a literal backslash before an "n", a byte
// that is not UTF-8 and a terminal's escape sequence, a tab. None of the lines of --preview and
// --scan, in any form, leads a script to anything but the files in that folder, each once.
TEST(Listings, AHostileNameNamesOnlyItselfInEveryForm) {
    testsupport::Sandbox sb;
    const std::string program = copyProgram(sb);
    completeKey(true, 0); // the Temp folder, tmp/ in the sandbox, ticked
    sb.writeFileOfSize("home/u/precious.tmp", 4096);
    const std::string outside = sb.path("home/u/precious.tmp");
    const std::string hostile = "tmp/x\n0\t" + outside;
    sb.writeFileOfSize(hostile, 2048);
    sb.writeFileOfSize("tmp/a\\nb.tmp", 10);
    sb.writeFileOfSize("tmp/\xff\x1b[2J.tmp", 10);
    sb.writeFileOfSize("tmp/tab\tname.tmp", 10);
    const std::set<std::string> inTemp = filesBelow({sb.path("tmp")});
    ASSERT_EQ(inTemp.size(), 4u);

    const struct {
        const char* form;
        std::vector<std::string> args;
    } runs[] = {
        {"preview, lines", {"--preview"}},
        {"preview, -0", {"--preview", "-0"}},
        {"preview, --json", {"--json", "--preview"}},
        {"scan, lines", {"--scan", sb.path("tmp")}},
        {"scan, --null", {"--scan", "--null", sb.path("tmp")}},
        {"scan, --json", {"--scan", sb.path("tmp"), "--json"}},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.form);
        const auto run = runWithoutDisplay(sb, program, r.args);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string form = r.form;
        EXPECT_EQ(run.err, form.starts_with("scan") ? "Found: 2KB in 4 files\n"
                                                    : "4 files, 2KB would be cleaned\n");
        std::set<std::string> paths;
        if (form.ends_with("lines")) {
            for (const auto& [path, kb] : records(run.out))
                paths.insert(path);
            // Even a script that takes the lines as they are (cut -f2-) stays in the folder.
            std::istringstream in(run.out);
            for (std::string line; std::getline(in, line);) {
                const std::string taken = line.substr(line.find('\t') + 1);
                EXPECT_TRUE(taken.starts_with(sb.path("tmp/"))) << taken;
                EXPECT_EQ(taken.find_first_of("\t\x1b\xff"), std::string::npos) << taken;
            }
        } else if (form.ends_with("0") || form.ends_with("null")) {
            paths = nullRecords(run.out);
        } else {
            const auto [json, targets] = jsonRecords(run.out);
            paths = json;
            EXPECT_EQ(targets, form.starts_with("preview") ? std::set<std::string>{sb.path("tmp")}
                                                           : std::set<std::string>{});
        }
        EXPECT_EQ(paths, inTemp);
        EXPECT_EQ(paths.count(outside), 0u);
    }
    EXPECT_EQ(filesBelow({sb.path("tmp")}), inTemp); // nothing deleted
    EXPECT_TRUE(sb.exists("home/u/precious.tmp"));
}

// The program run with its standard output and error on a pipe or on a terminal of its own
// (80 columns), without a display, which the test can slow down: let run for a fifth of a
// millisecond in every ten, as on a machine fifty times slower than this one. The program runs
// on one processor, the thread that slows it down on another where there is one, so that the
// program cannot keep it from stopping the program in time. It starts stopped, before it is even
// loaded, so that no part of it runs at full speed: slowDown(true) lets it go.
class Child {
public:
    Child(const std::string& program, const std::vector<std::string>& args, bool terminal) {
        int pipeFds[2] = {-1, -1};
        if (terminal) {
            winsize size{};
            size.ws_row = 24;
            size.ws_col = 80;
            pid_ = ::forkpty(&fd_, nullptr, nullptr, &size);
        } else {
            EXPECT_EQ(::pipe(pipeFds), 0);
            pid_ = ::fork();
        }
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        ::sched_getaffinity(0, sizeof allowed, &allowed);
        int cpus[2] = {-1, -1};
        for (int c = 0, found = 0; c < CPU_SETSIZE && found < 2; ++c)
            if (CPU_ISSET(c, &allowed))
                cpus[found++] = c;
        if (pid_ == 0) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpus[0], &one);
            ::sched_setaffinity(0, sizeof one, &one);
            if (!terminal) {
                ::dup2(pipeFds[1], 1);
                ::dup2(pipeFds[1], 2);
                ::close(pipeFds[0]);
                ::close(pipeFds[1]);
            }
            for (const char* var :
                 {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"})
                ::unsetenv(var);
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const auto& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::raise(SIGSTOP);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        if (!terminal) {
            fd_ = pipeFds[0];
            ::close(pipeFds[1]);
        }
        EXPECT_GT(pid_, 0);
        slowerCpu_ = cpus[1];
        int status = 0;
        EXPECT_EQ(::waitpid(pid_, &status, WUNTRACED), pid_);
        EXPECT_TRUE(WIFSTOPPED(status)) << status;
    }
    ~Child() {
        slowDown(false);
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGKILL);
            ::kill(pid_, SIGCONT);
            wait();
        }
        if (fd_ >= 0)
            ::close(fd_);
    }

    // Reads what comes within `timeout`, or until `until` is in what was read; false at the end.
    bool read(std::chrono::milliseconds timeout, const std::string& until = {}) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (until.empty() || out.find(until) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return true;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
                continue;
            char buf[65536];
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n <= 0)
                return false; // the end (a terminal says EIO once the program is gone)
            out.append(buf, static_cast<std::size_t>(n));
        }
        return true;
    }
    void readToEnd() {
        while (read(std::chrono::seconds(60))) {
        }
    }

    // Slowed down, or running freely (false; left stopped when `stopped`).
    void slowDown(bool on, bool stopped = false) {
        if (on) {
            slowing_ = true;
            slower_ = std::thread([this] {
                if (slowerCpu_ >= 0) {
                    cpu_set_t other;
                    CPU_ZERO(&other);
                    CPU_SET(slowerCpu_, &other);
                    ::sched_setaffinity(0, sizeof other, &other);
                }
                while (slowing_) {
                    ::kill(pid_, SIGSTOP);
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    if (!slowing_)
                        break;
                    ::kill(pid_, SIGCONT);
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
            });
            return;
        }
        if (!slower_.joinable())
            return;
        slowing_ = false;
        slower_.join();
        ::kill(pid_, stopped ? SIGSTOP : SIGCONT);
    }
    // The program has not ended yet.
    bool running() {
        int status = 0;
        return ::waitpid(pid_, &status, WNOHANG) == 0;
    }
    int wait() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        ended_ = true;
        return status;
    }
    void signal(int sig) { ::kill(pid_, sig); }
    pid_t pid() const { return pid_; }
    void type(std::string_view keys) {
        EXPECT_EQ(::write(fd_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }

    std::string out;

private:
    pid_t pid_ = -1;
    int fd_ = -1;
    bool ended_ = false;
    std::atomic<bool> slowing_{false};
    std::thread slower_;
    int slowerCpu_ = -1; // where the thread that slows the program down runs, if not on its own
};

// 6,000 folders, each with a matching file, and one in the top folder, which comes first.
constexpr int kManyFolders = 6000;
void manyFolders(const testsupport::Sandbox& sb, const std::string& top) {
    sb.writeFileOfSize(top + "/first.tmp", 1024);
    for (int i = 0; i < kManyFolders / 500; ++i) {
        for (int j = 0; j < 500; ++j) {
            const std::string folder = top + "/d" + std::to_string(i) + "/e" + std::to_string(j);
            sb.makeDirs(folder);
            sb.writeFileOfSize(folder + "/f.tmp", 0);
        }
    }
}

// Whether the program `pid` holds a folder at or below `top` open.
bool holdsFolderBelow(pid_t pid, const std::string& top) {
    std::error_code ec;
    for (const auto& fd :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        const std::string target = std::filesystem::read_symlink(fd.path(), ec).string();
        if (target == top || target.starts_with(top + "/"))
            return true;
    }
    return false;
}

// The lines come as the walk goes: when the first is there, the program (stopped at once) still
// holds folders of the tree open to read; then the others follow.
TEST(Listings, TheFirstLinesComeWhileTheWalkGoesOn) {
    testsupport::Sandbox sb;
    const std::string program = copyProgram(sb);
    manyFolders(sb, "big");
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "--json" : "-0");
        Child child(program, {"--scan", sb.path("big"), json ? "--json" : "-0"}, false);
        child.slowDown(true);
        const std::string first = json ? "\"kilobytes\":1}" : std::string("first.tmp") + '\0';
        child.read(std::chrono::seconds(60), first);
        child.slowDown(false, true);
        ASSERT_NE(child.out.find(first), std::string::npos) << "no first line";
        const bool running = child.running();
        EXPECT_TRUE(running && holdsFolderBelow(child.pid(), sb.path("big")))
            << "the walk was over before the first line came (running " << running << ", "
            << child.out.size() << " bytes read)";
        child.signal(SIGCONT);
        child.readToEnd();
        const int status = child.wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(std::count(child.out.begin(), child.out.end(), json ? '{' : '\0'),
                  kManyFolders + 1);
    }
}

// On a terminal a line tells what goes on, in place, and is erased at the end (before the
// summary). Ctrl-C ends the scan at once, by SIGINT (status 130 in a shell), and leaves the line
// the cursor stands on empty (the terminal itself throws away output it had not shown yet, and
// echoes "^C"). Where standard error is no terminal, it holds the summary alone.
TEST(Listings, ShowProgressOnATerminalOnlyAndEndAtOnceOnCtrlC) {
    testsupport::Sandbox sb;
    const std::string program = copyProgram(sb);
    manyFolders(sb, "big");
    const std::string progress = " folders, ";
    for (const bool interrupt : {false, true}) {
        SCOPED_TRACE(interrupt ? "Ctrl-C" : "to the end");
        Child child(program, {"--scan", sb.path("big")}, true);
        child.slowDown(true);
        child.read(std::chrono::seconds(60), progress);
        ASSERT_NE(child.out.find(progress), std::string::npos) << "no progress: " << child.out;
        if (interrupt) {
            child.slowDown(false, true);
            EXPECT_TRUE(child.running());
            child.type("\x03"); // the terminal's interrupt key, while it is stopped
            const auto pressed = std::chrono::steady_clock::now();
            child.signal(SIGCONT);
            child.readToEnd();
            const int status = child.wait();
            EXPECT_LT(std::chrono::steady_clock::now() - pressed, std::chrono::seconds(5));
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
            EXPECT_EQ(child.out.find("Found:"), std::string::npos);
            // The line the cursor stands on is empty: erased after the last progress.
            const std::string last = child.out.substr(child.out.rfind('\r'));
            EXPECT_EQ(last, "\r\x1b[K") << child.out.substr(child.out.size() - 200);
        } else {
            child.slowDown(false);
            child.readToEnd();
            const int status = child.wait();
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            // A line replaced in place, then erased: what stands last is the summary.
            const std::size_t summary = child.out.rfind("Found: 1KB in 6001 files\r\n");
            ASSERT_NE(summary, std::string::npos) << child.out.substr(child.out.size() - 200);
            EXPECT_EQ(child.out.size(), summary + std::strlen("Found: 1KB in 6001 files\r\n"));
            const std::size_t erased = child.out.rfind("\r\x1b[K", summary);
            EXPECT_GT(erased, child.out.rfind(progress)) << "the progress stays";
        }
        // Each progress line fits the terminal.
        for (std::size_t at = child.out.find(progress); at != std::string::npos;
             at = child.out.find(progress, at + 1)) {
            const std::size_t start = child.out.rfind('\r', at);
            const std::size_t end = child.out.find("\x1b[K", at);
            EXPECT_LT(end - start - 1, 80u) << child.out.substr(start, end - start);
        }
    }
    const auto piped = runWithoutDisplay(sb, program, {"--scan", sb.path("big")});
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.err, "Found: 1KB in 6001 files\n");
}

} // namespace
