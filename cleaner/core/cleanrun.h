#pragma once
// The clean run without a window: the ticked system folders and the user directory list make the
// targets, each is purged in turn, and the kilobytes removed are summed. What it does is told to
// a report (the window shows it: the target in the status label, the progress bar's step, each
// deleted file's name).

#include "purge.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace nimbrel {

// Where a system folder lies, by its tag: 1 the system's temporary folder; 2 to 5 the Shell
// Folders value of the same name ("Recent", "Cache", "History", "Cookies"), "" when it is not
// there. Looked up afresh every time. A Shell Folders value of another type raises the registry
// error "Invalid data type for '%s'".
std::string systemFolderPath(int tag);
// The Shell Folders value `valueName` of the user's registry, "" when it is not there.
std::string shellFolderPath(const std::string& valueName);

// The targets of a clean run, in order: the path of each ticked system folder in tag order
// (`ticked[0]` is tag 1), then every user directory in the order given. Nothing is removed or
// checked: a folder whose path is not known is an empty path, which the purge refuses.
std::vector<std::string> cleanTargets(const std::array<bool, 5>& ticked,
                                      const std::vector<std::string>& userDirectories);

struct CleanRunReport {
    // A target is about to be purged; the progress bar stands at `barPosition` (n targets: steps
    // of 100 div n, so 33, 66, 99 for three).
    std::function<void(const std::string& target, int barPosition)> purging;
    // The purge deleted a file (its bare name and kilobytes); the run total already holds it.
    PurgeReport deleted;
};

class CleanRun {
public:
    explicit CleanRun(CleanRunReport report = {}) : report_(std::move(report)) {}

    // Purges the targets in turn; once the last is done, the process's current directory is
    // that target (a relative path a later step resolves starts there). The first target that
    // cannot be entered raises its error (host::InOutError naming the target) and ends the run;
    // total() then holds what was removed up to there.
    void run(const std::vector<std::string>& targets);

    // The kilobytes removed by this run so far (each file's size div 1024, summed in 64 bits).
    std::int64_t total() const noexcept { return total_; }

private:
    CleanRunReport report_;
    std::int64_t total_ = 0;
};

} // namespace nimbrel
