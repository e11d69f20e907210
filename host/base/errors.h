#pragma once
// Errors raised by host operations. Their message is exactly the text the error box shows
// (before the full-stop rule of host::errorBoxText is applied).

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace host {

// A message as an error line or the error box shows it: with a full stop appended when it is
// not empty and its last character sorts after "." ("Disk full." but "Failed to get data for
// 'Temp'").
std::string fullStopped(std::string_view message);

// Base of every error a handler does not catch and the dispatcher shows. It may carry the path
// it concerns (the folder a purge could not enter, the file setup could not copy), set by the
// code that knows it; the error box shows the message alone, the line written without a display
// names the path too.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    const std::string& path() const noexcept { return path_; }
    void setPath(std::string path) { path_ = std::move(path); }

private:
    std::string path_;
};

// An input/output error, keyed by a Windows-style error code:
// 2 "File not found", 3 "Invalid filename", 4 "Too many open files", 5 "File access denied",
// 100 "Read beyond end of file", 101 "Disk full", 103 "File not open" (a descriptor that is
// closed), 106 "Invalid numeric input", any other code "I/O error <code>".
class InOutError : public Error {
public:
    explicit InOutError(int code);
    int code() const noexcept { return code_; }
    static std::string messageFor(int code);
    // Maps an errno value onto the error code above (ENOENT -> 2, ENOTDIR/ENAMETOOLONG -> 3,
    // EMFILE/ENFILE -> 4, EACCES/EPERM/EROFS -> 5, ENOSPC/EDQUOT -> 101, EBADF -> 103, others ->
    // the errno).
    static int codeFromErrno(int err) noexcept;
    static InOutError fromErrno(int err) { return InOutError(codeFromErrno(err)); }

private:
    int code_;
};

// Registry errors with the accessor's wording.
class RegistryError : public Error {
public:
    using Error::Error;
    static RegistryError getData(const std::string& name);     // Failed to get data for '%s'
    static RegistryError invalidType(const std::string& name); // Invalid data type for '%s'
    static RegistryError setData(const std::string& name);     // Failed to set data for '%s'
};

// File stream errors: "Cannot open file %s", "Cannot create file %s".
class FileError : public Error {
public:
    using Error::Error;
    static FileError cannotOpen(const std::string& path);
    static FileError cannotCreate(const std::string& path);
};

// "List index out of bounds (%d)"
class ListIndexError : public Error {
public:
    explicit ListIndexError(int index);
};

} // namespace host
