#include "installrun.h"

#include "installrecord.h"
#include "progmanblock.h"
#include "setuprules.h"

#include <host/base/errors.h>
#include <host/base/translate.h>
#include <host/desktop/progman.h>
#include <host/fs/atomicwrite.h>
#include <host/fs/attributes.h>
#include <host/fs/files.h>
#include <host/fs/paths.h>

#include <algorithm>
#include <utility>

namespace nimbrel::setup {

namespace {

constexpr std::string_view kListFiles[] = {settings::kDirectoryListFile,
                                           settings::kFileTypeListFile};

std::string targetOf(const InstalledFile& file, const std::string& d, const std::string& w) {
    return (file.intoWindowsDirectory ? w : d) + "/" + std::string(file.targetName);
}

[[noreturn]] void cannotCopy(const std::string& path) {
    host::Error error(host::translate("Setup", "Cannot copy files!"));
    error.setPath(path);
    throw error;
}

} // namespace

InstallRun::InstallRun(std::string sourceDir) : sourceDir_(std::move(sourceDir)) {}

void InstallRun::prepare(const std::string& d) {
    createdDestination_ = false;
    if (!host::directoryExists(d)) {
        if (!host::createDirectory(d))
            cannotCopy(d);
        createdDestination_ = true;
    }
    // The cleaner's list files that are there already are the user's, not the installation's.
    keptFiles_.clear();
    for (const std::string_view name : kListFiles) {
        if (host::fileExists(d + "/" + std::string(name)))
            keptFiles_.emplace_back(name);
    }
}

void InstallRun::copy(const std::string& d, const std::string& w) {
    // Every source is in the distribution folder, wherever setup was started from. A file that
    // is missing or cannot be copied ends the installation before anything is registered, and
    // what was copied up to then is taken back.
    std::vector<std::string> copied;
    for (const auto& file : installedFiles) {
        const std::string source = host::resolveNoCase(sourceDir_ + std::string(file.source));
        const std::string target = targetOf(file, d, w);
        host::removeLeftoverTemporaries(target);
        if (!host::copyFile(source, target)) {
            for (const std::string& done : copied) {
                host::fileSetAttr(done, 0); // a copy of a read-only source is read-only too
                host::deleteFile(done);
            }
            if (createdDestination_) {
                try {
                    host::removeDirectory(d);
                } catch (const host::InOutError&) {
                    // Something else arrived there meanwhile: it stays, and the folder with it.
                }
            }
            cannotCopy(host::fileExists(source) ? target : source);
        }
        copied.push_back(target);
    }
}

void InstallRun::group(host::ProgramManager& programManager, const std::string& d,
                       const std::string& w) {
    programManager.execute(commandBlock(groupCommandLines(d, w)));
}

void InstallRun::registerInstallation(const std::string& d, const std::string& w) {
    // What was installed where: the uninstaller removes exactly these files, and only while
    // they still hold what was installed.
    settings::Installation installation{
        d.starts_with('/') ? d : host::currentDirectory() + "/" + d, {}, keptFiles_};
    for (const auto& file : installedFiles) {
        if (file.intoWindowsDirectory)
            continue;
        if (auto record = measureFile(targetOf(file, d, w)))
            installation.files.push_back(std::move(*record));
    }
    settings::registerUninstall(w + "/NBUnInst.exe", installation);
    settings::setInstallDir(d);
}

UninstallRun::UninstallRun(std::string ownPath) : ownPath_(std::move(ownPath)) {}

void UninstallRun::unregister() {
    removal_ = settings::unregisterInstallation(ownPath_);
    // Ending here without a word would look like an uninstallation done.
    if (!removal_.keyOpened)
        throw host::Error(host::translate("Setup", "The settings cannot be changed, so nothing "
                                                   "was uninstalled."));
}

void UninstallRun::deleteFiles() {
    left_.clear();
    if (!removal_.installed)
        throw host::Error(host::translate("Setup", "The uninstall entry does not list the "
                                                   "installed files, so no file was deleted."));
    const settings::Installation& installed = *removal_.installed;
    const std::string& folder = installed.location;
    try {
        host::changeDirectory(folder);
    } catch (host::Error& e) {
        e.setPath(folder);
        throw;
    }

    // Only the files setup installed, while they hold what it installed, and the cleaner's own
    // list files go; anything else in the folder stays, and then so does the folder.
    std::vector<std::string> names;
    for (const settings::FileRecord& file : installed.files) {
        if (stillAsInstalled(file, file.name))
            names.push_back(file.name);
    }
    for (const std::string_view list : kListFiles) {
        const std::string name(list);
        const auto& kept = installed.keptFiles;
        if (host::fileExists(name) && std::find(kept.begin(), kept.end(), name) == kept.end())
            names.push_back(name);
    }
    for (const std::string& name : names) {
        // A read-only file stays as the user made it; any other that stays had to.
        if (!host::deleteFile(name) && !(host::fileGetAttr(name) & host::faReadOnly))
            left_.push_back(folder + "/" + name);
    }
    // Copies that a setup or the cleaner was killed in the middle of.
    for (const auto& file : installedFiles)
        host::removeLeftoverTemporaries(file.intoWindowsDirectory ? ownPath_
                                                                  : std::string(file.targetName));
    for (const std::string_view list : kListFiles)
        host::removeLeftoverTemporaries(std::string(list));
}

void UninstallRun::removeFolder() {
    if (!removal_.installed)
        return;
    try {
        host::removeDirectory(removal_.installed->location);
    } catch (const host::InOutError&) {
        // A folder that still holds something stays.
    }
}

} // namespace nimbrel::setup
