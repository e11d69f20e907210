#pragma once
// How the windows show the byte strings the programs keep (file names, list entries, patterns,
// the destination folder), and read back what the user typed. Bytes are read as UTF-8, the
// encoding of this desktop's file names; a byte that does not belong to valid UTF-8 shows as the
// replacement character. Such a text cannot be turned back into the bytes it came from, so a
// control that shows one keeps the bytes beside it and gives them back for as long as its text
// still shows them (keptBytes).

#include <QString>

#include <string>
#include <string_view>

namespace host {

QString displayText(std::string_view bytes);
// The UTF-8 bytes of a text typed or picked by the user.
std::string textBytes(const QString& text);

// The bytes behind a text the user may have changed: `kept` while `shown` is still
// displayText(kept), else textBytes(shown).
std::string keptBytes(const QString& shown, const std::string& kept);

} // namespace host
