#pragma once
// The uninstall window: one question, and on Yes the removal of the cleaner.

#include "setupform.h"

#include <host/desktop/progman.h>

#include <string>

class QLabel;
class QPushButton;

namespace nimbrel::setup {

class TFormUninstall : public SetupForm {
    Q_OBJECT
public:
    // ownPath: the full path of the running uninstaller, which the self-removal entry deletes.
    explicit TFormUninstall(std::string ownPath);

    QLabel* Label1;
    QPushButton* ButtonYes;
    QPushButton* ButtonNo;
    host::ProgramManager DdeClientConv1;

    void ButtonYesClick();
    void ButtonNoClick();
    void RemoveIcons();

private:
    std::string ownPath_;
};

} // namespace nimbrel::setup
