#include "controls.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>

#include <algorithm>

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

} // namespace host
