/*
 * Builds setup's command-line answer from one fixed option table holding only help and version.
 * setupUsage explains that the mode comes from the program's own file name and appends the table's
 * option lines. commandLineReply parses the arguments against that same table and hands the result
 * to the shared standard reply, together with the program's name, the usage and the version text.
 */
#include "commandline.h"

#include <host/fs/paths.h>

namespace nimbrel::setup {

namespace {
// Parsing, the usage text and setupOptions all read this one table, so the options they accept and
// describe cannot differ.
constexpr host::cmdline::Option kOptions[] = {
    host::cmdline::kHelp,
    host::cmdline::kVersion,
};
} // namespace

std::span<const host::cmdline::Option> setupOptions() {
    return kOptions;
}

std::string setupUsage() {
    return host::translate("CommandLine",
                           "Usage: ./Setup.exe      (in the distribution folder: install Nimbrel)\n"
                           "       NBUnInst.exe     (remove Nimbrel again)\n"
                           "Started under the file name Setup.exe, in any letter case, it installs "
                           "Nimbrel\nfrom the folder it is started in; under any other name it "
                           "removes it.\n") +
           "\n" + host::cmdline::optionLines(kOptions);
}

host::cmdline::Reply commandLineReply(std::string_view program,
                                      const std::vector<std::string>& args) {
    std::string name = host::extractFileName(program);
    // When the file name of program comes out empty, the reply names the program "setup" instead
    // of leaving the name blank.
    if (name.empty())
        name = "setup";
    return host::cmdline::standardReply(host::cmdline::parse(args, kOptions), name, setupUsage(),
                                        "Nimbrel Setup " NIMBREL_VERSION);
}

} // namespace nimbrel::setup
