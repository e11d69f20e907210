/*
 * Implements the settings functions on top of host::Registry and the list-file helpers. Each
 * public function that touches the registry builds its own Registry on the stack, whose destructor
 * closes the key. It opens keys mostly through the local open helper, which raises for an unusable
 * hive instead of reporting a missing key. Reads become StoredValue objects holding either a
 * number or the caught exception, so a read error surfaces only when that value is taken. The
 * list-file folder comes from an override slot or from stat and lstat ownership checks on the
 * program folder.
 */
#include "settings.h"

#include "listfile.h"

#include <host/base/errors.h>
#include <host/base/translate.h>
#include <host/desktop/autostart.h>
#include <host/fs/files.h>
#include <host/fs/paths.h>
#include <host/registry/registry.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <limits>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace nimbrel::settings {

namespace {

using host::Registry;
using host::RootKey;

constexpr std::string_view kProgramFilesKeyPath = "\\Software\\Microsoft\\Windows\\CurrentVersion";
constexpr std::string_view kProgramFilesDir = "ProgramFilesDir";
// These paths begin with "\", so openKey and deleteKey take them from the root whichever key the
// shared Registry has open.
constexpr std::string_view kUninstallKeyPath =
    "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Nimbrel";
constexpr std::string_view kRunOnceKeyPath =
    "\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
constexpr std::string_view kUninstallerRemoval = "Nimbrel Uninstall";
constexpr std::string_view kInstallLocation = "InstallLocation";
constexpr std::string_view kInstalledFiles = "InstalledFiles";
constexpr std::string_view kKeptFiles = "KeptFiles";

// Opens a key of a hive. When it does not open because the hive file cannot be used, that is
// an error, never a missing key.
bool open(Registry& reg, std::string_view path, bool canCreate) {
    if (reg.openKey(path, canCreate))
        return true;
    // checkReadable raises for a hive that is there but unusable; when it returns, the key is
    // simply missing or could not be created, and false is returned.
    Registry::checkReadable(reg.rootKey());
    return false;
}

// Only host::Error is caught, so a missing or wrongly typed value becomes a StoredValue carrying
// that exception, which number() rethrows; any other exception passes through.
StoredValue readNumber(const Registry& reg, std::string_view name) {
    try {
        return StoredValue(reg.readInteger(name));
    } catch (const host::Error&) {
        return StoredValue(std::current_exception());
    }
}

// Accepts only a single path component: empty, ".", "..", anything holding "/" or a zero byte are
// refused.
bool isBareName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == name.npos &&
           name.find('\0') == name.npos;
}

// Only 0-9 and a-f pass: "AB" fails, and an empty text passes, its length being checked by the
// caller.
bool isLowerHex(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The record of the uninstall entry that `reg` can open; nullopt when its location or its list
// of files is missing (an entry written by a setup that kept no record).
std::optional<Installation> readInstallation(Registry& reg) {
    // Anything but a string location gives nullopt here, so the readString below cannot raise a
    // type error.
    if (!open(reg, kUninstallKeyPath, false) ||
        reg.valueType(kInstallLocation) != host::ValueType::String)
        return std::nullopt;
    Installation installation;
    installation.location = reg.readString(kInstallLocation);
    const std::string files = std::string(kUninstallKeyPath) + "\\" + std::string(kInstalledFiles);
    // A relative location or a missing InstalledFiles subkey discards the whole record; each open
    // on the shared Registry closes the key opened before it.
    if (!installation.location.starts_with('/') || !open(reg, files, false))
        return std::nullopt;
    // Non-string values and records that parseRecord refuses are skipped, so one damaged record
    // drops only that file from the list.
    for (const std::string& name : reg.valueNames()) {
        if (reg.valueType(name) != host::ValueType::String)
            continue;
        if (auto record = parseRecord(name, reg.readString(name)))
            installation.files.push_back(std::move(*record));
    }
    // KeptFiles may be missing, which leaves keptFiles empty; only the value names count, their
    // data is ignored.
    if (open(reg, std::string(kUninstallKeyPath) + "\\" + std::string(kKeptFiles), false)) {
        for (const std::string& name : reg.valueNames()) {
            if (isBareName(name))
                installation.keptFiles.push_back(name);
        }
    }
    return installation;
}

// Writes the list `subkey` of the uninstall entry that `reg` has open: one value per name.
void writeList(Registry& reg, std::string_view subkey,
               const std::vector<std::pair<std::string, std::string>>& values) {
    const std::string path = std::string(kUninstallKeyPath) + "\\" + std::string(subkey);
    // The list below the entry is this installation's alone.
    reg.deleteKey(path);
    // The old list was deleted just above, so reopening with canCreate makes an empty key and
    // names from an earlier registration that the new list lacks do not survive; a key that cannot
    // be made writes nothing.
    if (!open(reg, path, true))
        return;
    for (const auto& [name, data] : values)
        reg.writeString(name, data);
}

// A function-local static, so the override exists on first use; empty means no folder has been set
// and listFileDirectory decides.
std::string& listFileDirectorySlot() {
    static std::string directory;
    return directory;
}

// True when `user` owns the entry and neither group nor others may write it; read and execute bits
// do not matter.
bool ownedAndClosed(const struct stat& st, uid_t user) {
    return st.st_uid == user && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::string listFile(std::string_view name) {
    return listFileDirectory() + std::string(name);
}

// The folder is computed once, so the directories created and the file written are the same place
// even if the override changes meanwhile.
void saveList(std::string_view name, const std::vector<std::string>& entries) {
    const std::string directory = listFileDirectory();
    std::error_code ec;
    std::filesystem::create_directories(directory, ec); // a failure shows as the write's error
    writeListFile(directory + std::string(name), entries);
}

} // namespace

// Tags outside 1 to 5 give an empty view; completeKey and read pass only 1 to 5.
std::string_view systemFolderValueName(int tag) {
    switch (tag) {
    case 1:
        return kTemp;
    case 2:
        return kRecent;
    case 3:
        return kCache;
    case 4:
        return kHistory;
    case 5:
        return kCookies;
    default:
        return {};
    }
}

std::string formatCleanedTotal(std::int32_t kilobytes, std::string_view decimalSeparator) {
    // A megabyte here is 1000 kilobytes, cut (not rounded) to one decimal.
    const double megabytes = static_cast<double>(kilobytes / 100) / 10.0;
    char buf[64];
    // General format with 15 significant digits drops trailing zeros, so 5000 kB prints "5"
    // without a point and 12345 kB prints "12.3"; only then is the point swapped for the
    // separator.
    const auto res =
        std::to_chars(buf, buf + sizeof buf, megabytes, std::chars_format::general, 15);
    std::string shown(buf, res.ptr);
    if (const auto point = shown.find('.'); point != std::string::npos)
        shown.replace(point, 1, decimalSeparator);
    return host::arg(host::translate("Units", "%1MB"), {shown});
}

std::int32_t addKilobytes(std::int32_t total, std::int64_t kilobytes) noexcept {
    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
    // Clamped first, so that the sum itself cannot overflow.
    const std::int64_t sum = std::int64_t{total} + std::clamp(kilobytes, 2 * lo, 2 * hi);
    // With total 2147483000 and 1000 kB the 64-bit sum 2147484000 is held at 2147483647 instead of
    // wrapping to a negative number.
    return static_cast<std::int32_t>(std::clamp(sum, lo, hi));
}

// "/opt/N/Nimbrel.exe" gives "\"/opt/N/Nimbrel.exe\" auto", which commandProgram turns back into
// the path.
std::string startupCommand(std::string_view programPath) {
    std::string command = "\"";
    command += programPath;
    command += "\" auto";
    return command;
}

// A missing closing quote takes everything after the opening one ("\"/a b" gives "/a b"); an
// unquoted command without a blank is returned whole.
std::string commandProgram(std::string_view command) {
    if (command.starts_with('"')) {
        const size_t close = command.find('"', 1);
        return std::string(command.substr(1, close == command.npos ? command.npos : close - 1));
    }
    return std::string(command.substr(0, command.find(' ')));
}

// --- The start ----------------------------------------------------------------------------------

bool keyComplete() {
    // A missing key gives false; an unusable hive raises from open instead.
    Registry reg(RootKey::LocalMachine);
    // Only the number of values counts, not their names or types.
    return open(reg, kKeyPath, false) && reg.valueNames().size() == kValueCount;
}

void completeKey(const std::string& installDir) {
    Registry reg(RootKey::LocalMachine);
    // A key that neither opens nor can be created is passed over quietly; existing values are
    // overwritten, in the order read takes them after InstallDir.
    if (!open(reg, kKeyPath, true))
        return;
    reg.writeString(kInstallDir, installDir);
    for (int tag = 1; tag <= 5; ++tag)
        reg.writeBool(systemFolderValueName(tag), false);
    reg.writeBool(kStClean, false);
    reg.writeInteger(kCleaned, 0);
}

// A value whose read failed rethrows its stored exception on every call; a default-constructed
// value returns 0.
std::int32_t StoredValue::number() const {
    if (error_)
        std::rethrow_exception(error_);
    return number_;
}

std::array<bool, 5> Snapshot::tickedSystemFolders() const {
    std::array<bool, 5> ticked{};
    // Without the key all five stay false and no stored error is raised.
    if (!keyOpens)
        return ticked;
    for (std::size_t i = 0; i < ticked.size(); ++i)
        ticked[i] = systemFolders[i].flag();
    // StClean and Cleaned are taken only so that their read errors come after the folders', in the
    // start's order; their numbers are discarded.
    startAtLogin.number();
    cleaned.number();
    return ticked;
}

Snapshot read() {
    Snapshot snapshot;
    Registry reg(RootKey::LocalMachine);
    // A missing key returns the default Snapshot with keyOpens false and every value 0.
    if (!open(reg, kKeyPath, false))
        return snapshot;
    snapshot.keyOpens = true;
    // Each value is read on its own, so a failing value is stored as its error and the later
    // values are still read.
    for (int tag = 1; tag <= 5; ++tag)
        snapshot.systemFolders[static_cast<std::size_t>(tag - 1)] =
            readNumber(reg, systemFolderValueName(tag));
    snapshot.startAtLogin = readNumber(reg, kStClean);
    snapshot.cleaned = readNumber(reg, kCleaned);
    return snapshot;
}

Snapshot readAsStartWould() {
    // A complete key is read as it is even when a value in it has the wrong type or name; only a
    // missing or incomplete key gives the initial values.
    if (keyComplete())
        return read();
    // The start would write the initial values first: every option off, nothing cleaned yet.
    Snapshot initial;
    initial.keyOpens = true;
    for (StoredValue& value : initial.systemFolders)
        value = StoredValue(0);
    initial.startAtLogin = StoredValue(0);
    initial.cleaned = StoredValue(0);
    return initial;
}

// --- Writes per intent --------------------------------------------------------------------------

void setSystemFolder(int tag, bool on) {
    Registry reg(RootKey::LocalMachine);
    if (open(reg, kKeyPath, false))
        reg.writeBool(systemFolderValueName(tag), on);
}

void setStartAtLogin(bool on, const std::string& programPath) {
    Registry reg(RootKey::LocalMachine);
    if (!open(reg, kKeyPath, false))
        return;
    reg.writeBool(kStClean, on);
    // The option is stored before the Run key is touched, so it stays stored even when that key
    // does not open; closing releases the settings key before the second open.
    reg.closeKey();
    // Plain openKey, without creating: a missing Run key leaves the entry as it is, and the hive
    // is not checked again.
    if (!reg.openKey(kRunKeyPath, false))
        return;
    if (on)
        reg.writeString(kRunValueName, startupCommand(programPath));
    else
        reg.deleteValue(kRunValueName); // an entry that is not there is no error
}

bool startAtLoginTurnedOffByDesktop() {
    if (!host::autostart::turnedOff(host::autostart::Kind::Run, kRunValueName))
        return false;
    Registry reg(RootKey::LocalMachine);
    // True is returned even when the settings key is missing and nothing could be stored.
    if (open(reg, kKeyPath, false))
        reg.writeBool(kStClean, false);
    return true;
}

void addToCleanedTotal(std::int64_t kilobytes, const std::function<void(std::int32_t)>& show) {
    Registry reg(RootKey::LocalMachine);
    if (!open(reg, kKeyPath, false))
        return;
    // readInteger raises for a missing or non-integer Cleaned, so nothing is shown or written
    // then.
    const std::int32_t total = addKilobytes(reg.readInteger(kCleaned), kilobytes);
    // show runs before the write, so it sees the new total even when the write then raises.
    if (show)
        show(total);
    reg.writeInteger(kCleaned, total);
}

// --- System folders -----------------------------------------------------------------------------

std::string shellFolder(std::string_view valueName) {
    // Reads the user hive, not the machine hive; a missing key gives "" here and a missing value
    // gives "" through readString.
    Registry reg(RootKey::CurrentUser);
    if (!open(reg, kShellFoldersKeyPath, false))
        return {};
    return reg.readString(valueName);
}

// --- List files ---------------------------------------------------------------------------------

bool programFolderHoldsOwnFiles(const std::string& programDirectory,
                                const std::vector<std::string>& systemCommandDirectories) {
    // stat follows links, so a link to a folder is judged by the folder it leads to; any stat
    // failure counts as not the user's.
    struct stat folder {};
    if (programDirectory.empty() || ::stat(programDirectory.c_str(), &folder) != 0 ||
        !S_ISDIR(folder.st_mode) || !ownedAndClosed(folder, ::geteuid()))
        return false;
    // Folders are compared by device and inode, so a system bin folder reached by another spelling
    // or through a link is still recognised; system folders that do not exist are skipped.
    for (const std::string& systemDirectory : systemCommandDirectories) {
        struct stat system {};
        if (::stat(systemDirectory.c_str(), &system) == 0 && system.st_dev == folder.st_dev &&
            system.st_ino == folder.st_ino)
            return false;
    }
    return true;
}

bool programFolderHoldsOwnFiles(const std::string& programDirectory) {
    // Where `cmake --install` and the package put the command.
    return programFolderHoldsOwnFiles(programDirectory,
                                      {NIMBREL_INSTALL_BINDIR, NIMBREL_PACKAGE_BINDIR});
}

// For a plain file lstat and stat see the same entry, so the rule reduces to ownedAndClosed; a
// dangling link fails at stat.
bool ownFile(const std::string& path) {
    const uid_t user = ::geteuid();
    struct stat link {};
    struct stat file {};
    // A link of the user's own, to a file of the user's own, is the user's file.
    return ::lstat(path.c_str(), &link) == 0 && link.st_uid == user &&
           ::stat(path.c_str(), &file) == 0 && ownedAndClosed(file, user);
}

bool listFilesBesideProgram(const std::string& programDirectory,
                            const std::vector<std::string>& systemCommandDirectories) {
    if (!programFolderHoldsOwnFiles(programDirectory, systemCommandDirectories))
        return false;
    // An empty folder has already been refused by programFolderHoldsOwnFiles, so back() has a
    // character to look at.
    std::string dir = programDirectory;
    if (dir.back() != '/')
        dir += '/';
    for (const std::string_view name : {kDirectoryListFile, kFileTypeListFile}) {
        const std::string path = dir + std::string(name);
        struct stat link {};
        // Only a list file that is absent is passed over; any other lstat failure, such as a
        // denied search, reaches ownFile, which then returns false.
        if (::lstat(path.c_str(), &link) != 0 && errno == ENOENT)
            continue;
        if (!ownFile(path))
            return false;
    }
    return true;
}

std::string listFileDirectory() {
    // The override wins; otherwise the ownership checks run again on every call, so a change to
    // the folder between calls can move the lists.
    if (const std::string& set = listFileDirectorySlot(); !set.empty())
        return set;
    const std::string program = host::programDirectory();
    // Where `cmake --install` and the package put the command.
    if (listFilesBesideProgram(program, {NIMBREL_INSTALL_BINDIR, NIMBREL_PACKAGE_BINDIR}))
        return program;
    // Nothing is checked or created here; saveList creates the folder when a list is written.
    return host::xdgConfigHome() + "/nimbrel/";
}

// An empty directory clears the override and brings back the automatic choice.
void setListFileDirectory(std::string directory) {
    if (!directory.empty() && directory.back() != '/')
        directory += '/';
    listFileDirectorySlot() = std::move(directory);
}

std::optional<std::vector<std::string>> loadDirectories() {
    return readListFileIfPresent(listFile(kDirectoryListFile));
}

std::optional<std::vector<std::string>> loadFileTypes() {
    return readListFileIfPresent(listFile(kFileTypeListFile));
}

void saveDirectories(const std::vector<std::string>& entries) {
    // Only this list is deleted when empty: saveFileTypes writes an empty file instead, so on
    // reload one gives nullopt and the other an empty list.
    if (entries.empty())
        host::deleteFile(listFile(kDirectoryListFile)); // not there, or stays: no error
    else
        saveList(kDirectoryListFile, entries);
}

void saveFileTypes(const std::vector<std::string>& entries) {
    saveList(kFileTypeListFile, entries);
}

// --- Setup --------------------------------------------------------------------------------------

std::string programFilesDirectory() {
    // A missing key gives "", and readString turns a missing value into "" as well.
    Registry reg(RootKey::LocalMachine);
    if (!open(reg, kProgramFilesKeyPath, false))
        return {};
    return reg.readString(kProgramFilesDir);
}

// A 1024-byte file gives "1024", one blank and the 64 hex digits; parseRecord splits this at the
// first blank.
std::string recordData(const FileRecord& record) {
    return std::to_string(record.size) + " " + record.sha256;
}

std::optional<FileRecord> parseRecord(std::string_view name, std::string_view data) {
    if (!isBareName(name))
        return std::nullopt;
    const size_t blank = data.find(' ');
    // A blank in front leaves no size and no blank leaves no digest, so both are refused.
    if (blank == 0 || blank == data.npos)
        return std::nullopt;
    FileRecord record{std::string(name), 0, std::string(data.substr(blank + 1))};
    // from_chars must consume everything before the blank: "12x" stops at x and is refused, as is
    // a size beyond int64 or a "-" that makes it negative.
    const auto [end, error] = std::from_chars(data.data(), data.data() + blank, record.size);
    if (error != std::errc() || end != data.data() + blank || record.size < 0)
        return std::nullopt;
    // A second blank or any trailing text makes the digest fail the length or hex check.
    if (record.sha256.size() != 64 || !isLowerHex(record.sha256))
        return std::nullopt;
    return record;
}

void registerUninstall(const std::string& uninstallCommand, const Installation& installation) {
    Registry reg(RootKey::LocalMachine);
    if (!open(reg, kUninstallKeyPath, true))
        return;
    // The entry's own values go first; each list then replaces its subkey through writeList, which
    // reopens the shared Registry on its subkey.
    reg.writeString("DisplayName", "Nimbrel 3.0");
    reg.writeString("UninstallString", uninstallCommand);
    reg.writeString(kInstallLocation, installation.location);
    std::vector<std::pair<std::string, std::string>> files;
    for (const FileRecord& file : installation.files)
        files.emplace_back(file.name, recordData(file));
    writeList(reg, kInstalledFiles, files);
    std::vector<std::pair<std::string, std::string>> kept;
    for (const std::string& name : installation.keptFiles)
        kept.emplace_back(name, "");
    writeList(reg, kKeptFiles, kept);
}

void setInstallDir(const std::string& installDir) {
    Registry reg(RootKey::LocalMachine);
    if (open(reg, kKeyPath, true))
        reg.writeString(kInstallDir, installDir);
}

Removal unregisterInstallation(const std::string& ownPath) {
    Removal removal;
    Registry reg(RootKey::LocalMachine);
    // With canCreate a missing settings key is created and then deleted below; when it can be
    // neither opened nor created the function returns before any change.
    if (!open(reg, kKeyPath, true))
        return removal;
    // Without a usable uninstall record the start-up entry is never removed; with one, only an
    // entry whose program is the same file as Nimbrel.exe in the recorded location goes.
    removal.keyOpened = true;
    // What setup installed where. InstallDir, which the cleaner rewrites with the folder of
    // whichever copy of it ran first, says nothing about that.
    removal.installed = readInstallation(reg);
    // The start-up entry goes when it starts the cleaner being removed.
    if (removal.installed && reg.openKey(kRunKeyPath, false) && reg.valueExists(kRunValueName) &&
        host::sameFile(commandProgram(reg.readString(kRunValueName)),
                       removal.installed->location + "/Nimbrel.exe"))
        reg.deleteValue(kRunValueName);
    // Both paths start from the root, so the deletes work whichever key was left open before;
    // their failures are ignored. RunOnce is then opened without creating, so a missing RunOnce
    // key gets no one-shot entry.
    reg.deleteKey(kKeyPath);
    reg.deleteKey(kUninstallKeyPath);
    // The one-shot entry: at the next login the uninstaller is deleted.
    if (reg.openKey(kRunOnceKeyPath, false))
        reg.writeString(kUninstallerRemoval, "del " + ownPath);
    return removal;
}

} // namespace nimbrel::settings
