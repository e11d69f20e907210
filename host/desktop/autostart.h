#pragma once
// The start-up keys as the desktop's autostart folder ($XDG_CONFIG_HOME/autostart):
// a value of the Run key is an entry file named after the value (a "/" in the name escaped) whose
// Exec runs the value's command text at every login; a value of the RunOnce key is a one-shot
// entry that runs once at the next login and removes itself. The value's exact text is kept in
// the entry (X-Nimbrel-Command), so reading gives back what was written.
//
// Entry files: "<name>.desktop" for Run, "<name>@once.desktop" for RunOnce, where "%", "/", "@"
// and control bytes of the name are written %XX. The entry records its kind and value name
// (X-Nimbrel-Kind, X-Nimbrel-Value); entries without them are not values and are left alone.
// Value names compare without regard to ASCII letter case.
//
// Commands are split like a command line ("program path" arg...) and written as Exec by the
// Desktop Entry quoting rules, so the program starts with exactly these arguments. A Run entry
// names its program in TryExec as well, so that the desktop skips the entry once the program is
// gone instead of failing to start it at every login. A name or command that is not UTF-8
// cannot stand in a desktop file: no entry is written for it. Nor is a Run entry written for a
// command that some launcher would read as another (see host::launchersReadAlike: a double
// quote, "$", "`", "\", "%" or a control byte in it): writeValue then removes the entry written
// before and raises host::Error saying why, with the program's path.
// RunOnce commands:
//   "del PATH"  - at the next login that one file is deleted, and the entry with it, by running
//                 rm -f -- PATH ENTRY directly (no shell ever sees the path).
//   any other   - the entry removes itself, then the command runs: sh -c with a fixed script
//                 that receives the entry path and the command's words as arguments only.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host::autostart {

enum class Kind { Run, RunOnce };

std::string folder();                                    // $XDG_CONFIG_HOME/autostart
std::string entryPath(Kind kind, std::string_view name); // the file that stands for a value

// True when the folder exists or could be created.
bool available();
// Writes (creates or replaces) a value. False when the entry cannot be written (or could not
// hold the text); raises host::Error for a Run command that launchers would read differently.
bool writeValue(Kind kind, std::string_view name, std::string_view commandText);
// The value's command text, or nullopt when there is no such entry.
std::optional<std::string> readValue(Kind kind, std::string_view name);
// Removes the entry. False when there was none or it could not be removed.
bool deleteValue(Kind kind, std::string_view name);
// Names of the values of a kind that this program wrote.
std::vector<std::string> valueNames(Kind kind);
// True when the desktop's start-up settings have turned the value's entry off (it holds
// Hidden=true or X-GNOME-Autostart-enabled=false): the entry is there but does not run.
bool turnedOff(Kind kind, std::string_view name);

} // namespace host::autostart
