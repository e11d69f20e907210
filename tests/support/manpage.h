#pragma once
// Checks a manual page: groff formats it without a warning (-ww; a page in another language is
// UTF-8, its coding named in its first line), and it names every option of the program's table,
// in its long and short form.

#include <host/base/cmdline.h>

#include <span>
#include <string>

namespace testsupport {

// "" when the page is sound, else what is wrong with it.
std::string manualPageProblems(const std::string& path,
                               std::span<const host::cmdline::Option> options);

} // namespace testsupport
