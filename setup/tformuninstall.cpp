#include "tformuninstall.h"

#include "installrecord.h"
#include "progmanblock.h"
#include "setuprules.h"

#include <host/app.h>
#include <host/errors.h>
#include <host/files.h>
#include <host/registry.h>

#include <QLabel>
#include <QPushButton>

#include <optional>

namespace nimbrel::setup {

namespace {
constexpr const char* kUninstallKey =
    "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Nimbrel";
constexpr const char* kRunKey = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const char* kRunValue = "Nimbrel";
} // namespace

TFormUninstall::TFormUninstall(std::string ownPath)
    : SetupForm("FormUninstall", tr("Uninstall Nimbrel 3.0"), 285, 60),
      ownPath_(std::move(ownPath)) {
    Label1 = new QLabel(tr("Do you wish to uninstall Nimbrel from your computer?"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    placeAutoSizeLabel(Label1, 8, 8);

    ButtonYes = new QPushButton(tr("Yes"), this);
    ButtonYes->setObjectName(QStringLiteral("ButtonYes"));
    ButtonYes->setGeometry(152, 32, 60, 20);
    setDefaultButton(ButtonYes);

    ButtonNo = new QPushButton(tr("No"), this);
    ButtonNo->setObjectName(QStringLiteral("ButtonNo"));
    ButtonNo->setGeometry(216, 32, 60, 20);
    setTabOrder(ButtonYes, ButtonNo);

    host::connectHandler(ButtonYes, &QPushButton::clicked, this, &TFormUninstall::ButtonYesClick);
    host::connectHandler(ButtonNo, &QPushButton::clicked, this, &TFormUninstall::ButtonNoClick);
}

void TFormUninstall::ButtonYesClick() {
    host::RunGuard run;
    if (!run.started())
        return;
    run.work([this] { Uninstall(); }); // while the window stays alive
}

void TFormUninstall::Uninstall() {
    std::optional<Installation> installed;
    {
        host::Registry reg(host::RootKey::LocalMachine);
        if (!reg.openKey("\\Software\\Brelund\\Nimbrel", true))
            host::halt();
        // What setup installed where. InstallDir, which the cleaner rewrites with the folder
        // of whichever copy of it ran first, says nothing about that.
        installed = readInstallation(reg, kUninstallKey);
        // The start-up entry goes when it starts the cleaner being removed.
        if (installed && reg.openKey(kRunKey, false) && reg.valueExists(kRunValue) &&
            host::sameFile(commandProgram(reg.readString(kRunValue)),
                           installed->location + "/Nimbrel.exe"))
            reg.deleteValue(kRunValue);
        reg.deleteKey("\\Software\\Brelund\\Nimbrel");
        reg.deleteKey(kUninstallKey);
        // The self-removal entry: at the next login this uninstaller is deleted.
        if (reg.openKey("\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce", false))
            reg.writeString("Nimbrel Uninstall", "del " + ownPath_);
        reg.closeKey();
    }

    if (!installed)
        throw host::Error(tr("The uninstall entry does not list the installed files, so no file "
                             "was deleted.")
                              .toStdString());
    const std::string& folder = installed->location;
    try {
        host::changeDirectory(folder);
    } catch (host::Error& e) {
        e.setPath(folder);
        throw;
    }

    // Only the files setup installed, while they hold what it installed, and the cleaner's own
    // list files go; anything else in the folder stays, and then so does the folder.
    for (const FileRecord& file : installed->files) {
        if (stillAsInstalled(file, file.name))
            host::deleteFile(file.name);
    }
    for (const std::string_view list : cleanerListFiles)
        host::deleteFile(std::string(list));

    host::processMessages();
    try {
        host::removeDirectory(folder);
    } catch (const host::InOutError&) {
        // A folder that still holds something stays.
    }
    RemoveIcons();
    host::terminateApp();
}

void TFormUninstall::ButtonNoClick() {
    host::terminateApp();
}

void TFormUninstall::RemoveIcons() {
    try {
        DdeClientConv1.execute(commandBlock(removeGroupLines()));
    } catch (...) {
        // A missing Program Manager or group is no concern of the uninstall.
    }
}

} // namespace nimbrel::setup
