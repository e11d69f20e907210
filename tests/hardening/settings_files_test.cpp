// The settings files under faults, as the user meets them: a list file whose writer is killed
// at any moment holds the old list or the new one; on a full disk every save of the window and
// of an unattended run shows its error and leaves the files as they were; list files, registry
// files and the licence that are pipes, links to /dev/zero, too large or (a registry file) do not
// parse end a run without a display at once with one line on standard error and status 1,
// wherever the programs need them; and a registry file that does not parse is never written
// over, whatever the user does in the windows.

#include "harness.h"

#include <cleaner/window/tsform.h>
#include <host/base/errors.h>
#include <host/fs/atomicwrite.h>
#include <host/fs/files.h>
#include <host/registry/registry.h>
#include <host/storage/listfile.h>
#include <host/storage/settings.h>
#include <host/window/app.h>
#include <setup/core/installrun.h>
#include <support/sandbox.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::Sandbox;
namespace settings = nimbrel::settings;

namespace {

// --- A writer killed at any moment ------------------------------------------------------------

TEST(ListFileDurability, AWriterKilledAtAnyMomentLeavesTheOldListOrTheNew) {
    Sandbox sb;
    sb.makeDirs("prog");
    const std::string path = sb.path("prog/nb.ini");
    // A long list takes long enough to write to be caught in the middle.
    std::vector<std::string> longList;
    for (int i = 0; i < 5000; ++i)
        longList.push_back("/home/u/projects/build-" + std::to_string(i) + "/cache");
    const std::vector<std::string> shortList = {"/home/u/only"};
    nimbrel::writeListFile(path, longList);

    std::mt19937 rng(20240607);
    std::uniform_int_distribution<int> delay(0, 20000);
    const int rounds = hardening::pick(200, 2000);
    int longSeen = 0, shortSeen = 0;
    for (int round = 0; round < rounds; ++round) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (long i = 0;; ++i) {
                try {
                    nimbrel::writeListFile(path, i % 2 ? longList : shortList);
                } catch (...) {
                    ::_exit(2);
                }
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delay(rng)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer failed by itself, round " << round;
        const auto list = nimbrel::readListFile(path);
        ASSERT_TRUE(list == longList || list == shortList)
            << "round " << round << ": a list of " << list.size() << " entries";
        ++(list == longList ? longSeen : shortSeen);
    }
    EXPECT_GT(longSeen, 0);
    EXPECT_GT(shortSeen, 0);
    // The next save takes away the temporary files the killed writers left beside the list.
    nimbrel::writeListFile(path, shortList);
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(sb.path("prog")))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"nb.ini"});
    std::printf("[ figures ] %d list-file writers killed at random: %d left the long list, %d the "
                "short one, 0 anything else\n",
                rounds, longSeen, shortSeen);
}

// --- A full disk ------------------------------------------------------------------------------

// While it lives, no file of this process, or of a program it starts, may grow beyond `bytes`:
// a write past that fails as on a disk that is all but full (the signal for it is ignored, and
// the programs started inherit both).
class DiskAllButFull {
public:
    explicit DiskAllButFull(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        const rlimit limit{bytes, saved_.rlim_max};
        ok_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    }
    ~DiskAllButFull() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    DiskAllButFull(const DiskAllButFull&) = delete;
    DiskAllButFull& operator=(const DiskAllButFull&) = delete;
    bool ok() const { return ok_; }

private:
    rlimit saved_{};
    bool ok_ = false;
    void (*oldHandler_)(int) = SIG_DFL;
};

// A complete settings key with nothing ticked, and a padding value that makes the registry file
// larger than `atLeast` bytes.
void writeSettings(std::int32_t cleaned, std::size_t atLeast = 0) {
    host::Registry reg(host::RootKey::LocalMachine);
    ASSERT_TRUE(reg.openKey(settings::kKeyPath, true));
    reg.writeString(settings::kInstallDir, "/opt/nimbrel/");
    for (auto name : {settings::kTemp, settings::kRecent, settings::kCache, settings::kHistory,
                      settings::kCookies, settings::kStClean})
        reg.writeBool(name, false);
    reg.writeInteger(settings::kCleaned, cleaned);
    if (atLeast > 0) {
        ASSERT_TRUE(reg.openKey("\\Software\\Padding", true));
        reg.writeString("Padding", std::string(atLeast, 'p'));
    }
}

// The error boxes shown while it lives.
class ErrorBoxes {
public:
    ErrorBoxes() {
        host::setApplicationTitle(QStringLiteral("Nimbrel"));
        host::setErrorBoxHook(
            [this](const QString&, const QString& text) { texts.push_back(text.toStdString()); });
    }
    ~ErrorBoxes() { host::setErrorBoxHook({}); }
    ErrorBoxes(const ErrorBoxes&) = delete;
    ErrorBoxes& operator=(const ErrorBoxes&) = delete;
    std::vector<std::string> texts;
};

void tick(QCheckBox* box) {
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

std::string settingsFolder() {
    const std::string hive = host::Registry::hivePath(host::RootKey::LocalMachine);
    return hive.substr(0, hive.rfind('/'));
}

TEST(SavingOnAFullDisk, TheWindowShowsTheErrorOfEachSaveAndKeepsTheFiles) {
    Sandbox sb;
    writeSettings(77);
    sb.makeDirs("prog");
    nimbrel::TSForm::setListFileDirectory(sb.path("prog"));
    nimbrel::writeListFile(sb.path("prog/nb.ini"), {"/home/u/old-cache"});
    // Larger than the disk lets a file grow, also with one type fewer.
    nimbrel::writeListFile(sb.path("prog/NBext.ini"), {"*.BAK", "*.TMP", "~*.*", "*.OLD", "*.$$$",
                                                       "*.CHK", "*.GID", "*.DMP", "*.SIK", "*.~*"});
    ErrorBoxes boxes;
    auto form = std::make_unique<nimbrel::TSForm>(std::vector<std::string>{});
    form->show();
    ASSERT_TRUE(boxes.texts.empty());
    const auto config = hardening::fingerprint(settingsFolder());
    const auto program = hardening::fingerprint(sb.path("prog"));
    {
        DiskAllButFull disk(32);
        ASSERT_TRUE(disk.ok());
        tick(form->CheckBox1); // the option is stored at once
        form->Edit1->setText(QString::fromStdString(sb.path(std::string(100, 'd'))));
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        form->cExt->setCurrentRow(0);
        form->Remove->trigger();
    }
    form.reset();
    nimbrel::TSForm::setListFileDirectory({});
    EXPECT_EQ(boxes.texts,
              (std::vector<std::string>{"Failed to set data for 'Temp'",
                                        "Cannot create file " + sb.path("prog/nb.ini") + ".",
                                        "Cannot create file " + sb.path("prog/NBext.ini") + "."}));
    EXPECT_EQ(hardening::lostOrChanged(config, hardening::fingerprint(settingsFolder())), 0);
    EXPECT_EQ(hardening::fingerprint(sb.path("prog")), program) << "changed, or temporary files";
}

TEST(SavingOnAFullDisk, AnUnattendedRunSaysSoInOneLineAndKeepsTheRegistryFile) {
    Sandbox sb;
    sb.makeDirs("app");
    const std::string program = sb.path("app/Nimbrel");
    fs::copy_file(NIMBREL_PROGRAM, program);
    // Larger than the disk lets a file grow, which leaves room for the program's error line.
    writeSettings(77, 8192);
    sb.writeFileOfSize("junk/old.tmp", 4096);
    sb.writeFile("app/nb.ini", sb.path("junk") + "\r\n");
    const auto config = hardening::fingerprint(settingsFolder());
    std::unique_ptr<hardening::Program> run;
    {
        DiskAllButFull disk(4096);
        ASSERT_TRUE(disk.ok());
        run = std::make_unique<hardening::Program>(std::vector<std::string>{program, "auto"});
    }
    EXPECT_EQ(run->wait(std::chrono::seconds(60)), 1);
    EXPECT_EQ(run->errors(), "Nimbrel: Failed to set data for 'Cleaned'\n");
    EXPECT_FALSE(sb.exists("junk/old.tmp")) << "the clean itself went through";
    EXPECT_EQ(hardening::lostOrChanged(config, hardening::fingerprint(settingsFolder())), 0);
    host::Registry reg(host::RootKey::LocalMachine);
    ASSERT_TRUE(reg.openKey(settings::kKeyPath, false));
    EXPECT_EQ(reg.readInteger(settings::kCleaned), 77);
}

// --- Files that cannot be used ----------------------------------------------------------------

enum class Kind { Fifo, DevZero, TooLarge, NotParsing };

const char* nameOf(Kind kind) {
    switch (kind) {
    case Kind::Fifo:
        return "a FIFO";
    case Kind::DevZero:
        return "a link to /dev/zero";
    case Kind::TooLarge:
        return "too large";
    case Kind::NotParsing:
        return "not a registry file";
    }
    return "";
}

constexpr std::uint64_t kListLimit = 16u << 20;
constexpr std::uint64_t kHiveLimit = 64u << 20;

// A registry file of the root `root` whose line 5 holds a value of no known type.
std::string brokenHive(const std::string& root) {
    return "REGEDIT4\n\n[" + root +
           "\\Software\\Brelund\\Nimbrel]\n\"Temp\"=dword:00000001\n\"Recent\"=1\n";
}

void plant(const std::string& path, Kind kind, std::uint64_t limit,
           const std::string& root = "HKEY_LOCAL_MACHINE") {
    fs::create_directories(fs::path(path).parent_path());
    fs::remove(path);
    switch (kind) {
    case Kind::Fifo:
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
        break;
    case Kind::DevZero:
        fs::create_symlink("/dev/zero", path);
        break;
    case Kind::TooLarge:
        host::writeFileAtomically(path, "REGEDIT4\n");
        fs::resize_file(path, limit + 1); // sparse
        break;
    case Kind::NotParsing:
        host::writeFileAtomically(path, brokenHive(root));
        break;
    }
}

// The file at `path` as it is (type, mode, size, contents, ...), and every temporary file
// beside it that a write of it would leave.
std::string asItIs(const std::string& path) {
    const fs::path file(path);
    std::string text;
    for (const auto& [name, description] : hardening::fingerprint(file.parent_path().string()))
        if (name == "/" + file.filename().string() ||
            name.starts_with("/." + file.filename().string()))
            text += name + " " + description + "\n";
    return text;
}

TEST(UnusableSettingsFiles, WithoutADisplayEachEndsTheRunWithOneLineAndStatusOne) {
    enum class Runs { CleanerAuto, CleanerPreview, CleanerScan, Setup };
    enum class File { DirectoryList, FileTypeList, MachineRegistry, UserRegistry, Licence };
    const struct {
        File file;
        std::vector<Runs> runs;
        std::vector<Kind> kinds;
    } table[] = {
        {File::DirectoryList,
         {Runs::CleanerAuto, Runs::CleanerPreview},
         {Kind::Fifo, Kind::DevZero, Kind::TooLarge}},
        {File::FileTypeList,
         {Runs::CleanerAuto, Runs::CleanerScan},
         {Kind::Fifo, Kind::DevZero, Kind::TooLarge}},
        {File::MachineRegistry,
         {Runs::CleanerAuto, Runs::CleanerPreview, Runs::Setup},
         {Kind::Fifo, Kind::DevZero, Kind::TooLarge, Kind::NotParsing}},
        // Where the clean looks up the recent documents folder.
        {File::UserRegistry,
         {Runs::CleanerAuto, Runs::CleanerPreview},
         {Kind::Fifo, Kind::DevZero, Kind::TooLarge, Kind::NotParsing}},
        {File::Licence, {Runs::Setup}, {Kind::Fifo, Kind::DevZero, Kind::TooLarge}},
    };
    int runs = 0;
    for (const auto& row : table) {
        for (const Runs what : row.runs) {
            for (const Kind kind : row.kinds) {
                Sandbox sb;
                sb.makeDirs("app");
                sb.makeDirs("folder");
                const std::string cleaner = sb.path("app/Nimbrel");
                if (what == Runs::Setup)
                    fs::copy(NIMBREL_DIST_DIR, sb.path("dist"));
                else
                    fs::copy_file(NIMBREL_PROGRAM, cleaner);
                std::string path, line;
                switch (row.file) {
                case File::DirectoryList:
                case File::FileTypeList:
                    // In the settings folder, where the lists of a program in a folder that
                    // others may write live: beside the program, a list file that is not the
                    // user's alone (as a link to /dev/zero is not) would send them there too.
                    fs::permissions(sb.path("app"), fs::perms(01777));
                    path =
                        settingsFolder() + "/" +
                        std::string(row.file == File::DirectoryList ? settings::kDirectoryListFile
                                                                    : settings::kFileTypeListFile);
                    plant(path, kind, kListLimit);
                    line = "Cannot open file " + path + ".";
                    break;
                case File::MachineRegistry:
                case File::UserRegistry: {
                    const bool user = row.file == File::UserRegistry;
                    if (user) {
                        writeSettings(0);
                        host::Registry reg(host::RootKey::LocalMachine);
                        ASSERT_TRUE(reg.openKey(settings::kKeyPath, false));
                        reg.writeBool(settings::kRecent, true);
                    }
                    path = host::Registry::hivePath(user ? host::RootKey::CurrentUser
                                                         : host::RootKey::LocalMachine);
                    plant(path, kind, kHiveLimit,
                          user ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE");
                    line = kind == Kind::NotParsing
                               ? "Registry file " + path +
                                     ", line 5: unknown value type; expected \"text\", dword: or "
                                     "hex:."
                               : "Cannot open file " + path + ".";
                    break;
                }
                case File::Licence:
                    path = sb.path("dist/license.txt");
                    plant(path, kind, kListLimit);
                    line = path + ": Cannot open file license.txt.";
                    break;
                }
                std::vector<std::string> argv;
                switch (what) {
                case Runs::CleanerAuto:
                    argv = {cleaner, "auto"};
                    break;
                case Runs::CleanerPreview:
                    argv = {cleaner, "--preview"};
                    break;
                case Runs::CleanerScan:
                    argv = {cleaner, "--scan", sb.path("folder")};
                    break;
                case Runs::Setup:
                    // Its windows go to Qt's offscreen platform, where nobody can answer them.
                    argv = {"env", "QT_QPA_PLATFORM=offscreen", sb.path("dist/Setup.exe")};
                    break;
                }
                const std::string title = what == Runs::Setup ? "Nimbrel Setup" : "Nimbrel";
                SCOPED_TRACE(argv.back() + " with " + path + " " + nameOf(kind));
                const std::string before = asItIs(path);
                hardening::Program program(argv);
                EXPECT_EQ(program.wait(std::chrono::seconds(60)), 1)
                    << (program.timedOut() ? "it never ended" : "");
                EXPECT_EQ(program.errors(), title + ": " + line + "\n");
                EXPECT_EQ(asItIs(path), before);
                ++runs;
            }
        }
    }
    std::printf("[ figures ] %d runs without a display, each ended with one line\n", runs);
}

TEST(UnusableSettingsFiles, ARegistryFileThatDoesNotParseIsNeverWrittenOver) {
    Sandbox sb;
    const std::string hive = host::Registry::hivePath(host::RootKey::LocalMachine);
    plant(hive, Kind::NotParsing, kHiveLimit);
    const std::string error = "Registry file " + hive +
                              ", line 5: unknown value type; expected \"text\", dword: or hex:.";
    const auto before = hardening::fingerprint(settingsFolder());
    nimbrel::TSForm::setListFileDirectory(sb.path("prog"));
    {
        ErrorBoxes boxes;
        // The cleaner's window: its start, every option box, the clean, the directory list.
        auto form = std::make_unique<nimbrel::TSForm>(std::vector<std::string>{});
        form->show();
        for (QCheckBox* box : {form->CheckBox1, form->CheckBoot})
            tick(box);
        QTest::mouseClick(form->bCleanNow, Qt::LeftButton); // the temporary folder, then the total
        form->Edit1->setText(QString::fromStdString(sb.path("mine")));
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        form.reset();
        ASSERT_FALSE(boxes.texts.empty());
        for (const std::string& text : boxes.texts)
            EXPECT_EQ(text, error);
        std::printf("[ figures ] %zu error boxes, none of them written over the registry file\n",
                    boxes.texts.size());
    }
    nimbrel::TSForm::setListFileDirectory({});
    // The uninstaller's first step: what it removes is read from the registry.
    std::string uninstallError;
    try {
        nimbrel::setup::UninstallRun(sb.path("home/.local/bin/NBUnInst.exe")).unregister();
    } catch (const host::Error& e) {
        uninstallError = e.what();
    }
    EXPECT_EQ(uninstallError + ".", error);
    EXPECT_EQ(hardening::lostOrChanged(before, hardening::fingerprint(settingsFolder())), 0);
    EXPECT_EQ(host::readWholeFile(hive), brokenHive("HKEY_LOCAL_MACHINE"));
}

} // namespace
