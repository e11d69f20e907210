// The list file format: how nb.ini and NBext.ini are cut into entries and written back.
#include <host/storage/listfile.h>

#include <host/base/errors.h>

#include <support/sandbox.h>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using nimbrel::formatListText;
using nimbrel::parseListText;
using nimbrel::readListFile;
using nimbrel::writeListFile;
using Entries = std::vector<std::string>;

struct ParseCase {
    const char* what;
    std::string text;
    Entries entries;
};

// Each row is one case: a label shown on failure, the raw file text, and the entries expected from
// it. CR, LF and CR LF each end a line, while LF CR and CR CR LF count as two. A zero byte stops
// the parse. Plain "" gives no entries, but a lone "\r\n" gives one empty entry.
TEST(ListFile, CutsTextIntoEntries) {
    using namespace std::string_literals;
    const ParseCase cases[] = {
        {"empty file", "", {}},
        {"CR LF ends", "/d/B\r\n/c/A\r\n", {"/d/B", "/c/A"}},
        {"LF ends", "a\nb\n", {"a", "b"}},
        {"CR ends", "a\rb\r", {"a", "b"}},
        {"mixed ends", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"last line without an end", "a\r\nb", {"a", "b"}},
        {"only a line end", "\r\n", {""}},
        {"empty lines are entries", "a\r\n\r\n\nb\r\n", {"a", "", "", "b"}},
        {"LF CR is two line ends", "a\n\rb", {"a", "", "b"}},
        {"CR CR LF", "a\r\r\nb", {"a", "", "b"}},
        {"a zero byte ends the text", "a\r\nb\0c\r\nd\r\n"s, {"a", "b"}},
        {"a zero byte first", "\0a\r\n"s, {}},
        {"blanks and case kept", " x \r\nMiXeD\t\r\n", {" x ", "MiXeD\t"}},
        {"bytes that are not UTF-8",
         "/tmp/caf\xe9\r\n\xff\xfe\x80\r\n",
         {"/tmp/caf\xe9", "\xff\xfe\x80"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseListText(c.text), c.entries) << c.what;
}

// Every entry gets a CR LF after it, the last and empty ones included, so parsing the output gives
// back the same list.
TEST(ListFile, WritesCrLfAfterEveryEntry) {
    EXPECT_EQ(formatListText({}), "");
    EXPECT_EQ(formatListText({"a"}), "a\r\n");
    EXPECT_EQ(formatListText({"/c/A", "", "caf\xe9"}), "/c/A\r\n\r\ncaf\xe9\r\n");
}

// The bytes go out and come back unchanged: non-UTF-8, control bytes, spaces and empty entries.
TEST(ListFile, FileRoundTripKeepsRawBytes) {
    testsupport::Sandbox sb;
    const std::string path = sb.path("nb.ini");
    const Entries entries = {"/data/temp", "/srv/caf\xe9", "", "/x y/\x01z"};
    writeListFile(path, entries);
    EXPECT_EQ(sb.readFile("nb.ini"), "/data/temp\r\n/srv/caf\xe9\r\n\r\n/x y/\x01z\r\n");
    EXPECT_EQ(readListFile(path), entries);

    // An empty list gives an empty file.
    writeListFile(path, {});
    // Writing an empty list still leaves a file there, emptied of its old contents.
    EXPECT_TRUE(sb.exists("nb.ini"));
    EXPECT_EQ(sb.readFile("nb.ini"), "");
}

// Both messages carry the full path: reading gives "Cannot open file", and writing gives "Cannot
// create file".
TEST(ListFile, ErrorsNameTheFile) {
    testsupport::Sandbox sb;
    const std::string missing = sb.path("nope/nb.ini");
    try {
        readListFile(missing);
        FAIL() << "no error";
    } catch (const host::FileError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file " + missing);
    }
    // A folder where the file should be cannot be written over.
    sb.makeDirs("dir/nb.ini");
    const std::string blocked = sb.path("dir/nb.ini");
    try {
        writeListFile(blocked, {"a"});
        FAIL() << "no error";
    } catch (const host::FileError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file " + blocked);
    }
}

TEST(ListFile, FailedWriteLeavesThePreviousFile) {
    testsupport::Sandbox sb;
    const std::string previous = "/keep/me\r\n/and/me\r\n";
    sb.writeFile("nb.ini", previous);
    const std::string path = sb.path("nb.ini");

    // The child may write at most 16 bytes to any file, as on a disk that is all but full.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // With SIGXFSZ ignored, going past the limit makes the write fail with an error rather
        // than kill the child.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{16, 16};
        setrlimit(RLIMIT_FSIZE, &limit);
        try {
            // The 4096-byte entry alone is far past the 16-byte limit.
            writeListFile(path, {std::string(4096, 'x'), "tail"});
        } catch (const host::FileError& e) {
            _exit(std::string(e.what()) == "Cannot create file " + path ? 0 : 2);
        } catch (...) {
            _exit(3);
        }
        // This exit is reached only if the write returned without throwing.
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no error, 2: wrong message, 3: other error";
    // This passes only if the failed write left every byte of the earlier nb.ini in place.
    EXPECT_EQ(sb.readFile("nb.ini"), previous);
}

} // namespace
