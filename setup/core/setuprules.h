#pragma once
// The setup program's plain rules: the mode by its own file name, the lines of the licence
// text, the installed file set (what setup copies from the distribution folder and where it
// goes), the cleaner's list files and the program of a start-up command.

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel::setup {

// True (installer mode) when the file name, ASCII upper-cased, is "SETUP.EXE".
bool isInstallerName(const std::string& ownFileName);

// Splits a text file into lines ended by CR, LF or CR LF (a last line needs no end).
std::vector<std::string> splitTextLines(const std::string& bytes);

// Whether a text's author broke it into lines to be read as they are: no line is longer than 80
// characters (UTF-8). A text written a paragraph a line has longer ones, which wrap to the window.
bool isHardWrapped(const std::vector<std::string>& lines);

struct InstalledFile {
    std::string_view source;     // bare name in the distribution folder
    std::string_view targetName; // name in the target folder
    bool intoWindowsDirectory;   // false: the installation folder
};

// In copy order.
inline constexpr std::array<InstalledFile, 6> installedFiles{{
    {"Nimbrel.ex_", "Nimbrel.exe", false},
    {"Nimbrel.hl_", "Nimbrel.hlp", false},
    {"Nimbrel.cn_", "Nimbrel.cnt", false},
    {"License.txt", "License.txt", false},
    {"Readme.txt", "Readme.txt", false},
    {"Setup.exe", "NBUnInst.exe", true},
}};

} // namespace nimbrel::setup
