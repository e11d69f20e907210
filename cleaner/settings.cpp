#include "settings.h"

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
        return {};
    }
}

std::string formatCleanedTotal(std::int32_t kilobytes, std::string_view decimalSeparator) {
    // A megabyte here is 1000 kilobytes, cut (not rounded) to one decimal.
    const double megabytes = static_cast<double>(kilobytes / 100) / 10.0;
    char buf[64];
    const auto res =
        std::to_chars(buf, buf + sizeof buf, megabytes, std::chars_format::general, 15);
    std::string shown(buf, res.ptr);
    if (const auto point = shown.find('.'); point != std::string::npos)
        shown.replace(point, 1, decimalSeparator);
    return shown + "MB";
}

std::int32_t addKilobytes(std::int32_t total, std::int32_t kilobytes) noexcept {
    const std::int64_t sum = std::int64_t{total} + kilobytes;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        sum, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

std::string startupCommand(std::string_view programPath) {
    std::string command = "\"";
    command += programPath;
    command += "\" auto";
    return command;
}

} // namespace nimbrel::settings
