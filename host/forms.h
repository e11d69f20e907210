#pragma once
// What every window of the programs shares: the classic face, its place on the desktop, and the
// way its controls are placed and given hints.

#include <QLatin1String>
#include <QString>

class QWidget;

namespace host {

// The window's face: 8-point "MS Sans Serif" (11 pixels), mapped onto a metric-compatible face
// of this desktop so captions fit the places laid out for them ("Times New Roman" likewise).
void useClassicFont(QWidget* window);

// Moves a window so that its frame is centred in the desktop's free area (the primary screen
// less its panels), its top-left corner kept inside that area.
void centreOnDesktop(QWidget* window);

// The hint of a control: its tooltip, and the text the status bar shows while the pointer rests
// on it.
void setHint(QWidget* widget, const QString& hint);

// Gives a control its name and its place in its parent, in pixels.
template <typename W> W* place(W* widget, const char* name, int x, int y, int w, int h) {
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(x, y, w, h);
    return widget;
}

} // namespace host
