// Files the programs read at start that are not plain files of a sane size: a FIFO, a link to
// /dev/zero, a file larger than the limit (16 MB for a list file and the licence, 64 MB for a
// registry hive). None of them is waited on or read without end: each is treated as unreadable,
// with the program's error for that file, and start-up goes on. An alarm ends the test program
// instead of letting a fault hang the test run.

#include "harness.h"

#include <cleaner/window/tsform.h>
#include <host/registry/registry.h>
#include <host/window/app.h>
#include <setup/window/tformlicense.h>
#include <support/sandbox.h>

#include <QCheckBox>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::Sandbox;

namespace {

enum class Kind { Fifo, DevZero, TooLarge };

const char* nameOf(Kind kind) {
    return kind == Kind::Fifo      ? "a FIFO"
           : kind == Kind::DevZero ? "a link to /dev/zero"
                                   : "too large";
}

// Puts something that is not a plain file of a sane size at `path`.
void plant(const std::string& path, Kind kind, std::uint64_t limit) {
    fs::create_directories(fs::path(path).parent_path());
    switch (kind) {
    case Kind::Fifo:
        ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path;
        break;
    case Kind::DevZero:
        fs::create_symlink("/dev/zero", path);
        break;
    case Kind::TooLarge: {
        const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0) << path;
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(limit + 1)), 0); // sparse
        ::close(fd);
        break;
    }
    }
}

// What stands at `path` now, to show it was left as it was.
std::string describe(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return "missing";
    return std::to_string(st.st_mode) + " " + std::to_string(st.st_size);
}

// The error boxes shown while it lives; the alarm guards against a hang.
class Guard {
public:
    Guard() {
        host::setErrorBoxHook([this](const QString&, const QString& text) { boxes << text; });
        ::alarm(20);
    }
    ~Guard() {
        ::alarm(0);
        host::setErrorBoxHook({});
    }
    QStringList boxes;
};

constexpr Kind kKinds[] = {Kind::Fifo, Kind::DevZero, Kind::TooLarge};

TEST(NotPlainFiles, ListFilesGiveTheOpenErrorAndTheWindowStarts) {
    for (const Kind kind : kKinds) {
        for (const char* name : {"nb.ini", "NBext.ini"}) {
            SCOPED_TRACE(std::string(name) + " is " + nameOf(kind));
            Sandbox sb;
            nimbrel::TSForm::setListFileDirectory(sb.path("prog"));
            const std::string path = sb.path(std::string("prog/") + name);
            plant(path, kind, 16u << 20);
            const std::string before = describe(path);
            Guard guard;
            auto form = std::make_unique<nimbrel::TSForm>(std::vector<std::string>{});
            EXPECT_EQ(guard.boxes,
                      QStringList{QString::fromStdString("Cannot open file " + path + ".")});
            EXPECT_EQ(describe(path), before);
            form.reset();
            nimbrel::TSForm::setListFileDirectory({});
        }
    }
}

TEST(NotPlainFiles, HivesAreNeitherReadNorReplacedAndTheirKeysDoNotOpen) {
    for (const Kind kind : kKinds) {
        SCOPED_TRACE(std::string("system.reg is ") + nameOf(kind));
        Sandbox sb;
        const std::string hive = host::Registry::hivePath(host::RootKey::LocalMachine);
        plant(hive, kind, 64u << 20);
        const std::string before = describe(hive);
        Guard guard;
        testing::internal::CaptureStderr();
        {
            host::Registry reg(host::RootKey::LocalMachine);
            EXPECT_FALSE(reg.openKey("\\Software\\Brelund\\Nimbrel", true));
        }
        // The window starts with the open error, nothing ticked.
        auto form = std::make_unique<nimbrel::TSForm>(std::vector<std::string>{});
        EXPECT_FALSE(form->CheckBox1->isChecked());
        form.reset();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(guard.boxes,
                  QStringList{QString::fromStdString("Cannot open file " + hive + ".")});
        EXPECT_EQ(describe(hive), before);
    }
}

TEST(NotPlainFiles, TheLicenceGivesTheOpenErrorAndTheWindowShowsNoText) {
    for (const Kind kind : kKinds) {
        SCOPED_TRACE(std::string("license.txt is ") + nameOf(kind));
        Sandbox sb;
        plant(sb.path("dist/license.txt"), kind, 16u << 20);
        Guard guard;
        nimbrel::setup::TFormLicense form(sb.path("dist/"));
        EXPECT_EQ(guard.boxes, QStringList{"Cannot open file license.txt."});
        EXPECT_TRUE(form.Memo1->toPlainText().isEmpty());
    }
}

} // namespace
