/*
 * Two per-widget helpers. One resizes a list to a whole number of rows. The other installs an
 * event filter on a view's viewport that swallows right-button presses, releases and
 * double-clicks.
 */
#include "controls.h"

#include <QAbstractItemView>
#include <QListWidget>
#include <QMouseEvent>

#include <algorithm>

namespace host {

namespace {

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

void showWholeRows(QListWidget* list, int rowHeight) {
    const int frame = 2 * list->frameWidth();
    // Example: height 105, frameWidth 1 and rowHeight 20 give (105 - 2) / 20 = 5 rows, so the
    // height becomes 102. At least one row is kept even when none fits.
    const int rows = std::max(1, (list->height() - frame) / rowHeight);
    list->resize(list->width(), frame + rows * rowHeight);
}

void keepSelectionOnRightClick(QAbstractItemView* view) {
    // The filter is parented to the view, so Qt deletes it together with the view.
    view->viewport()->installEventFilter(new RightClickFilter(view));
}

} // namespace host
