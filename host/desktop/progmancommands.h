#pragma once
// The Program Manager's command block: commands in square brackets, each a name and an optional
// argument list in parentheses, such as
//   [CreateGroup(Nimbrel 3.0)]\r\n[ShowGroup(Nimbrel 3.0,1)]\r\n[AddItem("path" args,Title,,0)]\r\n
// (NUL-terminated or not). What the commands do to the desktop menu is progman.h's part.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct ProgmanCommand {
    std::string name;                 // CreateGroup, ShowGroup, AddItem, DeleteGroup, ...
    std::vector<std::string> args;    // with surrounding quotes removed
    std::vector<std::string> rawArgs; // as written, blanks around them trimmed ("\"path\" auto")
};

// Parses a command block; nullopt when it is malformed.
std::optional<std::vector<ProgmanCommand>> parseProgmanBlock(std::string_view block);

} // namespace host
