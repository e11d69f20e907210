#pragma once
// The command blocks setup sends to the Program Manager: the group with its five items, and
// the removal of the group.

#include <string>
#include <vector>

namespace nimbrel::setup {

// The group "Nimbrel 3.0" with its items, for the installation folder d and the Windows
// directory w (both used exactly as given; "/" joins them with the file names).
std::vector<std::string> groupCommandLines(const std::string& d, const std::string& w);

// The single line that deletes the group again.
std::vector<std::string> removeGroupLines();

// The block as it goes to the Program Manager: every line followed by CR LF (the last one
// too), then a terminating NUL.
std::string commandBlock(const std::vector<std::string>& lines);

} // namespace nimbrel::setup
