#pragma once
// Behaviour of the classic controls that Qt's widgets have otherwise, given to one control at a
// time.

#include <functional>

class QAbstractItemView;
class QLabel;
class QLineEdit;
class QListWidget;

namespace host {

// Labels are laid out for the narrow face of the original desktop; where this desktop's face is
// wider, the label grows to show its whole caption, away from the edge it is anchored at.
enum class CaptionAnchor { Left, Right };
void fitCaption(QLabel* label, CaptionAnchor anchor = CaptionAnchor::Left);

// An Alt chord is an accelerator, not a typed character: it presses the button whose mnemonic
// it is, and when there is no such button (or it is disabled) it does nothing, instead of
// typing its letter into the edit.
void typeCharactersOnly(QLineEdit* edit);

// Integral height: the list is made just tall enough for the whole rows of `rowHeight` pixels
// that fit into its laid-out height, so no part of a further row shows.
void showWholeRows(QListWidget* list, int rowHeight);

// A right click opens the list's context menu and leaves the selection as it was, so a menu
// item acts on the entry that was selected, not on the one under the pointer.
void keepSelectionOnRightClick(QAbstractItemView* view);

// The view's context menu (a CustomContextMenu policy) opens from the keyboard as well: Shift+F10
// and the Menu key open it at the current entry, or at the view's top-left corner when there is
// none, as a right click there would.
void openContextMenuByKeyboard(QAbstractItemView* view);

// A label that acts as a link (the mouse's click is the window's business) takes the keyboard
// too: Tab reaches it, it shows the focus underlined, and Return, Enter or Space open it. A
// screen reader finds a link whose action opens it. `open` runs as a handler (host::dispatch).
void openLinkByKeyboard(QLabel* label, std::function<void()> open);

} // namespace host
