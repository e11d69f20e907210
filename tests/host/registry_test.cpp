/*
 * Tests Registry, an accessor over one REGEDIT4 hive file per root key in the sandbox's config
 * folder. openKey takes a path from the root when it starts with a backslash or no key is open,
 * and otherwise from the open key, creating it on request; values are then read and written by
 * type, with failures thrown as RegistryError. The cases cover value types and error texts,
 * case-insensitive names, key deletion, seeding a new hive once, rereading changed files, a lock
 * shared by nested accessors, and hives that cannot be read or written.
 */
#include <host/base/errors.h>
#include <host/fs/paths.h>
#include <host/registry/registry.h>
#include <support/sandbox.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

using host::Registry;
using host::RegistryError;
using host::RootKey;
using host::ValueType;

namespace {

const char* const kSettings = "\\Software\\Brelund\\Nimbrel";

// Turns a thrown RegistryError into its message, or "(no error)" when nothing is thrown; other
// exceptions pass through.
std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const RegistryError& e) {
        return e.what();
    }
    return "(no error)";
}

class RegistryTest : public ::testing::Test {
protected:
    // Each test gets its own sandbox, and hivePath points into it, as the first test shows.
    testsupport::Sandbox box;
    std::string hiveFile() const { return Registry::hivePath(RootKey::LocalMachine); }
    // The sandbox takes paths relative to its root, so the root and the separator after it are cut
    // off.
    std::string readHive() const { return box.readFile(hiveFile().substr(box.root().size() + 1)); }
    void writeHive(std::string_view text) const {
        box.writeFile(hiveFile().substr(box.root().size() + 1), text);
    }
};

} // namespace

TEST_F(RegistryTest, HivesLiveInTheConfigFolder) {
    EXPECT_EQ(Registry::hivePath(RootKey::LocalMachine),
              box.path("home/.config/nimbrel/system.reg"));
    EXPECT_EQ(Registry::hivePath(RootKey::CurrentUser), box.path("home/.config/nimbrel/user.reg"));
}

TEST_F(RegistryTest, ValuesOfEachTypeAndTheThreeMessages) {
    Registry reg(RootKey::LocalMachine);
    // Without create, a missing key does not open.
    EXPECT_FALSE(reg.openKey(kSettings, false));
    ASSERT_TRUE(reg.openKey(kSettings, true));
    reg.writeString("InstallDir", "/opt/Nimbrel/");
    reg.writeBool("Temp", true);
    // -5 is stored as the dword fffffffb, as the text checked at the end shows.
    reg.writeInteger("Cleaned", -5);
    reg.writeBinary("Blob", std::string("\0\1", 2));
    EXPECT_EQ(reg.valueNames(),
              (std::vector<std::string>{"InstallDir", "Temp", "Cleaned", "Blob"}));
    EXPECT_EQ(reg.readString("InstallDir"), "/opt/Nimbrel/");
    EXPECT_TRUE(reg.readBool("Temp"));
    EXPECT_EQ(reg.readInteger("Cleaned"), -5);
    EXPECT_EQ(reg.valueType("Blob"), ValueType::Binary);
    EXPECT_EQ(reg.valueType("Nothing"), ValueType::None);

    // A missing value reads as an empty string, while readInteger and readBool throw for it; a
    // value of the wrong type throws in every reader.
    EXPECT_EQ(reg.readString("Missing"), "");
    EXPECT_EQ(errorOf([&] { reg.readInteger("Missing"); }), "Failed to get data for 'Missing'");
    EXPECT_EQ(errorOf([&] { reg.readBool("Recent"); }), "Failed to get data for 'Recent'");
    EXPECT_EQ(errorOf([&] { reg.readBool("InstallDir"); }), "Invalid data type for 'InstallDir'");
    EXPECT_EQ(errorOf([&] { reg.readString("Cleaned"); }), "Invalid data type for 'Cleaned'");
    EXPECT_EQ(errorOf([&] { reg.readInteger("Blob"); }), "Invalid data type for 'Blob'");

    // A value may change its type by being written again.
    reg.writeInteger("InstallDir", 3);
    EXPECT_EQ(reg.readInteger("InstallDir"), 3);
    // Value names match regardless of case; the second delete finds nothing.
    EXPECT_TRUE(reg.deleteValue("INSTALLDIR"));
    EXPECT_FALSE(reg.deleteValue("InstallDir"));
    reg.closeKey();
    // With no key open, writes throw the set-data error.
    EXPECT_EQ(errorOf([&] { reg.writeInteger("Cleaned", 1); }), "Failed to set data for 'Cleaned'");

    // Everything reached the file, in the editor's format.
    const std::string text = readHive();
    // rfind from position 0 checks only the prefix.
    EXPECT_EQ(text.rfind("REGEDIT4\n", 0), 0u);
    // The deleted value is gone from the section, the bool is stored as dword 1 and the bytes as a
    // hex list.
    EXPECT_NE(
        text.find("[HKEY_LOCAL_MACHINE\\Software\\Brelund\\Nimbrel]\n\"Temp\"=dword:00000001\n"
                  "\"Cleaned\"=dword:fffffffb\n\"Blob\"=hex:00,01\n"),
        std::string::npos)
        << text;
}

// The inner block ends the first accessor before the second opens the key under other spellings;
// stored key and value names keep the case they were first written with.
TEST_F(RegistryTest, NamesIgnoreCaseAndKeepTheirCase) {
    {
        Registry reg(RootKey::LocalMachine);
        ASSERT_TRUE(reg.openKey("\\SOFTWARE\\Brelund\\Nimbrel", true));
        reg.writeInteger("StClean", 1);
    }
    Registry reg(RootKey::LocalMachine);
    ASSERT_TRUE(reg.openKey("\\software\\BRELUND\\nimbrel", false));
    EXPECT_TRUE(reg.valueExists("STCLEAN"));
    // Writing under another case updates the existing value instead of adding one.
    reg.writeInteger("stclean", 0);
    EXPECT_EQ(reg.valueNames(), std::vector<std::string>{"StClean"});
    reg.closeKey();
    const std::string text = readHive();
    // The existing "Software" from the seed keeps its case; the new keys keep theirs.
    EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\Software\\Brelund\\Nimbrel]\n\"StClean\"=dword:0"),
              std::string::npos)
        << text;
}

TEST_F(RegistryTest, RelativeAndAbsolutePaths) {
    Registry reg(RootKey::LocalMachine);
    // No key open: a path without "\" starts at the root.
    ASSERT_TRUE(
        reg.openKey("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Nimbrel", true));
    reg.writeString("DisplayName", "Nimbrel 3.0");
    // With a key open, "\" starts at the root again...
    ASSERT_TRUE(reg.openKey(kSettings, true));
    reg.writeString("InstallDir", "/opt/Nimbrel");
    // ... and a path without it goes below the open key.
    ASSERT_TRUE(reg.openKey("Sub\\Deeper", true));
    reg.writeInteger("Level", 2);
    reg.closeKey();

    Registry check(RootKey::LocalMachine);
    ASSERT_TRUE(check.openKey("\\Software\\Brelund\\Nimbrel\\Sub\\Deeper", false));
    EXPECT_EQ(check.readInteger("Level"), 2);
    ASSERT_TRUE(
        check.openKey("\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Nimbrel", false));
    EXPECT_EQ(check.readString("DisplayName"), "Nimbrel 3.0");
    // The doubled last part does not exist, so this open fails.
    EXPECT_FALSE(check.openKey("\\Software\\Brelund\\Nimbrel\\Nimbrel", false));
    // A failed open leaves the previous key open.
    EXPECT_EQ(check.readString("DisplayName"), "Nimbrel 3.0");
    // The other root is another file, and changing the root closes the key.
    check.setRootKey(RootKey::CurrentUser);
    // With no key open there are no names, and strings read as empty.
    EXPECT_TRUE(check.valueNames().empty());
    EXPECT_EQ(check.readString("DisplayName"), "");
    EXPECT_FALSE(check.openKey(kSettings, false));
}

TEST_F(RegistryTest, DeleteKeyTakesSubkeysAndLeavesTheParent) {
    Registry reg(RootKey::LocalMachine);
    ASSERT_TRUE(reg.openKey("\\Software\\Brelund\\Nimbrel\\A\\B", true));
    reg.writeInteger("x", 1);
    ASSERT_TRUE(reg.openKey(kSettings, false));
    reg.writeString("InstallDir", "/opt");
    // The open key itself may go; its values cannot be written any more.
    EXPECT_TRUE(reg.deleteKey(kSettings));
    EXPECT_FALSE(reg.deleteKey(kSettings));
    // Values of the deleted key read as empty, and writing them throws.
    EXPECT_EQ(reg.readString("InstallDir"), "");
    EXPECT_EQ(errorOf([&] { reg.writeString("InstallDir", "/x"); }),
              "Failed to set data for 'InstallDir'");
    reg.closeKey();
    EXPECT_TRUE(reg.openKey("\\Software\\Brelund", false));
    // Subkeys went with the key, while its parent remains.
    EXPECT_FALSE(reg.openKey("\\Software\\Brelund\\Nimbrel", false));
    EXPECT_FALSE(reg.openKey("\\Software\\Brelund\\Nimbrel\\A\\B", false));
    // Relative to the open key.
    ASSERT_TRUE(reg.openKey("\\Software\\Brelund", false));
    ASSERT_TRUE(reg.openKey("X\\Y", true));
    ASSERT_TRUE(reg.openKey("\\Software\\Brelund", false));
    // "X" is taken below the open key, and Y goes with it.
    EXPECT_TRUE(reg.deleteKey("X"));
    EXPECT_FALSE(reg.openKey("\\Software\\Brelund\\X", false));
    // The root itself cannot be deleted.
    EXPECT_FALSE(reg.deleteKey("\\"));
    EXPECT_EQ(readHive().find("Nimbrel]"), std::string::npos);
}

// Opening a hive that does not exist creates it with values taken from the machine: the program
// files folder, the recent documents folder and the cache folder, with History and Cookies left
// unset. Seeding happens only once, so a value deleted or changed here stays that way when the
// hive is opened again.
TEST_F(RegistryTest, FirstUseSeedsTheMachineFactsOnce) {
    {
        Registry lm(RootKey::LocalMachine);
        ASSERT_TRUE(lm.openKey("Software\\Microsoft\\Windows\\CurrentVersion", false));
        EXPECT_EQ(lm.readString("ProgramFilesDir"), host::programFilesDirectory());
        EXPECT_EQ(lm.readString("ProgramFilesDir"), box.path("home/.local/opt"));

        Registry cu(RootKey::CurrentUser);
        ASSERT_TRUE(cu.openKey(
            "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", false));
        EXPECT_EQ(cu.readString("Recent"), box.path("home/.local/share/RecentDocuments"));
        EXPECT_EQ(cu.readString("Cache"), box.path("home/.cache/mozilla/firefox"));
        EXPECT_FALSE(cu.valueExists("History"));
        EXPECT_FALSE(cu.valueExists("Cookies"));
        // A value deleted on purpose stays deleted.
        EXPECT_TRUE(cu.deleteValue("Recent"));
        ASSERT_TRUE(lm.openKey("\\Software\\Microsoft\\Windows\\CurrentVersion", false));
        lm.writeString("ProgramFilesDir", "/elsewhere");
    }
    Registry cu(RootKey::CurrentUser);
    ASSERT_TRUE(cu.openKey(
        "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", false));
    EXPECT_FALSE(cu.valueExists("Recent"));
    Registry lm(RootKey::LocalMachine);
    ASSERT_TRUE(lm.openKey("\\Software\\Microsoft\\Windows\\CurrentVersion", false));
    EXPECT_EQ(lm.readString("ProgramFilesDir"), "/elsewhere");
}

// An existing hive is used as it stands, even when it lacks the seeded keys.
TEST_F(RegistryTest, AHiveThatExistsIsNotSeeded) {
    writeHive(
        "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Brelund\\Nimbrel]\n\"Cleaned\"=dword:7\n");
    Registry reg(RootKey::LocalMachine);
    EXPECT_FALSE(reg.openKey("\\Software\\Microsoft\\Windows\\CurrentVersion", false));
    ASSERT_TRUE(reg.openKey(kSettings, false));
    EXPECT_EQ(reg.readInteger("Cleaned"), 7);
}

TEST_F(RegistryTest, ChangesOnDiskAreSeenAtTheNextOpen) {
    Registry reg(RootKey::LocalMachine);
    ASSERT_TRUE(reg.openKey(kSettings, true));
    reg.writeInteger("Cleaned", 1);
    reg.closeKey();
    // Someone edits the file by hand (same size, so only the time tells).
    std::string text = readHive();
    // "dword:00000001" is 14 characters long, so at + 13 is its last digit; making it 9 keeps the
    // file size, and the next open must still see the change.
    const size_t at = text.find("dword:00000001");
    ASSERT_NE(at, std::string::npos);
    text[at + 13] = '9';
    writeHive(text);
    ASSERT_TRUE(reg.openKey(kSettings, false));
    EXPECT_EQ(reg.readInteger("Cleaned"), 9);
}

// An accessor holds a lock file while it has a key open; a forked child checks with a non-blocking
// exclusive flock whether another process could take it. Accessors in the same process, for either
// root, nest inside the held lock, which is released only when the outer one closes its key.
TEST_F(RegistryTest, NestedAccessorsShareTheLock) {
    Registry outer(RootKey::LocalMachine);
    ASSERT_TRUE(outer.openKey(kSettings, true));
    outer.writeInteger("Cleaned", 1);
    const std::string lockFile = box.path("home/.config/nimbrel/registry.lock");

    auto otherProcessCanLock = [&] {
        const pid_t pid = fork();
        if (pid == 0) {
            const int fd = open(lockFile.c_str(), O_RDWR);
            _exit(fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    EXPECT_FALSE(otherProcessCanLock());
    {
        Registry inner(RootKey::LocalMachine);
        ASSERT_TRUE(inner.openKey(kSettings, false));
        inner.writeInteger("Cleaned", inner.readInteger("Cleaned") + 1);
        ASSERT_TRUE(inner.deleteKey("\\Software\\Other") == false);
    }
    // The outer accessor sees the inner one's write: 1 plus 1 gives 2.
    EXPECT_EQ(outer.readInteger("Cleaned"), 2);
    EXPECT_FALSE(otherProcessCanLock()); // the outer accessor still holds it
    {
        // The user hive shares the lock.
        Registry user(RootKey::CurrentUser);
        ASSERT_TRUE(user.openKey("\\Software\\Microsoft", false));
        EXPECT_EQ(user.readString("x"), "");
    }
    outer.closeKey();
    EXPECT_TRUE(otherProcessCanLock());
}

// The hive's "Temp"=bogus line, its fifth, does not parse. Every open, delete and write then fails
// without touching the file or writing to stderr, and checkReadable is what says why, naming the
// file and the line.
TEST_F(RegistryTest, ACorruptHiveIsNeverOverwritten) {
    const std::string bad = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Brelund\\Nimbrel]\n"
                            "\"Cleaned\"=dword:00000005\n\"Temp\"=bogus\n";
    writeHive(bad);
    testing::internal::CaptureStderr();
    Registry reg(RootKey::LocalMachine);
    EXPECT_FALSE(reg.openKey(kSettings, false));
    EXPECT_FALSE(reg.openKey(kSettings, true));
    EXPECT_FALSE(reg.openKey("\\Software\\New", true));
    EXPECT_FALSE(reg.deleteKey(kSettings));
    EXPECT_EQ(errorOf([&] { reg.writeInteger("Cleaned", 1); }), "Failed to set data for 'Cleaned'");
    EXPECT_EQ(readHive(), bad);
    // Why the keys do not open, naming the file and the line; nothing is said otherwise.
    const std::string why = errorOf([] { Registry::checkReadable(RootKey::LocalMachine); });
    EXPECT_EQ(why.rfind("Registry file " + hiveFile() + ", line 5: ", 0), 0u) << why;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The user hive is unaffected.
    EXPECT_EQ(errorOf([] { Registry::checkReadable(RootKey::CurrentUser); }), "(no error)");

    // Once the file is mended, it works again.
    writeHive(
        "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Brelund\\Nimbrel]\n\"Cleaned\"=dword:5\n");
    EXPECT_EQ(errorOf([] { Registry::checkReadable(RootKey::LocalMachine); }), "(no error)");
    // The same accessor opens the key once the file parses, without being made again.
    ASSERT_TRUE(reg.openKey(kSettings, false));
    EXPECT_EQ(reg.readInteger("Cleaned"), 5);
}

// A plain file in place of the hive's folder makes every open fail, even without create, and
// writes throw; the file is not replaced.
TEST_F(RegistryTest, AFolderThatCannotBeWritten) {
    // The hive's folder is taken by a plain file.
    box.writeFile("home/.config/nimbrel", "not a folder");
    Registry reg(RootKey::LocalMachine);
    EXPECT_FALSE(reg.openKey(kSettings, true));
    EXPECT_FALSE(reg.openKey("\\Software", false));
    EXPECT_EQ(errorOf([&] { reg.writeInteger("Cleaned", 1); }), "Failed to set data for 'Cleaned'");
    EXPECT_EQ(box.readFile("home/.config/nimbrel"), "not a folder");
}

// Once the folder is gone, writes throw and deleteValue returns false, yet the accessor still
// reads the last stored value, 10: a change that could not be stored is not kept in memory either.
TEST_F(RegistryTest, AWriteThatCannotBeStoredChangesNothing) {
    Registry reg(RootKey::LocalMachine);
    ASSERT_TRUE(reg.openKey(kSettings, true));
    reg.writeInteger("Cleaned", 10);
    // While the key is open the folder goes away and a plain file takes its place.
    namespace fs = std::filesystem;
    fs::rename(box.path("home/.config/nimbrel"), box.path("home/.config/moved"));
    box.writeFile("home/.config/nimbrel", "x");
    EXPECT_EQ(errorOf([&] { reg.writeInteger("Cleaned", 11); }),
              "Failed to set data for 'Cleaned'");
    EXPECT_EQ(errorOf([&] { reg.writeString("New", "v"); }), "Failed to set data for 'New'");
    EXPECT_FALSE(reg.deleteValue("Cleaned"));
    EXPECT_EQ(reg.readInteger("Cleaned"), 10);
    EXPECT_FALSE(reg.valueExists("New"));
    reg.closeKey();
}
