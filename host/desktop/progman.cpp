/*
 * Carries out parsed Program Manager commands on the per-user XDG menu. Each group is a .menu file
 * merged into the Applications menu, a .directory file giving its name, and one .desktop file per
 * item in the applications folder. The .menu file ends with comment records naming the group and
 * each item's file and title. readGroup rebuilds a Group from these records, findGroup finds one
 * by case-insensitive name, and every change rewrites the whole .menu through writeMenu. Deletion
 * unlinks only the group's two files derived from its id and the item files its record names.
 * execute keeps the current group in the object, between commands of one block and across later
 * calls.
 */
#include "progman.h"

#include "desktopentry.h"
#include "progmancommands.h"

#include <host/base/errors.h>
#include <host/base/text.h>
#include <host/fs/atomicwrite.h>
#include <host/fs/dirreader.h>
#include <host/fs/files.h>
#include <host/fs/paths.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

namespace {

// Prefix of each record comment; a record's text runs to the next " -->".
constexpr std::string_view kRecord = "<!-- nimbrel-progman ";

std::string menusFolder() {
    return xdgConfigHome() + "/menus/applications-merged";
}
std::string directoriesFolder() {
    return xdgDataHome() + "/desktop-directories";
}
std::string applicationsFolder() {
    return xdgDataHome() + "/applications";
}

// Percent-encoding for the record comments: no "--", no "-->", nothing but safe ASCII.
std::string encode(std::string_view s) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    // Only letters, digits and . _ ~ stay; everything else, including - and space, becomes %XX in
    // upper-case hex. A record therefore never holds "--" or a space inside a field, so "A-b"
    // gives A%2Db.
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') ||
            c == '.' || c == '_' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 15];
        }
    }
    return out;
}

std::string decode(std::string_view s) {
    // Only upper-case hex digits are read, matching encode; a % not followed by two of them is
    // kept as it is.
    auto hex = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
            out += static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::string xmlText(std::string_view s) {
    std::string out;
    // The bytes are first made printable UTF-8, then the three markup characters are escaped;
    // quotes need no escaping in element text.
    for (char c : printableUtf8(s)) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

struct Item {
    std::string file; // desktop file id (a name in the applications folder)
    std::string title;
};

struct Group {
    std::string id; // base name of the .menu and .directory files
    std::string name;
    std::vector<Item> items;

    // Both paths follow from the id alone, which is all newGroupId and deleteGroup need.
    std::string menuPath() const { return menusFolder() + "/" + id + ".menu"; }
    std::string directoryPath() const { return directoriesFolder() + "/" + id + ".directory"; }
};

// The record kept at the end of a group's .menu file.
std::optional<Group> readGroup(const std::string& id) {
    Group g;
    g.id = id;
    std::string text;
    try {
        text = readWholeFile(g.menuPath());
    } catch (const FileError&) {
        return std::nullopt;
    }
    // A file without a group record is not a group and yields nullopt; when there are several
    // group records, the last one's name stands.
    bool named = false;
    size_t pos = 0;
    while ((pos = text.find(kRecord, pos)) != std::string::npos) {
        pos += kRecord.size();
        const size_t end = text.find(" -->", pos);
        if (end == std::string::npos)
            break;
        const std::string_view rec(text.data() + pos, end - pos);
        // Scanning continues from the record's end, so text inside one record is never taken as
        // the start of another.
        pos = end;
        if (rec.starts_with("group=")) {
            g.name = decode(rec.substr(6));
            named = true;
        } else if (rec.starts_with("item=")) {
            // Since encode leaves no spaces, the first " title=" splits the file from the title;
            // an item record without it is skipped.
            const size_t sp = rec.find(" title=");
            if (sp == rec.npos)
                continue;
            g.items.push_back({decode(rec.substr(5, sp - 5)), decode(rec.substr(sp + 7))});
        }
    }
    if (!named)
        return std::nullopt;
    return g;
}

std::vector<std::string> groupIds() {
    std::vector<std::string> ids;
    DirReader entries = DirReader::open(menusFolder());
    for (const DirEntry& e : entries) {
        const std::string_view n = e.view();
        // Only files named progman-*.menu are groups; the id is the file name without ".menu".
        if (n.starts_with("progman-") && n.ends_with(".menu"))
            ids.emplace_back(n.substr(0, n.size() - 5));
    }
    return ids;
}

std::optional<Group> findGroup(std::string_view name) {
    // The first group whose recorded name matches without regard to ASCII case is returned; files
    // with no group record are passed over.
    for (const auto& id : groupIds())
        if (auto g = readGroup(id); g && equalsNoCase(g->name, name))
            return g;
    return std::nullopt;
}

bool exists(const std::string& path) {
    struct stat st {};
    // lstat is used, so a dangling symbolic link also counts as taken.
    return ::lstat(path.c_str(), &st) == 0;
}

// A new group's id: "progman-" and the name in lower-case letters, digits, dots and dashes;
// a number is added when another group (or a file of someone else) has taken it.
std::string newGroupId(std::string_view name) {
    std::string slug;
    // Each run of other characters becomes one dash, and none is added at the start. "Nimbrel 3.0"
    // gives progman-nimbrel-3.0, a second such group gives progman-nimbrel-3.0-2, and "!!!" gives
    // progman-group.
    for (char c : lowerAscii(name)) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.';
        if (keep)
            slug += c;
        else if (!slug.empty() && slug.back() != '-')
            slug += '-';
    }
    while (!slug.empty() && (slug.back() == '-' || slug.back() == '.'))
        slug.pop_back();
    if (slug.empty())
        slug = "group";
    const std::string base = "progman-" + slug;
    for (int n = 1;; ++n) {
        Group g;
        g.id = n == 1 ? base : base + "-" + std::to_string(n);
        // An id is free only when neither its .menu nor its .directory file exists.
        if (!exists(g.menuPath()) && !exists(g.directoryPath()))
            return g.id;
    }
}

bool writeMenu(const Group& g) {
    // The group becomes a submenu of Applications that includes exactly its item files by name;
    // the record comments follow the closing </Menu>.
    std::string text = "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
                       " \"http://www.freedesktop.org/standards/menu-spec/1.0/menu.dtd\">\n"
                       "<Menu>\n"
                       "  <Name>Applications</Name>\n"
                       "  <Menu>\n"
                       "    <Name>" +
                       xmlText(g.name) +
                       "</Name>\n"
                       "    <Directory>" +
                       g.id +
                       ".directory</Directory>\n"
                       "    <Include>\n";
    for (const auto& item : g.items)
        text += "      <Filename>" + xmlText(item.file) + "</Filename>\n";
    text += "    </Include>\n"
            "  </Menu>\n"
            "</Menu>\n";
    // What this group is made of, so that deleting it removes exactly these files.
    text += std::string(kRecord) + "group=" + encode(g.name) + " -->\n";
    for (const auto& item : g.items)
        text += std::string(kRecord) + "item=" + encode(item.file) +
                " title=" + encode(item.title) + " -->\n";
    try {
        writeFileAtomically(g.menuPath(), text);
    } catch (const FileError&) {
        return false;
    }
    return true;
}

bool makeFolders() {
    std::error_code ec;
    // Errors are collected in ec, and each folder then passes only if it is a directory: one that
    // already existed passes, a plain file in its place fails.
    for (const auto& f : {menusFolder(), directoriesFolder(), applicationsFolder()}) {
        std::filesystem::create_directories(f, ec);
        if (!std::filesystem::is_directory(f, ec))
            return false;
    }
    return true;
}

bool isProgram(const std::string& path) {
    const size_t dot = path.rfind('.');
    // The extension counts only when the last dot comes after the last slash, so /opt/v1.exe/run
    // is not taken for an .exe.
    if (dot != std::string::npos && path.find('/', dot) == std::string::npos) {
        const std::string ext = lowerAscii(std::string_view(path).substr(dot + 1));
        if (ext == "exe" || ext == "com" || ext == "bat" || ext == "cmd" || ext == "pif")
            return true;
    }
    struct stat st {};
    // Otherwise, a regular file (after following links) with any execute bit set is a program.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111) != 0;
}

void createGroup(const std::string& name) {
    if (!makeFolders())
        return;
    std::optional<Group> g = findGroup(name);
    // An existing group keeps its id and items; its .directory is rewritten with the name as now
    // given, and its .menu is rewritten from the record.
    const bool fresh = !g;
    if (fresh)
        g = Group{newGroupId(name), name, {}};
    const bool directoryWritten = writeDesktopFile(
        g->directoryPath(), {{"Type", "Directory"}, {"Name", escapeString(printableUtf8(name))}});
    if (!directoryWritten || !writeMenu(*g)) {
        // Only a directory file made for a new group is removed on failure, so no half-made group
        // is left behind; an existing group's files stay.
        if (fresh && directoryWritten)
            ::unlink(g->directoryPath().c_str());
    }
}

void deleteGroup(const std::string& name) {
    const std::optional<Group> g = findGroup(name);
    if (!g)
        return;
    // Failures are ignored, and the .menu holding the record is removed last, after the files it
    // lists.
    for (const auto& item : g->items)
        ::unlink((applicationsFolder() + "/" + item.file).c_str());
    ::unlink(g->directoryPath().c_str());
    ::unlink(g->menuPath().c_str());
}

void removeItem(const std::string& groupName, std::string_view title) {
    std::optional<Group> g = findGroup(groupName);
    if (!g)
        return;
    for (auto it = g->items.begin(); it != g->items.end(); ++it) {
        if (equalsNoCase(it->title, title)) {
            const std::string file = applicationsFolder() + "/" + it->file;
            // The item is dropped from the record first, and its file is unlinked only once the
            // shortened .menu is written, so the record never lists a removed file. The loop
            // returns at once because erase invalidates the iterator.
            g->items.erase(it);
            if (writeMenu(*g))
                ::unlink(file.c_str());
            return;
        }
    }
}

void addItem(const std::string& groupName, const std::string& commandLine, std::string title) {
    std::optional<Group> g = findGroup(groupName);
    if (!g)
        return;
    const std::vector<std::string> words = splitCommandLine(commandLine);
    // A blank command line, or an empty quoted program such as "", adds nothing.
    if (words.empty())
        return;
    const std::string& path = words.front();
    if (path.empty())
        return;
    if (title.empty()) {
        // With no title, the file name without its last extension is used: /opt/app/setup.exe
        // gives setup. A name starting with a dot, such as .profile, stays whole, and a path
        // without a slash is taken whole.
        title = path.substr(path.rfind('/') + 1);
        if (const size_t dot = title.rfind('.'); dot != std::string::npos && dot > 0)
            title.resize(dot);
    }

    // An item of the same title is replaced in place; a new one takes the next free number.
    Item* item = nullptr;
    // When several items match, the last one is replaced.
    for (auto& it : g->items)
        if (equalsNoCase(it.title, title))
            item = &it;
    bool added = false;
    if (!item) {
        // File numbers skip both files already in the applications folder and files listed in this
        // group's record.
        for (int n = 1;; ++n) {
            const std::string file = g->id + "-" + std::to_string(n) + ".desktop";
            bool taken = exists(applicationsFolder() + "/" + file);
            for (const auto& it : g->items)
                taken = taken || it.file == file;
            if (!taken) {
                g->items.push_back({file, title});
                // The pointer is taken after push_back, so a reallocation cannot leave it
                // dangling.
                item = &g->items.back();
                added = true;
                break;
            }
        }
    }
    const std::string file = applicationsFolder() + "/" + item->file;

    DesktopKeys keys = {{"Type", "Application"}, {"Name", escapeString(printableUtf8(title))}};
    // A program starts with all the words; a document starts xdg-open with the path alone, and its
    // other words are dropped.
    if (isProgram(path)) {
        keys.emplace_back("Exec", buildExec(words));
        const std::string dir = path.substr(0, path.rfind('/') + 1);
        // Path is the program's folder without its trailing slash: /opt/app/setup.exe gives
        // /opt/app. A program directly in / or named without a slash gets no Path.
        if (dir.size() > 1)
            keys.emplace_back("Path", escapeString(dir.substr(0, dir.size() - 1)));
    } else {
        keys.emplace_back("Exec", buildExec({"xdg-open", path}));
    }
    keys.emplace_back("Terminal", "false");
    // The .desktop file is written before the menu. A replaced item leaves the record as it was,
    // while a new item's file is removed if its record cannot be written.
    if (!writeDesktopFile(file, keys))
        return;
    if (added && !writeMenu(*g))
        ::unlink(file.c_str());
}

} // namespace

bool ProgramManager::execute(std::string_view block) {
    // The block is parsed whole first, so a malformed block runs no command at all.
    const auto commands = parseProgmanBlock(block);
    if (!commands)
        return false;
    for (const auto& cmd : *commands) {
        const auto arg = [&](size_t i) {
            return i < cmd.args.size() ? cmd.args[i] : std::string();
        };
        // currentGroup_ is set even when createGroup wrote nothing, since its failures are silent.
        if (equalsNoCase(cmd.name, "CreateGroup") && !arg(0).empty()) {
            createGroup(arg(0));
            currentGroup_ = arg(0);
        } else if (equalsNoCase(cmd.name, "ShowGroup") && !arg(0).empty()) {
            if (findGroup(arg(0)))
                currentGroup_ = arg(0);
        } else if (equalsNoCase(cmd.name, "AddItem") && !cmd.rawArgs.empty()) {
            // The raw first argument is passed so that splitCommandLine still sees the quotes
            // around the program path; the title is unquoted. An AddItem before any group is
            // chosen is ignored.
            if (!currentGroup_.empty())
                addItem(currentGroup_, cmd.rawArgs[0], arg(1));
        } else if ((equalsNoCase(cmd.name, "DeleteItem") ||
                    equalsNoCase(cmd.name, "ReplaceItem")) &&
                   !arg(0).empty()) {
            // ReplaceItem is handled exactly like DeleteItem.
            if (!currentGroup_.empty())
                removeItem(currentGroup_, arg(0));
        } else if (equalsNoCase(cmd.name, "DeleteGroup") && !arg(0).empty()) {
            deleteGroup(arg(0));
            // The current group is forgotten only when it is the one deleted, compared without
            // regard to case.
            if (equalsNoCase(currentGroup_, arg(0)))
                currentGroup_.clear();
        }
    }
    return true;
}

} // namespace host
