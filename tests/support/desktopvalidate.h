#pragma once
// Checks a desktop entry (.desktop / .directory) with desktop-file-validate, the reference
// checker of the Desktop Entry Specification.

#include <string>

namespace testsupport {

// Runs desktop-file-validate on the file. Returns "" when it passes, else what the checker said
// (its errors, warnings and hints) or why it could not run.
std::string validateDesktopFile(const std::string& path);

} // namespace testsupport
