#pragma once
// The cleaner's command line. "auto" as the first argument, in any letter case, runs the
// unattended clean; every option is a row of one table, which also gives the usage text.
// Parsing opens no window and touches no setting, so --help and --version work anywhere.

#include <host/base/cmdline.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

std::span<const host::cmdline::Option> cleanerOptions();

struct CleanerCommandLine {
    host::cmdline::Parsed parsed;
    // When done: the program prints this and ends before anything else.
    host::cmdline::Reply reply;
    bool autoMode = false;
};

// `program` is the name the program was started by (argv[0]); `args` are the arguments after it.
CleanerCommandLine parseCleanerCommandLine(std::string_view program,
                                           const std::vector<std::string>& args);
std::string cleanerUsage(std::string_view program);

} // namespace nimbrel
