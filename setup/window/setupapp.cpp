/*
 * Builds the windows of the mode that the program's own file name selects. Installer mode first
 * makes sure the system folders exist. It then creates the licence window as the main window and
 * the setup window, and hands the licence window the setup window so that Yes can show it.
 * Uninstaller mode creates only the uninstall window as the main window.
 */
#include "setupapp.h"

#include <setup/core/setuprules.h>

#include "tformlicense.h"
#include "tformsetup.h"
#include "tformuninstall.h"

#include <host/fs/files.h>
#include <host/fs/paths.h>

namespace nimbrel::setup {

namespace {
// Creates every missing folder along an absolute path, one level at a time.
void createFolders(const std::string& path) {
    // The search starts at index 1 to skip the leading slash: for /a/b it checks /a, then /a/b,
    // where find gives npos and substr takes the whole path.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string level = path.substr(0, slash);
        if (!host::directoryExists(level))
            host::createDirectory(level);
        if (slash == std::string::npos)
            break;
    }
}
} // namespace

void ensureSystemFolders() {
    createFolders(host::windowsDirectory());
    createFolders(host::programFilesDirectory());
}

SetupWindows::SetupWindows(const std::string& ownPath)
    : installer_(isInstallerName(host::extractFileName(ownPath))) {
    if (installer_) {
        ensureSystemFolders();
        // The distribution folder is the one setup's own file is in, wherever it was started.
        const std::string sourceDir = host::extractFilePath(ownPath);
        formLicense_ = new TFormLicense(sourceDir);
        formLicense_->setMainWindow(true);
        formSetup_ = std::make_unique<TFormSetup>(sourceDir);
        formLicense_->setFormSetup(formSetup_.get());
    } else {
        formUninstall_ = std::make_unique<TFormUninstall>(ownPath);
        formUninstall_->setMainWindow(true);
    }
}

SetupWindows::~SetupWindows() {
    // After the licence window has deleted itself the QPointer reads null, and deleting null does
    // nothing; the other two windows go with their unique_ptrs.
    delete formLicense_.data();
}

TFormLicense* SetupWindows::formLicense() const {
    return formLicense_.data();
}

QWidget* SetupWindows::mainWindow() const {
    if (installer_)
        return formLicense_.data();
    return formUninstall_.get();
}

} // namespace nimbrel::setup
