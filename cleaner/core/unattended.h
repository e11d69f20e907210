#pragma once
// The unattended clean ("Nimbrel auto") where no window can be shown: no display, or one that
// cannot be opened, or no thread to run a window with. It does what a start in that mode does,
// in the same order, with no window built: the settings key completed at the first start, the
// stored options written back and the start-up entry refreshed with the program's present path
// (as ticking their boxes in code does), the list files read, then the clean run of the ticked
// system folders and the user directory list, its kilobytes added to the cleaned total (also
// those removed before an error).
//
// The first error ends it, raised as host::Error (with the path it concerns), after what was done
// before it; the program then writes it as one line and ends with status 1.

#include <string>

namespace nimbrel {

// `programPath`: the running program's full path, which the start-up entry names.
void unattendedClean(const std::string& programPath);

} // namespace nimbrel
