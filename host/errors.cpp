/*
 * Builds the host's error objects. InOutError holds a numeric I/O code and takes its message from
 * that code, and codeFromErrno maps POSIX errno values onto those codes. The registry, file and
 * list-index errors are factories that put a name, path or index into their message text.
 */
#include "errors.h"

#include <cerrno>

namespace host {

InOutError::InOutError(int code) : Error(messageFor(code)), code_(code) {}

// Any code not listed gets a generic message with its number, so a passed-through errno such as 13
// becomes "I/O error 13".
std::string InOutError::messageFor(int code) {
    switch (code) {
    case 2:
        return "File not found";
    case 3:
        return "Invalid filename";
    case 4:
        return "Too many open files";
    case 5:
        return "File access denied";
    case 100:
        return "Read beyond end of file";
    case 101:
        return "Disk full";
    case 106:
        return "Invalid numeric input";
    default:
        return "I/O error " + std::to_string(code);
    }
}

// Several errno values fold into one code: ENOTDIR, ENAMETOOLONG and ELOOP all become 3 ("Invalid
// filename"). Any errno not listed is returned unchanged.
int InOutError::codeFromErrno(int err) noexcept {
    switch (err) {
    case ENOENT:
        return 2;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return 3;
    case EMFILE:
    case ENFILE:
        return 4;
    case EACCES:
    case EPERM:
    case EROFS:
        return 5;
    case ENOSPC:
    case EDQUOT:
        return 101;
    default:
        return err;
    }
}

RegistryError RegistryError::getData(const std::string& name) {
    return RegistryError("Failed to get data for '" + name + "'");
}
RegistryError RegistryError::invalidType(const std::string& name) {
    return RegistryError("Invalid data type for '" + name + "'");
}
RegistryError RegistryError::setData(const std::string& name) {
    return RegistryError("Failed to set data for '" + name + "'");
}

FileError FileError::cannotOpen(const std::string& path) {
    return FileError("Cannot open file " + path);
}
FileError FileError::cannotCreate(const std::string& path) {
    return FileError("Cannot create file " + path);
}

ListIndexError::ListIndexError(int index)
    : Error("List index out of bounds (" + std::to_string(index) + ")") {}

} // namespace host
