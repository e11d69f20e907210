/*
 * Both checks run readelf and search its text: the section list for stripping, the note listing
 * for the build id.
 */
#include "elf.h"

#include "processes.h"

namespace testsupport {

bool isStripped(const std::string& path) {
    const Finished sections = runProgram("readelf", {"-S", "-W", path});
    return sections.status == 0 && sections.out.find(" .symtab ") == std::string::npos &&
           sections.out.find(" .debug_") == std::string::npos;
}

std::string buildId(const std::string& path) {
    const Finished notes = runProgram("readelf", {"-n", path});
    const std::string marker = "Build ID: ";
    const auto at = notes.out.find(marker);
    if (notes.status != 0 || at == std::string::npos)
        return {};
    const auto begin = at + marker.size();
    // The id runs from just after "Build ID: " to the end of that line; with no newline, npos
    // makes substr take the rest.
    return notes.out.substr(begin, notes.out.find('\n', begin) - begin);
}

} // namespace testsupport
