#pragma once
// The licence window: the agreement text from "license.txt" in the distribution folder and the
// question whether the user agrees. Yes opens the setup window, No ends the program.

#include "setupform.h"

#include <QPointer>

#include <string>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace nimbrel::setup {

class TFormSetup;

class TFormLicense : public SetupForm {
    Q_OBJECT
public:
    // sourceDir: the distribution folder, the folder of setup's own file, ending in "/".
    explicit TFormLicense(std::string sourceDir); // runs FormCreate

    // The window Yes shows.
    void setFormSetup(TFormSetup* formSetup);

    QLabel* Image1;
    QLabel* Label1;
    QPlainTextEdit* Memo1;
    QLabel* Label2;
    QPushButton* ButtonYes;
    QPushButton* ButtonNo;

    void FormCreate();
    void ButtonYesClick();
    void ExitSetup();

private:
    std::string sourceDir_;
    QPointer<TFormSetup> formSetup_;
};

} // namespace nimbrel::setup
