#pragma once
// What setup records of an installation in its uninstall entry, so that the uninstaller removes
// exactly the files setup put there, and only while they still hold what setup put there: a
// file the user changed, and everything else the user keeps beside them, stays.
//
// The uninstall entry (Software\Microsoft\Windows\CurrentVersion\Uninstall\Nimbrel under
// HKEY_LOCAL_MACHINE) holds, beside its display name and uninstall command:
//   "InstallLocation" = the installation folder, an absolute path
//   subkey "InstalledFiles": one string value per installed file, named by the file's bare name,
//                            its data "<size in bytes> <SHA-256 of the contents, lower-case hex>"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {
class Registry;
}

namespace nimbrel::setup {

inline constexpr std::string_view kInstallLocation = "InstallLocation";
inline constexpr std::string_view kInstalledFiles = "InstalledFiles";

struct FileRecord {
    std::string name; // bare name in the installation folder
    std::int64_t size = 0;
    std::string sha256; // lower-case hex
    bool operator==(const FileRecord&) const = default;
};

struct Installation {
    std::string location; // absolute
    std::vector<FileRecord> files;
};

// The record of the file at `path` as it is now, named by its file name; nullopt when it cannot
// be read.
std::optional<FileRecord> measureFile(const std::string& path);
// True when the file at `path` holds exactly what the record says.
bool stillAsInstalled(const FileRecord& record, const std::string& path);

// The value data of a record, and back. Parsing refuses data of another form and a name that
// is not a bare file name (empty, ".", ".." or holding "/").
std::string recordData(const FileRecord& record);
std::optional<FileRecord> parseRecord(std::string_view name, std::string_view data);

// Writes the record below the uninstall entry, which `reg` has open. Raises the registry's
// error when a value cannot be written.
void writeInstallation(host::Registry& reg, const Installation& installation);
// Reads the record of the uninstall entry at `entryPath`; nullopt when the entry, its
// location or its list of files is missing (an entry written by a setup that kept no record).
// Entries of the list that do not parse are left out. Leaves no key open.
std::optional<Installation> readInstallation(host::Registry& reg, std::string_view entryPath);

} // namespace nimbrel::setup
