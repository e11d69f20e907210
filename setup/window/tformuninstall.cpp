/*
 * Asks whether to uninstall and, on Yes, removes the installation through an UninstallRun built
 * from the uninstaller's own path. The removal runs in two guarded work phases: first unregister
 * and delete the files, then process pending events, then remove the folder and the Program
 * Manager group. Any files that could not be removed are listed in one error box before the
 * program ends. No ends the program without touching anything.
 */
#include "tformuninstall.h"

#include <setup/core/installrun.h>
#include <setup/core/progmanblock.h>

#include <host/language/displaytext.h>
#include <host/window/app.h>

#include <QLabel>
#include <QPushButton>

namespace nimbrel::setup {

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
    ButtonYes->setAccessibleDescription(tr("Remove Nimbrel, its settings and its menu group"));

    ButtonNo = new QPushButton(tr("No"), this);
    ButtonNo->setObjectName(QStringLiteral("ButtonNo"));
    ButtonNo->setGeometry(216, 32, 60, 20);
    ButtonNo->setAccessibleDescription(tr("End without removing anything"));
    setTabOrder(ButtonYes, ButtonNo);

    host::connectHandler(ButtonYes, &QPushButton::clicked, this, &TFormUninstall::ButtonYesClick);
    host::connectHandler(ButtonNo, &QPushButton::clicked, this, &TFormUninstall::ButtonNoClick);
}

void TFormUninstall::ButtonYesClick() {
    // If the guard reports that no run started, the click does nothing.
    host::RunGuard run;
    if (!run.started())
        return;
    // The run object lives for the whole handler, so filesLeft can still report what both phases
    // left behind.
    UninstallRun uninstall(ownPath_);
    // The removal works while the window stays alive.
    run.work([&] {
        uninstall.unregister();
        uninstall.deleteFiles();
    });
    // Pending events are handled between the two phases.
    host::processMessages();
    run.work([&] {
        uninstall.removeFolder();
        RemoveIcons();
    });
    // What had to stay is said once the uninstallation is over, so that it does not look done.
    if (const auto& left = uninstall.filesLeft(); !left.empty()) {
        std::string list;
        for (const std::string& path : left)
            list += (list.empty() ? "" : ", ") + path;
        host::showErrorBox(tr("These files could not be removed: %1").arg(host::displayText(list)));
    }
    // The program ends whether or not files were left.
    host::terminateApp();
}

void TFormUninstall::ButtonNoClick() {
    host::terminateApp();
}

void TFormUninstall::RemoveIcons() {
    try {
        // The group-removal lines are wrapped by commandBlock and sent as a single execute call.
        DdeClientConv1.execute(commandBlock(removeGroupLines()));
    } catch (...) {
        // A missing Program Manager or group is no concern of the uninstall.
    }
}

} // namespace nimbrel::setup
