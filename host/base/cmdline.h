#pragma once
// Command lines in the usual form: options ("--name", or a short "-x") may stand anywhere among
// the operands, and "--" ends the options. Each program describes its options in a table, which
// also gives the option lines of its usage text, so the two cannot drift apart.

#include "translate.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace host::cmdline {

struct Option {
    std::string_view name;        // "--help"; a row whose name has no "-" (an operand word the
                                  // program knows, such as "auto") is shown but never matched
    std::string_view shortName;   // "-h", or empty
    std::string_view operands;    // e.g. "[PATH...]" when the operands after it belong to it
    std::string_view description; // for the usage text; "\n" starts another line; marked
                                  // QT_TRANSLATE_NOOP("CommandLine", ...) and shown translated
    // An option that only says how another one works (such as the form of its output): the
    // operands after it still belong to the option given before it.
    bool modifier = false;
};

// Every program has these two.
inline constexpr Option kHelp{
    "--help", "-h", {}, QT_TRANSLATE_NOOP("CommandLine", "show this help and end")};
inline constexpr Option kVersion{
    "--version", "-V", {}, QT_TRANSLATE_NOOP("CommandLine", "show the name and version and end")};

struct Given {
    const Option* option;
    std::vector<std::string> operands; // for an option that takes operands: those after it
};

struct Parsed {
    std::vector<Given> options;        // in the order given
    std::vector<std::string> operands; // the operands that belong to no option, in order
    std::string error;                 // not empty when the command line is not valid

    // The option as given (looked up by its long name), or nullptr.
    const Given* find(std::string_view name) const;
    bool has(std::string_view name) const { return find(name) != nullptr; }
};

Parsed parse(const std::vector<std::string>& args, std::span<const Option> table);

// The option lines of a usage text, aligned: "  -h, --help     show this help and end".
std::string optionLines(std::span<const Option> table);

// What the standard options and a bad command line ask of the program before it does anything
// else: text for standard output or standard error, and the exit status. `done` is false when
// the program goes on.
struct Reply {
    bool done = false;
    int exitStatus = 0;
    std::string out;
    std::string err;
    std::string program; // the name the lines on standard error begin with
};
// An error gives exit status 2 with "<program>: <error>" and a hint at --help; else --help gives
// `usage`, and --version gives `version` (each with exit status 0).
Reply standardReply(const Parsed& parsed, std::string_view program, std::string_view usage,
                    std::string_view version);
// Writes the reply's texts to standard output and standard error; returns its exit status. A
// text that cannot be written whole to standard output (a full disk, a closed descriptor) is an
// error as ls and bfs make it: "<program>: <message>." on standard error ("Disk full.", as the
// listings give it) and exit status 1, never a success that wrote nothing.
int deliver(const Reply& reply);

} // namespace host::cmdline
