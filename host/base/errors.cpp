/*
 * Builds the translated messages of the host error types, each from one translated template filled
 * by arg. codeFromErrno turns errno values into the Windows-style codes that messageFor knows. It
 * passes any other errno through unchanged, and messageFor then shows that as "I/O error" followed
 * by the number.
 */
#include "errors.h"

#include "translate.h"

#include <cerrno>

namespace host {

// "Done." and "ok!" stay unchanged, since "!" sorts before "."; "Disk full" gains the stop.
std::string fullStopped(std::string_view message) {
    std::string text(message);
    // Bytes compare as unsigned: a UTF-8 sequence at the end sorts after "." as its character
    // does.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.')
        text += '.';
    return text;
}

// The message is fixed when the error is built, in the language translate gives at that moment.
InOutError::InOutError(int code) : Error(messageFor(code)), code_(code) {}

std::string InOutError::messageFor(int code) {
    switch (code) {
    case 2:
        return translate("Errors", "File not found");
    case 3:
        return translate("Errors", "Invalid filename");
    case 4:
        return translate("Errors", "Too many open files");
    case 5:
        return translate("Errors", "File access denied");
    case 100:
        return translate("Errors", "Read beyond end of file");
    case 101:
        return translate("Errors", "Disk full");
    case 103:
        return translate("Errors", "File not open");
    case 106:
        return translate("Errors", "Invalid numeric input");
    default:
        // Any code without its own wording, such as an errno passed through by codeFromErrno, is
        // shown by number.
        return arg(translate("Errors", "I/O error %1"), {std::to_string(code)});
    }
}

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
    case EBADF:
        return 103;
    default:
        // No mapping: the errno value itself becomes the code.
        return err;
    }
}

// Each factory returns the error by value; the caller throws it.
RegistryError RegistryError::getData(const std::string& name) {
    return RegistryError(arg(translate("Errors", "Failed to get data for '%1'"), {name}));
}
RegistryError RegistryError::invalidType(const std::string& name) {
    return RegistryError(arg(translate("Errors", "Invalid data type for '%1'"), {name}));
}
RegistryError RegistryError::setData(const std::string& name) {
    return RegistryError(arg(translate("Errors", "Failed to set data for '%1'"), {name}));
}

FileError FileError::cannotOpen(const std::string& path) {
    return FileError(arg(translate("Errors", "Cannot open file %1"), {path}));
}
FileError FileError::cannotCreate(const std::string& path) {
    return FileError(arg(translate("Errors", "Cannot create file %1"), {path}));
}

// std::to_string keeps the sign, so index -1 reads "List index out of bounds (-1)".
ListIndexError::ListIndexError(int index)
    : Error(arg(translate("Errors", "List index out of bounds (%1)"), {std::to_string(index)})) {}

} // namespace host
