#pragma once
// Setup's installation and the uninstallation as runs without a window. The setup windows call
// their steps in the order of their handlers and show what they raise.
//
// Installation into a folder d, the uninstaller going to the user's program folder w:
//   prepare   d must be a folder or be made one (one level), else "Cannot copy files!"
//   copy      the installed file set from the distribution folder; a file that cannot be
//             copied takes back what was copied (and d when this run made it) and raises
//             "Cannot copy files!" naming the file. Each copy goes through a temporary file
//             beside its target; one that an earlier setup left when it was killed is removed
//             first.
//   group     the menu group "Nimbrel 3.0" with its five items
//   register  the uninstall entry (with the record of what was installed where, and which of
//             the cleaner's list files the folder held before) and InstallDir
//
// Uninstallation, by the record setup kept:
//   unregister   the registry's part: the settings key, the uninstall entry, the start-up entry
//                when it starts the cleaner being removed, the one-shot entry that removes the
//                uninstaller at the next login
//   delete       the installed files that still hold what setup installed, the cleaner's list
//                files unless they were the user's before setup came, and left-over temporary
//                copies; everything else in the folder stays
//   remove       the folder, when nothing is left in it

#include <host/storage/settings.h>

#include <string>
#include <vector>

namespace host {
class ProgramManager;
}

namespace nimbrel::setup {

class InstallRun {
public:
    // sourceDir: the distribution folder, ending in "/".
    explicit InstallRun(std::string sourceDir);

    // Makes sure d is a folder; raises host::Error "Cannot copy files!" (naming d) when it is
    // not one and cannot be made. Notes the list files d already holds.
    void prepare(const std::string& d);
    void copy(const std::string& d, const std::string& w);
    void group(host::ProgramManager& programManager, const std::string& d, const std::string& w);
    void registerInstallation(const std::string& d, const std::string& w);

private:
    std::string sourceDir_;
    bool createdDestination_ = false;
    std::vector<std::string> keptFiles_;
};

class UninstallRun {
public:
    // ownPath: the full path of the running uninstaller, which the one-shot entry deletes.
    explicit UninstallRun(std::string ownPath);

    // The registry's part. Raises host::Error when the settings key can be neither opened nor
    // created (the settings cannot be written): nothing was changed then.
    void unregister();
    // Deletes the files from the installation folder. Raises the error of a folder it cannot
    // enter (host::InOutError naming it), and host::Error when the uninstall entry listed no
    // installed files (nothing is deleted then). Leaves the folder as the current directory.
    void deleteFiles();
    // Removes the installation folder when it is empty.
    void removeFolder();

    // The files it would have deleted and had to leave (held open by a running program, another
    // user's, ...), as full paths; a read-only file stays as its owner made it and is not one.
    const std::vector<std::string>& filesLeft() const { return left_; }

private:
    std::string ownPath_;
    settings::Removal removal_;
    std::vector<std::string> left_;
};

} // namespace nimbrel::setup
