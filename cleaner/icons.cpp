/*
 * Hands out an empty QIcon for every icon request, so no icon is drawn.
 */
#include "icons.h"

namespace nimbrel {

QIcon appIcon() { return {}; }
QIcon imageListIcon(int) { return {}; }
QIcon browseIcon() { return {}; }

} // namespace nimbrel
