#pragma once
// A sandbox home with a copy of the built distribution folder as the current directory, and
// the installer and uninstaller windows driven from there.

#include "setupfixture.h"

#include <setup/window/setupapp.h>
#include <setup/window/tformlicense.h>
#include <setup/window/tformsetup.h>
#include <setup/window/tformuninstall.h>

#include <host/base/errors.h>
#include <host/fs/files.h>
#include <host/registry/registry.h>

#include <QKeyEvent>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace setuptest {

using namespace nimbrel::setup;
namespace fs = std::filesystem;

inline const char* const kInstalled[] = {"Nimbrel.exe", "Nimbrel.hlp", "Nimbrel.cnt", "License.txt",
                                         "Readme.txt"};
inline const char* const kSources[] = {"Nimbrel.ex_", "Nimbrel.hl_", "Nimbrel.cn_", "License.txt",
                                       "Readme.txt"};

inline std::string readBytes(const std::string& path) {
    try {
        return host::readWholeFile(path);
    } catch (const host::Error&) {
        return "<missing>";
    }
}

inline bool keyOpens(const char* path) {
    host::Registry reg(host::RootKey::LocalMachine);
    return reg.openKey(path, false);
}

inline std::string readValue(const char* key, const char* name) {
    host::Registry reg(host::RootKey::LocalMachine);
    if (!reg.openKey(key, false))
        return "<no key>";
    if (!reg.valueExists(name))
        return "<no value>";
    return reg.readString(name);
}

constexpr const char* kSettingsKey = "\\Software\\Brelund\\Nimbrel";
constexpr const char* kUninstallKey =
    "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Nimbrel";

// Files the menu group consists of: its .menu, its .directory and its items.
inline std::vector<std::string> menuFiles(const testsupport::Sandbox& sandbox) {
    std::vector<std::string> files;
    for (const char* dir :
         {"home/.config/menus/applications-merged", "home/.local/share/desktop-directories",
          "home/.local/share/applications"}) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(sandbox.path(dir), ec))
            files.push_back(e.path().string());
    }
    return files;
}

// A sandbox home with a copy of the built distribution folder as the current directory.
class SetupInstallTest : public ::testing::Test {
public:
    void SetUp() override {
        fs::copy(NIMBREL_DIST_DIR, dist);
        ASSERT_EQ(chdir(dist.c_str()), 0);
    }

    // Starts the installer (from the distribution folder unless another current directory is
    // given), accepts the licence and returns the setup window (owned by `windows`).
    TFormSetup* acceptLicence(const std::string& startedIn = {}) {
        EXPECT_EQ(chdir((startedIn.empty() ? dist : startedIn).c_str()), 0);
        windows = std::make_unique<SetupWindows>(dist + "/Setup.exe");
        windows->mainWindow()->show();
        QTest::mouseClick(windows->formLicense()->ButtonYes, Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return windows->formSetup();
    }

    // Installs into the default destination.
    void install() {
        TFormSetup* form = acceptLicence();
        QTest::mouseClick(form->ButtonYes, Qt::LeftButton);
        ASSERT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('|').toStdString();
        windows.reset();
    }

    // Presses Yes in the uninstall window of the uninstaller at ownPath.
    void uninstall(const std::string& ownPath) {
        SetupWindows uninstaller(ownPath);
        ASSERT_NE(uninstaller.formUninstall(), nullptr);
        uninstaller.mainWindow()->show();
        QTest::mouseClick(uninstaller.formUninstall()->ButtonYes, Qt::LeftButton);
    }

    // Posts `times` presses of Enter to a window, as a key held down sends them.
    static void pressEnter(QWidget* window, int times) {
        for (int i = 0; i < times; ++i) {
            QCoreApplication::postEvent(
                window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
            QCoreApplication::postEvent(
                window, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier));
        }
    }

    testsupport::Sandbox sandbox;
    const std::string dist = sandbox.path("dist");
    const std::string home = sandbox.home();
    const std::string target = home + "/.local/opt/Nimbrel";
    const std::string uninstaller = home + "/.local/bin/NBUnInst.exe";
    ErrorBoxes boxes;
    QuitSpy quit;
    std::unique_ptr<SetupWindows> windows;
};

} // namespace setuptest
