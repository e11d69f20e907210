#pragma once
// Shared pieces of the hardening harnesses: the long/short switch, counts of descriptors and
// memory, a fingerprint of a tree to prove it untouched, symbolic links that belong to another
// user, a child process in a private mount namespace for tests that mount file systems, and
// programs started as a session without a display starts them.

#include <support/processes.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <sys/types.h>

namespace hardening {

// NIMBREL_LONG_HARNESS=1 selects the long runs.
bool longMode();
template <class T> T pick(T shortRun, T longRun) {
    return longMode() ? longRun : shortRun;
}

int openDescriptors(); // entries of /proc/self/fd
long residentKb();     // VmRSS
long peakResidentKb(); // VmHWM

// Every entry below `root` (not following links) with its type, size, mode, owner, link target
// and a hash of its contents: two equal fingerprints mean nothing was deleted or changed.
using Fingerprint = std::map<std::string, std::string>;
Fingerprint fingerprint(const std::string& root);
// How many entries of `before` are missing or different in `after`.
int lostOrChanged(const Fingerprint& before, const Fingerprint& after);

// Makes `link` a symbolic link to `target` that belongs to `owner`: by default another user, as
// an attacker sharing a folder would make it. False when it cannot (not root).
bool makeLinkOwnedBy(const std::string& target, const std::string& link,
                     uid_t owner = testsupport::kOtherUid);

// Runs `body` in a forked child. The body returns "" on success, a description of the fault
// otherwise, or a text starting with "SKIP: " when it cannot run here. With `privateMounts` the
// child first moves into a mount namespace of its own (root only) so that what it mounts
// disappears with it.
std::string inChild(const std::function<std::string()>& body, bool privateMounts = false);

// A program started in the background as a session would start it: without a display
// (DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM removed from the environment it gets), standard
// input from /dev/null, standard error kept in a file.
class Program {
public:
    explicit Program(const std::vector<std::string>& argv);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Waits until it ends, or kills it once `limit` has passed (a guard against a program
    // that never ends, not a measure of speed). Returns its exit code, or -1 when it was
    // killed or did not end normally.
    int wait(std::chrono::seconds limit);
    bool timedOut() const { return timedOut_; }
    std::string errors() const; // what it wrote to standard error

private:
    pid_t pid_ = -1;
    std::string errFile_;
    bool timedOut_ = false;
};

} // namespace hardening
