#pragma once
// Byte-string helpers. Strings are raw bytes; only ASCII letters change case.

#include <cstddef>
#include <string>
#include <string_view>

namespace host {

std::string upperAscii(std::string_view s);
std::string lowerAscii(std::string_view s);
bool equalsNoCase(std::string_view a, std::string_view b) noexcept;
// Three-way comparison ignoring ASCII letter case (bytes compared as unsigned).
int compareNoCase(std::string_view a, std::string_view b) noexcept;

// The length of the well-formed UTF-8 sequence at s[i] (no overlong forms, no surrogates,
// nothing past U+10FFFF), or 0 when the byte there does not begin one.
std::size_t utf8SequenceLength(std::string_view s, std::size_t i) noexcept;

// Appends `bytes` (a file name, a path) as one field of a line of text, so that no byte of it can
// end the line, split the field or reach a terminal as a control: a backslash as "\\", a
// newline as "\n", a tab as "\t", and every other control byte (below 0x20, 0x7F, the C1
// controls U+0080 to U+009F) and every byte that is not part of well-formed UTF-8 as "\xHH"
// (two lower-case hex digits). Everything else is kept as it is. These are the escapes of C,
// of Python's bytes literals and of bash's printf %b, which read the bytes back.
void appendLineField(std::string& out, std::string_view bytes);

// Appends `bytes` as a JSON string, quotes included. Well-formed UTF-8 stays as it is, with '"',
// '\\' and the control characters escaped; a byte that is not part of well-formed UTF-8
// becomes the lone surrogate U+DC00 + byte ("\udcff" for 0xFF), the convention of Python's
// "surrogateescape", through which os.fsencode() gives the bytes back.
void appendJsonString(std::string& out, std::string_view bytes);

// The decimal separator of the user's locale (LC_ALL, LC_NUMERIC or LANG, read at the time of
// the call); "." when that locale is "C" or is not installed.
std::string localeDecimalSeparator();

} // namespace host
