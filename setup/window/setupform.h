#pragma once
// What the three setup windows share: a fixed single border with a close box only, centred on
// the desktop, an 8-point "MS Sans Serif" font on the button-face colour, a default button that
// Enter presses, and the main-window rule (closing the main window ends the program).

#include <QWidget>

class QLabel;
class QPushButton;

namespace nimbrel::setup {

class SetupForm : public QWidget {
    Q_OBJECT
public:
    // The client area is width x height; the caption and the form's object name are given.
    SetupForm(const char* formName, const QString& caption, int width, int height);

    // The window whose closing ends the program.
    void setMainWindow(bool isMain) { mainWindow_ = isMain; }

protected:
    // A label that takes the size of its text, at the given top-left corner.
    static void placeAutoSizeLabel(QLabel* label, int left, int top);
    // The button Enter presses when no button has the focus.
    void setDefaultButton(QPushButton* button);
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QPushButton* defaultButton_ = nullptr;
    bool mainWindow_ = false;
};

} // namespace nimbrel::setup
