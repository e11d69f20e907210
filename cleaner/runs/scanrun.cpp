/*
 * Walks the roots with ScanEngine and turns what it finds into result rows, pattern by pattern,
 * and it also deletes the files of ticked rows. The overload that takes the list forwards to the
 * general one with an `add` that merges each batch into that same list. The general one reads the
 * list only to sort each batch by the list's collation. Deletion first collects the flags and the
 * deleted sum, and then deletionRun removes the flagged rows in one pass.
 */
#include "scanrun.h"

#include <host/fs/files.h>

namespace nimbrel {

std::int64_t scanRun(ResultModel& rows, const std::vector<std::string>& roots,
                     const std::vector<std::string>& patterns, const ScanRunReport& report,
                     ScanRoots kind, ScanOptions options) {
    return scanRun(
        rows, [&rows](ResultModel::Batch batch) { rows.addRows(std::move(batch)); }, roots,
        patterns, report, kind, std::move(options));
}

std::int64_t scanRun(const ResultModel& list, const ScanRows& add,
                     const std::vector<std::string>& roots,
                     const std::vector<std::string>& patterns, const ScanRunReport& report,
                     ScanRoots kind, ScanOptions options) {
    const std::stop_token stop = options.stop;
    ScanEngine engine(patterns, std::move(options));
    for (const std::string& root : roots) {
        // A stop already requested skips this root's walk, and the check below reports it and ends
        // the loop; a stop that comes after the last root still reports stopped.
        if (!stop.stop_requested()) {
            if (kind == ScanRoots::Folders)
                engine.scanFolder(root, report.collecting);
            else
                engine.scanDrive(root, report.collecting);
            if (report.walked)
                report.walked(engine.directoryCount());
        }
        if (stop.stop_requested()) {
            if (report.stopped)
                report.stopped();
            break;
        }
    }
    // The unreadable count is told once, after every root, and only when it is above 0.
    if (report.unreadable && engine.unreadable() > 0)
        report.unreadable(engine.unreadable());
    std::int64_t found = 0;
    for (std::size_t k = 0; k < engine.patternCount(); ++k) {
        if (report.searching)
            report.searching();
        // Each pattern's files are taken and sorted on their own, so the list grows by one merged
        // batch per pattern, even after a stop.
        std::vector<Found> files = engine.takeNewFound(k);
        for (const Found& f : files)
            found += f.size / 1024;
        add(list.sortRows(engine.store(), std::move(files)));
        if (report.searched)
            report.searched(found);
    }
    return found;
}

Deleted deleteTickedFiles(const ResultModel& rows, const DeletionRunReport& report) {
    const int count = rows.size();
    Deleted deleted;
    deleted.rows.assign(static_cast<std::size_t>(count), false);
    host::OpenFileSet open; // read again as the run goes on
    for (int i = 0; i < count; ++i) {
        if (!rows.isChecked(i))
            continue;
        const std::string path = rows.fullPath(i);
        if (report.deleting)
            report.deleting(path);
        // Only a successful delete adds to the sum, but the row is flagged either way and so is
        // removed as well.
        if (host::deleteFile(path, open))
            deleted.kilobytes += rows.kilobytes(i);
        deleted.rows[static_cast<std::size_t>(i)] = true;
        if (report.done)
            report.done();
    }
    return deleted;
}

std::int64_t deletionRun(ResultModel& rows, const DeletionRunReport& report) {
    const Deleted deleted = deleteTickedFiles(rows, report);
    rows.removeRows(deleted.rows);
    return deleted.kilobytes;
}

} // namespace nimbrel
