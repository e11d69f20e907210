/*
 * Runs the two display-free command-line modes on the same code the window uses. The preview
 * drives the clean's own purges with a record that prints each file instead of deleting it. The
 * scan runs scanRun into a ResultModel of its own and then prints its rows in list order. Both
 * print their lines to `out` and flush them before writing one translated summary to `err`, so the
 * lines come first when both streams go to one place.
 */
#include "commands.h"

#include "resultmodel.h"
#include "scanrun.h"

#include <cleaner/core/cleanrun.h>
#include <cleaner/core/lists.h>
#include <cleaner/core/purge.h>

#include <host/base/errors.h>
#include <host/base/translate.h>
#include <host/fs/drives.h>
#include <host/fs/handles.h>
#include <host/storage/settings.h>

#include <cerrno>

namespace nimbrel {

namespace {

// One du-style line is built whole and written with a single fwrite: 12 and "/tmp/a" give
// "12\t/tmp/a\n".
void writeLine(std::FILE* out, std::int64_t kilobytes, const std::string& path) {
    std::string line = std::to_string(kilobytes);
    line += '\t';
    line += path;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), out);
}

// A folder named on the command line as the scan takes it: without a trailing "/", "" for "/".
std::string scanFolderFor(const std::string& given) {
    // An empty argument is refused before anything is opened.
    if (given.empty())
        throw host::InOutError(2);
    std::string folder = given;
    // Strips every trailing "/", so "/data//" becomes "/data", and "/" or "///" becomes "", which
    // the scan takes for the root.
    while (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    // Opens the folder only to learn whether it can be opened; the error names the argument as
    // given, not the stripped form.
    host::Fd fd = host::openDirectory(folder.empty() ? "/" : folder);
    if (!fd) {
        host::InOutError error = host::InOutError::fromErrno(errno);
        error.setPath(given);
        throw error;
    }
    return folder;
}

} // namespace

void previewCommand(std::FILE* out, std::FILE* err) {
    // What a start of the program reads before its clean run, in the same order, so that what
    // would stop the start stops the preview too.
    const std::array<bool, 5> ticked = settings::readAsStartWould().tickedSystemFolders();
    DirectoryList directories;
    if (auto entries = settings::loadDirectories())
        directories.assign(*entries);
    settings::loadFileTypes();

    std::size_t files = 0;
    std::int64_t total = 0;
    // The clean's own purges, recording instead of deleting.
    PreviewRecord record([&](const std::string& path, std::int64_t kilobytes) {
        writeLine(out, kilobytes, path);
        ++files;
        total += kilobytes;
    });
    // The ticked system folders come first, then the user list, each purged by its own rules into
    // the record.
    for (const std::string& target : cleanTargets(ticked, directories.entries()))
        purgeDirectory(target, {}, record);
    std::fflush(out);
    const int count = static_cast<int>(files);
    const std::string summary =
        host::arg(host::translate("CommandLine", "%n files, %1KB would be cleaned", nullptr, count),
                  {std::to_string(total)});
    std::fprintf(err, "%s\n", summary.c_str());
}

void scanCommand(const std::vector<std::string>& folders, std::FILE* out, std::FILE* err) {
    std::vector<std::string> roots;
    // Every folder is checked before the scan starts, so one that cannot be opened ends the
    // command with nothing printed.
    for (const std::string& folder : folders)
        roots.push_back(scanFolderFor(folder));
    if (folders.empty()) {
        for (const host::Drive& d : scanDrives(host::logicalDrives()))
            roots.push_back(host::scanRootFor(d.mountPoint));
    }
    FileTypeList types;
    types.assign(settings::loadFileTypes().value_or(defaultFileTypes()));
    types.setAllTicked(true); // as the Scan page ticks them when it opens

    ResultModel rows;
    std::size_t unreadable = 0;
    const std::int64_t found =
        scanRun(rows, roots, types.tickedPatterns(),
                {.unreadable = [&](std::size_t folders) { unreadable = folders; }},
                folders.empty() ? ScanRoots::Drives : ScanRoots::Folders);
    for (int i = 0; i < rows.size(); ++i)
        writeLine(out, rows.kilobytes(i), rows.fullPath(i));
    std::fflush(out);
    std::string summary =
        host::arg(host::translate("CommandLine", "Found: %1Kb in %n files", nullptr, rows.size()),
                  {std::to_string(found)});
    // scanRun reports unreadable folders only when there are some, so otherwise the count stays 0
    // and no clause is added.
    if (const int folders = static_cast<int>(unreadable); folders > 0)
        summary.append(
            host::translate("CommandLine", "; %n folders could not be read", nullptr, folders));
    std::fprintf(err, "%s\n", summary.c_str());
}

} // namespace nimbrel
