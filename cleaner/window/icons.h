#pragma once
// The program's pictures, drawn in SVG and compiled into the program.

#include <QIcon>

namespace nimbrel {

QIcon appIcon(); // the program icon (window, Info page, desktop entries)
// The window's image list: 0 add file type (also the Scan tab), 1 remove file type,
// 2 the Clean tab, 3 the Info tab, 4 the Exit tab.
QIcon imageListIcon(int index);
QIcon browseIcon(); // the browse button's picture

} // namespace nimbrel
