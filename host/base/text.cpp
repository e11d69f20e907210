/*
 * ASCII-only case helpers, a lookup of the locale's decimal separator, a strict UTF-8 sequence
 * check, and two escapers that copy a byte string into a line field or into a JSON string. Both
 * escapers walk the input once. They keep a run of bytes that need no escape and append that run
 * in one piece before each escape, so `plain` always marks the first byte not yet copied. Each one
 * relies on utf8SequenceLength to tell a well-formed multi-byte character, which is kept as it is,
 * from a stray byte, which is escaped.
 */
#include "text.h"

#include <algorithm>

#include <langinfo.h>
#include <locale.h>

namespace host {

namespace {
constexpr unsigned char foldLower(unsigned char c) noexcept {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}
constexpr unsigned char foldUpper(unsigned char c) noexcept {
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}
} // namespace

std::string upperAscii(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](char c) {
        return static_cast<char>(foldUpper(static_cast<unsigned char>(c)));
    });
    return out;
}

std::string lowerAscii(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](char c) {
        return static_cast<char>(foldLower(static_cast<unsigned char>(c)));
    });
    return out;
}

bool equalsNoCase(std::string_view a, std::string_view b) noexcept {
    return a.size() == b.size() && compareNoCase(a, b) == 0;
}

// Bytes are folded and compared as unsigned, so any byte of 0x80 or more sorts after every ASCII
// byte. When one string is a prefix of the other, the shorter one comes first: "ab" before "ABC".
int compareNoCase(std::string_view a, std::string_view b) noexcept {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = foldLower(static_cast<unsigned char>(a[i]));
        const unsigned char y = foldLower(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

std::string localeDecimalSeparator() {
    // A locale object of its own: the answer follows the environment, not whatever locale the
    // process happens to have set.
    const locale_t numeric = newlocale(LC_NUMERIC_MASK, "", locale_t{});
    if (numeric == locale_t{})
        return ".";
    // The text nl_langinfo_l returns belongs to the locale object, so it is copied into a
    // std::string before freelocale releases that object.
    std::string separator = nl_langinfo_l(RADIXCHAR, numeric);
    freelocale(numeric);
    return separator.empty() ? "." : separator;
}

// Precondition: i < s.size(), since the first byte is read unchecked.
std::size_t utf8SequenceLength(std::string_view s, std::size_t i) noexcept {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
    const unsigned char c = at(0);
    if (c < 0x80)
        return 1;
    std::size_t len;
    // The narrowed second-byte ranges enforce the header's rules. E0 needs A0 or more, because E0
    // 80..9F would be overlong. ED stops at 9F, because ED A0..BF would be surrogates. F0 needs 90
    // or more, because F0 80..8F would be overlong. F4 stops at 8F, which keeps the value at or
    // below U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF; // the range of the second byte
    // C0 and C1 are left out because they could only start overlong two-byte forms.
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        lo = c == 0xE0 ? 0xA0 : 0x80;
        hi = c == 0xED ? 0x9F : 0xBF;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        lo = c == 0xF0 ? 0x90 : 0x80;
        hi = c == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The length is checked before any following byte is read, so a sequence cut off at the end of
    // `s` gives 0 instead of a read past the end.
    if (i + len > s.size() || at(1) < lo || at(1) > hi)
        return 0;
    for (std::size_t k = 2; k < len; ++k)
        if ((at(k) & 0xC0) != 0x80)
            return 0;
    return len;
}

namespace {

constexpr char kHex[] = "0123456789abcdef";

// Whether the byte needs a closer look in a line field: a control, a backslash, or not ASCII.
constexpr bool special(unsigned char c) noexcept {
    return c < 0x20 || c == 0x7F || c == '\\' || c >= 0x80;
}

} // namespace

void appendLineField(std::string& out, std::string_view s) {
    std::size_t plain = 0; // the start of the bytes kept as they are, not yet appended
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (!special(c)) {
            ++i;
            continue;
        }
        // An ASCII special byte gets 0 at once. A high byte that begins a well-formed sequence is
        // skipped whole, except for the C1 case below.
        std::size_t len = c >= 0x80 ? utf8SequenceLength(s, i) : 0;
        // U+0080 to U+009F (C2 80 to C2 9F) are controls too.
        if (len == 2 && c == 0xC2 && static_cast<unsigned char>(s[i + 1]) < 0xA0)
            len = 0;
        if (len > 0) {
            i += len;
            continue;
        }
        out.append(s, plain, i - plain);
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            // A C1 control's two bytes, or one byte of a control or of no UTF-8 sequence.
            const std::size_t n =
                c == 0xC2 && i + 1 < s.size() && utf8SequenceLength(s, i) == 2 ? 2 : 1;
            for (std::size_t k = 0; k < n; ++k) {
                const auto b = static_cast<unsigned char>(s[i + k]);
                out += "\\x";
                out += kHex[b >> 4];
                out += kHex[b & 15];
            }
            // Together with the ++i below, this steps past all n escaped bytes.
            i += n - 1;
        }
        ++i;
        plain = i;
    }
    out.append(s, plain, s.size() - plain);
}

void appendJsonString(std::string& out, std::string_view s) {
    out += '"';
    std::size_t plain = 0;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c != '"' && c != '\\' && c < 0x80) {
            ++i;
            continue;
        }
        if (c >= 0x80) {
            if (const std::size_t len = utf8SequenceLength(s, i)) {
                i += len;
                continue;
            }
        }
        out.append(s, plain, i - plain);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        default: // a control (\u00HH), or a byte of no UTF-8 sequence (\udcHH)
            out += c < 0x80 ? "\\u00" : "\\udc";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
        ++i;
        plain = i;
    }
    out.append(s, plain, s.size() - plain);
    out += '"';
}

} // namespace host
