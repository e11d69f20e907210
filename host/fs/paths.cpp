/*
 * Resolves the user's base directories from the environment, falling back under the home
 * directory, and finds the running program's path through /proc/self/exe. It also splits a path at
 * its last "/" and looks up a name without regard to case. homeDirectory feeds every directory
 * helper except the temp directory. findNoCase splits the path with extractFilePath and
 * extractFileName and lists the directory through DirReader; resolveNoCase is findNoCase with
 * "exists per lstat" as the test.
 */
#include "paths.h"

#include "dirreader.h"

#include <host/base/text.h>

#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

namespace {
// Only an absolute value is used; an unset, empty or relative variable gives the fallback.
std::string envOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    // The base directory specification ignores relative values.
    if (v && *v == '/')
        return v;
    return fallback;
}
std::string stripSlash(std::string p) {
    // The size check keeps "/" as it is, while "/home/u//" becomes "/home/u".
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p;
}
} // namespace

std::string homeDirectory() {
    if (const char* h = std::getenv("HOME"); h && *h)
        return stripSlash(h);
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        return stripSlash(pw->pw_dir);
    return "/";
}

std::string xdgConfigHome() {
    return stripSlash(envOr("XDG_CONFIG_HOME", homeDirectory() + "/.config"));
}
std::string xdgDataHome() {
    return stripSlash(envOr("XDG_DATA_HOME", homeDirectory() + "/.local/share"));
}
std::string xdgCacheHome() {
    return stripSlash(envOr("XDG_CACHE_HOME", homeDirectory() + "/.cache"));
}
std::string windowsDirectory() {
    return homeDirectory() + "/.local/bin";
}
std::string programFilesDirectory() {
    return homeDirectory() + "/.local/opt";
}

std::string systemTempDirectory() {
    if (const char* t = std::getenv("TMPDIR"); t && *t)
        return stripSlash(t);
    return "/tmp";
}

// ---------------------------------------------------------------------------------------------
// Path names

std::string programPath() {
    std::vector<char> buf(4096);
    std::string path;
    // readlink truncates silently, so a result that fills the buffer may be cut off and is read
    // again with twice the room (4096, then 8192, and so on).
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0)
            return std::string();
        if (static_cast<size_t>(n) < buf.size()) {
            path.assign(buf.data(), static_cast<size_t>(n));
            break;
        }
        buf.resize(buf.size() * 2);
    }
    // A program replaced on disk while it runs (an update) is named by the kernel with
    // " (deleted)" after its path; the path itself names the program now there.
    constexpr std::string_view kDeleted = " (deleted)";
    struct stat st;
    // The suffix is cut only when the executable has no links left, so a path whose name really
    // ends in " (deleted)" is kept.
    if (path.ends_with(kDeleted) && ::stat("/proc/self/exe", &st) == 0 && st.st_nlink == 0)
        path.resize(path.size() - kDeleted.size());
    return path;
}

std::string programDirectory() {
    return extractFilePath(programPath());
}

std::string extractFilePath(std::string_view path) {
    const size_t slash = path.rfind('/');
    // The slash is kept: "/a/b" gives "/a/", and "b" gives "".
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string extractFileName(std::string_view path) {
    const size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string resolveNoCase(const std::string& path) {
    struct stat st;
    // lstat makes a dangling symlink count as existing, so it is returned unchanged.
    if (path.empty() || ::lstat(path.c_str(), &st) == 0)
        return path;
    const std::string found = findNoCase(path, [](const std::string& p) {
        struct stat entry;
        return ::lstat(p.c_str(), &entry) == 0;
    });
    return found.empty() ? path : found;
}

std::string findNoCase(const std::string& path,
                       const std::function<bool(const std::string& path)>& accept) {
    if (path.empty())
        return {};
    if (accept(path))
        return path;
    const std::string dir = extractFilePath(path);
    const std::string name = extractFileName(path);
    if (name.empty())
        return {};
    // A name without a directory is looked up in ".", and the prefix of each result stays "".
    DirReader entries = DirReader::open(dir.empty() ? "." : dir);
    for (const DirEntry& e : entries) {
        // The exact spelling is skipped because accept already refused it above.
        if (e.view() != name && equalsNoCase(e.view(), name) && accept(dir + e.name))
            return dir + e.name;
    }
    return {};
}

} // namespace host
