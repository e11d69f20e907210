/*
 * A dialog created on its parent widget, with a button handler.
 */
#include "taddext.h"

namespace nimbrel {

TAddExt::TAddExt(QWidget* parent) : QDialog(parent) {}
void TAddExt::Button1Click() {}

} // namespace nimbrel
