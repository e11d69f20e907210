#pragma once
// The registry accessor: keys and values kept in two hive files in the registry editor's text
// export format (REGEDIT4), one per root key:
//   LocalMachine -> $XDG_CONFIG_HOME/nimbrel/system.reg
//   CurrentUser  -> $XDG_CONFIG_HOME/nimbrel/user.reg
// Key and value names compare without regard to ASCII letter case and keep the case they were
// created with. Values are strings, 32-bit integers or binary data.
//
// Durability: while an accessor has a key open it holds the hive's exclusive lock (the lock file
// "registry.lock" beside the hives, one for both hives, taken once and counted by all accessors
// of this process, so nested accessors do not wait for each other), so a read-modify-write between
// openKey and closeKey is atomic against other processes. Opening re-reads a hive that changed
// on disk. Every change is written to a temporary file, flushed and renamed over the hive. A
// hive that does not parse is never overwritten: its keys do not open, and checkReadable says
// why.
//
// Reading creates nothing: a folder without the lock file (no writer has been there) is read
// without the lock, and a hive that is not there yet reads as the machine facts it starts with
// (see HOST.md), written to disk with the first change.
//
// The keys Software\Microsoft\Windows\CurrentVersion\Run and ...\RunOnce of LocalMachine are
// the desktop's autostart folder (see host/desktop/autostart.h): their values are entry files
// there.

#include "hive.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

enum class RootKey { CurrentUser, LocalMachine };

class Registry {
public:
    explicit Registry(RootKey root);
    ~Registry(); // closes the key
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    RootKey rootKey() const noexcept { return root_; }
    void setRootKey(RootKey root); // closes an open key first

    // Opens a key. A path starting with "\" is taken from the root; without it, below the open
    // key (or from the root when none is open). With canCreate every missing key along the path
    // is created. Returns false when the key does not exist (and may not be created) or the hive
    // cannot be read or written. Opening another key closes the previous one.
    bool openKey(std::string_view path, bool canCreate);
    void closeKey();

    std::vector<std::string> valueNames() const; // the open key's values, in stored order
    bool valueExists(std::string_view name) const;
    ValueType valueType(std::string_view name) const;

    // Reads raise RegistryError: "Failed to get data for '%s'" for a missing value (readString
    // returns "" instead, as the accessor it stands for does), "Invalid data type for '%s'" for
    // a value of another type.
    bool readBool(std::string_view name) const;
    std::int32_t readInteger(std::string_view name) const;
    std::string readString(std::string_view name) const;

    // Writes raise RegistryError "Failed to set data for '%s'" when the value cannot be stored.
    void writeBool(std::string_view name, bool value);
    void writeInteger(std::string_view name, std::int32_t value);
    void writeString(std::string_view name, std::string_view value);
    void writeBinary(std::string_view name, std::string_view bytes);

    // Deletes a key with all its subkeys (path rules as openKey). False when it was not there or
    // could not be deleted.
    bool deleteKey(std::string_view path);
    // Deletes a value of the open key. False when it was not there or could not be deleted.
    bool deleteValue(std::string_view name);

    // The file behind a root key, from the environment at the time of the call.
    static std::string hivePath(RootKey root);
    // Raises the error of a hive file that is there but cannot be used, whose keys therefore do
    // not open: FileError "Cannot open file <path>" for one that is not a regular file of at most
    // 64 MB or cannot be read, RegistryError "Registry file <path>, line <n>: <what>" for one
    // that does not parse. Does nothing for a hive that is usable or not there yet.
    static void checkReadable(RootKey root);

private:
    struct Impl;
    RootKey root_;
    std::unique_ptr<Impl> impl_;
};

} // namespace host
