#include "forms.h"

#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <map>
#include <utility>

namespace host {

namespace {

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
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        QWidget* focus = window_->focusWidget();
        if (qobject_cast<QPushButton*>(focus) || qobject_cast<QToolButton*>(focus)) {
            static_cast<QAbstractButton*>(focus)->click();
            return true;
        }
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

// A key acts in the window it went down in: its repeats and its release reach no other window.
// A key press that makes another window appear (Enter on the licence's Yes, on the new-type
// dialog's Ok) would otherwise act again there as the key repeats, or as the window system
// delivers the rest of a synthetic key event to the window that now has the focus.
//
// The X server repeats a held key as a release and a press of the same time. Qt's X11 platform
// marks the pair as a repeat only when the press has already arrived as it handles the release;
// on a busy machine the press comes later and passes for a new one. A press of the very time of
// the key's last release is therefore taken for a repeat too.
class KeysStayInTheirWindow : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        const QEvent::Type type = e->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease &&
            type != QEvent::ShortcutOverride)
            return false;
        const auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget)
            return false;
        const auto* key = static_cast<QKeyEvent*>(e);
        QWidget* window = widget->window();
        Key& state = keys_[key->key()];
        const bool repeat =
            key->isAutoRepeat() || (type != QEvent::KeyRelease && key->timestamp() != 0 &&
                                    key->timestamp() == state.releasedAt);
        if (!repeat) {
            if (type == QEvent::KeyPress) {
                state.window = window;
                state.releasedAt = 0;
            }
            if (type != QEvent::KeyRelease)
                return false;
        }
        const bool here = state.window && state.window == window;
        if (type == QEvent::KeyRelease && !key->isAutoRepeat())
            state.releasedAt = key->timestamp();
        return !here;
    }

private:
    struct Key {
        QPointer<QWidget> window; // the window it went down in
        quint64 releasedAt = 0;   // the time of its last release, if it came after that
    };
    std::map<int, Key> keys_;
};

void keepKeysInTheirWindow() {
    static QPointer<KeysStayInTheirWindow> filter;
    if (!filter && qApp) {
        filter = new KeysStayInTheirWindow;
        filter->setParent(qApp);
        qApp->installEventFilter(filter);
    }
}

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
    window->move(std::max(area.left(), frame.left()), std::max(area.top(), frame.top()));
}

void enterPressesDefaultButton(QWidget* window, std::function<QPushButton*()> defaultButton) {
    keepKeysInTheirWindow();
    window->installEventFilter(new EnterPressesDefault(window, std::move(defaultButton)));
}

void setHint(QWidget* widget, const QString& hint) {
    widget->setToolTip(hint);
    widget->setStatusTip(hint);
}

} // namespace host
