/*
 * Computes per-user locations, each from the environment at the time of the call, with a fallback
 * under the home directory. stripSlash trims trailing slashes so callers can append "/" plus a
 * name. ownFilesDirectory picks the program's own folder when it is writable, otherwise a config
 * subfolder that it creates.
 */
#include "paths.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>

namespace host {

namespace {
std::string envOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    // The base directory specification ignores relative values.
    if (v && *v == '/')
        return v;
    return fallback;
}
std::string stripSlash(std::string p) {
    // The size > 1 test keeps a lone "/" as the root: "//" becomes "/" and "/a//" becomes "/a".
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p;
}
} // namespace

std::string homeDirectory() {
    if (const char* h = std::getenv("HOME"); h && *h)
        return stripSlash(h);
    // Used when HOME is unset or empty: the password entry of the real user ID, else the root
    // directory.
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

std::string ownFilesDirectory(const std::string& programDirectory) {
    // AT_EACCESS checks write access with the effective IDs, which are the ones used to open files
    // there.
    if (!programDirectory.empty() &&
        ::faccessat(AT_FDCWD, programDirectory.c_str(), W_OK, AT_EACCESS) == 0)
        return stripSlash(programDirectory);
    const std::string config = xdgConfigHome() + "/nimbrel";
    std::error_code ec;
    std::filesystem::create_directories(config, ec); // a failure shows when a file is written
    return config;
}

std::string systemTempDirectory() {
    if (const char* t = std::getenv("TMPDIR"); t && *t)
        return stripSlash(t);
    return "/tmp";
}

} // namespace host
