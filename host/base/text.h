#pragma once
// Byte-string helpers. Strings are raw bytes; only ASCII letters change case.

#include <string>
#include <string_view>

namespace host {

std::string upperAscii(std::string_view s);
std::string lowerAscii(std::string_view s);
bool equalsNoCase(std::string_view a, std::string_view b) noexcept;
// Three-way comparison ignoring ASCII letter case (bytes compared as unsigned).
int compareNoCase(std::string_view a, std::string_view b) noexcept;

// The decimal separator of the user's locale (LC_ALL, LC_NUMERIC or LANG, read at the time of
// the call); "." when that locale is "C" or is not installed.
std::string localeDecimalSeparator();

} // namespace host
