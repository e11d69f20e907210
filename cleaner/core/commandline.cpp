/*
 * Defines the cleaner's option table and checks the combinations the table-driven parser leaves
 * open. These are the exclusive modes --help-topics, --preview and --scan, stray operands, and the
 * --null and --json output forms. parseCleanerCommandLine parses first and runs modeError only
 * when that parse reported nothing. Either error then reaches the standard reply builder together
 * with the usage text made from the same table. Descriptions are wrapped in QT_TRANSLATE_NOOP,
 * which marks them for translation without translating them here.
 */
#include "commandline.h"

#include <host/base/text.h>
#include <host/fs/paths.h>

namespace nimbrel {

namespace {
// One row an option.
constexpr host::cmdline::Option kOptions[] = {
    {"auto",
     {},
     {},
     QT_TRANSLATE_NOOP("CommandLine", "clean the ticked folders and the directory list, then end\n"
                                      "(first argument only; what the login start runs)")},
    {"--help-topics",
     {},
     {},
     QT_TRANSLATE_NOOP("CommandLine", "open the help topics window alone")},
    {"--preview",
     {},
     {},
     QT_TRANSLATE_NOOP("CommandLine",
                       "list every file a clean run would delete now, deleting nothing\n"
                       "(kilobytes, a tab and the path, one line each)")},
    {"--scan",
     {},
     "[PATH...]",
     QT_TRANSLATE_NOOP("CommandLine",
                       "list the files of the stored file types in the folders PATH\n"
                       "(their own files too), or on the fixed drives as the Scan page\n"
                       "does; in the same form, deleting nothing, folder by folder\n"
                       "as the walk goes")},
    {"--null",
     "-0",
     {},
     QT_TRANSLATE_NOOP("CommandLine", "with --preview or --scan: end each line with a NUL, not a\n"
                                      "newline, and leave the path's bytes as they are"),
     true},
    {"--json",
     {},
     {},
     QT_TRANSLATE_NOOP("CommandLine",
                       "with --preview or --scan: write one JSON array of objects\n"
                       "with \"path\" and \"kilobytes\" (and the preview's \"target\")"),
     true},
    host::cmdline::kHelp,
    host::cmdline::kVersion,
};

// The modes other than the window exclude one another; --preview and --scan take no operand
// but those --scan takes.
std::string modeError(const host::cmdline::Parsed& parsed) {
    // This order decides how a clash is worded: --help-topics with --scan gives "--help-topics and
    // --scan cannot be combined".
    const std::string_view modes[] = {"--help-topics", "--preview", "--scan"};
    std::string_view given;
    for (const std::string_view mode : modes) {
        if (!parsed.has(mode))
            continue;
        // The second mode found returns at once, so with all three given only the first pair is
        // named.
        if (!given.empty())
            return host::arg(host::translate("CommandLine", "%1 and %2 cannot be combined"),
                             {given, mode});
        given = mode;
    }
    // Only --preview and --scan reject operands here, and only the first operand is named in the
    // message.
    if ((given == "--preview" || given == "--scan") && !parsed.operands.empty())
        return host::arg(host::translate("CommandLine", "unexpected operand '%1' with %2"),
                         {parsed.operands.front(), given});
    // The forms of the listing: one at most, and only with a listing.
    if (parsed.has("--null") && parsed.has("--json"))
        return host::arg(host::translate("CommandLine", "%1 and %2 cannot be combined"),
                         {"--null", "--json"});
    // The null-and-json check above means at most one form reaches this loop. A form with no
    // listing mode fails, so a bare "-0" yields "--null needs --preview or --scan".
    for (const std::string_view form : {"--null", "--json"}) {
        if (parsed.has(form) && given != "--preview" && given != "--scan")
            return host::arg(host::translate("CommandLine", "%1 needs --preview or --scan"),
                             {form});
    }
    // An empty string means the combination is accepted.
    return {};
}

std::string commandName(std::string_view program) {
    const std::string name = host::extractFileName(program);
    // A program path with no file name, such as an empty argv[0], falls back to the fixed name.
    return name.empty() ? "nimbrel" : name;
}
} // namespace

std::span<const host::cmdline::Option> cleanerOptions() {
    return kOptions;
}

std::string cleanerUsage(std::string_view program) {
    const std::string name = commandName(program);
    // Every %1 in the three usage forms takes the same program name.
    return host::arg(host::translate("CommandLine", "Usage: %1 [auto]\n"
                                                    "       %1 --preview [-0 | --json]\n"
                                                    "       %1 --scan [-0 | --json] [PATH...]\n"
                                                    "Frees disk space: empties the folders you "
                                                    "choose and finds junk files by name.\n"
                                                    "Without arguments it opens its window. "
                                                    "--preview and --scan need no display and\n"
                                                    "open no window.\n"),
                     {name}) +
           "\n" + host::cmdline::optionLines(kOptions) + "\n" +
           host::translate(
               "CommandLine",
               "In a line, a backslash in a path is written \\\\, a newline \\n, a tab \\t, and\n"
               "any other control byte or a byte that is not UTF-8 \\xHH (as printf %b reads\n"
               "them back), so that each line names one file. In JSON, such a byte is\n"
               "\\udcHH (os.fsencode in Python gives the bytes back).\n") +
           "\n" +
           host::translate(
               "CommandLine",
               "Settings are kept in $XDG_CONFIG_HOME/nimbrel/ (~/.config/nimbrel/).\n");
}

CleanerCommandLine parseCleanerCommandLine(std::string_view program,
                                           const std::vector<std::string>& args) {
    CleanerCommandLine command;
    command.parsed = host::cmdline::parse(args, kOptions);
    // Combination checks run only when the parse itself succeeded, so a parser error such as an
    // unknown option is never replaced by a combination error.
    if (command.parsed.error.empty())
        command.parsed.error = modeError(command.parsed);
    command.reply = host::cmdline::standardReply(command.parsed, commandName(program),
                                                 cleanerUsage(program), "Nimbrel " NIMBREL_VERSION);
    // Auto mode is read from the raw first argument rather than the parse, so any letter case
    // counts but only in the first position.
    command.autoMode = !args.empty() && host::lowerAscii(args.front()) == "auto";
    return command;
}

} // namespace nimbrel
