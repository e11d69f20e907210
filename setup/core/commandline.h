#pragma once
// The setup program's command line: only --help and --version. Its mode comes from its own
// file name, never from an argument.

#include <host/base/cmdline.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel::setup {

std::span<const host::cmdline::Option> setupOptions();
std::string setupUsage();
// What the command line asks before anything else (done: print and end).
host::cmdline::Reply commandLineReply(std::string_view program,
                                      const std::vector<std::string>& args);

} // namespace nimbrel::setup
