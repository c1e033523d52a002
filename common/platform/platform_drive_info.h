// The volume that holds a path: its kind of medium, its size and what is still free on it, for the export's
// destination check. Any absolute path works, also one whose last folders do not exist yet: its nearest
// existing ancestor is asked.
//
//   vexor::platform::DriveInfo drive;
//   if (vexor::platform::driveInfo("/media/stick/exports/new", drive) == 0 &&
//       drive.medium == vexor::platform::DriveMedium::removable) { ... drive.availableBytes ... }
//
// The medium comes from the mount table of this process (/proc/self/mountinfo): network file systems are
// network locations, optical-disc file systems optical discs, a block device that the kernel marks
// removable (sysfs) removable media, anything else a hard disk. Nothing here logs.
#pragma once

#include <cstdint>
#include <string>

namespace vexor::platform {

enum class DriveMedium {
    unknown,
    hardDisk,
    removable,
    network,
    optical,
};

struct DriveInfo {
    DriveMedium medium = DriveMedium::unknown;
    uint64_t totalBytes = 0;
    // What an unprivileged process can still write (statvfs f_bavail).
    uint64_t availableBytes = 0;
    // The nearest existing folder of the path, as asked.
    std::string existingPath;
    // The mount that holds it: its mount point, file system type ("ext4", "nfs4", "fuse.sshfs") and device
    // number ("8:17").
    std::string mountPoint;
    std::string fileSystemType;
    std::string deviceNumber;
};

// The volume of the path. Returns 0, ENOENT when the path is not absolute or has no existing ancestor, or
// the errno of the size query; the medium stays unknown when the mount table cannot be read.
int driveInfo(const std::string& path, DriveInfo& out);

// The same with the mount table's text and the sysfs root given (tests: fixtures of both); the size is
// still asked of the real file system.
int driveInfo(const std::string& path, const std::string& mountInfoText, const std::string& sysfsRoot, DriveInfo& out);

// The medium of one mount: by its file system type, then by the removable mark of its block device below
// sysfsRoot ("/sys": "/sys/dev/block/8:17/removable", or that of the whole disk for a partition).
DriveMedium driveMedium(const std::string& fileSystemType, const std::string& deviceNumber,
                        const std::string& sysfsRoot);

// The nearest existing folder of an absolute path (the path itself when it is one), resolved through
// symbolic links; empty when there is none or the path is relative.
std::string nearestExistingFolder(const std::string& path);

}  // namespace vexor::platform
