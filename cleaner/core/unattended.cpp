#include "unattended.h"

#include "cleanrun.h"
#include "lists.h"

#include <host/base/errors.h>
#include <host/fs/paths.h>
#include <host/storage/settings.h>

#include <array>

namespace nimbrel {

void unattendedClean(const std::string& programPath) {
    // The creation step: the key completed, the options read and written back as their boxes'
    // handlers write them, the list files loaded.
    if (!settings::keyComplete())
        settings::completeKey(host::extractFilePath(programPath));
    std::array<bool, 5> ticked{};
    if (const settings::Snapshot stored = settings::read(); stored.keyOpens) {
        for (int tag = 1; tag <= 5; ++tag) {
            if (stored.systemFolders[static_cast<std::size_t>(tag - 1)].flag()) {
                ticked[static_cast<std::size_t>(tag - 1)] = true;
                settings::setSystemFolder(tag, true);
            }
        }
        // The desktop's start-up settings win, as at every start.
        if (stored.startAtLogin.flag() && !settings::startAtLoginTurnedOffByDesktop())
            settings::setStartAtLogin(true, programPath);
        stored.cleaned.number();
    }
    DirectoryList directories;
    if (auto entries = settings::loadDirectories())
        directories.assign(*entries);
    settings::loadFileTypes();

    // The show step's clean run.
    CleanRun clean;
    try {
        clean.run(cleanTargets(ticked, directories.entries()));
    } catch (const host::Error&) {
        // What the run removed up to the error still counts; the run's own error is the one to
        // report.
        if (clean.total() != 0) {
            try {
                settings::addToCleanedTotal(clean.total());
            } catch (const host::Error&) {
            }
        }
        throw;
    }
    if (clean.total() != 0)
        settings::addToCleanedTotal(clean.total());
}

} // namespace nimbrel
