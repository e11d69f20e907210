/*
 * Converts argument lists to and from the Exec value of a desktop file and string values to and
 * from the file's escaped form, splits Program Manager style command lines, and writes or reads
 * the [Desktop Entry] group. Writing Exec takes two stages: quoteExecArgument quotes each argument
 * by the Exec rules, then buildExec joins them and applies escapeString. parseExec undoes the same
 * stages in reverse order, unescapeString first. writeDesktopFile stores values exactly as passed,
 * so callers escape them first, and readDesktopFile hands values back still escaped.
 */
#include "desktopentry.h"

#include <host/base/errors.h>
#include <host/base/text.h>
#include <host/fs/atomicwrite.h>
#include <host/fs/files.h>

#include <sys/stat.h>

namespace host {

namespace {

// Characters that force an Exec argument into double quotes when writing, and that make parseExec
// reject an unquoted argument holding one.
bool isReserved(char c) {
    static constexpr std::string_view kReserved(" \t\n\"'\\><~|&;$*?#()`");
    return kReserved.find(c) != std::string_view::npos;
}

// Blanks that separate Exec arguments; the newline counts because unescapeString can produce one
// from an escaped n.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

} // namespace

std::string quoteExecArgument(std::string_view arg) {
    // An empty argument is quoted too, written as "", so that it is not lost between separators;
    // any reserved character quotes the whole argument.
    bool quote = arg.empty();
    for (char c : arg)
        quote = quote || isReserved(c);
    std::string out;
    if (quote)
        out += '"';
    // Inside quotes the four characters are backslash-escaped; an unquoted argument never holds
    // them, since all four are reserved. Every % is doubled, quoted or not: a b% becomes "a b%%".
    for (char c : arg) {
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\'))
            out += '\\';
        out += c;
        if (c == '%')
            out += '%';
    }
    if (quote)
        out += '"';
    return out;
}

std::string buildExec(const std::vector<std::string>& argv) {
    std::string line;
    for (const auto& arg : argv) {
        if (!line.empty())
            line += ' ';
        line += quoteExecArgument(arg);
    }
    // The string escaping doubles the quoting's backslashes: x$y is quoted as "x\$y" and stored in
    // the file as "x\\$y".
    return escapeString(line);
}

std::optional<std::vector<std::string>> parseExec(std::string_view execValue) {
    // The string escaping is undone before the Exec quoting is read, the reverse of buildExec's
    // order.
    const std::string line = unescapeString(execValue);
    std::vector<std::string> args;
    size_t i = 0;
    const size_t n = line.size();
    while (true) {
        while (i < n && isBlank(line[i]))
            ++i;
        if (i >= n)
            break;
        std::string arg;
        if (line[i] == '"') {
            ++i;
            while (true) {
                if (i >= n)
                    return std::nullopt; // unterminated quote
                const char c = line[i++];
                if (c == '"')
                    break;
                if (c == '\\') {
                    if (i >= n)
                        return std::nullopt;
                    const char e = line[i++];
                    // Inside quotes only the four escapes that quoteExecArgument writes are
                    // accepted; any other backslash pair fails the parse.
                    if (e != '"' && e != '`' && e != '$' && e != '\\')
                        return std::nullopt;
                    arg += e;
                } else if (c == '%') {
                    if (i >= n || line[i] != '%')
                        return std::nullopt;
                    ++i;
                    arg += '%';
                } else {
                    arg += c;
                }
            }
            if (i < n && !isBlank(line[i]))
                return std::nullopt; // a quoted argument must stand alone
        } else {
            while (i < n && !isBlank(line[i])) {
                const char c = line[i++];
                if (c == '%') {
                    if (i >= n || line[i] != '%')
                        return std::nullopt; // a field code
                    ++i;
                } else if (isReserved(c)) {
                    return std::nullopt; // must have been quoted
                }
                arg += c;
            }
        }
        // An argument written as "" is kept as an empty string.
        args.push_back(std::move(arg));
    }
    return args;
}

bool launchersReadAlike(std::string_view arg) {
    // Any single rejected byte decides the result; UTF-8 is checked only when none is found, and
    // an empty argument passes.
    for (const char c : arg) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '$' || c == '`' || c == '\\' || c == '%' || byte < 0x20 ||
            byte == 0x7f)
            return false;
    }
    return isValidUtf8(arg);
}

std::string escapeString(std::string_view value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        switch (c) {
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
        case ' ':
            // Readers trim blanks around the value; a leading one must be escaped.
            out += i == 0 ? "\\s" : " ";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string unescapeString(std::string_view value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        // A backslash as the last character has nothing to escape and is kept as it is.
        if (c != '\\' || i + 1 >= value.size()) {
            out += c;
            continue;
        }
        switch (value[++i]) {
        case 's':
            out += ' ';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case '\\':
            out += '\\';
            break;
        default: // not an escape of the format: keep both characters
            out += '\\';
            out += value[i];
        }
    }
    return out;
}

bool isValidUtf8(std::string_view s) {
    // An empty string counts as well-formed; a sequence length of 0 marks the first malformed
    // byte.
    for (size_t i = 0; i < s.size();) {
        const size_t len = utf8SequenceLength(s, i);
        if (len == 0)
            return false;
        i += len;
    }
    return true;
}

std::string printableUtf8(std::string_view s) {
    std::string out;
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        const size_t len = utf8SequenceLength(s, i);
        // A byte that starts no well-formed sequence, or a control byte, becomes one ? and the
        // scan moves on by a single byte, so a, 0xFF, b gives a?b.
        if (len > 0 && c >= 0x20 && c != 0x7f) {
            out.append(s.substr(i, len));
            i += len;
        } else {
            out += '?';
            ++i;
        }
    }
    return out;
}

std::vector<std::string> splitCommandLine(std::string_view commandLine) {
    std::vector<std::string> args;
    size_t i = 0;
    const size_t n = commandLine.size();
    // Only space and tab separate words here; a newline stays inside a word.
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (i < n && blank(commandLine[i]))
        ++i;
    if (i >= n)
        return args;
    // The program: a quoted path ends at a closing quote followed by a blank or the end. When a
    // path itself holds such a quote, the longest candidate naming an existing file wins (the
    // first candidate when none exists): a shorter path that happens to exist must never be
    // run instead of the program the quotes name.
    if (commandLine[i] == '"') {
        const size_t start = i + 1;
        size_t chosen = std::string_view::npos;
        bool chosenExists = false;
        // For "/a/b" c/d" -x, the quotes after b and after d both end candidates: /a/b and /a/b"
        // c/d. A later candidate that exists as a non-directory replaces an earlier one, so the
        // second is chosen whenever it exists.
        for (size_t q = commandLine.find('"', start); q != std::string_view::npos;
             q = commandLine.find('"', q + 1)) {
            if (q + 1 < n && !blank(commandLine[q + 1]))
                continue;
            struct stat st {};
            const std::string candidate(commandLine.substr(start, q - start));
            if (::stat(candidate.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
                chosen = q;
                chosenExists = true;
            } else if (!chosenExists && chosen == std::string_view::npos) {
                chosen = q;
            }
        }
        // With no closing quote before a blank or the end, the rest of the line after the opening
        // quote is the program, and there are no arguments.
        if (chosen == std::string_view::npos) {
            args.emplace_back(commandLine.substr(start));
            return args;
        }
        args.emplace_back(commandLine.substr(start, chosen - start));
        // Scanning resumes just past the chosen quote, so the text between the candidate quotes
        // belongs to the program, not to the arguments.
        i = chosen + 1;
    } else {
        const size_t start = i;
        // A bare program runs to the first blank, and any quote inside it is kept.
        while (i < n && !blank(commandLine[i]))
            ++i;
        args.emplace_back(commandLine.substr(start, i - start));
    }
    // The arguments: blank-separated words; double quotes group blanks and are removed.
    while (true) {
        while (i < n && blank(commandLine[i]))
            ++i;
        if (i >= n)
            break;
        std::string arg;
        bool quoted = false;
        // Quotes toggle grouping and are dropped, so a"b c"d gives ab cd; a quote left open runs
        // to the end of the line.
        while (i < n && (quoted || !blank(commandLine[i]))) {
            if (commandLine[i] == '"')
                quoted = !quoted;
            else
                arg += commandLine[i];
            ++i;
        }
        args.push_back(std::move(arg));
    }
    return args;
}

bool writeDesktopFile(const std::string& path, const DesktopKeys& keys) {
    // Values go into the file unchanged, so callers must escape them first; a FileError from the
    // atomic write becomes false.
    std::string text = "[Desktop Entry]\n";
    for (const auto& [key, value] : keys) {
        text += key;
        text += '=';
        text += value;
        text += '\n';
    }
    try {
        writeFileAtomically(path, text);
    } catch (const FileError&) {
        return false;
    }
    return true;
}

std::optional<DesktopKeys> readDesktopFile(const std::string& path) {
    std::string text;
    try {
        text = readWholeFile(path);
    } catch (const FileError&) {
        return std::nullopt;
    }

    DesktopKeys keys;
    bool inEntry = false;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string_view line(text.data() + pos, end - pos);
        pos = end + 1;
        // CRLF line ends are accepted by dropping the carriage return.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;
        if (line.front() == '[') {
            // Any other group heading stops collection until a [Desktop Entry] heading appears
            // again.
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntry)
            continue;
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        std::string_view key = line.substr(0, eq);
        std::string_view value = line.substr(eq + 1);
        // Blanks around the = are trimmed, but trailing blanks of the value are kept and values
        // stay escaped; repeated keys are all kept in file order.
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t'))
            key.remove_suffix(1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove_prefix(1);
        keys.emplace_back(std::string(key), std::string(value));
    }
    return keys;
}

} // namespace host
