// Files the scan found, deleted as the Scan page's "Delete" deletes them (the deletion run over
// the rows of a scan run): a read-only file stays exactly as it is, and a link goes itself,
// never what it leads to. And what an ordinary user runs: files that the user's own programs
// hold open or have mapped are seen through /proc without root's rights, and kept by the purge
// and by the deletion run.

#include "harness.h"

#include <cleaner/core/purge.h>
#include <cleaner/runs/resultmodel.h>
#include <cleaner/runs/scanrun.h>
#include <support/processes.h>
#include <support/sandbox.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::Sandbox;

namespace {

// Scans `drive` for *.tmp, ticks every row and deletes. Returns the kilobytes the run counts.
std::int64_t scanAndDeleteAll(const std::string& drive, std::vector<std::string>* found = nullptr) {
    nimbrel::ResultModel rows;
    nimbrel::scanRun(rows, {drive}, {"*.tmp"});
    for (int i = 0; i < rows.size(); ++i) {
        if (found)
            found->push_back(rows.fullPath(i));
        rows.setChecked(i, true);
    }
    const std::int64_t kilobytes = nimbrel::deletionRun(rows);
    EXPECT_EQ(rows.size(), 0) << "every ticked row goes, deleted or not";
    return kilobytes;
}

TEST(FoundFiles, TheDeletionRunKeepsAReadOnlyFileAsItIs) {
    Sandbox sb;
    sb.writeFileOfSize("drive/d/junk.tmp", 2048);
    sb.writeFileOfSize("drive/d/read-only.tmp", 5120);
    sb.writeFileOfSize("drive/d/sub/read-only.tmp", 3072);
    sb.writeFileOfSize("outside/read-only-target.tmp", 4096);
    for (const char* p :
         {"drive/d/read-only.tmp", "drive/d/sub/read-only.tmp", "outside/read-only-target.tmp"})
        ASSERT_EQ(::chmod(sb.path(p).c_str(), 0444), 0) << p;
    fs::create_symlink(sb.path("outside/read-only-target.tmp"), sb.path("drive/d/link.tmp"));
    const auto before = hardening::fingerprint(sb.path("drive/d"));
    const auto outside = hardening::fingerprint(sb.path("outside"));

    std::vector<std::string> found;
    EXPECT_EQ(scanAndDeleteAll(sb.path("drive"), &found), 2) << "only junk.tmp counts";
    EXPECT_EQ(found.size(), 4u) << "the read-only files are found";

    EXPECT_FALSE(sb.exists("drive/d/junk.tmp"));
    EXPECT_FALSE(sb.exists("drive/d/link.tmp")) << "a link goes itself";
    const auto after = hardening::fingerprint(sb.path("drive/d"));
    for (const char* kept : {"/read-only.tmp", "/sub/read-only.tmp"}) {
        ASSERT_TRUE(after.count(kept)) << kept << " was deleted";
        EXPECT_EQ(after.at(kept), before.at(kept)) << kept << " changed";
    }
    EXPECT_EQ(hardening::fingerprint(sb.path("outside")), outside);
}

// The faults the child found, one bit each.
enum Fault {
    kHolderFailed = 1,
    kPurgeDeletedHeld = 2,
    kPurgeDeletedMapped = 4,
    kPurgeKeptPlain = 8,
    kRunDeletedHeld = 16,
    kRunDeletedMapped = 32,
    kRunKeptPlain = 64,
};

TEST(FoundFiles, AnOrdinaryUsersCleanerSeesTheFilesItsOwnProgramsHold) {
    if (::geteuid() == 0)
        std::printf("[ note    ] run as uid %u, another user than root\n", testsupport::kOtherUid);
    Sandbox sb;
    const std::string top = sb.ordinaryUsersFolder("u");
    ASSERT_FALSE(top.empty());
    const int faults = testsupport::runAsOrdinaryUser([&] {
        // A program the user starts may be inspected by the user's other programs; this child
        // gave up root's rights without starting a program, which leaves it closed to them.
        ::prctl(PR_SET_DUMPABLE, 1);
        int found = 0;
        for (const char* folder : {"/t", "/drive/d"}) {
            for (const char* name : {"/held.tmp", "/mapped.tmp", "/plain.tmp"}) {
                const std::string path = top + folder + name;
                fs::create_directories(top + folder);
                if (FILE* f = std::fopen(path.c_str(), "w")) {
                    std::fputs("in use", f);
                    std::fclose(f);
                }
            }
        }
        std::vector<std::unique_ptr<testsupport::FileHolder>> holders;
        for (const char* folder : {"/t", "/drive/d"}) {
            for (const bool map : {false, true}) {
                holders.push_back(std::make_unique<testsupport::FileHolder>(
                    top + folder + (map ? "/mapped.tmp" : "/held.tmp"), map));
                if (!holders.back()->ok())
                    found |= kHolderFailed;
            }
        }
        nimbrel::purgeDirectory(top + "/t", {});
        found |= fs::exists(top + "/t/held.tmp") ? 0 : kPurgeDeletedHeld;
        found |= fs::exists(top + "/t/mapped.tmp") ? 0 : kPurgeDeletedMapped;
        found |= fs::exists(top + "/t/plain.tmp") ? kPurgeKeptPlain : 0;
        scanAndDeleteAll(top + "/drive");
        found |= fs::exists(top + "/drive/d/held.tmp") ? 0 : kRunDeletedHeld;
        found |= fs::exists(top + "/drive/d/mapped.tmp") ? 0 : kRunDeletedMapped;
        found |= fs::exists(top + "/drive/d/plain.tmp") ? kRunKeptPlain : 0;
        return found;
    });
    EXPECT_EQ(faults, 0) << "bits: 1 a holder failed, 2/4 the purge deleted a held/mapped file, "
                            "8 it kept a plain one, 16/32/64 the same for the deletion run; "
                            "above 98 the child could not become the user";
}

} // namespace
