#pragma once
// The command-line modes that need no display and open no window. Each writes one line per file
// to `out` in the form du prints (the kilobytes as the program counts them, a tab, the full path
// with its bytes unchanged) and a summary line to `err`. They delete nothing and write no
// setting. An error (the one the window would show) is raised as host::Error after the lines
// written before it.

#include <cstdio>
#include <string>
#include <vector>

namespace nimbrel {

// --preview: every file that a clean run started now would delete (the ticked system folders,
// then the user directory list), by the purge's own rules, in the order it would delete them.
// A run that would end with an error raises that error where the run would.
void previewCommand(std::FILE* out, std::FILE* err);

// --scan [FOLDER...]: the files of the stored file types (NBext.ini, or the default types) in
// the given folders, their own files included, or without folders on the fixed drives as the
// Scan page searches them; in the order of the result list, each file once however many of
// the folders lead to it. A folder given that cannot be opened is an error, raised before
// anything is searched; below them, folders the user may not read are passed over and counted
// at the end of the summary ("N folders could not be read"), and any other failure is an error
// naming the folder.
void scanCommand(const std::vector<std::string>& folders, std::FILE* out, std::FILE* err);

} // namespace nimbrel
