#pragma once
// What the cleaner and setup keep between runs, and the one place that reads and writes it: the
// settings key under the machine root with its eight values, the start-up entry, the Shell
// Folders the clean run looks up, setup's uninstall entry, and the two list files (where they
// live and how they are saved). The windows, the runs and the command-line modes ask here; none
// of them opens the registry for these values itself.
//
// Reading never creates or writes anything. Writing is one function per intent. A registry file
// that is there but cannot be used (not a regular file of at most 64 MB, unreadable, does not
// parse) raises its error wherever a key of it is needed (see host::Registry::checkReadable);
// it is never taken for a missing key and never overwritten.

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel::settings {

// --- Where things are ---------------------------------------------------------------------------

// Under the machine root.
inline constexpr std::string_view kKeyPath = "\\Software\\Brelund\\Nimbrel";
// The machine's start-up programs (the desktop's autostart folder) and our entry there.
inline constexpr std::string_view kRunKeyPath =
    "\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr std::string_view kRunValueName = "Nimbrel";
// Under the user root: where the desktop records its special folders.
inline constexpr std::string_view kShellFoldersKeyPath =
    "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

inline constexpr std::string_view kInstallDir = "InstallDir";
inline constexpr std::string_view kTemp = "Temp";
inline constexpr std::string_view kRecent = "Recent";
inline constexpr std::string_view kCache = "Cache";
inline constexpr std::string_view kHistory = "History";
inline constexpr std::string_view kCookies = "Cookies";
inline constexpr std::string_view kStClean = "StClean";
inline constexpr std::string_view kCleaned = "Cleaned";

// A complete key holds exactly this many values.
inline constexpr std::size_t kValueCount = 8;

// The option value of a system folder by its tag: 1 Temp, 2 Recent, 3 Cache, 4 History,
// 5 Cookies. The same names are the Shell Folders values of tags 2 to 5.
std::string_view systemFolderValueName(int tag);

// --- Rules --------------------------------------------------------------------------------------

// The cleaned total as the status bar shows it: kilobytes div 100, divided by 10, in general
// format with the given decimal separator, then "MB" ("12.3MB" for 12345 with "."), the unit
// as the user's language writes it.
std::string formatCleanedTotal(std::int32_t kilobytes, std::string_view decimalSeparator);

// Adds kilobytes to a total kept as a signed 32-bit number; a sum beyond the range stays at its
// limit instead of wrapping round to the other sign. This is the one place where kilobytes are
// cut to 32 bits: a run sums the kilobytes it removes in 64 bits (no run can wrap that sum), and
// the sum stops at the limit when it is added to the cleaned total.
std::int32_t addKilobytes(std::int32_t total, std::int64_t kilobytes) noexcept;

// The command of the start-up entry: the quoted program path, a blank and "auto".
std::string startupCommand(std::string_view programPath);
// The program a start-up command runs: the text between the leading double quotes
// ("\"/opt/Nimbrel/Nimbrel.exe\" auto"), else the text up to the first blank.
std::string commandProgram(std::string_view command);

// --- The start ----------------------------------------------------------------------------------

// True when the settings key opens and holds exactly eight values (whatever their names).
bool keyComplete();
// The first-start completion of an incomplete key: opens it, creating it when missing, and
// writes the eight values with their initial values in their order (InstallDir = the program's
// own folder, ending in "/"). A key that cannot be created is passed over; a value that cannot be
// written raises the registry's error.
void completeKey(const std::string& installDir);

// One value as the start read it: its number, or the registry error that reading it raised
// ("Failed to get data for '%s'", "Invalid data type for '%s'"), raised again when it is taken.
class StoredValue {
public:
    StoredValue() = default;
    explicit StoredValue(std::int32_t number) : number_(number) {}
    explicit StoredValue(std::exception_ptr error) : error_(std::move(error)) {}
    std::int32_t number() const;
    bool flag() const { return number() != 0; }

private:
    std::int32_t number_ = 0;
    std::exception_ptr error_;
};

// What the settings key holds, read at once and writing nothing. The values are taken in the
// order the start takes them (Temp to Cookies, StClean, Cleaned), so that the first one that
// cannot be read stops the reader where it stops the start.
struct Snapshot {
    bool keyOpens = false;                      // false: no key, nothing to read
    std::array<StoredValue, 5> systemFolders{}; // by tag - 1
    StoredValue startAtLogin;
    StoredValue cleaned;

    // The ticked system folders, tags 1 to 5, reading StClean and Cleaned after them.
    std::array<bool, 5> tickedSystemFolders() const;
};

// Reads the settings key as it is. An unusable registry file raises its error.
Snapshot read();
// What a start of the program would read, without starting it and writing nothing: the key as
// it is when it is complete, else the initial values that the start would write first.
Snapshot readAsStartWould();

// --- Writes per intent --------------------------------------------------------------------------
// Each opens the settings key without creating it: when it is not there nothing is written and
// nothing is said (the options of a program whose key could not be made). A value that cannot be
// written raises "Failed to set data for '%s'".

// Stores a system folder's option (tag 1 to 5).
void setSystemFolder(int tag, bool on);
// Stores the start-up option and, when the key is there, writes the start-up entry for
// `programPath` (on) or removes it (off; an entry that is not there is no error).
void setStartAtLogin(bool on, const std::string& programPath);
// True when the desktop's start-up settings have turned our entry off; the option then counts as
// off and is stored so, the entry left as the desktop wrote it.
bool startAtLoginTurnedOffByDesktop();
// Adds the kilobytes of a run to the cleaned total: reads `Cleaned`, adds by addKilobytes, hands
// the new total to `show` and then writes it. The key stays locked from the read to the write, so
// no other process's update is lost. A value that cannot be read or written raises the
// registry's error.
void addToCleanedTotal(std::int64_t kilobytes,
                       const std::function<void(std::int32_t total)>& show = {});

// --- System folders -----------------------------------------------------------------------------

// The Shell Folders value `valueName` of the user's registry, "" when it is not there. A value
// of another type raises "Invalid data type for '%s'".
std::string shellFolder(std::string_view valueName);

// --- List files ---------------------------------------------------------------------------------

inline constexpr std::string_view kDirectoryListFile = "nb.ini";
inline constexpr std::string_view kFileTypeListFile = "NBext.ini";

// The folder of the list files, ending in "/". Beside the program when all of these hold: the
// program's folder belongs to the user running it, no one else may write it, every list file
// there belongs to that user and no one else may write it either, and the program is not the
// installed system command (in the bin folder of the install prefix or of the package). Otherwise
// $XDG_CONFIG_HOME/nimbrel/, so that a list another user can write never becomes this user's
// list. Nothing is created. Tests set another folder (`setListFileDirectory`).
std::string listFileDirectory();
void setListFileDirectory(std::string directory);
// The rule above for a given program folder and the folders of the installed command.
bool listFilesBesideProgram(const std::string& programDirectory,
                            const std::vector<std::string>& systemCommandDirectories);
// Its two parts, which every file the program keeps beside itself follows (the list files, the
// help file). The program's folder may hold the user's own files: it belongs to the user running
// the program, no one else may write it, and it is not the folder of the installed command (given,
// or by default where the install prefix and the package put it).
bool programFolderHoldsOwnFiles(const std::string& programDirectory,
                                const std::vector<std::string>& systemCommandDirectories);
bool programFolderHoldsOwnFiles(const std::string& programDirectory);
// A file is the user's own: it belongs to the user and no one else may write it, or it is a link
// of the user's own to such a file. False when it is not there or cannot be examined.
bool ownFile(const std::string& path);

// The stored lists: nothing when the file is not there. A file that cannot be read raises
// FileError "Cannot open file <path>".
std::optional<std::vector<std::string>> loadDirectories();
std::optional<std::vector<std::string>> loadFileTypes();
// Saves the user directory list; an empty list deletes the file (a file that is not there, or
// stays, is no error). Raises FileError "Cannot create file <path>" when it cannot be written.
void saveDirectories(const std::vector<std::string>& entries);
// Saves the file-type list; an empty list is an empty file. Raises as saveDirectories.
void saveFileTypes(const std::vector<std::string>& entries);

// --- Setup --------------------------------------------------------------------------------------

// The machine's program folder ("ProgramFilesDir"), "" when it is not recorded. A value of
// another type raises "Invalid data type for '%s'".
std::string programFilesDirectory();

// What setup records of an installation in its uninstall entry
// (Software\Microsoft\Windows\CurrentVersion\Uninstall\Nimbrel under the machine root), so that
// the uninstaller removes exactly the files setup put there, and only while they still hold what
// setup put there:
//   "DisplayName", "UninstallString"  as the uninstall list shows and starts it
//   "InstallLocation"                 the installation folder, an absolute path
//   subkey "InstalledFiles"           one value per installed file, named by its bare name, its
//                                     data "<size in bytes> <SHA-256, lower-case hex>"
//   subkey "KeptFiles"                one value per list file the folder held before setup
//                                     came (the user's own, which the uninstaller keeps)
struct FileRecord {
    std::string name; // bare name in the installation folder
    std::int64_t size = 0;
    std::string sha256; // lower-case hex
    bool operator==(const FileRecord&) const = default;
};
struct Installation {
    std::string location; // absolute
    std::vector<FileRecord> files;
    std::vector<std::string> keptFiles; // bare names
};
// The value data of a record, and back. Parsing refuses data of another form and a name that is
// not a bare file name (empty, ".", ".." or holding "/").
std::string recordData(const FileRecord& record);
std::optional<FileRecord> parseRecord(std::string_view name, std::string_view data);

// Writes the uninstall entry, created when missing: its name, the command that uninstalls and the
// record. A key that cannot be opened or created skips its values; a value that cannot be written
// raises the registry's error.
void registerUninstall(const std::string& uninstallCommand, const Installation& installation);
// Writes InstallDir, the settings key created when missing (passed over when it cannot be).
void setInstallDir(const std::string& installDir);

// What the uninstaller takes from the registry before it removes the files.
struct Removal {
    bool keyOpened = false;                // false: the settings key opens neither way
    std::optional<Installation> installed; // nullopt: the entry lists no installed files
};
// The uninstaller's registry steps: opens the settings key, creating it when missing (when that
// fails nothing is changed and keyOpened is false); reads the record of the uninstall entry;
// removes the start-up entry when it starts the cleaner being removed; deletes the settings key
// and the uninstall entry; writes the one-shot entry "Nimbrel Uninstall" = "del <ownPath>" that
// removes the uninstaller at the next login. A value that cannot be written raises the
// registry's error.
Removal unregisterInstallation(const std::string& ownPath);

} // namespace nimbrel::settings
