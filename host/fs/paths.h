#pragma once
// Where things are on this desktop, and the parts of a path name.

#include <functional>
#include <string>
#include <string_view>

namespace host {

// Each of these reads the environment at the time of the call and returns an absolute path
// without a trailing "/".
std::string homeDirectory();         // $HOME (or the password database)
std::string xdgConfigHome();         // $XDG_CONFIG_HOME, default ~/.config
std::string xdgDataHome();           // $XDG_DATA_HOME, default ~/.local/share
std::string xdgCacheHome();          // $XDG_CACHE_HOME, default ~/.cache
std::string windowsDirectory();      // the user's program directory: ~/.local/bin
std::string systemTempDirectory();   // $TMPDIR when set and not empty, else /tmp
std::string programFilesDirectory(); // ~/.local/opt

// The running program's full path (/proc/self/exe) and its directory, ending in "/".
std::string programPath();
std::string programDirectory();
// The directory part of a path, up to and including the last "/" ("" when there is none).
std::string extractFilePath(std::string_view path);
// The name after the last "/".
std::string extractFileName(std::string_view path);

// A bare name that does not exist as written is looked up in its directory without regard to
// ASCII letter case. Returns the path to use (the path as given when nothing matches).
std::string resolveNoCase(const std::string& path);
// The same lookup taking only a file that `accept` takes: the name as written first, then each
// other spelling in the order the directory lists them, so that a spelling that is not taken
// (another user's file) never stands in for one that is. "" when none is taken.
std::string findNoCase(const std::string& path,
                       const std::function<bool(const std::string& path)>& accept);

} // namespace host
