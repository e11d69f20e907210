/*
 * Window helpers shared by the programs' forms. They map a font onto faces present on this
 * desktop, centre a window in the primary screen's free area, and show a hint as both tooltip and
 * status text. An event filter makes Return or Enter click the focused button, or else a default
 * button that the caller's function supplies on each key press. The filter is parented to the
 * window, so it lives exactly as long as the window does.
 */
#include "forms.h"

#include <QFont>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace host {

namespace {

// Event filter on one window that turns a Return or Enter press reaching the window into a button
// click.
class EnterPressesDefault : public QObject {
public:
    EnterPressesDefault(QWidget* window, std::function<QPushButton*()> defaultButton)
        : QObject(window), window_(window), defaultButton_(std::move(defaultButton)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        // A key that a control did not take comes up to the window.
        if (watched != window_ || e->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(e);
        // Only an unmodified Return or Enter counts. The keypad flag is masked out so keypad Enter
        // works too, while Shift+Enter or Ctrl+Enter pass on untouched.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        QWidget* focus = window_->focusWidget();
        // A focused push or tool button is clicked itself, taking precedence over the default
        // button.
        if (qobject_cast<QPushButton*>(focus) || qobject_cast<QToolButton*>(focus)) {
            static_cast<QAbstractButton*>(focus)->click();
            return true;
        }
        // The function is asked on every press, so the default may change with the form's state. A
        // null, disabled or hidden button leaves the key unhandled.
        QPushButton* button = defaultButton_();
        if (button && button->isEnabled() && button->isVisible()) {
            button->click();
            return true;
        }
        return false;
    }

private:
    QWidget* window_;
    std::function<QPushButton*()> defaultButton_;
};

} // namespace

void useClassicFont(QWidget* window) {
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("Nimbus Sans"),
                                QStringLiteral("Arial")});
    QFont::insertSubstitutions(QStringLiteral("Times New Roman"),
                               {QStringLiteral("Liberation Serif"), QStringLiteral("Nimbus Roman"),
                                QStringLiteral("Times")});
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    window->setFont(font);
}

void centreOnDesktop(QWidget* window) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    QRect frame = window->frameGeometry();
    frame.moveCenter(area.center());
    // std::max keeps the top-left corner inside the area when the frame is larger than it. For
    // example, a frame 1200 wide centred in an area 1000 wide starting at 0 gets left -100, which
    // is moved to 0.
    window->move(std::max(area.left(), frame.left()), std::max(area.top(), frame.top()));
}

void enterPressesDefaultButton(QWidget* window, std::function<QPushButton*()> defaultButton) {
    // The window becomes the filter's QObject parent and deletes it with itself.
    window->installEventFilter(new EnterPressesDefault(window, std::move(defaultButton)));
}

void setHint(QWidget* widget, const QString& hint) {
    widget->setToolTip(hint);
    widget->setStatusTip(hint);
}

} // namespace host
