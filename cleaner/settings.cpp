/*
 * Implements the settings rules declared beside it. It maps a folder tag to its value name, turns
 * the kilobyte total into the status bar's text, adds to that total without leaving 32 bits and
 * reads the stored options. addToCleanedTotal and storedSystemFolderOptions open the settings key
 * under the machine root themselves and go no further when it cannot be opened.
 */
#include "settings.h"

#include <host/registry.h>
#include <host/translate.h>

#include <algorithm>
#include <charconv>
#include <limits>

namespace nimbrel::settings {

std::string_view systemFolderValueName(int tag) {
    switch (tag) {
    case 1:
        return kTemp;
    case 2:
        return kRecent;
    case 3:
        return kCache;
    case 4:
        return kHistory;
    case 5:
        return kCookies;
    default:
        // Any tag outside 1 to 5 gives an empty name.
        return {};
    }
}

std::string formatCleanedTotal(std::int32_t kilobytes, std::string_view decimalSeparator) {
    // A megabyte here is 1000 kilobytes, cut (not rounded) to one decimal.
    const double megabytes = static_cast<double>(kilobytes / 100) / 10.0;
    char buf[64];
    const auto res =
        std::to_chars(buf, buf + sizeof buf, megabytes, std::chars_format::general, 15);
    // In general format with 15 digits a whole number prints without a point. For example 12000
    // kilobytes gives 12 and the text "12", so no separator is put in.
    std::string shown(buf, res.ptr);
    if (const auto point = shown.find('.'); point != std::string::npos)
        shown.replace(point, 1, decimalSeparator);
    return host::arg(host::translate("Units", "%1MB"), {shown});
}

std::int32_t addKilobytes(std::int32_t total, std::int64_t kilobytes) noexcept {
    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
    // Clamped first, so that the sum itself cannot overflow.
    const std::int64_t sum = std::int64_t{total} + std::clamp(kilobytes, 2 * lo, 2 * hi);
    // For example a total of 2,000,000,000 plus 500,000,000 sums to 2,500,000,000 in 64 bits and
    // comes back as 2,147,483,647.
    return static_cast<std::int32_t>(std::clamp(sum, lo, hi));
}

void addToCleanedTotal(std::int64_t kilobytes, const std::function<void(std::int32_t)>& show) {
    host::Registry reg(host::RootKey::LocalMachine);
    if (!reg.openKey(kKeyPath, false))
        return;
    const std::int32_t total = addKilobytes(reg.readInteger(kCleaned), kilobytes);
    if (show)
        show(total);
    reg.writeInteger(kCleaned, total);
}

std::array<bool, 5> storedSystemFolderOptions() {
    std::array<bool, 5> ticked{};
    host::Registry reg(host::RootKey::LocalMachine);
    if (!reg.openKey(kKeyPath, false) || reg.valueNames().size() != kValueCount)
        return ticked;
    for (int tag = 1; tag <= 5; ++tag)
        ticked[static_cast<std::size_t>(tag - 1)] = reg.readBool(systemFolderValueName(tag));
    reg.readBool(kStClean);
    reg.readInteger(kCleaned);
    return ticked;
}

std::string startupCommand(std::string_view programPath) {
    std::string command = "\"";
    command += programPath;
    // The quotes keep a program path that holds blanks as one word before the argument.
    command += "\" auto";
    return command;
}

} // namespace nimbrel::settings
