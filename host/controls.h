#pragma once
// Behaviour of the classic controls that Qt's widgets have otherwise, given to one control at a
// time.

class QListWidget;

namespace host {

// Integral height: the list is made just tall enough for the whole rows of `rowHeight` pixels
// that fit into its laid-out height, so no part of a further row shows.
void showWholeRows(QListWidget* list, int rowHeight);

} // namespace host
