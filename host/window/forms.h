#pragma once
// What every window of the programs shares: the classic face, its place on the desktop, and the
// way its controls are placed and given hints.

#include <QLatin1String>
#include <QString>

#include <functional>

class QPushButton;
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

// Enter (the main key or the keypad's, without Shift, Ctrl or Alt) that no control of the window
// took presses the push or tool button that has the focus, else the window's default button:
// the one `defaultButton` names at the time of the key (null for none), while it is enabled and
// visible. A push button that presses itself on Enter (auto-default) and an edit that uses Enter
// take it before. From then on a key acts only in the window it went down in: its repeats and
// its release do not reach another window of the program (the one its press opened).
void enterPressesDefaultButton(QWidget* window, std::function<QPushButton*()> defaultButton);

// Gives a control its name and its place in its parent, in pixels.
template <typename W> W* place(W* widget, const char* name, int x, int y, int w, int h) {
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(x, y, w, h);
    return widget;
}

} // namespace host
