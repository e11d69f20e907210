#include "controls.h"

#include <QListWidget>

#include <algorithm>

namespace host {

void showWholeRows(QListWidget* list, int rowHeight) {
    const int frame = 2 * list->frameWidth();
    const int rows = std::max(1, (list->height() - frame) / rowHeight);
    list->resize(list->width(), frame + rows * rowHeight);
}

} // namespace host
