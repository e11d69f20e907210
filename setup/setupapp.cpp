/*
 * Installer mode when the file name, ASCII case ignored, is SETUP.EXE.
 */
#include "setupapp.h"

#include <host/text.h>

namespace nimbrel::setup {

bool isInstallerName(const std::string& ownFileName) {
    return host::upperAscii(ownFileName) == "SETUP.EXE";
}

} // namespace nimbrel::setup
