// The program's modes without a window, run as real processes with no display: --preview lists
// exactly what the unattended clean then deletes, and --scan lists what the Scan page would
// find. Neither deletes anything or writes a setting.
#include <host/storage/settings.h>

#include <host/files.h>
#include <host/registry.h>

#include <support/processes.h>
#include <support/sandbox.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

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
