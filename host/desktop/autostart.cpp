#include "autostart.h"

#include "desktopentry.h"

#include <host/base/errors.h>
#include <host/base/text.h>
#include <host/base/translate.h>
#include <host/fs/dirreader.h>
#include <host/fs/paths.h>

#include <algorithm>
#include <filesystem>
#include <unistd.h>

namespace host::autostart {

namespace {

const char* kindName(Kind kind) {
    return kind == Kind::Run ? "Run" : "RunOnce";
}

// A value name as a file name: "%", "/", "@" and control bytes become %XX, so that every name
// has its own file and "@once" can mark the one-shot entries.
std::string fileNameFor(std::string_view name) {
    if (name.empty())
        return "@";
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '%' || c == '/' || c == '@' || u < 0x20 || u == 0x7f) {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 15];
        } else {
            out += c;
        }
    }
    return out;
}

std::string keyValue(const DesktopKeys& keys, std::string_view key) {
    for (const auto& [k, v] : keys)
        if (k == key)
            return v;
    return {};
}

struct Entry {
    std::string path;
    std::string name;
    std::string command;
};

std::optional<Entry> readEntry(const std::string& path, Kind kind) {
    auto keys = readDesktopFile(path);
    if (!keys || keyValue(*keys, "X-Nimbrel-Kind") != kindName(kind))
        return std::nullopt;
    bool hasCommand = false;
    for (const auto& kv : *keys)
        hasCommand = hasCommand || kv.first == "X-Nimbrel-Command";
    if (!hasCommand)
        return std::nullopt;
    return Entry{path, unescapeString(keyValue(*keys, "X-Nimbrel-Value")),
                 unescapeString(keyValue(*keys, "X-Nimbrel-Command"))};
}

std::vector<Entry> allEntries(Kind kind) {
    std::vector<Entry> entries;
    const std::string dir = folder();
    DirReader list = DirReader::open(dir);
    for (const DirEntry& e : list) {
        const std::string_view n = e.view();
        if (n.size() > 8 && n.ends_with(".desktop") && !n.starts_with("."))
            if (auto entry = readEntry(dir + "/" + std::string(n), kind))
                entries.push_back(std::move(*entry));
    }
    return entries;
}

// The entry of a value, its name compared without regard to letter case.
std::optional<Entry> findEntry(Kind kind, std::string_view name) {
    if (auto e = readEntry(entryPath(kind, name), kind); e && equalsNoCase(e->name, name))
        return e;
    for (auto& e : allEntries(kind))
        if (equalsNoCase(e.name, name))
            return e;
    return std::nullopt;
}

} // namespace

std::string folder() {
    return xdgConfigHome() + "/autostart";
}

std::string entryPath(Kind kind, std::string_view name) {
    return folder() + "/" + fileNameFor(name) + (kind == Kind::RunOnce ? "@once" : "") + ".desktop";
}

bool available() {
    std::error_code ec;
    std::filesystem::create_directories(folder(), ec);
    return std::filesystem::is_directory(folder(), ec);
}

bool writeValue(Kind kind, std::string_view name, std::string_view commandText) {
    if (name.find('\0') != name.npos || commandText.find('\0') != commandText.npos)
        return false;
    // A desktop file holds UTF-8 only: an entry that could not hold the command would never
    // run, so none is written.
    if (!isValidUtf8(name) || !isValidUtf8(commandText))
        return false;
    if (!available())
        return false;
    std::string path = entryPath(kind, name);
    std::string storedName(name);
    if (auto old = findEntry(kind, name)) {
        path = old->path;
        storedName = old->name;
    }

    std::vector<std::string> argv;
    std::string program; // what a login entry starts: the desktop skips the entry once it is gone
    if (kind == Kind::Run) {
        argv = splitCommandLine(commandText);
        if (!argv.empty())
            program = argv.front();
        // An entry that one of the launchers would read as another program is no entry at all:
        // none is left, and the error says why.
        for (const std::string& arg : argv) {
            if (launchersReadAlike(arg))
                continue;
            if (const auto old = findEntry(kind, name))
                ::unlink(old->path.c_str());
            Error error(translate(
                "Errors", "The program's path holds a character that login launchers such as dex "
                          "read differently (\", $, `, \\, % or a control character), so it "
                          "cannot be started at login: install it into a folder whose path has "
                          "none"));
            error.setPath(program);
            throw error;
        }
    } else if (commandText.size() > 4 && equalsNoCase(commandText.substr(0, 4), "del ")) {
        std::string target(commandText.substr(4));
        if (target.size() >= 2 && target.front() == '"' && target.back() == '"')
            target = target.substr(1, target.size() - 2);
        argv = {"rm", "-f", "--", target, path};
    } else {
        // Any other command: the entry removes itself first, then the command replaces the
        // shell. The script is fixed text; the paths reach it as arguments only.
        argv = {"sh", "-c", "rm -f -- \"$0\" && exec \"$@\"", path};
        for (auto& arg : splitCommandLine(commandText))
            argv.push_back(std::move(arg));
    }
    if (argv.empty())
        argv = {"true"};
    for (const auto& arg : argv)
        if (!isValidUtf8(arg)) // the entry's own path, for the one-shot entries
            return false;

    DesktopKeys keys = {
        {"Type", "Application"},
        {"Name", escapeString(printableUtf8(storedName))},
        {"Exec", buildExec(argv)},
        {"Terminal", "false"},
        {"X-Nimbrel-Kind", kindName(kind)},
        {"X-Nimbrel-Value", escapeString(storedName)},
        {"X-Nimbrel-Command", escapeString(commandText)},
    };
    if (!program.empty())
        keys.emplace_back("TryExec", escapeString(program));
    return writeDesktopFile(path, keys);
}

std::optional<std::string> readValue(Kind kind, std::string_view name) {
    if (auto e = findEntry(kind, name))
        return e->command;
    return std::nullopt;
}

bool deleteValue(Kind kind, std::string_view name) {
    auto e = findEntry(kind, name);
    return e && ::unlink(e->path.c_str()) == 0;
}

bool turnedOff(Kind kind, std::string_view name) {
    const auto entry = findEntry(kind, name);
    if (!entry)
        return false;
    const auto keys = readDesktopFile(entry->path);
    if (!keys)
        return false;
    // Desktop Entry booleans are "true" and "false"; older writers used "1" and "0".
    const std::string hidden = keyValue(*keys, "Hidden");
    const std::string enabled = keyValue(*keys, "X-GNOME-Autostart-enabled");
    return hidden == "true" || hidden == "1" || enabled == "false" || enabled == "0";
}

std::vector<std::string> valueNames(Kind kind) {
    std::vector<std::string> names;
    for (auto& e : allEntries(kind))
        names.push_back(std::move(e.name));
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace host::autostart
