#pragma once
// Where things are on this desktop. Every function reads the environment at the time of the
// call and returns an absolute path without a trailing "/".

#include <string>

namespace host {

std::string homeDirectory();         // $HOME (or the password database)
std::string xdgConfigHome();         // $XDG_CONFIG_HOME, default ~/.config
std::string xdgDataHome();           // $XDG_DATA_HOME, default ~/.local/share
std::string xdgCacheHome();          // $XDG_CACHE_HOME, default ~/.cache
std::string windowsDirectory();      // the user's program directory: ~/.local/bin
std::string systemTempDirectory();   // $TMPDIR when set and not empty, else /tmp
std::string programFilesDirectory(); // ~/.local/opt

// Where a program keeps the files it would keep beside itself: `programDirectory` while the user
// can write there (an installation into a folder of the user's own, a build folder), else
// $XDG_CONFIG_HOME/nimbrel (a system-wide installation), created when missing.
std::string ownFilesDirectory(const std::string& programDirectory);

} // namespace host
