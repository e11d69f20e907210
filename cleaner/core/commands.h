#pragma once
// The command-line modes that need no display and open no window. Each writes one record per
// file to `out`, while it works, and a summary line to `err`. They delete nothing and write no
// setting. An error (the one the window would show) is raised as host::Error after the records
// written before it.
//
// A record is the file's size in kilobytes as the program counts it (the byte size divided by
// 1024, the remainder dropped) and its full path, in one of three forms:
//  - Lines (the default, as du prints): the kilobytes, a tab, the path and a newline, the path
//    escaped by host::appendLineField so that a line names exactly one file however its name
//    is made: "\\" for a backslash, "\n" for a newline, "\t" for a tab, "\xHH" for any other
//    control byte or a byte that is not UTF-8;
//  - Null (-0, --null, as du -0 and find -print0): the same with the path's bytes as they are
//    and a NUL in place of the newline;
//  - Json (--json): one JSON array of objects {"path": ..., "kilobytes": ...} (the preview's
//    also "target": the folder of the clean it belongs to), strings as host::appendJsonString
//    writes them; the array is closed only when the listing is complete.
// Records are written whole, and passed on as the walk goes: the first ones at once, the others
// at the latest a tenth of a second after they were found, and at once when the walk waits.
//
// Where standard error is a terminal, a line there tells what is going on (folders and files
// seen, the folder being read), erased at the end. Ctrl-C ends the program at once (see
// host/terminal.h), the terminal left clean and the output ending with a whole record.

#include <cstdio>
#include <string>
#include <vector>

namespace nimbrel {

enum class OutputForm { Lines, Null, Json };

// --preview: every file that a clean run started now would delete (the ticked system folders,
// then the user directory list), by the purge's own rules, in the order it would delete them.
// A run that would end with an error raises that error where the run would.
void previewCommand(OutputForm form, std::FILE* out, std::FILE* err);

// --scan [FOLDER...]: the files of the stored file types (NBext.ini, or the default types) in
// the given folders, their own files included, or without folders on the fixed drives as the
// Scan page searches them; each file once however many of the folders lead to it (a folder met
// again lists nothing). The order is the walk's: root by root in the order given; in each, a
// folder's files in the order the folder lists them, then each of its subfolders in the same
// way, in the order listed. A folder given that cannot be opened is an error, raised before
// anything is searched; below them, folders the user may not read are passed over and counted
// at the end of the summary ("N folders could not be read"), and any other failure is an error
// naming the folder.
void scanCommand(const std::vector<std::string>& folders, OutputForm form, std::FILE* out,
                 std::FILE* err);

} // namespace nimbrel
