#include "tformuninstall.h"

#include "progmanblock.h"
#include "setuprules.h"

#include <host/app.h>
#include <host/errors.h>
#include <host/files.h>
#include <host/registry.h>

#include <QLabel>
#include <QPushButton>

namespace nimbrel::setup {

TFormUninstall::TFormUninstall(std::string ownPath)
    : SetupForm("FormUninstall", QStringLiteral("Uninstall Nimbrel 3.0"), 285, 60),
      ownPath_(std::move(ownPath)) {
    Label1 =
        new QLabel(QStringLiteral("Do you wish to uninstall Nimbrel from your computer?"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    placeAutoSizeLabel(Label1, 8, 8);

    ButtonYes = new QPushButton(QStringLiteral("Yes"), this);
    ButtonYes->setObjectName(QStringLiteral("ButtonYes"));
    ButtonYes->setGeometry(152, 32, 60, 20);
    setDefaultButton(ButtonYes);

    ButtonNo = new QPushButton(QStringLiteral("No"), this);
    ButtonNo->setObjectName(QStringLiteral("ButtonNo"));
    ButtonNo->setGeometry(216, 32, 60, 20);
    setTabOrder(ButtonYes, ButtonNo);

    host::connectHandler(ButtonYes, &QPushButton::clicked, this, &TFormUninstall::ButtonYesClick);
    host::connectHandler(ButtonNo, &QPushButton::clicked, this, &TFormUninstall::ButtonNoClick);
}

void TFormUninstall::ButtonYesClick() {
    const host::RunGuard run;
    if (!run.started())
        return;
    std::string installDir;
    {
        host::Registry reg(host::RootKey::LocalMachine);
        if (!reg.openKey("\\Software\\Brelund\\Nimbrel", true))
            host::halt();
        installDir = reg.readString("InstallDir");
        reg.deleteKey("\\Software\\Brelund\\Nimbrel");
        reg.deleteKey("\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Nimbrel");
        // The self-removal entry: at the next login this uninstaller is deleted.
        if (reg.openKey("\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce", false))
            reg.writeString("Nimbrel Uninstall", "del " + ownPath_);
        reg.closeKey();
    }

    host::changeDirectory(installDir);

    // Only what setup installed and the cleaner's own list files go; anything else the user
    // keeps in the folder stays, and then so does the folder.
    host::DirSearch search;
    for (bool found = search.findFirst(installDir + "/*.*", host::faAnyFile); found;
         found = search.findNext()) {
        const std::string& name = search.current().name;
        if (removedOnUninstall(name))
            host::deleteFile(name);
    }
    search.close();

    host::processMessages();
    try {
        host::removeDirectory(installDir);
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
