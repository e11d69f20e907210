/*
 * Builds drive letters from a mount table in the /proc/self/mountinfo format. Each line is split
 * into fields. Pseudo file systems and further mounts of an already seen device are dropped, and
 * the rest get letters from A onward in table order, with mount point, type, source and a kind.
 * The kind comes from the file system type and, for local disk types, from sysfs "removable" flags
 * under sysRoot. logicalDrives reads the live table, while parseMountInfo takes the text and sysfs
 * root as arguments.
 */
#include "drives.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <utility>

namespace host {

namespace {

// File systems without a real root: kernel interfaces and helpers. They take no letter.
bool isPseudo(std::string_view type) {
    // Compared with the type by exact string equality.
    static const char* const kPseudo[] = {"proc",
                                          "sysfs",
                                          "cgroup",
                                          "cgroup2",
                                          "devpts",
                                          "devtmpfs",
                                          "securityfs",
                                          "debugfs",
                                          "tracefs",
                                          "pstore",
                                          "bpf",
                                          "mqueue",
                                          "hugetlbfs",
                                          "configfs",
                                          "fusectl",
                                          "binfmt_misc",
                                          "autofs",
                                          "efivarfs",
                                          "selinuxfs",
                                          "rpc_pipefs",
                                          "nsfs",
                                          "nfsd",
                                          "fuse.gvfsd-fuse",
                                          "fuse.portal",
                                          "fuse.lxcfs",
                                          "ramfs-internal",
                                          "sockfs",
                                          "pipefs",
                                          "anon_inodefs"};
    return std::any_of(std::begin(kPseudo), std::end(kPseudo),
                       [&](const char* p) { return type == p; });
}

bool isOneOf(std::string_view type, std::initializer_list<std::string_view> list) {
    return std::find(list.begin(), list.end(), type) != list.end();
}

bool isRemote(std::string_view type) {
    return isOneOf(type,
                   {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "ceph", "glusterfs",
                    "9p", "lustre", "davfs", "fuse.sshfs", "fuse.rclone", "fuse.glusterfs",
                    "fuse.davfs", "fuse.s3fs", "fuse.smbnetfs", "fuse.curlftpfs"});
}

bool isLocalDisk(std::string_view type) {
    return isOneOf(type,
                   {"ext2",  "ext3",     "ext4",     "xfs",    "btrfs",   "f2fs",    "vfat",
                    "msdos", "exfat",    "ntfs",     "ntfs3",  "fuseblk", "zfs",     "overlay",
                    "jfs",   "reiserfs", "bcachefs", "nilfs2", "hfs",     "hfsplus", "minix"});
}

// The mount table escapes blanks, tabs, newlines and backslashes as three octal digits.
std::string unescape(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const auto octal = [&](size_t k) { return s[k] >= '0' && s[k] <= '7'; };
        // Only a backslash followed by three octal digits is decoded: "\040" gives 0*64 + 4*8 + 0
        // = 32, a space. Anything shorter is copied as it stands.
        if (s[i] == '\\' && i + 3 < s.size() && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
            out.push_back(
                static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0')));
            // Skips two digits here; the loop's ++i skips the third.
            i += 3;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

bool readsOne(const std::string& path) {
    std::ifstream in(path);
    int value = 0;
    // False when the file is missing or does not begin with a number.
    return in >> value && value == 1;
}

// A block device whose own "removable" flag, or its parent disk's, is 1.
bool isRemovableDevice(std::string_view majMin, const std::string& sysRoot) {
    // A device with major number 0 has no block device entry, so it is never removable.
    if (majMin.empty() || majMin.substr(0, 2) == "0:")
        return false;
    const std::string dev = sysRoot + "/dev/block/" + std::string(majMin);
    // When majMin names a partition, "/../removable" reads the flag of the disk that holds it.
    return readsOne(dev + "/removable") || readsOne(dev + "/../removable");
}

DriveKind kindOf(std::string_view type, std::string_view majMin, const std::string& sysRoot) {
    // Order matters: RAM and optical types are settled first, and any type beginning with "nfs"
    // counts as remote even if unlisted.
    if (type == "tmpfs" || type == "ramfs")
        return DriveKind::RamDisk;
    if (type == "iso9660" || type == "udf")
        return DriveKind::CdRom;
    if (isRemote(type) || type.substr(0, 4) == "nfs")
        return DriveKind::Remote;
    // Only listed local disk types consult sysfs; every other type is Unknown.
    if (isLocalDisk(type))
        return isRemovableDevice(majMin, sysRoot) ? DriveKind::Removable : DriveKind::Fixed;
    return DriveKind::Unknown;
}

std::vector<std::string_view> splitBlanks(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t pos = 0;
    while (pos < line.size()) {
        // Only spaces separate fields; blanks inside fields arrive escaped and are decoded later.
        const size_t start = line.find_first_not_of(' ', pos);
        if (start == std::string_view::npos)
            break;
        size_t end = line.find(' ', start);
        if (end == std::string_view::npos)
            end = line.size();
        fields.push_back(line.substr(start, end - start));
        pos = end;
    }
    return fields;
}

} // namespace

std::vector<Drive> parseMountInfo(std::string_view mountinfo, const std::string& sysRoot) {
    std::vector<Drive> drives;
    std::set<std::string> seenDevices;
    char letter = 'A';
    size_t pos = 0;
    // At most 26 drives: parsing stops once 'Z' has been given out.
    while (pos < mountinfo.size() && letter <= 'Z') {
        size_t end = mountinfo.find('\n', pos);
        if (end == std::string_view::npos)
            end = mountinfo.size();
        const std::string_view line = mountinfo.substr(pos, end - pos);
        pos = end + 1;
        // id parent maj:min root mount-point options [optional...] - type source super-options
        const auto f = splitBlanks(line);
        const auto dash = std::find(f.begin(), f.end(), std::string_view("-"));
        // A line needs six fixed fields before "-" and a type and source after it; other lines are
        // skipped.
        if (f.size() < 5 || dash == f.end() || dash - f.begin() < 6 || f.end() - dash < 3)
            continue;
        const std::string_view majMin = f[2];
        const std::string type = unescape(dash[1]);
        if (isPseudo(type))
            continue;
        // Keyed by maj:min, so the first mount of a device keeps the letter. Pseudo types are
        // filtered first, so they never claim a device.
        if (!seenDevices.insert(std::string(majMin)).second)
            continue; // the same file system mounted again
        Drive d;
        // The letter advances only for kept mounts, so letters have no gaps.
        d.letter = letter++;
        d.mountPoint = unescape(f[4]);
        d.fsType = type;
        d.source = unescape(dash[2]);
        d.kind = kindOf(type, majMin, sysRoot);
        drives.push_back(std::move(d));
    }
    return drives;
}

std::vector<Drive> logicalDrives() {
    std::ifstream in("/proc/self/mountinfo", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // An unreadable table yields empty text and so an empty list.
    return parseMountInfo(text.str());
}

std::string scanRootFor(std::string_view mountPoint) {
    // Trailing slashes are stripped: "/mnt/usb/" gives "/mnt/usb", and "/" gives the empty string.
    while (!mountPoint.empty() && mountPoint.back() == '/')
        mountPoint.remove_suffix(1);
    return std::string(mountPoint);
}

} // namespace host
