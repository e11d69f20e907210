/*
 * Sandbox makes a fresh temporary root, points HOME, the three XDG folders and TMPDIR into it, and
 * on destruction restores those variables and the working directory before deleting the tree; its
 * file helpers resolve names relative to the root. ScopedEnv saves and restores a single variable
 * the same way.
 */
#include "sandbox.h"

#include "processes.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace testsupport {

namespace {
// The variables the sandbox redirects; saved_ keeps one entry per name, in this order.
const char* const kVars[5] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                              "TMPDIR"};
}

Sandbox::Sandbox() {
    // mkdtemp replaces the trailing XXXXXX in place, hence the writable string.
    std::string tmpl = (fs::temp_directory_path() / "nimbrel-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    root_ = tmpl;
    // Saved before any variable changes, so the destructor puts back what the test started with;
    // an unset variable is recorded and unset again.
    savedCwd_ = fs::current_path().string();
    for (int i = 0; i < 5; ++i) {
        const char* v = std::getenv(kVars[i]);
        saved_[i] = {kVars[i], v != nullptr, v ? v : ""};
    }
    fs::create_directories(path("home/.config"));
    fs::create_directories(path("home/.local/share"));
    fs::create_directories(path("home/.cache"));
    fs::create_directories(path("tmp"));
    setenv("HOME", path("home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", path("home/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", path("home/.local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", path("home/.cache").c_str(), 1);
    setenv("TMPDIR", path("tmp").c_str(), 1);
}

Sandbox::~Sandbox() {
    std::error_code ec;
    fs::current_path(savedCwd_, ec);
    for (const auto& s : saved_) {
        if (s.had)
            setenv(s.name.c_str(), s.value.c_str(), 1);
        else
            unsetenv(s.name.c_str());
    }
    // Make everything removable again (tests may leave read-only folders behind).
    for (auto it = fs::recursive_directory_iterator(root_, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        // Symbolic links are skipped, since changing permissions through one would touch its
        // target, which may lie outside the sandbox.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(root_, ec);
}

std::string Sandbox::ordinaryUsersFolder(std::string_view relative) const {
    makeDirs(relative);
    if (::geteuid() != 0)
        return path(relative);
    ::chmod(root_.c_str(), 0755);
    if (::chown(path(relative).c_str(), kOtherUid, kOtherUid) != 0)
        return "";
    return path(relative);
}

std::string Sandbox::path(std::string_view relative) const {
    return root_ + "/" + std::string(relative);
}

void Sandbox::makeDirs(std::string_view relative) const {
    fs::create_directories(path(relative));
}

void Sandbox::writeFile(std::string_view relative, std::string_view bytes) const {
    const fs::path p = path(relative);
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + p.string());
}

void Sandbox::writeFileOfSize(std::string_view relative, long long size) const {
    writeFile(relative, std::string(static_cast<size_t>(size), 'x'));
}

std::string Sandbox::readFile(std::string_view relative) const {
    // A missing file gives an empty string rather than an error.
    std::ifstream in(path(relative), std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool Sandbox::exists(std::string_view relative) const {
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link still counts as existing.
    return fs::symlink_status(path(relative), ec).type() != fs::file_type::not_found;
}

// A null value unsets the variable for the object's lifetime; an originally unset variable is
// unset again afterwards.
ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    value_ = old ? old : "";
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    if (had_)
        setenv(name_.c_str(), value_.c_str(), 1);
    else
        unsetenv(name_.c_str());
}

} // namespace testsupport
