/*
 * Builds a clean run's target list from the ticked system folders and the user directories, then
 * purges each target in order. Each deleted file's kilobytes go into the run total, and each
 * target and file are passed to the optional report callbacks. After the last purge the process
 * moves into that target.
 */
#include "cleanrun.h"

#include <host/base/errors.h>
#include <host/fs/paths.h>
#include <host/storage/settings.h>

#include <cerrno>

#include <unistd.h>

namespace nimbrel {

std::string shellFolderPath(const std::string& valueName) {
    return settings::shellFolder(valueName);
}

std::string systemFolderPath(int tag) {
    // Tag 1 alone comes from the system temp directory; tags 2 to 5 are looked up by their stored
    // folder name.
    if (tag == 1)
        return host::systemTempDirectory();
    return shellFolderPath(std::string(settings::systemFolderValueName(tag)));
}

std::vector<std::string> cleanTargets(const std::array<bool, 5>& ticked,
                                      const std::vector<std::string>& userDirectories) {
    std::vector<std::string> targets;
    for (int tag = 1; tag <= 5; ++tag) {
        // `ticked` counts from 0 while tags run from 1 to 5, so `ticked[0]` decides tag 1.
        if (ticked[static_cast<std::size_t>(tag - 1)])
            targets.push_back(systemFolderPath(tag));
    }
    targets.insert(targets.end(), userDirectories.begin(), userDirectories.end());
    return targets;
}

void CleanRun::run(const std::vector<std::string>& targets) {
    // Integer division: three targets give a step of 33 and positions 33, 66, 99, and more than
    // 100 targets give 0. The empty check keeps the division from dividing by zero.
    const int step = targets.empty() ? 0 : 100 / static_cast<int>(targets.size());
    int bar = 0;
    const PurgeReport deleted = [this](std::string_view name, std::int64_t kilobytes) {
        total_ += kilobytes;
        if (report_.deleted)
            report_.deleted(name, kilobytes);
    };
    // Each purge replaces this handle, so only the last target's handle is left for the fchdir
    // below.
    host::Fd last;
    for (const std::string& target : targets) {
        bar += step;
        if (report_.purging)
            report_.purging(target, bar);
        last = purgeDirectory(target, deleted);
    }
    // `last` is set only when the loop ran, so `targets.back()` exists whenever this error path is
    // taken.
    if (last && ::fchdir(last.get()) != 0) {
        host::InOutError error = host::InOutError::fromErrno(errno);
        error.setPath(targets.back());
        throw error;
    }
}

} // namespace nimbrel
