/*
 * Keeps a registry key tree in memory and converts it to and from the REGEDIT4 text. Key lookups
 * go through a hash index per list that is built lazily. Parser reads the text once, front to
 * back, and creates keys as their section lines appear. putKey writes the tree back depth-first.
 * Parse errors travel as a thrown ParseError, which run turns into nullopt plus the filled error.
 */
#include "hive.h"

#include <host/base/text.h>

#include <algorithm>
#include <cstdio>

namespace host::hive {

namespace {

// FNV-1a over the name with its ASCII letters in lower case.
std::uint64_t foldedHash(std::string_view name) noexcept {
    std::uint64_t h = 14695981039346656037ull;
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        // Only ASCII A to Z are folded, by adding 32, so names that differ only in ASCII letter
        // case get equal hashes; every other byte is hashed as it is.
        h ^= (u >= 'A' && u <= 'Z') ? u + 32u : u;
        h *= 1099511628211ull;
    }
    return h;
}

// The position of the first entry called `name` (letter case ignored), or -1.
template <class T>
std::ptrdiff_t findNamed(const std::vector<T>& items, NameIndex& index, std::string_view name) {
    // A list shorter than the indexed count was shrunk by other means than removeNamed, and the
    // old positions could point past its end, so the index starts over.
    if (index.covered > items.size()) {
        index.positions.clear();
        index.covered = 0;
    }
    // Appended entries are indexed only here: after three push_backs on a list of 10, covered goes
    // from 10 to 13 at the next lookup.
    for (; index.covered < items.size(); ++index.covered)
        index.positions.emplace(foldedHash(items[index.covered].name),
                                static_cast<std::uint32_t>(index.covered));
    std::ptrdiff_t found = -1;
    // Equal hashes are only candidates, so each name is compared again. The multimap does not keep
    // insertion order, so the smallest matching position is kept to let the first of duplicate
    // names win.
    const auto [first, last] = index.positions.equal_range(foldedHash(name));
    for (auto it = first; it != last; ++it) {
        const auto pos = static_cast<std::ptrdiff_t>(it->second);
        if ((found < 0 || pos < found) && equalsNoCase(items[it->second].name, name))
            found = pos;
    }
    return found;
}

template <class T>
bool removeNamed(std::vector<T>& items, NameIndex& index, std::string_view name) {
    const std::ptrdiff_t pos = findNamed(items, index, name);
    if (pos < 0)
        return false;
    items.erase(items.begin() + pos);
    // The positions behind it moved: index again at the next lookup.
    index.positions.clear();
    index.covered = 0;
    return true;
}

} // namespace

Key* Key::subkey(std::string_view n) {
    const std::ptrdiff_t pos = findNamed(subkeys, subkeyIndex, n);
    // The pointer stays valid only until the subkey list grows or shrinks, since push_back and
    // erase may move its entries.
    return pos < 0 ? nullptr : &subkeys[static_cast<size_t>(pos)];
}

const Key* Key::subkey(std::string_view n) const {
    // Lookups update the mutable index, so the const overload can share the non-const code.
    return const_cast<Key*>(this)->subkey(n);
}

Value* Key::value(std::string_view n) {
    const std::ptrdiff_t pos = findNamed(values, valueIndex, n);
    return pos < 0 ? nullptr : &values[static_cast<size_t>(pos)];
}

const Value* Key::value(std::string_view n) const {
    return const_cast<Key*>(this)->value(n);
}

Key& Key::addSubkey(std::string_view n) {
    if (Key* k = subkey(n))
        return *k;
    // The index now lacks this entry; the next lookup takes it in.
    subkeys.push_back(Key{std::string(n), {}, {}});
    return subkeys.back();
}

void Key::setValue(Value v) {
    if (Value* old = value(v.name)) {
        // Keeping the stored name means that writing "installdir" over "InstallDir" leaves the
        // spelling "InstallDir".
        v.name = old->name;
        *old = std::move(v);
    } else {
        values.push_back(std::move(v));
    }
}

bool Key::removeValue(std::string_view n) {
    return removeNamed(values, valueIndex, n);
}

bool Key::removeSubkey(std::string_view n) {
    return removeNamed(subkeys, subkeyIndex, n);
}

std::vector<std::string> splitPath(std::string_view path) {
    std::vector<std::string> parts;
    size_t start = 0;
    // Runs while start <= size so that the text after the last separator is taken too. Empty
    // pieces from leading, doubled or trailing separators are dropped, so "\Software\\Run\" gives
    // Software and Run.
    while (start <= path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (end > start)
            parts.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

Key* find(Key& root, const std::vector<std::string>& path) {
    Key* k = &root;
    for (const auto& part : path) {
        // An empty path returns root itself.
        k = k->subkey(part);
        if (!k)
            return nullptr;
    }
    return k;
}

const Key* find(const Key& root, const std::vector<std::string>& path) {
    return find(const_cast<Key&>(root), path);
}

bool validKeyName(std::string_view name) {
    // A backslash would split the name when it is read back, and a line break would end the
    // [section] line early.
    return !name.empty() && name.find_first_of(std::string_view("\\\r\n", 3)) == name.npos;
}

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

class Parser {
public:
    // The parser keeps views into both strings, so they must outlive it.
    Parser(std::string_view text, std::string_view rootName) : t_(text), rootName_(rootName) {}

    std::optional<Key> run(ParseError& error) {
        Key root{std::string(rootName_), {}, {}};
        try {
            parseAll(root);
        } catch (const ParseError& e) {
            error = e;
            return std::nullopt;
        }
        return root;
    }

private:
    std::string_view t_;
    std::string_view rootName_;
    size_t pos_ = 0;
    int line_ = 1;

    [[noreturn]] void fail(const std::string& message, int line = 0) const {
        throw ParseError{line ? line : line_, message};
    }
    bool eof() const { return pos_ >= t_.size(); }
    char peek() const { return eof() ? '\0' : t_[pos_]; }
    void skipBlanks() {
        while (!eof() && isBlank(t_[pos_]))
            ++pos_;
    }
    // Consumes a line end (LF or CR LF); false when there is none here.
    bool lineEnd() {
        if (peek() == '\n') {
            ++pos_;
            ++line_;
            return true;
        }
        // A CR without a following LF is not a line end, so the main loop rejects it as unexpected
        // text.
        if (peek() == '\r' && pos_ + 1 < t_.size() && t_[pos_ + 1] == '\n') {
            pos_ += 2;
            ++line_;
            return true;
        }
        return false;
    }
    // Consumes up to and including the LF and returns the line without it or a CR before it; at
    // the end of the text without an LF, the line counter stays.
    std::string_view restOfLine() {
        const size_t start = pos_;
        while (!eof() && t_[pos_] != '\n')
            ++pos_;
        std::string_view s = t_.substr(start, pos_ - start);
        if (!s.empty() && s.back() == '\r')
            s.remove_suffix(1);
        if (!eof()) {
            ++pos_;
            ++line_;
        }
        return s;
    }
    bool startsWith(std::string_view s) const { return t_.substr(pos_).starts_with(s); }

    void parseAll(Key& root) {
        // Skips a UTF-8 byte order mark before the header.
        if (startsWith("\xEF\xBB\xBF"))
            pos_ += 3;
        std::string_view first = restOfLine();
        while (!first.empty() && isBlank(first.back()))
            first.remove_suffix(1);
        // Blanks may trail the header, but a leading blank makes it fail.
        if (first != "REGEDIT4")
            fail("the first line is not REGEDIT4", 1);
        std::vector<std::string> current;
        bool inKey = false;
        while (true) {
            // Leading blanks are skipped, so indented lines are accepted; an empty or blank line
            // is then consumed by lineEnd.
            skipBlanks();
            if (eof())
                break;
            if (lineEnd())
                continue;
            const char c = peek();
            if (c == ';') {
                restOfLine();
            } else if (c == '[') {
                current = section(root);
                inKey = true;
            } else if (c == '"' || c == '@') {
                if (!inKey)
                    fail("a value stands before the first [key] line");
                Value v = value();
                // find does not return null here: section added every component of current under
                // root.
                find(root, current)->setValue(std::move(v));
            } else {
                fail("unexpected text; expected a [key] line or a \"name\"=value line");
            }
        }
    }

    std::vector<std::string> section(Key& root) {
        std::string_view s = restOfLine();
        while (!s.empty() && isBlank(s.back()))
            s.remove_suffix(1);
        // When the line ended with a line break, restOfLine has already counted it, so the
        // section's own line is line_ - 1.
        const int line = line_ - 1;
        if (s.size() < 2 || s.back() != ']')
            fail("a key line does not end with ]", line);
        s = s.substr(1, s.size() - 2);
        if (s.starts_with("-"))
            fail("key deletion lines ([-...]) are not supported", line);
        // The first component must be the root name. [HKEY_LOCAL_MACHINE] alone, with no
        // separator, names the root itself and gives an empty path.
        const size_t sep = s.find('\\');
        if (!equalsNoCase(s.substr(0, sep), rootName_))
            fail("the key is not under " + std::string(rootName_), line);
        std::vector<std::string> path;
        if (sep != s.npos)
            path = splitPath(s.substr(sep + 1));
        Key* k = &root;
        // Keys are created even when no value follows, so an empty [key] survives parsing.
        for (const auto& part : path)
            k = &k->addSubkey(part);
        return path;
    }

    std::string quoted() {
        const int startLine = line_;
        ++pos_; // opening quote
        std::string out;
        while (true) {
            if (eof())
                fail("a quoted text is not closed", startLine);
            char c = t_[pos_++];
            if (c == '"')
                return out;
            if (c == '\n')
                ++line_;
            if (c == '\\' && !eof() && (t_[pos_] == '\\' || t_[pos_] == '"'))
                c = t_[pos_++];
            out += c;
        }
    }

    Value value() {
        Value v;
        if (peek() == '@')
            ++pos_;
        else
            v.name = quoted();
        skipBlanks();
        if (peek() != '=')
            fail("= expected after the value name");
        ++pos_;
        skipBlanks();
        if (peek() == '"') {
            v.type = ValueType::String;
            v.data = quoted();
        } else if (startsWith("dword:")) {
            pos_ += 6;
            v.type = ValueType::Integer;
            int digits = 0;
            std::uint32_t n = 0;
            // Digits are shifted in four bits at a time, so dword:0000002a gives 42. A ninth digit
            // fails the parse.
            while (hexDigit(peek()) >= 0) {
                n = n << 4 | static_cast<std::uint32_t>(hexDigit(peek()));
                ++pos_;
                if (++digits > 8)
                    fail("a dword value has more than 8 hex digits");
            }
            if (digits == 0)
                fail("a dword value has no hex digits");
            v.number = n;
        } else if (startsWith("hex")) {
            pos_ += 3;
            v.type = ValueType::Binary;
            if (peek() == '(') {
                ++pos_;
                // Unsigned, so that eight digits cannot overflow; the number must fit hexKind.
                std::uint32_t kind = 0;
                int digits = 0;
                while (hexDigit(peek()) >= 0) {
                    kind = kind * 16 + static_cast<std::uint32_t>(hexDigit(peek()));
                    ++pos_;
                    if (++digits > 8)
                        fail("a hex(N) type number is too long");
                }
                if (digits == 0 || peek() != ')')
                    fail("a hex(N) type number is malformed");
                // Capping at INT32_MAX keeps hexKind non-negative after the cast, since -1 there
                // stands for plain hex:.
                if (kind > static_cast<std::uint32_t>(INT32_MAX))
                    fail("a hex(N) type number is too large");
                ++pos_;
                v.hexKind = static_cast<int>(kind);
            }
            if (peek() != ':')
                fail(": expected after hex");
            ++pos_;
            v.data = bytes();
        } else if (peek() == '-') {
            fail("value deletion lines (=-) are not supported");
        } else {
            fail("unknown value type; expected \"text\", dword: or hex:");
        }
        skipBlanks();
        // Only blanks and a line end may follow the value; a last line without a line end is also
        // accepted.
        if (!eof() && !lineEnd())
            fail("unexpected text after the value");
        return v;
    }

    // Reads comma-separated bytes, where a single hex digit is a whole byte ("a" is 10). A
    // backslash after a comma continues the list on the next line, and "hex:" with nothing after
    // it gives no bytes.
    std::string bytes() {
        std::string out;
        while (true) {
            skipBlanks();
            const int hi = hexDigit(peek());
            if (hi < 0)
                break;
            ++pos_;
            int b = hi;
            if (hexDigit(peek()) >= 0) {
                b = b * 16 + hexDigit(peek());
                ++pos_;
            }
            out += static_cast<char>(b);
            skipBlanks();
            if (peek() != ',')
                break;
            ++pos_;
            skipBlanks();
            if (peek() == '\\') {
                ++pos_;
                skipBlanks();
                if (!lineEnd())
                    fail("a line continuation \\ is not at the end of the line");
            }
        }
        return out;
    }
};

void putQuoted(std::string& out, std::string_view s) {
    out += '"';
    for (char c : s) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    out += '"';
}

void putValue(std::string& out, const Value& v) {
    if (v.name.empty())
        out += '@';
    else
        putQuoted(out, v.name);
    out += '=';
    char buf[16];
    switch (v.type) {
    case ValueType::Integer:
        // %08x always writes eight digits, within the parser's limit. The 16-byte buffer also fits
        // "hex(7fffffff):" with its terminating NUL.
        std::snprintf(buf, sizeof buf, "dword:%08x", static_cast<unsigned>(v.number));
        out += buf;
        break;
    case ValueType::Binary: {
        if (v.hexKind < 0) {
            out += "hex:";
        } else {
            std::snprintf(buf, sizeof buf, "hex(%x):", static_cast<unsigned>(v.hexKind));
            out += buf;
        }
        for (size_t i = 0; i < v.data.size(); ++i) {
            if (i > 0)
                out += (i % 25 == 0) ? ",\\\n  " : ",";
            std::snprintf(buf, sizeof buf, "%02x", static_cast<unsigned char>(v.data[i]));
            out += buf;
        }
        break;
    }
    // String and every other type, None included, are written as quoted text.
    default:
        putQuoted(out, v.data);
        break;
    }
    out += '\n';
}

void putKey(std::string& out, const Key& k, const std::string& path, bool isRoot) {
    // The root gets a [root] section only when it has values, but every subkey gets its own
    // section even when empty, so empty keys come back from parse.
    if (!isRoot || !k.values.empty()) {
        out += "\n[";
        out += path;
        out += "]\n";
        for (const auto& v : k.values)
            putValue(out, v);
    }
    for (const auto& sub : k.subkeys)
        putKey(out, sub, path + "\\" + sub.name, false);
}

} // namespace

std::optional<Key> parse(std::string_view text, std::string_view rootName, ParseError& error) {
    // A fresh Parser for each call, so its position and line counter start at the beginning.
    return Parser(text, rootName).run(error);
}

std::string serialize(const Key& root, std::string_view rootName) {
    std::string out = "REGEDIT4\n";
    putKey(out, root, std::string(rootName), true);
    return out;
}

} // namespace host::hive
