/*
 * Runs groff over the page with output discarded (-z) to catch warnings, then reads the raw page
 * and looks for each option name in its escaped form, gathering every problem as a line of text.
 */
#include "manpage.h"

#include "processes.h"

#include <host/base/errors.h>
#include <host/fs/files.h>

namespace testsupport {

namespace {
// An option as a manual page writes it: every "-" as "\-".
std::string roff(std::string_view option) {
    std::string escaped;
    for (const char ch : option)
        escaped += ch == '-' ? std::string("\\-") : std::string(1, ch);
    return escaped;
}
} // namespace

std::string manualPageProblems(const std::string& path,
                               std::span<const host::cmdline::Option> options) {
    std::string problems;
    const Finished groff = runProgram("groff", {"-k", "-ww", "-z", "-man", path});
    if (groff.status != 0 || !groff.err.empty())
        problems += "groff -ww: status " + std::to_string(groff.status) + "\n" + groff.err;
    std::string text;
    try {
        text = host::readWholeFile(path);
    } catch (const host::Error& e) {
        // Without the page's text no option can be checked, so a read error ends the list here.
        return problems + e.what() + "\n";
    }
    for (const auto& option : options) {
        for (const std::string_view name : {option.name, option.shortName}) {
            // An empty name, such as a missing short form, is skipped; "--help" is looked for as
            // "\-\-help".
            if (!name.empty() && text.find(roff(name)) == std::string::npos)
                problems += "does not name " + std::string(name) + "\n";
        }
    }
    return problems;
}

} // namespace testsupport
