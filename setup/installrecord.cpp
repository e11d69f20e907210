/*
 * Turns installed files into records (file name, size, SHA-256) and stores them with the
 * installation folder in the registry. Each record is a string value named by its file, holding
 * "<size> <digest>", and readInstallation reads them back. writeInstallation replaces the whole
 * file list each time. readInstallation returns an installation only when the entry has a string
 * location that starts with "/" and the file list can be opened. Values that do not parse are
 * dropped one by one.
 */
#include "installrecord.h"

#include <host/errors.h>
#include <host/files.h>
#include <host/paths.h>
#include <host/registry.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QCryptographicHash>

#include <charconv>

namespace nimbrel::setup {

namespace {

std::string sha256Hex(std::string_view bytes) {
    return QCryptographicHash::hash(
               QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
               QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

// Rejects a name that is empty, "." or "..", or that holds a "/" or NUL. The uninstaller deletes
// records by their name in the installation folder, so a stored name must not reach another file
// or folder.
bool isBareName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == name.npos &&
           name.find('\0') == name.npos;
}

bool isLowerHex(std::string_view text) {
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

} // namespace

std::optional<FileRecord> measureFile(const std::string& path) {
    std::string bytes;
    try {
        bytes = host::readWholeFile(path);
    } catch (const host::Error&) {
        return std::nullopt;
    }
    return FileRecord{host::extractFileName(path), static_cast<std::int64_t>(bytes.size()),
                      sha256Hex(bytes)};
}

bool stillAsInstalled(const FileRecord& record, const std::string& path) {
    const auto now = measureFile(path);
    return now && now->size == record.size && now->sha256 == record.sha256;
}

std::string recordData(const FileRecord& record) {
    return std::to_string(record.size) + " " + record.sha256;
}

// "1234 " followed by 64 lowercase hex digits gives size 1234. A leading blank, a missing blank,
// "12x" (parsing stops before the blank), "-5" and a digest of any other length or with capitals
// are all refused. The digest must look exactly like the one sha256Hex produces.
std::optional<FileRecord> parseRecord(std::string_view name, std::string_view data) {
    if (!isBareName(name))
        return std::nullopt;
    const size_t blank = data.find(' ');
    if (blank == 0 || blank == data.npos)
        return std::nullopt;
    FileRecord record{std::string(name), 0, std::string(data.substr(blank + 1))};
    // A size too large for the 64-bit field makes from_chars report out of range, so the record is
    // refused.
    const auto [end, error] = std::from_chars(data.data(), data.data() + blank, record.size);
    if (error != std::errc() || end != data.data() + blank || record.size < 0)
        return std::nullopt;
    if (record.sha256.size() != 64 || !isLowerHex(record.sha256))
        return std::nullopt;
    return record;
}

void writeInstallation(host::Registry& reg, const Installation& installation) {
    reg.writeString(kInstallLocation, installation.location);
    // The list below the entry is this installation's alone.
    reg.deleteKey(kInstalledFiles);
    if (!reg.openKey(kInstalledFiles, true))
        return;
    for (const FileRecord& file : installation.files)
        reg.writeString(file.name, recordData(file));
}

std::optional<Installation> readInstallation(host::Registry& reg, std::string_view entryPath) {
    std::optional<Installation> found;
    if (reg.openKey(entryPath, false) &&
        reg.valueType(kInstallLocation) == host::ValueType::String) {
        Installation installation;
        installation.location = reg.readString(kInstallLocation);
        // A relative location is refused together with its list, and the result stays nullopt.
        if (installation.location.starts_with('/') &&
            reg.openKey(std::string(entryPath) + "\\" + std::string(kInstalledFiles), false)) {
            for (const std::string& name : reg.valueNames()) {
                // Values of other types are skipped, not treated as errors.
                if (reg.valueType(name) != host::ValueType::String)
                    continue;
                if (auto record = parseRecord(name, reg.readString(name)))
                    installation.files.push_back(std::move(*record));
            }
            found = std::move(installation);
        }
    }
    reg.closeKey();
    return found;
}

} // namespace nimbrel::setup
