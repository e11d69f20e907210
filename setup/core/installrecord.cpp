/*
 * Measures a file as a record of its file name, its byte count and the lowercase hex SHA-256 of
 * its whole contents, and checks a file against a stored record. stillAsInstalled measures the
 * file anew, so a file that cannot be read counts as changed. It compares only size and digest,
 * never the name.
 */
#include "installrecord.h"

#include <host/base/errors.h>
#include <host/fs/files.h>
#include <host/fs/paths.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QCryptographicHash>

namespace nimbrel::setup {

namespace {

std::string sha256Hex(std::string_view bytes) {
    return QCryptographicHash::hash(
               QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
               QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

} // namespace

std::optional<FileRecord> measureFile(const std::string& path) {
    std::string bytes;
    try {
        bytes = host::readWholeFile(path);
    } catch (const host::Error&) {
        // Any host::Error raised while reading gives nullopt instead of passing the error on.
        return std::nullopt;
    }
    return FileRecord{host::extractFileName(path), static_cast<std::int64_t>(bytes.size()),
                      sha256Hex(bytes)};
}

bool stillAsInstalled(const FileRecord& record, const std::string& path) {
    const auto now = measureFile(path);
    return now && now->size == record.size && now->sha256 == record.sha256;
}

} // namespace nimbrel::setup
