#pragma once
// Desktop Entry files (freedesktop.org Desktop Entry Specification 1.5): Exec quoting and
// parsing, string escaping, and atomic writing of .desktop / .directory files.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace host {

// One argument quoted for an Exec key, before the string-level escaping of the file format:
// arguments holding reserved characters are double-quoted, and inside the quotes `"`, `` ` ``,
// `$` and `\` are escaped with a backslash; `%` is written `%%`.
std::string quoteExecArgument(std::string_view arg);
// The value of an Exec key for an argument list, escaped as a string value of the file format
// (so every backslash the quoting produced is doubled).
std::string buildExec(const std::vector<std::string>& argv);
// Parses an Exec value (as it stands in the file) back into the argument list; nullopt when it
// is malformed. Field codes other than %% are not expected and make it fail.
std::optional<std::vector<std::string>> parseExec(std::string_view execValue);

// Whether buildExec writes `arg` so that every launcher reads it back as it is: GLib's (gio
// launch, GNOME-style sessions), a parser that follows the Desktop Entry rules, and dex (the
// autostart runner of many window managers without a desktop). dex reads Exec by rules of its
// own: inside double quotes it takes every byte as it stands but the closing quote (no backslash
// escapes), it keeps "%%" as two bytes and a string escape such as "\t" as it is written. So no
// Exec line names, for all of them alike, an argument that holds a double quote, "$", "`", "\"
// or "%" (which the rules write escaped) or a control byte (a tab, a newline, which a desktop file
// can hold only escaped); nor one that is not UTF-8. dex would read a path holding one of those
// as another path: the same one with a backslash before each (a file someone else may make).
bool launchersReadAlike(std::string_view arg);

// String values of the file format: "\s", "\n", "\t", "\r", "\\" escapes.
std::string escapeString(std::string_view value);
std::string unescapeString(std::string_view value);
// The bytes as printable UTF-8, for a Name or Comment (which must be UTF-8) and the menu's XML:
// every byte that is not part of well-formed UTF-8, and every control byte, becomes "?".
std::string printableUtf8(std::string_view bytes);
// Whether the bytes are well-formed UTF-8 (what every value of a desktop file must be).
bool isValidUtf8(std::string_view bytes);

// Splits a command line of the form  "program path" arg1 arg2  (a quoted or bare first word,
// then blank-separated words) into arguments. A quoted path that itself holds a quote followed by
// a blank is the longest such reading that names an existing file.
std::vector<std::string> splitCommandLine(std::string_view commandLine);

using DesktopKeys = std::vector<std::pair<std::string, std::string>>; // key, raw value

// Writes "[Desktop Entry]" and the keys (values already escaped) atomically.
// Returns false when the file cannot be written.
bool writeDesktopFile(const std::string& path, const DesktopKeys& keys);
// Reads the [Desktop Entry] group of a file: keys with raw values; nullopt when unreadable.
std::optional<DesktopKeys> readDesktopFile(const std::string& path);
} // namespace host
