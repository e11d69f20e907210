#include "commands.h"

#include "cleanrun.h"
#include "lists.h"
#include "purge.h"
#include "scanengine.h"

#include <host/base/errors.h>
#include <host/base/terminal.h>
#include <host/base/text.h>
#include <host/base/translate.h>
#include <host/fs/drives.h>
#include <host/fs/handles.h>
#include <host/fs/walker.h>
#include <host/storage/settings.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <functional>

#include <unistd.h>

namespace nimbrel {

namespace {

constexpr std::size_t kWriteAt = 64 * 1024;                    // bytes of records written at once
constexpr auto kPassOnWithin = std::chrono::milliseconds(100); // the longest a record waits

// The line on a terminal that tells what goes on: folders and files seen, the folder read.
class Progress {
public:
    // `folder` gives the folder's path (raw bytes); asked for only when a line is shown.
    void update(std::size_t folders, std::size_t files,
                const std::function<std::string()>& folder) {
        if (!line_.due())
            return;
        std::string path;
        host::appendLineField(path, folder());
        // Each count in its plural form: "1 folder, 2 files: /path".
        const int folderCount = static_cast<int>(folders);
        const int fileCount = static_cast<int>(files);
        const std::string foldersSeen =
            host::translate("CommandLine", "%n folders", nullptr, folderCount);
        const std::string filesSeen =
            host::translate("CommandLine", "%n files", nullptr, fileCount);
        line_.show(
            host::arg(host::translate("CommandLine", "%1, %2: %3"), {foldersSeen, filesSeen, path}),
            path.size());
    }
    void clear() { line_.clear(); }

private:
    host::ProgressLine line_;
};

// The records of a listing, in the form asked for, gathered and written whole.
class Records {
public:
    Records(std::FILE* out, OutputForm form, Progress& progress)
        : fd_(fileno(out)), form_(form), progress_(progress), toTerminal_(::isatty(fd_) == 1) {
        std::fflush(out);
    }
    // What was listed before an error goes out before the error's line.
    ~Records() {
        if (!buffer_.empty())
            writeOut();
    }
    Records(const Records&) = delete;
    Records& operator=(const Records&) = delete;

    // The file `name` in the folder `folder` (raw bytes), of `kilobytes`; `target`: the folder
    // of the clean it belongs to (the preview's), or empty.
    void add(std::int64_t kilobytes, std::string_view folder, std::string_view name,
             std::string_view target = {}) {
        if (buffer_.empty())
            since_ = std::chrono::steady_clock::now();
        char number[24];
        const auto digits = std::to_chars(number, number + sizeof number, kilobytes).ptr;
        path_.assign(folder).append("/").append(name);
        switch (form_) {
        case OutputForm::Lines:
            buffer_.append(number, digits).append("\t");
            host::appendLineField(buffer_, path_);
            buffer_ += '\n';
            break;
        case OutputForm::Null:
            buffer_.append(number, digits).append("\t").append(path_) += '\0';
            break;
        case OutputForm::Json:
            buffer_ += listed_ ? ",\n{\"path\":" : "[\n{\"path\":";
            host::appendJsonString(buffer_, path_);
            buffer_.append(",\"kilobytes\":").append(number, digits);
            if (!target.empty()) {
                buffer_ += ",\"target\":";
                host::appendJsonString(buffer_, target);
            }
            buffer_ += '}';
            break;
        }
        listed_ = true;
        if (buffer_.size() >= kWriteAt)
            flush();
    }

    // Whether the records gathered should go out now: the first as soon as they are there, so
    // that a reader sees at once that the listing has begun, then any that waited long enough.
    bool due() const {
        return !buffer_.empty() &&
               (!written_ || std::chrono::steady_clock::now() - since_ >= kPassOnWithin);
    }

    void flush() {
        if (buffer_.empty())
            return;
        if (!writeOut())
            throw host::InOutError::fromErrno(errno);
    }

    // The listing is complete.
    void finish() {
        if (form_ == OutputForm::Json)
            buffer_ += listed_ ? "\n]\n" : "[]\n";
        flush();
    }

private:
    bool writeOut() {
        if (toTerminal_)
            progress_.clear(); // the records scroll past above the line, which comes back
        const bool written = host::writeRecords(fd_, buffer_);
        buffer_.clear();
        written_ = true;
        return written;
    }

    int fd_;
    OutputForm form_;
    Progress& progress_;
    bool toTerminal_;
    bool listed_ = false;
    bool written_ = false;
    std::string buffer_;
    std::string path_;
    std::chrono::steady_clock::time_point since_;
};

// A folder named on the command line as the scan takes it: without a trailing "/", "" for "/".
std::string scanFolderFor(const std::string& given) {
    if (given.empty())
        throw host::InOutError(2);
    std::string folder = given;
    while (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    host::Fd fd = host::openDirectory(folder.empty() ? "/" : folder);
    if (!fd) {
        host::InOutError error = host::InOutError::fromErrno(errno);
        error.setPath(given);
        throw error;
    }
    return folder;
}

} // namespace

void previewCommand(OutputForm form, std::FILE* out, std::FILE* err) {
    // What a start of the program reads before its clean run, in the same order, so that what
    // would stop the start stops the preview too.
    const std::array<bool, 5> ticked = settings::readAsStartWould().tickedSystemFolders();
    DirectoryList directories;
    if (auto entries = settings::loadDirectories())
        directories.assign(*entries);
    settings::loadFileTypes();

    const host::InterruptGuard interrupt;
    Progress progress;
    Records records(out, form, progress);
    std::size_t files = 0;
    std::size_t folders = 0;
    std::int64_t total = 0;
    std::string target;
    // The clean's own purges, recording instead of deleting.
    PreviewRecord record([&](const std::string& path, std::int64_t kilobytes) {
        const std::size_t slash = path.rfind('/');
        records.add(kilobytes, std::string_view(path).substr(0, slash),
                    std::string_view(path).substr(slash + 1), target);
        ++files;
        total += kilobytes;
    });
    const PurgeProgress told = [&](const host::WalkTree& tree, std::uint32_t node) {
        ++folders;
        if (records.due())
            records.flush();
        progress.update(folders, files, [&] { return tree.pathOf(node); });
    };
    for (const std::string& t : cleanTargets(ticked, directories.entries())) {
        target = t;
        purgeDirectory(t, {}, record, told);
    }
    records.finish();
    progress.clear();
    const int count = static_cast<int>(files);
    const std::string summary =
        host::arg(host::translate("CommandLine", "%n files, %1KB would be cleaned", nullptr, count),
                  {std::to_string(total)});
    std::fprintf(err, "%s\n", summary.c_str());
}

void scanCommand(const std::vector<std::string>& folders, OutputForm form, std::FILE* out,
                 std::FILE* err) {
    std::vector<std::string> roots;
    for (const std::string& folder : folders)
        roots.push_back(scanFolderFor(folder));
    if (folders.empty()) {
        for (const host::Drive& d : scanDrives(host::logicalDrives()))
            roots.push_back(host::scanRootFor(d.mountPoint));
    }
    FileTypeList types;
    types.assign(settings::loadFileTypes().value_or(defaultFileTypes()));
    types.setAllTicked(true); // as the Scan page ticks them when it opens

    const host::InterruptGuard interrupt;
    Progress progress;
    Records records(out, form, progress);
    ScanEngine engine(types.tickedPatterns());
    std::size_t files = 0;
    std::int64_t total = 0;
    // Each folder's files as soon as their place in the walk's order is known.
    std::uint32_t folder = host::WalkTree::kNone;
    std::string folderPath;
    engine.setListing([&](std::uint32_t directory, std::span<const Found> found) {
        if (directory == host::WalkTree::kNone) {
            records.flush(); // the walk waits for its threads
            return;
        }
        if (directory != folder) {
            folder = directory;
            folderPath = engine.store()->directoryPath(directory);
        }
        for (const Found& f : found) {
            const std::int64_t kilobytes = f.size / 1024;
            records.add(kilobytes, folderPath, f.name);
            ++files;
            total += kilobytes;
        }
        if (records.due())
            records.flush();
    });
    const ScanEngine::Progress told = [&](std::size_t directories) {
        if (records.due())
            records.flush();
        progress.update(directories, engine.filesSeen(), [&] {
            const std::uint32_t last = engine.lastDirectory();
            return last == host::WalkTree::kNone ? std::string()
                                                 : engine.store()->directoryPath(last);
        });
    };
    for (const std::string& root : roots) {
        if (folders.empty())
            engine.scanDrive(root, told);
        else
            engine.scanFolder(root, told);
    }
    records.finish();
    progress.clear();
    const int count = static_cast<int>(files);
    std::string summary =
        host::arg(host::translate("CommandLine", "Found: %1KB in %n files", nullptr, count),
                  {std::to_string(total)});
    if (const int unreadable = static_cast<int>(engine.unreadable()); unreadable > 0)
        summary.append(
            host::translate("CommandLine", "; %n folders could not be read", nullptr, unreadable));
    std::fprintf(err, "%s\n", summary.c_str());
}

} // namespace nimbrel
