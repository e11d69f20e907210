#pragma once
// How setup tells that a file still holds what it installed: its size and the SHA-256 digest of
// its contents, kept in the uninstall entry (see settings::Installation).

#include <host/storage/settings.h>

#include <optional>
#include <string>

namespace nimbrel::setup {

using settings::FileRecord;

// The record of the file at `path` as it is now, named by its file name; nullopt when it cannot
// be read.
std::optional<FileRecord> measureFile(const std::string& path);
// True when the file at `path` holds exactly what the record says.
bool stillAsInstalled(const FileRecord& record, const std::string& path);

} // namespace nimbrel::setup
