#pragma once
// Mode selection by the program's own file name.

#include <string>

namespace nimbrel::setup {

// True (installer mode) when the file name, ASCII upper-cased, is "SETUP.EXE".
bool isInstallerName(const std::string& ownFileName);

} // namespace nimbrel::setup
