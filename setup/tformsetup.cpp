#include "tformsetup.h"

#include "installrecord.h"
#include "progmanblock.h"
#include "setuprules.h"

#include <host/app.h>
#include <host/atomicwrite.h>
#include <host/attributes.h>
#include <host/controls.h>
#include <host/displaytext.h>
#include <host/errors.h>
#include <host/files.h>
#include <host/paths.h>
#include <host/registry.h>
#include <host/shell.h>

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <utility>
#include <vector>

namespace nimbrel::setup {

TFormSetup::TFormSetup(std::string sourceDir)
    : SetupForm("FormSetup", tr("Nimbrel 3.0 Setup"), 328, 82), sourceDir_(std::move(sourceDir)) {
    Label1 = new QLabel(tr("Choose destination folder:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    placeAutoSizeLabel(Label1, 8, 8);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(8, 24, 249, 21);
    host::typeCharactersOnly(Edit1);

    Button1 = new QPushButton(tr("Browse"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(260, 24, 60, 21);

    ButtonYes = new QPushButton(tr("Install"), this);
    ButtonYes->setObjectName(QStringLiteral("ButtonYes"));
    ButtonYes->setGeometry(196, 54, 60, 20);
    setDefaultButton(ButtonYes);

    ButtonNo = new QPushButton(tr("Abort"), this);
    ButtonNo->setObjectName(QStringLiteral("ButtonNo"));
    ButtonNo->setGeometry(261, 54, 60, 20);

    setTabOrder(Edit1, Button1);
    setTabOrder(Button1, ButtonYes);
    setTabOrder(ButtonYes, ButtonNo);

    host::connectHandler(Button1, &QPushButton::clicked, this, &TFormSetup::Button1Click);
    host::connectHandler(ButtonYes, &QPushButton::clicked, this, &TFormSetup::ButtonYesClick);
    host::connectHandler(ButtonNo, &QPushButton::clicked, this, &TFormSetup::ButtonNoClick);

    host::dispatch([this] { FormCreate(); });
}

std::string TFormSetup::edit1Bytes() const {
    return host::keptBytes(Edit1->text(), edit1Raw_);
}

void TFormSetup::setEdit1Bytes(const std::string& bytes) {
    edit1Raw_ = bytes;
    Edit1->setText(host::displayText(bytes));
}

void TFormSetup::closeEvent(QCloseEvent* event) {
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
    if (auto folder = host::browseForFolder(this, tr("Select destination folder")))
        setEdit1Bytes(*folder + "/Nimbrel");
}

void TFormSetup::FormCreate() {
    host::Registry reg(host::RootKey::LocalMachine);
    if (reg.openKey("Software\\Microsoft\\Windows\\CurrentVersion", false))
        setEdit1Bytes(reg.readString("ProgramFilesDir") + "/Nimbrel");
    else
        setEdit1Bytes("/Nimbrel");
    reg.closeKey();
}

void TFormSetup::ButtonYesClick() {
    host::RunGuard run;
    if (!run.started())
        return;
    const std::string d = edit1Bytes();
    createdDestination_ = false;
    if (!host::directoryExists(d)) {
        if (!host::createDirectory(d)) {
            host::Error error(tr("Cannot copy files!").toStdString());
            error.setPath(d);
            throw error;
        }
        createdDestination_ = true;
    }
    run.work([&] { SetupFiles(d); }); // while the window stays alive
}

void TFormSetup::SetupFiles(const std::string& d) {
    const std::string w = GetWin();
    // Every source is in the distribution folder, wherever setup was started from. A file that
    // is missing or cannot be copied ends the installation before anything is registered, and
    // what was copied up to then is taken back.
    std::vector<std::string> copied;
    for (const auto& file : installedFiles) {
        const std::string source = host::resolveNoCase(sourceDir_ + std::string(file.source));
        const std::string target =
            (file.intoWindowsDirectory ? w : d) + "/" + std::string(file.targetName);
        if (!host::copyFile(source, target)) {
            for (const std::string& done : copied) {
                host::fileSetAttr(done, 0); // a copy of a read-only source is read-only too
                host::deleteFile(done);
            }
            if (createdDestination_) {
                try {
                    host::removeDirectory(d);
                } catch (const host::InOutError&) {
                    // Something else arrived there meanwhile: it stays, and the folder with it.
                }
            }
            host::Error error(tr("Cannot copy files!").toStdString());
            error.setPath(host::fileExists(source) ? target : source);
            throw error;
        }
        copied.push_back(target);
    }
    SetupIcons(d, w);
    SetupUninstall(d, w);
    host::terminateApp();
}

void TFormSetup::SetupIcons(const std::string& d, const std::string& w) {
    DdeClientConv1.execute(commandBlock(groupCommandLines(d, w)));
    host::processMessages();
}

void TFormSetup::SetupUninstall(const std::string& d, const std::string& w) {
    // What was installed where: the uninstaller removes exactly these files, and only while
    // they still hold what was installed.
    Installation installation{d.starts_with('/') ? d : host::currentDirectory() + "/" + d, {}};
    for (const auto& file : installedFiles) {
        if (file.intoWindowsDirectory)
            continue;
        if (auto record = measureFile(d + "/" + std::string(file.targetName)))
            installation.files.push_back(std::move(*record));
    }

    host::Registry reg(host::RootKey::LocalMachine);
    // No key is open yet, so this path starts at the root.
    if (reg.openKey("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Nimbrel", true)) {
        reg.writeString("DisplayName", "Nimbrel 3.0");
        reg.writeString("UninstallString", w + "/NBUnInst.exe");
        writeInstallation(reg, installation);
    }
    // The leading backslash starts at the root although the uninstall entry is still open.
    if (reg.openKey("\\Software\\Brelund\\Nimbrel", true))
        reg.writeString("InstallDir", d);
    reg.closeKey();
}

std::string TFormSetup::GetWin() {
    return host::windowsDirectory();
}

} // namespace nimbrel::setup
