#pragma once
// The program's start-up: the mode by its own file name and the windows of that mode.

#include <QPointer>

#include <memory>
#include <string>

class QWidget;

namespace nimbrel::setup {

class TFormLicense;
class TFormSetup;
class TFormUninstall;

// Makes sure the folders that stand for the Windows directory and the program files folder
// exist, as they always do on the system the installer was made for.
void ensureSystemFolders();

// The windows of one mode, created hidden. Installer: the licence window (the main window) and
// the setup window (its FormCreate already run). Uninstaller: the uninstall window.
class SetupWindows {
public:
    // ownPath: the running program's full path; its file name selects the mode.
    explicit SetupWindows(const std::string& ownPath);
    ~SetupWindows();

    bool installerMode() const { return installer_; }
    QWidget* mainWindow() const;
    TFormLicense* formLicense() const; // null once Yes was pressed
    TFormSetup* formSetup() const { return formSetup_.get(); }
    TFormUninstall* formUninstall() const { return formUninstall_.get(); }

private:
    bool installer_;
    QPointer<TFormLicense> formLicense_;
    std::unique_ptr<TFormSetup> formSetup_;
    std::unique_ptr<TFormUninstall> formUninstall_;
};

} // namespace nimbrel::setup
