// Files and directories of the host layer on real files in a temporary sandbox.

#include <host/base/errors.h>
#include <host/fs/atomicwrite.h>
#include <host/fs/attributes.h>
#include <host/fs/dirsearch.h>
#include <host/fs/files.h>
#include <host/fs/openfiles.h>
#include <host/fs/paths.h>
#include <support/processes.h>
#include <support/sandbox.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::Sandbox;

namespace {

// "*" takes any run, even empty; "?" takes one character; ASCII letters match regardless of case
// but other bytes must be equal. A trailing ".*" also matches a name with no dot, so "*.*" matches
// "readme" and the empty name, and "x.*" matches "x". An empty pattern matches "a" not at all.
TEST(Wildcard, MatchesLikeTheDesktopPlatform) {
    const struct {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.*", "readme", true},
        {"*.*", "a.b.c", true},
        {"*.*", ".hidden", true},
        {"*", "", true},
        {"*.TMP", "x.tmp", true},
        {"*.TMP", "x.tmpx", false},
        {"*.TMP", "tmp", false},
        {"~*.*", "~WRL0001", true},
        {"~*.*", "~a.tmp", true},
        {"~*.*", "a~.tmp", false},
        {"*.~*", "doc.~1", true},
        {"*.~*", "doc", false},
        {"FILE_ID.DIZ", "file_id.diz", true},
        {"FILE_ID.DIZ", "file_id.dizz", false},
        {"?.BAK", "a.bak", true},
        {"?.BAK", "ab.bak", false},
        {"*.$$$", "x.$$$", true},
        {"*.---", "x.---", true},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},
        {"*.BAK", "\xff\xfe.bak", true},
        {"\xc4*", "\xe4x", false}, // only ASCII folds
        {"*.*", "", true},
        {"x.*", "x", true},
        {"x.*", "y", false},
        {"", "a", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(host::matchesWildcard(c.pattern, c.name), c.match)
            << c.pattern << " vs " << c.name;
}

// The attribute bits and size found for one listed entry.
struct Listed {
    int attr;
    std::int64_t size;
};

// Collects every entry that findFirst and findNext yield, keyed by name; a failed findFirst gives
// an empty map.
std::map<std::string, Listed> listAll(const std::string& pattern) {
    std::map<std::string, Listed> out;
    host::DirSearch s;
    for (bool ok = s.findFirst(pattern); ok; ok = s.findNext())
        out[s.current().name] = {s.current().attr, s.current().size};
    return out;
}

TEST(DirSearch, ListsEveryEntryWithItsAttributes) {
    Sandbox sb;
    sb.writeFileOfSize("d/file.txt", 3000);
    sb.writeFileOfSize("d/.hidden", 10);
    sb.writeFileOfSize("d/ro.txt", 5);
    sb.makeDirs("d/sub");
    sb.makeDirs("d/.hdir");
    ::chmod(sb.path("d/ro.txt").c_str(), 0444);
    ASSERT_EQ(::mkfifo(sb.path("d/fifo").c_str(), 0644), 0);
    fs::create_directory_symlink(sb.path("d/sub"), sb.path("d/link"));

    // Expected bits: a regular file is faArchive, plus faHidden for a leading dot and faReadOnly
    // for mode 0444; a folder is faDirectory alone, plus faHidden when dotted; a FIFO is faSysFile
    // alone; a link to a folder is listed as faArchive, not as a folder. "." and ".." are listed
    // as folders.
    const auto all = listAll(sb.path("d/*.*"));
    const std::map<std::string, int> expected = {
        {".", host::faDirectory},
        {"..", host::faDirectory},
        {"file.txt", host::faArchive},
        {".hidden", host::faArchive | host::faHidden},
        {"ro.txt", host::faArchive | host::faReadOnly},
        {"sub", host::faDirectory},
        {".hdir", host::faDirectory | host::faHidden},
        {"fifo", host::faSysFile},
        {"link", host::faArchive},
    };
    ASSERT_EQ(all.size(), expected.size());
    for (const auto& [name, attr] : expected) {
        ASSERT_EQ(all.count(name), 1u) << name;
        EXPECT_EQ(all.at(name).attr, attr) << name;
    }
    EXPECT_EQ(all.at("file.txt").size, 3000);
    // "*" lists the same entries as "*.*".
    EXPECT_EQ(listAll(sb.path("d/*")).size(), expected.size());
    // The pattern narrows the names, case ignored.
    const auto txt = listAll(sb.path("d/*.TXT"));
    // Only file.txt and ro.txt match "*.TXT".
    EXPECT_EQ(txt.size(), 2u);
    // A missing folder, like a pattern that matches nothing below, makes findFirst return false.
    EXPECT_FALSE(host::DirSearch().findFirst(sb.path("missing/*.*")));
    // Neither a file nor a link to a folder is searched as a folder.
    EXPECT_FALSE(host::DirSearch().findFirst(sb.path("d/file.txt/*")));
    EXPECT_FALSE(host::DirSearch().findFirst(sb.path("d/link/*")));
    sb.writeFile("d/sub/x", "x");
    EXPECT_EQ(listAll(sb.path("d/sub/*")).count("x"), 1u);
    EXPECT_FALSE(host::DirSearch().findFirst(sb.path("d/*.none")));
}

TEST(DirSearch, FileSystemRootListsNoDotAndMountPointsAreSystem) {
    // At the file system root there is no "." or "..", and a mount point such as /proc carries
    // faSysFile beside faDirectory, both in a listing and from fileGetAttr.
    const auto root = listAll("/*");
    EXPECT_EQ(root.count("."), 0u);
    EXPECT_EQ(root.count(".."), 0u);
    ASSERT_EQ(root.count("proc"), 1u);
    EXPECT_EQ(root.at("proc").attr & (host::faDirectory | host::faSysFile),
              host::faDirectory | host::faSysFile);
    EXPECT_EQ(host::fileGetAttr("/proc") & host::faSysFile, host::faSysFile);
}

TEST(FileAttr, SetAndClearReadOnly) {
    Sandbox sb;
    sb.writeFile("f", "x");
    sb.writeFile(".h", "x");
    ASSERT_EQ(::mkfifo(sb.path("fifo").c_str(), 0644), 0);
    // fileSetAttr returns 0 on success; setting faReadOnly removes write permission, and setting
    // faArchive alone gives it back.
    EXPECT_EQ(host::fileSetAttr(sb.path("f"), host::faReadOnly), 0);
    EXPECT_EQ(host::fileGetAttr(sb.path("f")), host::faArchive | host::faReadOnly);
    EXPECT_EQ(host::fileSetAttr(sb.path("f"), host::faArchive), 0);
    EXPECT_EQ(host::fileGetAttr(sb.path("f")), host::faArchive);
    // Hidden belongs to the name: clearing it is no failure and changes nothing.
    EXPECT_EQ(host::fileSetAttr(sb.path(".h"), 0), 0);
    EXPECT_EQ(host::fileGetAttr(sb.path(".h")), host::faArchive | host::faHidden);
    // Clearing system on a special file fails.
    EXPECT_NE(host::fileSetAttr(sb.path("fifo"), 0), 0);
    // A missing file makes fileSetAttr return non-zero and fileGetAttr return -1.
    EXPECT_NE(host::fileSetAttr(sb.path("missing"), 0), 0);
    EXPECT_EQ(host::fileGetAttr(sb.path("missing")), -1);
}

TEST(DeleteFile, Refusals) {
    Sandbox sb;
    sb.writeFile("plain", "x");
    sb.writeFile("readonly", "x");
    sb.writeFile("held", "x");
    sb.writeFile("mapped", "x");
    sb.writeFile("theirs", "x");
    sb.writeFile("target", "keep");
    sb.makeDirs("dir");
    ::chmod(sb.path("readonly").c_str(), 0444);
    ASSERT_EQ(::mkfifo(sb.path("fifo").c_str(), 0644), 0);
    fs::create_symlink(sb.path("target"), sb.path("link"));
    // When running as root the file "theirs" is handed to another user and must survive; otherwise
    // the chown is skipped, the file stays the caller's own and is deleted.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(sb.path("theirs").c_str(), testsupport::kOtherUid, 0), 0);
    }
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The socket is bound by the bare name "sock" after changing into the sandbox, which keeps the
    // address within the short sun_path; the later bare-name delete relies on this current folder
    // too.
    ASSERT_EQ(::chdir(sb.root().c_str()), 0);
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "sock");
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // FileHolder keeps "held" open and "mapped" mapped in memory while the deletes run.
    testsupport::FileHolder held(sb.path("held"), false);
    testsupport::FileHolder mapped(sb.path("mapped"), true);
    ASSERT_TRUE(held.ok() && mapped.ok());

    const struct {
        const char* name;
        bool deleted;
    } cases[] = {
        {"plain", true},    {"readonly", false}, {"held", false}, {"mapped", false},
        {"fifo", false},    {"sock", false},     {"dir", false},  {"link", true},
        {"missing", false}, {"theirs", !root},
    };
    // The open-file snapshot given to each deleteFile call.
    host::OpenFileSet open;
    for (const auto& c : cases) {
        EXPECT_EQ(host::deleteFile(sb.path(c.name), open), c.deleted) << c.name;
        if (std::string(c.name) != "missing") {
            // symlink_status looks at the link itself, so a removed link is not mistaken for its
            // surviving target.
            EXPECT_EQ(fs::exists(fs::symlink_status(sb.path(c.name))), !c.deleted) << c.name;
        }
    }
    ::close(sock);
    // Deleting the link removes only the link; its target keeps its contents.
    EXPECT_EQ(sb.readFile("target"), "keep");
    // A bare name is taken from the current directory; the snapshot-less form reads /proc.
    sb.writeFile("bare", "x");
    EXPECT_TRUE(host::deleteFile("bare"));
    EXPECT_FALSE(sb.exists("bare"));
}

TEST(Directories, ChangeRemoveCreateAndErrors) {
    Sandbox sb;
    sb.writeFile("full/f", "x");
    // Creating fails when the folder exists or its parent does not; directoryExists is false for a
    // file and fileExists false for a folder.
    EXPECT_TRUE(host::createDirectory(sb.path("new")));
    EXPECT_FALSE(host::createDirectory(sb.path("new")));
    EXPECT_FALSE(host::createDirectory(sb.path("no/parent")));
    EXPECT_TRUE(host::directoryExists(sb.path("new")));
    EXPECT_FALSE(host::directoryExists(sb.path("full/f")));
    EXPECT_TRUE(host::fileExists(sb.path("full/f")));
    EXPECT_FALSE(host::fileExists(sb.path("full")));
    // The test steps into the new folder and back out before removing it.
    host::changeDirectory(sb.path("new"));
    EXPECT_EQ(host::currentDirectory(), sb.path("new"));
    host::changeDirectory("..");
    host::removeDirectory(sb.path("new"));
    EXPECT_FALSE(sb.exists("new"));

    const struct {
        std::function<void()> call;
        int code;
    } errors[] = {
        {[] { host::changeDirectory(""); }, 2},
        {[&] { host::changeDirectory(sb.path("missing")); }, 2},
        {[&] { host::changeDirectory(sb.path("full/f")); }, 3},
        {[] { host::removeDirectory(""); }, 2},
        {[&] { host::removeDirectory(sb.path("missing")); }, 2},
    };
    for (size_t i = 0; i < std::size(errors); ++i) {
        try {
            errors[i].call();
            ADD_FAILURE() << "case " << i << " raised nothing";
        } catch (const host::InOutError& e) {
            EXPECT_EQ(e.code(), errors[i].code) << "case " << i;
        }
    }
    // A folder with a file in it is not removed; the call throws and the file stays.
    EXPECT_THROW(host::removeDirectory(sb.path("full")), host::InOutError);
    EXPECT_TRUE(sb.exists("full/f"));
}

TEST(Files, WriteAtomicallyReplacesAndKeepsMode) {
    Sandbox sb;
    const std::string path = sb.path("list.ini");
    host::writeFileAtomically(path, "one\r\n");
    EXPECT_EQ(host::readWholeFile(path), "one\r\n");
    ::chmod(path.c_str(), 0640);
    // The bytes are written exactly, including a zero byte and 0xff.
    host::writeFileAtomically(path, std::string("two\0three\xff", 10));
    EXPECT_EQ(host::readWholeFile(path), std::string("two\0three\xff", 10));
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The replacement keeps the mode 0640 that the old file was given.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // No temporary files are left beside it (the sandbox holds "home" and "tmp" too).
    EXPECT_EQ(std::distance(fs::directory_iterator(sb.root()), fs::directory_iterator()), 3);

    try {
        // A missing folder throws FileError with "Cannot create file" and the path; a missing file
        // to read throws "Cannot open file" and the path.
        host::writeFileAtomically(sb.path("no/such/dir/x.ini"), "x");
        ADD_FAILURE() << "no error";
    } catch (const host::FileError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file " + sb.path("no/such/dir/x.ini"));
    }
    try {
        host::readWholeFile(sb.path("missing"));
        ADD_FAILURE() << "no error";
    } catch (const host::FileError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file " + sb.path("missing"));
    }
}

// A full disk, made by a file size limit in a child: the old file stays whole.
TEST(Files, WriteAtomicallyOnAFullDiskKeepsTheOldFile) {
    Sandbox sb;
    const std::string path = sb.path("list.ini");
    host::writeFileAtomically(path, "old contents\r\n");
    // The child limits file size to 4096 bytes and ignores SIGXFSZ, so a write past the limit
    // fails with an error instead of ending the process. It exits 0 only when FileError carries
    // the "Cannot create file" message, 2 for another message and 1 when nothing is thrown.
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim = {4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &lim);
        try {
            host::writeFileAtomically(path, std::string(100000, 'n'));
        } catch (const host::FileError& e) {
            ::_exit(std::string(e.what()) == "Cannot create file " + path ? 0 : 2);
        }
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The old contents must be intact and the folder must again hold only list.ini, home and tmp.
    EXPECT_EQ(host::readWholeFile(path), "old contents\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(sb.root()), fs::directory_iterator()), 3);
}

TEST(Files, CopyFileReplacesOrLeavesTheTarget) {
    Sandbox sb;
    sb.writeFile("src", "new bytes");
    sb.writeFile("dst", "old");
    ::chmod(sb.path("src").c_str(), 0755);
    // The copy replaces the target's contents and takes over the source's owner-execute bit.
    EXPECT_TRUE(host::copyFile(sb.path("src"), sb.path("dst")));
    EXPECT_EQ(sb.readFile("dst"), "new bytes");
    EXPECT_EQ(fs::status(sb.path("dst")).permissions() & fs::perms::owner_exec,
              fs::perms::owner_exec);
    // A missing source or a missing target folder gives false.
    EXPECT_FALSE(host::copyFile(sb.path("missing"), sb.path("dst")));
    EXPECT_FALSE(host::copyFile(sb.path("src"), sb.path("nodir/dst")));
    // Only a regular file is copied: a pipe no one writes to is refused at once, not waited on.
    ASSERT_EQ(::mkfifo(sb.path("pipe").c_str(), 0644), 0);
    sb.makeDirs("folder");
    for (const char* source : {"pipe", "folder"})
        EXPECT_FALSE(host::copyFile(sb.path(source), sb.path("dst"))) << source;
    // After the refused pipe and folder the target still holds the earlier copy.
    EXPECT_EQ(sb.readFile("dst"), "new bytes");
}

TEST(Paths, SplittingAndProgramPath) {
    const struct {
        const char* path;
        const char* dir;
        const char* name;
    } cases[] = {
        {"/a/b/c.txt", "/a/b/", "c.txt"},
        {"c.txt", "", "c.txt"},
        {"/a/", "/a/", ""},
        {"/", "/", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(host::extractFilePath(c.path), c.dir) << c.path;
        EXPECT_EQ(host::extractFileName(c.path), c.name) << c.path;
    }
    // The program path names this test binary, and the program folder is its folder part, ending
    // in '/'.
    EXPECT_EQ(host::extractFileName(host::programPath()), "files_test");
    EXPECT_EQ(host::programDirectory(), host::extractFilePath(host::programPath()));
    EXPECT_EQ(host::programDirectory().back(), '/');
}

TEST(Paths, ResolveNoCase) {
    Sandbox sb;
    sb.writeFile("License.txt", "x");
    sb.writeFile("exact.txt", "x");
    // An existing file differing only in case is found under its real name; with no match at all
    // the path comes back unchanged.
    EXPECT_EQ(host::resolveNoCase(sb.path("license.txt")), sb.path("License.txt"));
    EXPECT_EQ(host::resolveNoCase(sb.path("LICENSE.TXT")), sb.path("License.txt"));
    EXPECT_EQ(host::resolveNoCase(sb.path("exact.txt")), sb.path("exact.txt"));
    EXPECT_EQ(host::resolveNoCase(sb.path("none.txt")), sb.path("none.txt"));
}

} // namespace

namespace {

// A bind mount of a folder of the same file system is a mount root too: it carries the system
// attribute, which keeps a walk out of it.
TEST(DirSearch, BindMountIsSystem) {
    Sandbox sb;
    sb.makeDirs("d/mnt");
    sb.writeFile("elsewhere/f", "x");
    // A bind mount needs privileges, so the test is skipped where mount fails.
    if (::mount(sb.path("elsewhere").c_str(), sb.path("d/mnt").c_str(), nullptr, MS_BIND,
                nullptr) != 0)
        GTEST_SKIP() << "cannot mount here";
    // Results are gathered before the lazy detach so that the assertions below cannot leave the
    // mount in place.
    const auto all = listAll(sb.path("d/*"));
    const int mntAttr = host::fileGetAttr(sb.path("d/mnt"));
    const bool rootHasDot = listAll(sb.path("d/mnt/*")).count(".") != 0;
    ::umount2(sb.path("d/mnt").c_str(), MNT_DETACH);
    ASSERT_EQ(all.count("mnt"), 1u);
    EXPECT_EQ(all.at("mnt").attr, host::faDirectory | host::faSysFile);
    EXPECT_EQ(mntAttr, host::faDirectory | host::faSysFile);
    // Like the file system root, the mount root lists no "." entry.
    EXPECT_FALSE(rootHasDot);
}

} // namespace
