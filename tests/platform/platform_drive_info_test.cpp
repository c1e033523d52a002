/*
 * Tests how a path is turned into a drive's free space, file system type and medium. The one-path
 * form of driveInfo runs against the live system, with df as the reference. The longer form takes
 * a mount table as text and a sysfs folder, so driveMakeDisk and a hand-written table can stand
 * for disks, sticks and network shares. There the path picks a mount line, the line's device
 * number leads into the sysfs tree, and the disk's removable file settles the medium.
 */
#include "common/platform/platform_drive_info.h"

#include "tests/common/test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace vp = vexor::platform;
using vexor::test::TempDir;
using vexor::test::writeFile;

namespace {

// The free bytes df reports for a folder, or -1 when df cannot be run.
long long driveDfAvailable(const std::string& folder)
{
    // The -B1 option asks for plain bytes, and tail drops the heading line that df prints first.
    const std::string command = "df -B1 --output=avail '" + folder + "' | tail -1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return -1;
    }
    char line[128] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    pclose(pipe);
    // popen succeeds even if the shell cannot find df; the missing output line is what then gives
    // -1.
    return read ? std::atoll(line) : -1;
}

// A sysfs tree as the kernel lays it out: /sys/dev/block/<major:minor> links into /sys/devices, where a
// partition's folder lies inside its disk's, and only the disk carries "removable".
void driveMakeDisk(const std::string& sysfs, const std::string& disk, const std::string& diskNumber,
                   const std::string& partitionNumber, bool removable)
{
    namespace fs = std::filesystem;
    // A partition link such as 8:17 resolves to block/sdb/sdb1, which has no removable file. The
    // answer lies one level up, in block/sdb, so a lookup has to go from the partition to its
    // parent.
    const fs::path diskFolder = fs::path(sysfs) / "devices" / "pci0000:00" / "block" / disk;
    fs::create_directories(diskFolder / (disk + "1"));
    writeFile((diskFolder / "removable").string(), removable ? "1\n" : "0\n");
    writeFile((diskFolder / (disk + "1") / "partition").string(), "1\n");
    fs::create_directories(fs::path(sysfs) / "dev" / "block");
    fs::create_symlink(diskFolder, fs::path(sysfs) / "dev" / "block" / diskNumber);
    fs::create_symlink(diskFolder / (disk + "1"), fs::path(sysfs) / "dev" / "block" / partitionNumber);
}

}  // namespace

TEST(DriveInfo, FreeBytesOfDevShmMatchDf)
{
    vp::DriveInfo drive;
    ASSERT_EQ(vp::driveInfo("/dev/shm", drive), 0);
    const long long df = driveDfAvailable("/dev/shm");
    ASSERT_GE(df, 0);
    const long long difference = static_cast<long long>(drive.availableBytes) - df;
    // Other processes may use /dev/shm between the two readings, so a difference of up to 1 MiB
    // either way is accepted.
    EXPECT_LE(std::llabs(difference), 1024LL * 1024LL) << drive.availableBytes << " vs df " << df;
    EXPECT_GT(drive.totalBytes, 0u);
    EXPECT_EQ(drive.mountPoint, "/dev/shm");
    EXPECT_EQ(drive.fileSystemType, "tmpfs");
    EXPECT_EQ(drive.medium, vp::DriveMedium::hardDisk);
}

TEST(DriveInfo, PathBelowMissingFoldersTakesItsNearestExistingAncestor)
{
    TempDir dir;
    vp::DriveInfo drive;
    ASSERT_EQ(vp::driveInfo(dir.path() + "/not/yet/there", drive), 0);
    // The expected path is canonical because the temporary folder itself may be reached through a
    // link, while driveInfo reports the resolved path.
    EXPECT_EQ(drive.existingPath, std::filesystem::canonical(dir.path()).string());
    EXPECT_GT(drive.availableBytes, 0u);

    // The same structure still holds the figures of the call before, so the two checks below show
    // that a failed call clears it.
    EXPECT_EQ(vp::driveInfo("relative/path", drive), ENOENT);
    EXPECT_EQ(drive.availableBytes, 0u);
    EXPECT_EQ(drive.medium, vp::DriveMedium::unknown);
}

TEST(DriveInfo, MediumOfEachMountFromMountInfoAndSysfs)
{
    TempDir root;
    const std::string sysfs = root.file("sys");
    // Two disks that differ in their removable mark, each with one partition: sda is fixed and sdb
    // removable.
    driveMakeDisk(sysfs, "sda", "8:0", "8:1", false);
    driveMakeDisk(sysfs, "sdb", "8:16", "8:17", true);

    // The export folders, one per mount; the mount table names their folders (with a blank, escaped).
    const std::string base = std::filesystem::canonical(root.path()).string();
    for (const char* name : {"disk", "stick", "nas", "ssh", "dvd", "blu ray", "share"}) {
        std::filesystem::create_directories(base + "/" + name + "/sub");
    }
    // The third field is the device number and the fifth the mount point. Optional fields such as
    // shared:1 may be absent, as on the nas line, so the type has to be found after the lone
    // hyphen and not by counting. The last line has no such structure and must not spoil the
    // others.
    const std::string table = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                              "30 22 8:17 / " +
                              base +
                              "/stick rw,nosuid shared:9 - vfat /dev/sdb1 rw\n"
                              "31 22 0:50 / " +
                              base +
                              "/nas rw - nfs4 server:/export rw\n"
                              "32 22 0:51 / " +
                              base +
                              "/ssh rw - fuse.sshfs user@host:/ rw\n"
                              "33 22 11:0 / " +
                              base +
                              "/dvd ro - iso9660 /dev/sr0 ro\n"
                              "34 22 11:1 / " +
                              base +
                              "/blu\\040ray ro - udf /dev/sr1 ro\n"
                              "35 22 0:52 / " +
                              base +
                              "/share rw - cifs //srv/share rw\n"
                              "36 22 0:53 / " +
                              base +
                              "/share rw - 9p host0 rw\n"
                              "broken line\n";
    struct Case {
        const char* folder;
        vp::DriveMedium medium;
        const char* type;
    };
    // The disk folder has no mount line of its own, so it falls to the root line, 8:1 and ext4.
    // The stick folder matches both the root line and its own; the longer mount point wins and
    // 8:17 leads to the removable sdb.
    const Case cases[] = {
        {"disk/sub", vp::DriveMedium::hardDisk, "ext4"},
        {"stick/sub", vp::DriveMedium::removable, "vfat"},
        {"nas/sub/new", vp::DriveMedium::network, "nfs4"},
        {"ssh", vp::DriveMedium::network, "fuse.sshfs"},
        {"dvd/sub", vp::DriveMedium::optical, "iso9660"},
        {"blu ray/sub", vp::DriveMedium::optical, "udf"},
        // Mounted over: the later mount of one point is the one that holds the files.
        {"share/sub", vp::DriveMedium::network, "9p"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        vp::DriveInfo drive;
        // All these folders really lie on one file system, so the differing types and media can
        // come from the table alone. The path nas/sub/new does not exist and is judged by nas/sub.
        ASSERT_EQ(vp::driveInfo(base + "/" + c.folder, table, sysfs, drive), 0);
        EXPECT_EQ(drive.medium, c.medium);
        EXPECT_EQ(drive.fileSystemType, c.type);
    }
    // A whole removable disk, without partitions, is marked itself.
    EXPECT_EQ(vp::driveMedium("vfat", "8:16", sysfs), vp::DriveMedium::removable);
    // The whole disk sda has its own removable file, holding 0, so the mere presence of that file
    // does not make a disk removable.
    EXPECT_EQ(vp::driveMedium("ext4", "8:0", sysfs), vp::DriveMedium::hardDisk);
    // No block device behind the number (tmpfs, overlay): a hard disk.
    EXPECT_EQ(vp::driveMedium("tmpfs", "0:45", sysfs), vp::DriveMedium::hardDisk);
}
