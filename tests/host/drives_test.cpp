// Drives from mount tables, with a fake /sys tree deciding which devices are removable.

#include <host/fs/drives.h>
#include <support/sandbox.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using host::DriveKind;
using testsupport::Sandbox;

namespace {

// A desktop: the root disk, a second partition mounted twice, pseudo file systems, a USB
// stick, a CD, a network share and a RAM disk, with a blank in one mount point.
const char* const kMountInfo =
    "22 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
    "23 22 0:21 / /proc rw,nosuid shared:5 - proc proc rw\n"
    "24 22 0:22 / /sys rw,nosuid shared:6 - sysfs sysfs rw\n"
    "25 24 0:23 / /sys/fs/cgroup rw shared:7 - cgroup2 cgroup2 rw\n"
    "26 22 0:5 / /dev rw shared:2 - devtmpfs udev rw\n"
    "27 26 0:24 / /dev/pts rw shared:3 - devpts devpts rw\n"
    "28 22 0:25 / /run rw,nosuid shared:4 - tmpfs tmpfs rw\n"
    "29 22 8:3 / /home rw,relatime shared:8 - xfs /dev/sda3 rw\n"
    "30 22 8:3 /srv /srv rw,relatime shared:8 - xfs /dev/sda3 rw\n"
    "31 22 8:17 / /media/user/USB\\040STICK rw shared:9 - vfat /dev/sdb1 rw\n"
    "32 22 11:0 / /media/cdrom ro shared:10 - iso9660 /dev/sr0 ro\n"
    "33 22 0:50 / /mnt/share rw - nfs4 server:/export rw\n"
    "34 22 0:51 / /mnt/over rw - overlay overlay rw\n"
    "35 22 0:52 / /mnt/ssh rw - fuse.sshfs user@host: rw\n"
    "bad line without fields\n";

// A fake /sys: each disk folder holds its removable flag, partitions are subfolders without one,
// and sys/dev/block/<major>:<minor> links point at the partition folders, so a device number from
// the mount table leads to a partition whose parent disk carries the flag.
void makeSys(const Sandbox& sb) {
    // sda is fixed, sdb is removable; partitions carry no flag of their own.
    sb.writeFile("sys/block/sda/removable", "0\n");
    sb.makeDirs("sys/block/sda/sda2");
    sb.makeDirs("sys/block/sda/sda3");
    sb.writeFile("sys/block/sdb/removable", "1\n");
    sb.makeDirs("sys/block/sdb/sdb1");
    sb.makeDirs("sys/dev/block");
    fs::create_directory_symlink("../../block/sda/sda2", sb.path("sys/dev/block/8:2"));
    fs::create_directory_symlink("../../block/sda/sda3", sb.path("sys/dev/block/8:3"));
    fs::create_directory_symlink("../../block/sdb/sdb1", sb.path("sys/dev/block/8:17"));
}

// Letters follow the order of the kept mounts: proc, sysfs, cgroup2, devtmpfs and devpts give no
// drive, nor does the second mount of device 8:3 with /srv as its root, nor the line without
// fields. The \040 in the mount point becomes a blank; tmpfs is a RAM disk, iso9660 a CD, nfs4 and
// fuse.sshfs remote, overlay fixed, and vfat on 8:17 removable through the sdb flag.
TEST(Drives, ParseMountInfo) {
    Sandbox sb;
    makeSys(sb);
    const auto drives = host::parseMountInfo(kMountInfo, sb.path("sys"));
    const struct {
        char letter;
        const char* mountPoint;
        const char* fsType;
        DriveKind kind;
    } expected[] = {
        {'A', "/", "ext4", DriveKind::Fixed},
        {'B', "/run", "tmpfs", DriveKind::RamDisk},
        {'C', "/home", "xfs", DriveKind::Fixed},
        {'D', "/media/user/USB STICK", "vfat", DriveKind::Removable},
        {'E', "/media/cdrom", "iso9660", DriveKind::CdRom},
        {'F', "/mnt/share", "nfs4", DriveKind::Remote},
        {'G', "/mnt/over", "overlay", DriveKind::Fixed},
        {'H', "/mnt/ssh", "fuse.sshfs", DriveKind::Remote},
    };
    ASSERT_EQ(drives.size(), std::size(expected));
    for (size_t i = 0; i < drives.size(); ++i) {
        EXPECT_EQ(drives[i].letter, expected[i].letter) << i;
        EXPECT_EQ(drives[i].mountPoint, expected[i].mountPoint) << i;
        EXPECT_EQ(drives[i].fsType, expected[i].fsType) << i;
        EXPECT_EQ(drives[i].kind, expected[i].kind) << drives[i].mountPoint;
    }
    // The source column of the mount table is kept as given.
    EXPECT_EQ(drives[0].source, "/dev/sda2");
}

// Here the device number names a whole disk with no link, and its own folder under sys/dev/block
// holds the removable flag that decides the kind.
TEST(Drives, RemovableFlagOfTheDeviceItself) {
    Sandbox sb;
    sb.writeFile("sys/dev/block/179:0/removable", "1\n");
    const auto drives = host::parseMountInfo(
        "40 1 179:0 / /media/card rw - exfat /dev/mmcblk0 rw\n", sb.path("sys"));
    ASSERT_EQ(drives.size(), 1u);
    EXPECT_EQ(drives[0].kind, DriveKind::Removable);
}

TEST(Drives, ScanRoot) {
    // The root folder gives an empty scan root, and a trailing slash is dropped.
    EXPECT_EQ(host::scanRootFor("/"), "");
    EXPECT_EQ(host::scanRootFor("/home"), "/home");
    EXPECT_EQ(host::scanRootFor("/home/"), "/home");
}

// Reads this machine's live mount table, so the kind is checked only for common disk file systems;
// another root file system is left unchecked.
TEST(Drives, ThisMachinesRootIsAFixedDrive) {
    const auto drives = host::logicalDrives();
    ASSERT_FALSE(drives.empty());
    const auto root = std::find_if(drives.begin(), drives.end(),
                                   [](const host::Drive& d) { return d.mountPoint == "/"; });
    ASSERT_NE(root, drives.end());
    if (root->fsType == "ext4" || root->fsType == "overlay" || root->fsType == "xfs" ||
        root->fsType == "btrfs") {
        EXPECT_EQ(root->kind, DriveKind::Fixed);
    }
    // The proc pseudo file system must never appear as a drive.
    for (const auto& d : drives)
        EXPECT_NE(d.fsType, "proc");
}

} // namespace
