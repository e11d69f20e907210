#pragma once
// A registry hive in memory and its text form, the registry editor's export format:
//
//   REGEDIT4
//
//   [HKEY_LOCAL_MACHINE\Software\Brelund\Nimbrel]
//   "InstallDir"="/opt/Nimbrel/"
//   "Cleaned"=dword:0000002a
//   "Blob"=hex:2a,00
//
// Strings and names are raw bytes: only `\` and `"` are escaped (as `\\` and `\"`); every other
// byte, line breaks and NUL included, stands as it is inside the quotes. "@" names the default
// (unnamed) value. Binary data of another registry type is written hex(N): and kept with its
// type number. Lines starting with ";" are comments.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace host {

// The types a registry value has: a string, a 32-bit integer, binary data (any other type);
// None for a value that is not there.
enum class ValueType { None, String, Integer, Binary };

} // namespace host

namespace host::hive {

struct Value {
    std::string name;
    ValueType type = ValueType::String;
    std::string data;         // String: the text; Binary: the bytes
    std::uint32_t number = 0; // Integer
    int hexKind = -1;         // Binary: -1 for hex:, else N of hex(N):
};

// Where the entries of a name are in a list of values or subkeys: positions by a hash of the
// name with its letters folded, so that finding a name takes the same time however long the
// list is. Entries appended to the list are taken in at the next lookup.
struct NameIndex {
    std::unordered_multimap<std::uint64_t, std::uint32_t> positions;
    std::size_t covered = 0; // how many entries of the list are indexed
};

struct Key {
    std::string name;
    std::vector<Value> values;
    std::vector<Key> subkeys;

    // Lookups ignore ASCII letter case; the first of equal names wins.
    Key* subkey(std::string_view name);
    const Key* subkey(std::string_view name) const;
    Value* value(std::string_view name);
    const Value* value(std::string_view name) const;
    // Finds or adds a subkey, keeping the case of an existing one.
    Key& addSubkey(std::string_view name);
    // Replaces the value of that name (keeping its stored name and position) or appends it.
    void setValue(Value v);
    bool removeValue(std::string_view name);
    bool removeSubkey(std::string_view name);

    // Values and subkeys are renamed or removed only through the functions above, which keep
    // these up to date.
    mutable NameIndex valueIndex{};
    mutable NameIndex subkeyIndex{};
};

// The path components of a key path: separated by "\", empty components ignored.
std::vector<std::string> splitPath(std::string_view path);

// Walks the path from a key; nullptr when a component is missing.
Key* find(Key& root, const std::vector<std::string>& path);
const Key* find(const Key& root, const std::vector<std::string>& path);

// True when a key name can be stored in the text form: not empty, no "\", no line break.
bool validKeyName(std::string_view name);

struct ParseError {
    int line = 0;
    std::string message;
};

// Parses the text of a hive whose root key is called rootName ("HKEY_LOCAL_MACHINE").
// Sections naming another root are an error. On failure returns nullopt and fills error.
std::optional<Key> parse(std::string_view text, std::string_view rootName, ParseError& error);

// The text of a hive. parse(serialize(k)) gives k back.
std::string serialize(const Key& root, std::string_view rootName);

} // namespace host::hive
