#pragma once
// Facts about a built program, as readelf reports them.

#include <string>

namespace testsupport {

// True when the program holds neither a symbol table nor debugging information.
bool isStripped(const std::string& path);
// The program's GNU build id (stripping keeps it), or "" when it has none.
std::string buildId(const std::string& path);

} // namespace testsupport
