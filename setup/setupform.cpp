/*
 * Gives each setup window its shared look and behaviour: a fixed-size frame with only a close box,
 * an 11-pixel classic font on the button-face colour, and centring on the primary screen at
 * construction and again on every show. Enter clicks the focused push button, or else the button
 * set by setDefaultButton. Closing a window ends the program only when setMainWindow(true) was
 * called for it.
 */
#include "setupform.h"

#include <host/app.h>

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QScreen>

namespace nimbrel::setup {

SetupForm::SetupForm(const char* formName, const QString& caption, int width, int height)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QString::fromLatin1(formName));
    setWindowTitle(caption);
    setFixedSize(width, height);
    host::useClassicFontSubstitutes();
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    setFont(font);
    QPalette pal = palette();
    // The window background takes the button colour, so the whole form shows the dialog face
    // colour.
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    setPalette(pal);
    setAutoFillBackground(true);
    centreOnDesktop();
}

void SetupForm::placeAutoSizeLabel(QLabel* label, int left, int top) {
    label->move(left, top);
    label->adjustSize();
}

void SetupForm::setDefaultButton(QPushButton* button) {
    defaultButton_ = button;
    button->setDefault(true);
}

void SetupForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // A focused push button comes first, so Enter on a focused second button clicks that
        // button; with the focus elsewhere, such as in a line edit, the default button gets the
        // click.
        auto* target = qobject_cast<QPushButton*>(focusWidget());
        if (!target)
            target = defaultButton_;
        // With no target, or a disabled one, the key falls through to QWidget's own handling.
        if (target && target->isEnabled()) {
            target->click();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void SetupForm::closeEvent(QCloseEvent* event) {
    event->accept();
    if (mainWindow_)
        host::terminateApp();
}

void SetupForm::showEvent(QShowEvent* event) {
    // Centred again on each show, so a window first shown long after construction still appears in
    // the middle.
    centreOnDesktop();
    QWidget::showEvent(event);
}

void SetupForm::centreOnDesktop() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen the window keeps its position.
    if (!screen)
        return;
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

} // namespace nimbrel::setup
