#include "controls.h"

#include "app.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>

#include <algorithm>
#include <utility>

namespace host {

namespace {

class AltChordFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, e);
        // A chord that an enabled button took as its accelerator never arrives here; what does
        // arrive would otherwise be typed. AltGr is not Alt: its characters are typed.
        const auto* key = static_cast<QKeyEvent*>(e);
        if ((key->modifiers() & Qt::AltModifier) && !key->text().isEmpty() &&
            key->text().front().isPrint()) {
            e->accept();
            return true;
        }
        return QObject::eventFilter(watched, e);
    }
};

class RightClickFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            // The context menu comes as an event of its own, which still arrives.
            if (static_cast<QMouseEvent*>(e)->button() == Qt::RightButton) {
                e->accept();
                return true;
            }
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, e);
    }
};

bool isPlain(const QKeyEvent* key) {
    return (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

class ContextMenuKeys : public QObject {
public:
    explicit ContextMenuKeys(QAbstractItemView* view) : QObject(view), view_(view) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, e);
        const auto* key = static_cast<QKeyEvent*>(e);
        const bool menuKey = key->key() == Qt::Key_Menu && isPlain(key);
        const bool shiftF10 = key->key() == Qt::Key_F10 &&
                              (key->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier;
        if (!menuKey && !shiftF10)
            return QObject::eventFilter(watched, e);
        // Where a right click on the current entry would be, in the viewport as a click's.
        const QModelIndex current = view_->currentIndex();
        const QPoint at = current.isValid() ? view_->visualRect(current).center() : QPoint(0, 0);
        emit view_->customContextMenuRequested(at);
        return true;
    }

private:
    QAbstractItemView* view_;
};

class LinkKeys : public QObject {
public:
    LinkKeys(QLabel* label, std::function<void()> open)
        : QObject(label), label_(label), open_(std::move(open)) {}

    void open() const { dispatch(open_); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        switch (e->type()) {
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(e);
            const int k = key->key();
            if ((k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Space) && isPlain(key)) {
                open();
                return true;
            }
            break;
        }
        case QEvent::FocusIn:
        case QEvent::FocusOut: {
            QFont font = label_->font();
            font.setUnderline(e->type() == QEvent::FocusIn);
            label_->setFont(font);
            break;
        }
        default:
            break;
        }
        return QObject::eventFilter(watched, e);
    }

private:
    QLabel* label_;
    std::function<void()> open_;
};

// The keys of a link label, if it is one.
const LinkKeys* linkKeysOf(const QObject* label) {
    for (const QObject* child : label->children()) {
        if (const auto* keys = dynamic_cast<const LinkKeys*>(child))
            return keys;
    }
    return nullptr;
}

// A link label as assistive technology sees it: a link named by its text whose press action
// opens it.
class LinkAccessible : public QAccessibleWidget {
public:
    explicit LinkAccessible(QWidget* label) : QAccessibleWidget(label, QAccessible::Link) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<const QLabel*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override {
        return QStringList(pressAction()) << QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action != pressAction()) {
            QAccessibleWidget::doAction(action);
            return;
        }
        if (const LinkKeys* link = linkKeysOf(widget()))
            link->open();
    }
};

QAccessibleInterface* linkAccessible(const QString&, QObject* object) {
    auto* label = qobject_cast<QLabel*>(object);
    if (label && linkKeysOf(label))
        return new LinkAccessible(label);
    return nullptr;
}

} // namespace

void fitCaption(QLabel* label, CaptionAnchor anchor) {
    const int needed = label->sizeHint().width();
    if (needed <= label->width())
        return;
    QRect r = label->geometry();
    if (anchor == CaptionAnchor::Right)
        r.setLeft(std::max(0, r.right() + 1 - needed));
    else
        r.setWidth(needed);
    label->setGeometry(r);
}

void typeCharactersOnly(QLineEdit* edit) {
    edit->installEventFilter(new AltChordFilter(edit));
}

void showWholeRows(QListWidget* list, int rowHeight) {
    const int frame = 2 * list->frameWidth();
    const int rows = std::max(1, (list->height() - frame) / rowHeight);
    list->resize(list->width(), frame + rows * rowHeight);
}

void keepSelectionOnRightClick(QAbstractItemView* view) {
    view->viewport()->installEventFilter(new RightClickFilter(view));
}

void openContextMenuByKeyboard(QAbstractItemView* view) {
    view->installEventFilter(new ContextMenuKeys(view));
}

void openLinkByKeyboard(QLabel* label, std::function<void()> open) {
    // Asked before Qt's own interfaces, which the application object installs first.
    QAccessible::installFactory(linkAccessible);
    label->setFocusPolicy(Qt::StrongFocus);
    label->installEventFilter(new LinkKeys(label, std::move(open)));
    // Where assistive technology is on, Qt made the label's interface as the label came; that
    // one goes, so that the next one made is the link's.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(label);
        made && made->role() != QAccessible::Link)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

} // namespace host
