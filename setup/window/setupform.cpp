/*
 * Sets up the look shared by the setup windows, leaving the font, the centring and the Enter
 * handling to host helpers. The Enter helper gets a lambda rather than the button itself. It
 * therefore reads defaultButton_ when the key is pressed, and so it sees a button that
 * setDefaultButton set after this constructor ran.
 */
#include "setupform.h"

#include <host/window/app.h>
#include <host/window/forms.h>

#include <QCloseEvent>
#include <QLabel>
#include <QPalette>
#include <QPushButton>

namespace nimbrel::setup {

SetupForm::SetupForm(const char* formName, const QString& caption, int width, int height)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QString::fromLatin1(formName));
    setWindowTitle(caption);
    setFixedSize(width, height);
    host::useClassicFont(this);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    setPalette(pal);
    setAutoFillBackground(true);
    host::centreOnDesktop(this);
    host::enterPressesDefaultButton(this, [this] { return defaultButton_; });
}

void SetupForm::placeAutoSizeLabel(QLabel* label, int left, int top) {
    label->move(left, top);
    label->adjustSize();
}

void SetupForm::setDefaultButton(QPushButton* button) {
    defaultButton_ = button;
    button->setDefault(true);
}

// Closing is always accepted; only the window marked by setMainWindow ends the program, and any
// other is only hidden.
void SetupForm::closeEvent(QCloseEvent* event) {
    event->accept();
    if (mainWindow_)
        host::terminateApp();
}

void SetupForm::showEvent(QShowEvent* event) {
    host::centreOnDesktop(this);
    QWidget::showEvent(event);
}

} // namespace nimbrel::setup
