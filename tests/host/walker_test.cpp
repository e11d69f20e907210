// The directory reader and the walk on real trees in a sandbox: what a listing yields and how a
// failed read shows, and the work and descriptors a walk of a deep, branching tree takes.
#include <host/fs/dirreader.h>
#include <host/fs/handles.h>
#include <host/fs/walker.h>

#include <support/sandbox.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::Sandbox;

TEST(DirReader, ListsEveryEntryButTheDotsWithItsType) {
    Sandbox sb;
    sb.writeFile("d/file", "x");
    sb.writeFile("d/.hidden", "x");
    sb.writeFile("d/bad\xff\n name", "x");
    sb.makeDirs("d/sub");
    ASSERT_EQ(::symlink("sub", sb.path("d/link").c_str()), 0);
    // Enough entries to need several reads of a small buffer.
    for (int i = 0; i < 300; ++i)
        sb.writeFile("d/many/" + std::to_string(i), "");

    host::DirReader reader = host::DirReader::open(sb.path("d"));
    std::set<std::pair<std::string, int>> got;
    for (const host::DirEntry& e : reader)
        got.emplace(e.name, e.type);
    EXPECT_EQ(reader.error(), 0);
    const std::set<std::pair<std::string, int>> expected = {
        {"file", DT_REG}, {".hidden", DT_REG}, {"bad\xff\n name", DT_REG},
        {"sub", DT_DIR},  {"link", DT_LNK},    {"many", DT_DIR}};
    EXPECT_EQ(got, expected);

    std::vector<char> small(512);
    host::DirReader many(host::openDirectory(sb.path("d/many")), std::span<char>(small));
    std::size_t count = 0;
    for ([[maybe_unused]] const host::DirEntry& e : many)
        ++count;
    EXPECT_EQ(count, 300u);
    EXPECT_GT(many.blocks(), 1u);
}

// A listing that cannot be had says why; it never looks like an empty folder.
TEST(DirReader, AFailureIsAnErrorNotAnEmptyList) {
    Sandbox sb;
    sb.writeFile("plain", "x");
    sb.makeDirs("empty");
    struct {
        const char* what;
        host::DirReader reader;
        int error;
    } cases[] = {
        {"an empty folder", host::DirReader::open(sb.path("empty")), 0},
        {"a missing folder", host::DirReader::open(sb.path("missing")), ENOENT},
        {"an empty path", host::DirReader::open(""), ENOENT},
        {"a file opened as a folder",
         host::DirReader(host::Fd(::open(sb.path("plain").c_str(), O_RDONLY))), ENOTDIR},
    };
    for (auto& c : cases) {
        host::DirEntry e;
        EXPECT_FALSE(c.reader.next(e)) << c.what;
        EXPECT_EQ(c.reader.error(), c.error) << c.what;
    }
}

// Reads every folder once, hands its subdirectories to the walk in a fixed order (the chain
// "m" before or after the leaf "l"), and, when it leaves folders, removes each once done.
class TestAction final : public host::WalkAction {
public:
    TestAction(host::WalkTree& tree, bool chainFirst, bool remove)
        : tree_(tree), chainFirst_(chainFirst), remove_(remove) {}

    int visit(host::WalkFolder& folder, host::DirReader& reader,
              std::vector<host::Subdirectory>& into) override {
        std::vector<std::string> names;
        for (const host::DirEntry& e : reader)
            if (e.type == DT_DIR)
                names.emplace_back(e.name);
        std::sort(names.begin(), names.end());
        if (chainFirst_)
            std::reverse(names.begin(), names.end());
        for (const auto& n : names)
            into.push_back({tree_.keepName(folder.thread, n)});
        ++visited;
        return 0;
    }
    bool leavesFolders() const override { return remove_; }
    void leave(std::uint32_t node, int, int parentFd) override {
        if (parentFd >= 0 && ::unlinkat(parentFd, tree_.node(node).name, AT_REMOVEDIR) == 0)
            ++removed;
    }

    std::atomic<std::size_t> visited{0};
    std::atomic<std::size_t> removed{0};

private:
    host::WalkTree& tree_;
    bool chainFirst_;
    bool remove_;
};

// Hands over the subdirectories a table names for each folder (by name; "" for the top) and
// writes down what the walk does with them.
class LoggingAction final : public host::WalkAction {
public:
    LoggingAction(host::WalkTree& tree, std::map<std::string, std::vector<std::string>> plan)
        : tree_(tree), plan_(std::move(plan)) {}

    int visit(host::WalkFolder& folder, host::DirReader&,
              std::vector<host::Subdirectory>& into) override {
        const std::string name = folder.node == 0 ? "" : tree_.node(folder.node).name;
        log.push_back("visit " + name);
        for (const std::string& sub : plan_[name])
            into.push_back({tree_.keepName(folder.thread, sub)});
        return 0;
    }
    bool leavesFolders() const override { return true; }
    void leave(std::uint32_t node, int fd, int parentFd) override {
        const bool read = tree_.node(node).state == host::WalkTree::State::Read;
        // A folder read is open as it is left, one left out is not; the parent is open.
        log.push_back(std::string("leave ") + tree_.node(node).name + (read ? "" : " (left out)") +
                      ((fd >= 0) == read ? "" : " (handle?)") +
                      (parentFd >= 0 ? "" : " (no parent)"));
    }

    std::vector<std::string> log;

private:
    host::WalkTree& tree_;
    std::map<std::string, std::vector<std::string>> plan_;
};

// On one thread the walk leaves a folder's subdirectories in the order handed over, each before
// the next is opened, and leaves one it could not open as it has vanished too, so that an action
// can take a folder's other entries in order around them. Another failure ends the walk there:
// nothing more is opened or left.
TEST(Walker, LeavesEachSubdirectoryInOrderBeforeOpeningTheNext) {
    Sandbox sb;
    sb.makeDirs("t/a/a1");
    sb.makeDirs("t/b");
    sb.writeFile("t/file", "x");
    const std::string tooLong(300, 'n');
    const struct {
        const char* what;
        std::vector<std::string> top; // the top's subdirectories, in order
        std::vector<std::string> log;
        int error;
    } cases[] = {
        {"all there",
         {"a", "b"},
         {"visit ", "visit a", "visit a1", "leave a1", "leave a", "visit b", "leave b"},
         0},
        {"a missing one and a file between",
         {"a", "ghost", "file", "b"},
         {"visit ", "visit a", "visit a1", "leave a1", "leave a", "leave ghost (left out)",
          "leave file (left out)", "visit b", "leave b"},
         0},
        {"one that cannot be opened",
         {"a", tooLong, "b"},
         {"visit ", "visit a", "visit a1", "leave a1", "leave a"},
         ENAMETOOLONG},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        host::WalkTree tree;
        tree.prepareThreads(1);
        const std::uint32_t top = tree.addNodes(1);
        ASSERT_EQ(top, 0u);
        tree.node(top).name = tree.keepName(0, sb.path("t"));
        LoggingAction action(tree, {{"", c.top}, {"a", {"a1"}}});
        host::Walker walker(tree, action, {.threads = 1});
        const host::WalkError error = walker.run(top, host::openDirectory(sb.path("t")));
        EXPECT_EQ(action.log, c.log);
        EXPECT_EQ(error.error, c.error);
        if (c.error) {
            EXPECT_EQ(tree.pathOf(error.node), sb.path("t/" + tooLong));
        }
    }
}

// 10,000 levels, two folders at each: the chain "m" going on down and a leaf "l" beside it.
// Whichever comes first, with one thread or several and a tight bound on descriptors, every
// folder is opened once and the folders whose handles were closed are opened again from near
// relatives: the calls that open folders stay linear in the number of folders (opening the
// closed ones again name by name from the top took some 50 million), and so do the names gone
// through, also when many threads wait for work (handing them the leaves waiting nearest the
// top, each opened below the top through all the levels above it, took 3 s and 50 million).
TEST(Walker, ADeepBranchingTreeTakesWorkLinearInItsFolders) {
    Sandbox sb;
    sb.makeDirs("t");
    constexpr int kLevels = 10000;
    {
        int fd = ::open(sb.path("t").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (int i = 0; i < kLevels; ++i) {
            ASSERT_EQ(::mkdirat(fd, "l", 0755), 0);
            ASSERT_EQ(::mkdirat(fd, "m", 0755), 0);
            const int next = ::openat(fd, "m", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(fd);
            ASSERT_GE(next, 0);
            fd = next;
        }
        ::close(fd);
    }
    constexpr std::size_t kFolders = 1 + 2 * kLevels;
    const struct {
        bool chainFirst;
        unsigned threads;
        unsigned descriptors;
        bool remove; // the last case takes the tree down
    } cases[] = {
        {true, 1, 8, false},   {false, 1, 8, false},   {true, 4, 12, false}, {false, 4, 12, false},
        {true, 16, 80, false}, {false, 16, 80, false}, {true, 1, 8, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.chainFirst ? "chain first" : "leaf first") + ", " +
                     std::to_string(c.threads) + " threads" + (c.remove ? ", removing" : ""));
        host::WalkTree tree;
        tree.prepareThreads(1);
        const std::uint32_t top = tree.addNodes(1);
        tree.node(top).name = tree.keepName(0, sb.path("t"));
        TestAction action(tree, c.chainFirst, c.remove);
        host::Walker walker(tree, action, {.threads = c.threads, .descriptors = c.descriptors});
        const host::WalkError error = walker.run(top, host::openDirectory(sb.path("t")));
        ASSERT_FALSE(error) << error.error;
        const host::WalkCounts counts = walker.counts();
        EXPECT_EQ(action.visited, kFolders);
        EXPECT_EQ(counts.opens, kFolders - 1);
        EXPECT_LE(counts.openCalls, 2 * kFolders);
        EXPECT_LE(counts.reopenNames, c.threads == 1 ? kFolders : 2 * kFolders);
        EXPECT_LE(counts.mostOpen, c.descriptors);
        std::printf("[ figures ] %zu folders: %zu open calls (%zu reopens, %zu through \"..\"), "
                    "%zu names gone through again\n",
                    kFolders, counts.openCalls, counts.reopens, counts.parentSteps,
                    counts.reopenNames);
        if (c.remove) {
            EXPECT_EQ(action.removed, kFolders - 1);
            EXPECT_FALSE(sb.exists("t/m"));
        }
    }
}

} // namespace
