#pragma once
// The settings key of the cleaner and the rules around it: where the key lies, the names of its
// eight values, how the cleaned total is shown and how kilobytes are added to it.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace nimbrel::settings {

// Under the machine root.
inline constexpr std::string_view kKeyPath = "\\Software\\Brelund\\Nimbrel";
// The machine's start-up programs (the desktop's autostart folder) and our entry there.
inline constexpr std::string_view kRunKeyPath =
    "\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr std::string_view kRunValueName = "Nimbrel";
// Under the user root: where the desktop records its special folders.
inline constexpr std::string_view kShellFoldersKeyPath =
    "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

inline constexpr std::string_view kInstallDir = "InstallDir";
inline constexpr std::string_view kTemp = "Temp";
inline constexpr std::string_view kRecent = "Recent";
inline constexpr std::string_view kCache = "Cache";
inline constexpr std::string_view kHistory = "History";
inline constexpr std::string_view kCookies = "Cookies";
inline constexpr std::string_view kStClean = "StClean";
inline constexpr std::string_view kCleaned = "Cleaned";

// A complete key holds exactly this many values.
inline constexpr std::size_t kValueCount = 8;

// The option value of a system folder by its tag: 1 Temp, 2 Recent, 3 Cache, 4 History,
// 5 Cookies. The same names are the Shell Folders values of tags 2 to 5.
std::string_view systemFolderValueName(int tag);

// The cleaned total as the status bar shows it: kilobytes div 100, divided by 10, in general
// format with the given decimal separator, then "MB" ("12.3MB" for 12345 with "."), the unit
// as the user's language writes it.
std::string formatCleanedTotal(std::int32_t kilobytes, std::string_view decimalSeparator);

// Adds kilobytes to a total kept as a signed 32-bit number; a sum beyond the range stays at its
// limit instead of wrapping round to the other sign. This is the one place where kilobytes are
// cut to 32 bits: a run sums the kilobytes it removes in 64 bits (no run can wrap that sum), and
// the sum stops at the limit when it is added to the cleaned total.
std::int32_t addKilobytes(std::int32_t total, std::int64_t kilobytes) noexcept;

// Adds the kilobytes of a run to the cleaned total kept in the settings key: reads `Cleaned`,
// adds by addKilobytes, hands the new total to `show` and then writes it. The key stays locked
// from the read to the write, so no other process's update is lost. A key that cannot be opened
// changes nothing and calls nothing; a value that cannot be read or written raises the
// registry's error.
void addToCleanedTotal(std::int64_t kilobytes,
                       const std::function<void(std::int32_t total)>& show = {});

// The system folders a start of the program finds ticked, tags 1 to 5, read as the start reads
// them but writing nothing: none when the key is not complete (the start writes the initial
// values then), else Temp to Cookies, StClean and Cleaned are read in this order and a value
// that cannot be read raises the registry error the start raises.
std::array<bool, 5> storedSystemFolderOptions();

// The command of the start-up entry: the quoted program path, a blank and "auto".
std::string startupCommand(std::string_view programPath);

} // namespace nimbrel::settings
