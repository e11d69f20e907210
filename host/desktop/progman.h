#pragma once
// An in-process Program Manager. It takes a command block such as
//   [CreateGroup(Nimbrel 3.0)]\r\n[ShowGroup(Nimbrel 3.0,1)]\r\n[AddItem("path" args,Title,,0)]\r\n
// (NUL-terminated or not) and carries it out on the user's XDG desktop menu:
//   group  -> ~/.config/menus/applications-merged/<id>.menu and
//             ~/.local/share/desktop-directories/<id>.directory
//   item   -> ~/.local/share/applications/<id>-<n>.desktop (a document opens with xdg-open)
// DeleteGroup removes exactly what CreateGroup and AddItem made. When the menu folders cannot be
// written, commands do nothing and say nothing.
//
// Commands carried out: CreateGroup(name) (an existing group of that name, compared without
// regard to ASCII letter case, is kept with its items), ShowGroup(name,n) (makes it the group
// AddItem adds to), AddItem(command line,title,...) (a program starts with the command line's
// arguments; a document - a file that is neither executable nor named .exe/.com/.bat/.cmd/.pif -
// opens with xdg-open; an item of the same title is replaced), DeleteItem(title) and
// ReplaceItem(title) (remove that item), DeleteGroup(name). Others are accepted and ignored.
// Which files belong to a group is recorded in its .menu file, so DeleteGroup removes those and
// nothing else.

#include <string>
#include <string_view>

namespace host {

class ProgramManager {
public:
    // Carries out a block. Returns false when it was refused (malformed); failures to write the
    // menu are silent.
    bool execute(std::string_view block);

private:
    std::string currentGroup_;
};

} // namespace host
