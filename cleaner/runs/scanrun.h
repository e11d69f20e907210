#pragma once
// The scan run and the deletion run without a window, over the rows of a ResultModel. What they
// do is told to a report; the window shows it (the status label, the result list, the progress
// bar, the status bar).

#include "resultmodel.h"

#include <cleaner/core/scanengine.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace nimbrel {

struct ScanRunReport {
    // While the walk goes on, every few milliseconds: the directories collected so far in this
    // run, across its roots.
    std::function<void(std::size_t directories)> collecting = {};
    // A root is walked: the directories collected so far in this run.
    std::function<void(std::size_t directories)> walked = {};
    // The walk was stopped (ScanOptions::stop) before it had read every directory; the files it
    // found up to then are handed out as usual.
    std::function<void()> stopped = {};
    // The search for the next pattern begins.
    std::function<void()> searching = {};
    // Its files are rows now; `foundKilobytes` is the run's found total so far.
    std::function<void(std::int64_t foundKilobytes)> searched = {};
    // Once the roots are walked, when some folders were passed over because the user may not
    // read them: how many.
    std::function<void(std::size_t folders)> unreadable = {};
};

// What a scan run walks: the roots of drives, whose own files are never searched (the Scan
// page), or folders, whose own files are searched too (the command line's --scan).
enum class ScanRoots { Drives, Folders };

// Where a scan run's rows go: for each pattern in turn, its new rows, sorted for the list that
// takes them (ResultModel::sortRows) and ready to be merged (ResultModel::addRows).
using ScanRows = std::function<void(ResultModel::Batch rows)>;

// Walks `roots` in order ("" stands for "/"; otherwise paths without a trailing "/"), then
// searches the collected directories for each of `patterns` in turn (the ticked file types, in
// list order), adding an unticked row to `rows` for each file found (a file once, under the first
// pattern it matches). Returns the found total: the kilobytes of the rows added. A failure other
// than a folder that vanished or may not be read raises host::InOutError naming the folder. A
// stop requested through `options` ends the walk; what it found up to then still becomes rows.
std::int64_t scanRun(ResultModel& rows, const std::vector<std::string>& roots,
                     const std::vector<std::string>& patterns, const ScanRunReport& report = {},
                     ScanRoots kind = ScanRoots::Drives, ScanOptions options = {});
// The same, with the rows sorted for `list` and handed to `add` instead of added to the list:
// it reads the list only to sort, so that it can run while the list is shown on another thread.
std::int64_t scanRun(const ResultModel& list, const ScanRows& add,
                     const std::vector<std::string>& roots,
                     const std::vector<std::string>& patterns, const ScanRunReport& report = {},
                     ScanRoots kind = ScanRoots::Drives, ScanOptions options = {});

struct DeletionRunReport {
    // A ticked row's file is about to be deleted (its full path).
    std::function<void(const std::string& path)> deleting;
    // A ticked row is done with, whether or not its file went.
    std::function<void()> done;
};

struct Deleted {
    std::int64_t kilobytes = 0; // the deleted sum
    std::vector<bool> rows;     // one flag per row: the ticked rows, done with
};

// Deletes the file of every ticked row, in list order (also the rows whose file could not be
// deleted: read-only, in use, gone, not the user's: see host::deleteFile). Returns the deleted
// sum, the kilobytes the rows of the deleted files show, sized when they were found, and the
// rows to remove. Only reads the list, so that it can run while the list is shown.
Deleted deleteTickedFiles(const ResultModel& rows, const DeletionRunReport& report = {});
// Deletes as above, then removes those rows. Returns the deleted sum.
std::int64_t deletionRun(ResultModel& rows, const DeletionRunReport& report = {});

} // namespace nimbrel
