#pragma once
// Drives are the mounted file systems of /proc/self/mountinfo. Letters A, B, C... are given in
// mount order to file systems with a real root (pseudo file systems take none); a file system
// mounted at several places counts once.

#include <string>
#include <string_view>
#include <vector>

namespace host {

enum class DriveKind { Unknown, NoRootDir, Removable, Fixed, Remote, CdRom, RamDisk };

struct Drive {
    char letter = 0;
    std::string mountPoint; // "/", "/home"
    std::string fsType;
    std::string source;
    DriveKind kind = DriveKind::Unknown;
};

// sysRoot is where /sys lives (tests pass a fake tree to decide removable devices).
std::vector<Drive> parseMountInfo(std::string_view mountinfo, const std::string& sysRoot = "/sys");
std::vector<Drive> logicalDrives(); // from /proc/self/mountinfo

// The path handed to the scan for a mount point: without a trailing "/" ("" for "/").
std::string scanRootFor(std::string_view mountPoint);

} // namespace host
