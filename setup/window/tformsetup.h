#pragma once
// The setup window: destination folder, Browse, Install and Abort. Install runs the installation
// (setup/core/installrun.h) step by step: the files from the distribution folder, the menu
// group, the uninstall entry and InstallDir, and ends. When a file cannot be copied it takes back
// what it copied and says "Cannot copy files!".

#include "setupform.h"

#include <setup/core/installrun.h>

#include <host/desktop/progman.h>

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace nimbrel::setup {

class TFormSetup : public SetupForm {
    Q_OBJECT
public:
    // sourceDir: the distribution folder, the folder of setup's own file, ending in "/".
    explicit TFormSetup(std::string sourceDir); // created hidden; runs FormCreate

    QLabel* Label1;
    QLineEdit* Edit1;
    QPushButton* Button1;
    QPushButton* ButtonYes;
    QPushButton* ButtonNo;
    host::ProgramManager DdeClientConv1;

    void FormClose();
    void ButtonNoClick();
    void Button1Click();
    void FormCreate();
    void ButtonYesClick();
    void SetupFiles(const std::string& d);
    void SetupIcons(const std::string& d, const std::string& w);
    void SetupUninstall(const std::string& d, const std::string& w);
    std::string GetWin();

    // Edit1's text as bytes: exactly what was put there when the user has not changed it (so a
    // folder name that is not UTF-8 survives), else the typed text.
    std::string edit1Bytes() const;
    void setEdit1Bytes(const std::string& bytes);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    InstallRun install_;
    std::string edit1Raw_;
};

} // namespace nimbrel::setup
