/*
 * Produces the Program Manager command lines that create the group with its items and that delete
 * it again. commandBlock joins lines into the one string that is sent.
 */
#include "progmanblock.h"

namespace nimbrel::setup {

namespace {
// The path is quoted and closing supplies the rest, arguments included. For example, d "/opt/nb"
// with " auto,NB Fast Clean,,0)]" gives [AddItem("/opt/nb/Nimbrel.exe" auto,NB Fast Clean,,0)].
std::string addItem(const std::string& path, const char* closing) {
    return "[AddItem(\"" + path + "\"" + closing;
}
} // namespace

std::vector<std::string> groupCommandLines(const std::string& d, const std::string& w) {
    return {
        "[CreateGroup(Nimbrel 3.0)]",
        "[ShowGroup(Nimbrel 3.0,1)]",
        addItem(w + "/NBUnInst.exe", ",Uninstall Nimbrel,,0)]"),
        addItem(d + "/Readme.txt", ",Readme,,0)]"),
        // The help opens in the cleaner's own topics window: desktops know no viewer for .hlp.
        addItem(d + "/Nimbrel.exe", " --help-topics,Nimbrel Help,,0)]"),
        addItem(d + "/Nimbrel.exe", ",Nimbrel,,0)]"),
        addItem(d + "/Nimbrel.exe", " auto,NB Fast Clean,,0)]"),
    };
}

std::vector<std::string> removeGroupLines() {
    return {"[DeleteGroup(Nimbrel 3.0,1)]"};
}

std::string commandBlock(const std::vector<std::string>& lines) {
    std::string block;
    for (const auto& line : lines)
        block += line + "\r\n";
    // The NUL is stored as a real character, so the size counts it: the lines "a" and "b" give
    // "a\r\nb\r\n" plus NUL, 7 bytes.
    block.push_back('\0');
    return block;
}

} // namespace nimbrel::setup
