#pragma once
// Behaviour of the classic controls that Qt's widgets have otherwise, given to one control at a
// time.

class QAbstractItemView;
class QLineEdit;
class QListWidget;

namespace host {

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

} // namespace host
