/*
 * Runs the two long jobs behind the Scan page. scanRun walks each root with one ScanEngine, then
 * moves its matches pattern by pattern into the result model and returns their kilobytes.
 * deletionRun deletes the checked rows, returns the kilobytes freed and drops those rows. Both
 * report progress only through the callbacks set in the report.
 */
#include "scanrun.h"

#include <host/files.h>

namespace nimbrel {

std::int64_t scanRun(ResultModel& rows, const std::vector<std::string>& roots,
                     const std::vector<std::string>& patterns, const ScanRunReport& report,
                     ScanRoots kind, ScanOptions options) {
    ScanEngine engine(patterns, options);
    for (const std::string& root : roots) {
        if (kind == ScanRoots::Folders)
            engine.scanFolder(root, report.collecting);
        else
            engine.scanDrive(root, report.collecting);
        if (report.walked)
            report.walked(engine.directoryCount());
    }
    if (report.unreadable && engine.unreadable() > 0)
        report.unreadable(engine.unreadable());
    std::int64_t found = 0;
    for (std::size_t k = 0; k < engine.patternCount(); ++k) {
        if (report.searching)
            report.searching();
        std::vector<Found> files = engine.takeNewFound(k);
        for (const Found& f : files)
            found += f.size / 1024;
        rows.addRows(engine.store(), std::move(files));
        if (report.searched)
            report.searched(found);
    }
    return found;
}

std::int64_t deletionRun(ResultModel& rows, const DeletionRunReport& report) {
    const int count = rows.size();
    std::vector<bool> gone(static_cast<std::size_t>(count), false);
    std::int64_t deleted = 0;
    host::OpenFileSet open; // read again as the run goes on
    for (int i = 0; i < count; ++i) {
        if (!rows.isChecked(i))
            continue;
        const std::string path = rows.fullPath(i);
        if (report.deleting)
            report.deleting(path);
        if (host::deleteFile(path, open))
            deleted += rows.kilobytes(i);
        gone[static_cast<std::size_t>(i)] = true;
        if (report.done)
            report.done();
    }
    // Removing rows once, after the loop, keeps every index i pointing at its own row for the
    // whole run.
    rows.removeRows(gone);
    return deleted;
}

} // namespace nimbrel
