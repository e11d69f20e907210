/*
 * Builds the cleaner's command line from one option table, which feeds both the parser and the
 * option lines of the usage text. parseCleanerCommandLine parses the arguments against that table
 * and lets the shared reply builder turn the result into any help or version output. It then marks
 * auto mode apart from the table.
 */
#include "commandline.h"

#include <host/paths.h>
#include <host/text.h>

namespace nimbrel {

namespace {
// One row an option.
constexpr host::cmdline::Option kOptions[] = {
    {"auto",
     {},
     {},
     "clean the ticked folders and the directory list, then end\n"
     "(first argument only; what the login start runs)"},
    {"--help-topics", {}, {}, "open the help topics window alone"},
    host::cmdline::kHelp,
    host::cmdline::kVersion,
};

std::string commandName(std::string_view program) {
    // The name shown to the user is the last part of argv[0]; when that part is empty, as for an
    // empty argv[0], the fixed name "nimbrel" stands in.
    const std::string name = host::extractFileName(program);
    return name.empty() ? "nimbrel" : name;
}
} // namespace

std::span<const host::cmdline::Option> cleanerOptions() {
    return kOptions;
}

std::string cleanerUsage(std::string_view program) {
    const std::string name = commandName(program);
    return "Usage: " + name + " [auto]\n" +
           "Frees disk space: empties the folders you choose and finds junk files by name.\n"
           "Without arguments it opens its window.\n"
           "\n" +
           host::cmdline::optionLines(kOptions) +
           "\n"
           "Settings are kept in $XDG_CONFIG_HOME/nimbrel/ (~/.config/nimbrel/).\n";
}

CleanerCommandLine parseCleanerCommandLine(std::string_view program,
                                           const std::vector<std::string>& args) {
    CleanerCommandLine command;
    command.parsed = host::cmdline::parse(args, kOptions);
    command.reply = host::cmdline::standardReply(command.parsed, commandName(program),
                                                 cleanerUsage(program), "Nimbrel " NIMBREL_VERSION);
    // Auto mode is read from the raw first argument after lowercasing, not from the parse, so
    // "AUTO" counts but "auto" in a later position does not.
    command.autoMode = !args.empty() && host::lowerAscii(args.front()) == "auto";
    return command;
}

} // namespace nimbrel
