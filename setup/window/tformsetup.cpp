/*
 * Builds the setup window, fills the destination field with a default folder, and on Install runs
 * the installation through the InstallRun member. The destination is held twice: the raw bytes in
 * edit1Raw_ and their display form in Edit1. edit1Bytes returns the raw bytes unless the user has
 * edited the field. ButtonYesClick reads those bytes, calls prepare on the run, and then, inside a
 * RunGuard, SetupFiles copies the files, makes the menu group through DdeClientConv1, registers
 * the installation and ends the program. Closing the window or pressing Abort ends the program
 * without installing.
 */
#include "tformsetup.h"

#include <host/fs/paths.h>
#include <host/language/displaytext.h>
#include <host/storage/settings.h>
#include <host/window/app.h>
#include <host/window/controls.h>
#include <host/window/shell.h>

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <utility>

namespace nimbrel::setup {

TFormSetup::TFormSetup(std::string sourceDir)
    : SetupForm("FormSetup", tr("Nimbrel 3.0 Setup"), 328, 82), install_(std::move(sourceDir)) {
    Label1 = new QLabel(tr("Choose destination folder:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    placeAutoSizeLabel(Label1, 8, 8);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(8, 24, 249, 21);
    host::typeCharactersOnly(Edit1);
    Edit1->setAccessibleName(tr("Destination folder"));
    Edit1->setAccessibleDescription(tr("The folder Nimbrel is installed into"));

    Button1 = new QPushButton(tr("Browse"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(260, 24, 60, 21);
    Button1->setAccessibleDescription(tr("Pick the destination folder"));

    ButtonYes = new QPushButton(tr("Install"), this);
    ButtonYes->setObjectName(QStringLiteral("ButtonYes"));
    ButtonYes->setGeometry(196, 54, 60, 20);
    setDefaultButton(ButtonYes);
    ButtonYes->setAccessibleDescription(tr("Install Nimbrel into the destination folder"));

    ButtonNo = new QPushButton(tr("Abort"), this);
    ButtonNo->setObjectName(QStringLiteral("ButtonNo"));
    ButtonNo->setGeometry(261, 54, 60, 20);
    ButtonNo->setAccessibleDescription(tr("End setup without installing"));

    setTabOrder(Edit1, Button1);
    setTabOrder(Button1, ButtonYes);
    setTabOrder(ButtonYes, ButtonNo);

    host::connectHandler(Button1, &QPushButton::clicked, this, &TFormSetup::Button1Click);
    host::connectHandler(ButtonYes, &QPushButton::clicked, this, &TFormSetup::ButtonYesClick);
    host::connectHandler(ButtonNo, &QPushButton::clicked, this, &TFormSetup::ButtonNoClick);

    host::dispatch([this] { FormCreate(); });
}

std::string TFormSetup::edit1Bytes() const {
    // keptBytes gets both the current text and the stored raw bytes, so it can tell whether the
    // field still shows what setEdit1Bytes put there.
    return host::keptBytes(Edit1->text(), edit1Raw_);
}

void TFormSetup::setEdit1Bytes(const std::string& bytes) {
    // The raw bytes are stored before the text is set, so a later edit1Bytes call can compare
    // against them.
    edit1Raw_ = bytes;
    Edit1->setText(host::displayText(bytes));
}

void TFormSetup::closeEvent(QCloseEvent* event) {
    // The close is accepted and then the whole application ends, so the title-bar close acts like
    // Abort.
    event->accept();
    FormClose();
}

void TFormSetup::FormClose() {
    host::terminateApp();
}

void TFormSetup::ButtonNoClick() {
    host::terminateApp();
}

void TFormSetup::Button1Click() {
    // A cancelled browse returns nothing and leaves the field unchanged. A chosen folder gets
    // "/Nimbrel" appended, so picking "D:/Apps" fills in "D:/Apps/Nimbrel".
    if (auto folder = host::browseForFolder(this, tr("Select destination folder")))
        setEdit1Bytes(*folder + "/Nimbrel");
}

void TFormSetup::FormCreate() {
    // The default is the program-files folder that settings reports, with "/Nimbrel" appended.
    setEdit1Bytes(settings::programFilesDirectory() + "/Nimbrel");
}

void TFormSetup::ButtonYesClick() {
    host::RunGuard run;
    // When the guard reports that no run started, the click does nothing.
    if (!run.started())
        return;
    // d is read once and is used by both prepare and SetupFiles. The lambda captures it by
    // reference, which holds because work is called within this scope.
    const std::string d = edit1Bytes();
    install_.prepare(d);
    run.work([&] { SetupFiles(d); }); // while the window stays alive
}

void TFormSetup::SetupFiles(const std::string& d) {
    // The Windows directory is looked up once and passed to every step.
    const std::string w = GetWin();
    install_.copy(d, w);
    SetupIcons(d, w);
    SetupUninstall(d, w);
    // The program ends once registration is done, without returning to the window.
    host::terminateApp();
}

void TFormSetup::SetupIcons(const std::string& d, const std::string& w) {
    install_.group(DdeClientConv1, d, w);
    // Pending events are processed after the group step and before registration.
    host::processMessages();
}

void TFormSetup::SetupUninstall(const std::string& d, const std::string& w) {
    install_.registerInstallation(d, w);
}

std::string TFormSetup::GetWin() {
    return host::windowsDirectory();
}

} // namespace nimbrel::setup
