/*
 * Parses a Program Manager command block into commands, each made of a name and arguments, all or
 * nothing: any syntax error yields nullopt and no commands. Each argument is kept both raw, with
 * its quotes but trimmed of blanks, and unquoted.
 */
#include "progmancommands.h"

namespace host {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Space, tab, CR and LF are trimmed from both ends.
std::string trim(std::string_view s) {
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return std::string(s);
}

std::string unquote(const std::string& raw) {
    // A pair of quotes is removed only when it holds the argument's sole quotes: "a b" gives a b,
    // while "a" b" is kept whole.
    if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"' &&
        raw.find('"', 1) == raw.size() - 1)
        return raw.substr(1, raw.size() - 2);
    return raw;
}

} // namespace

std::optional<std::vector<ProgmanCommand>> parseProgmanBlock(std::string_view block) {
    // Text from the first NUL on is ignored, so a NUL-terminated block parses like one without.
    if (const size_t nul = block.find('\0'); nul != block.npos)
        block = block.substr(0, nul);
    std::vector<ProgmanCommand> commands;
    size_t i = 0;
    const size_t n = block.size();
    while (true) {
        while (i < n && isSpace(block[i]))
            ++i;
        if (i >= n)
            break;
        // Anything between commands other than whitespace makes the block malformed.
        if (block[i] != '[')
            return std::nullopt;
        ++i;
        ProgmanCommand cmd;
        const size_t nameStart = i;
        while (i < n && block[i] != '(' && block[i] != ']')
            ++i;
        if (i >= n)
            return std::nullopt;
        cmd.name = trim(block.substr(nameStart, i - nameStart));
        if (cmd.name.empty())
            return std::nullopt;
        if (block[i] == '(') {
            ++i;
            // Arguments: commas and parentheses inside double quotes do not count; the list ends
            // at a ")" that is followed by "]".
            std::string current;
            bool quoted = false, closed = false;
            while (i < n) {
                const char c = block[i++];
                if (c == '"') {
                    quoted = !quoted;
                    current += c;
                } else if (!quoted && c == ',') {
                    cmd.rawArgs.push_back(trim(current));
                    current.clear();
                } else if (!quoted && c == ')') {
                    size_t j = i;
                    while (j < n && (block[j] == ' ' || block[j] == '\t'))
                        ++j;
                    // A ) that is not followed by blanks and ] belongs to the argument, so f(x)
                    // inside an argument list keeps its parenthesis.
                    if (j < n && block[j] == ']') {
                        i = j;
                        closed = true;
                        break;
                    }
                    current += c;
                } else {
                    current += c;
                }
            }
            if (!closed)
                return std::nullopt;
            // [X()] yields no arguments, while [X(,)] yields two empty ones.
            if (!cmd.rawArgs.empty() || !trim(current).empty())
                cmd.rawArgs.push_back(trim(current));
        }
        // A command without parentheses, such as [ExitProgman], reaches here with no arguments.
        if (i >= n || block[i] != ']')
            return std::nullopt;
        ++i;
        for (const auto& raw : cmd.rawArgs)
            cmd.args.push_back(unquote(raw));
        commands.push_back(std::move(cmd));
    }
    return commands;
}

} // namespace host
