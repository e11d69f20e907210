#pragma once
// A temporary sandbox for one test: a fresh folder under the system temporary directory that is
// made the HOME and XDG base folders of the process (so registry hives, autostart and menus all
// land inside it), restored and removed when the test ends.

#include <string>
#include <string_view>

namespace testsupport {

class Sandbox {
public:
    Sandbox();
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    const std::string& root() const { return root_; }
    std::string path(std::string_view relative) const; // root + "/" + relative
    std::string home() const { return path("home"); }

    // Helpers for building trees.
    void makeDirs(std::string_view relative) const;
    void writeFile(std::string_view relative, std::string_view bytes) const;
    void writeFileOfSize(std::string_view relative, long long size) const;
    std::string readFile(std::string_view relative) const;
    bool exists(std::string_view relative) const;
    // A folder that belongs to the ordinary user of runAsOrdinaryUser, for parts run as that
    // user: kOtherUid when the tests run as root (the sandbox is opened for them to reach it),
    // else the user running them. Returns "" when it cannot be made so.
    std::string ordinaryUsersFolder(std::string_view relative) const;

private:
    std::string root_;
    std::string savedCwd_;
    struct Saved {
        std::string name;
        bool had;
        std::string value;
    };
    Saved saved_[5];
};

// Sets an environment variable (or removes it, for a null value) until the object goes.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    bool had_;
    std::string value_;
};

} // namespace testsupport
