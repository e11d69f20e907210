#pragma once
// Shared pieces of the hardening harnesses: the long/short switch, counts of descriptors and
// memory, a fingerprint of a tree to prove it untouched, and a child process in a private mount
// namespace for tests that mount file systems.

#include <functional>
#include <map>
#include <string>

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

// Runs `body` in a forked child. The body returns "" on success, a description of the fault
// otherwise, or a text starting with "SKIP: " when it cannot run here. With `privateMounts` the
// child first moves into a mount namespace of its own (root only) so that what it mounts
// disappears with it.
std::string inChild(const std::function<std::string()>& body, bool privateMounts = false);

} // namespace hardening
