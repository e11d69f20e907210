#include "cmdline.h"

#include "errors.h"
#include "terminal.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <unistd.h>

namespace host::cmdline {

const Given* Parsed::find(std::string_view name) const {
    for (const Given& g : options)
        if (g.option->name == name)
            return &g;
    return nullptr;
}

Parsed parse(const std::vector<std::string>& args, std::span<const Option> table) {
    Parsed parsed;
    // The option given last, by index, when the operands after it are its own.
    std::size_t taking = 0;
    bool isTaking = false;
    bool optionsEnded = false;
    for (const std::string& arg : args) {
        const bool isOption = !optionsEnded && arg.size() > 1 && arg.front() == '-';
        if (!isOption) {
            (isTaking ? parsed.options[taking].operands : parsed.operands).push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true; // what follows are operands, of the option before it too
            continue;
        }
        const auto it = std::find_if(table.begin(), table.end(), [&](const Option& o) {
            return arg == o.name || (!o.shortName.empty() && arg == o.shortName);
        });
        if (it == table.end()) {
            if (parsed.error.empty())
                parsed.error = host::arg(translate("CommandLine", "unknown option '%1'"), {arg});
            isTaking = false;
            continue;
        }
        parsed.options.push_back({&*it, {}});
        if (!it->modifier) {
            taking = parsed.options.size() - 1;
            isTaking = !it->operands.empty();
        }
    }
    return parsed;
}

std::string optionLines(std::span<const Option> table) {
    auto head = [](const Option& o) {
        // Rows that are no option (an operand word such as "auto") stand at the left edge.
        std::string h = o.shortName.empty() ? (o.name.starts_with('-') ? "    " : "")
                                            : std::string(o.shortName) + ", ";
        h += o.name;
        if (!o.operands.empty())
            h += " " + std::string(o.operands);
        return h;
    };
    std::size_t width = 0;
    for (const Option& o : table)
        width = std::max(width, head(o).size());
    std::string text;
    for (const Option& o : table) {
        std::string h = head(o);
        h.resize(width, ' ');
        // A description of several lines goes on under its first.
        const std::string translated = translate("CommandLine", std::string(o.description).c_str());
        std::string_view description = translated;
        for (bool first = true;; first = false) {
            const auto end = description.find('\n');
            text += "  " + (first ? h : std::string(width, ' ')) + "  " +
                    std::string(description.substr(0, end)) + "\n";
            if (end == std::string_view::npos)
                break;
            description.remove_prefix(end + 1);
        }
    }
    return text;
}

Reply standardReply(const Parsed& parsed, std::string_view program, std::string_view usage,
                    std::string_view version) {
    Reply reply;
    reply.program = program;
    if (!parsed.error.empty()) {
        reply.done = true;
        reply.exitStatus = 2;
        reply.err = std::string(program) + ": " + parsed.error + "\n" +
                    host::arg(translate("CommandLine", "Try '%1 --help' for more information."),
                              {program}) +
                    "\n";
    } else if (parsed.has(kHelp.name)) {
        reply.done = true;
        reply.out = usage;
    } else if (parsed.has(kVersion.name)) {
        reply.done = true;
        reply.out = std::string(version) + "\n";
    }
    return reply;
}

int deliver(const Reply& reply) {
    // Straight to the descriptor, so that the failure is known here and nothing is left in a
    // buffer to fail again when the program ends.
    std::fflush(stdout);
    if (!writeRecords(STDOUT_FILENO, reply.out)) {
        const std::string message =
            fullStopped(InOutError::messageFor(InOutError::codeFromErrno(errno)));
        std::fprintf(stderr, "%s: %s\n", reply.program.c_str(), message.c_str());
        return 1;
    }
    std::fputs(reply.err.c_str(), stderr);
    return reply.exitStatus;
}

} // namespace host::cmdline
