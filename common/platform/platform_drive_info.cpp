/*
 * Finds the volume behind a path by combining three sources: the file system for the nearest
 * existing folder and the sizes, the mount table for the mount that holds that folder, and sysfs
 * for the removable mark. The folder is resolved first because both the size query and the
 * comparison with mount points work on its real path. The shorter driveInfo overload only supplies
 * the live mount table and sysfs root to the longer one.
 */
#include "common/platform/platform_drive_info.h"

#include <sys/statvfs.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

namespace vexor::platform {

namespace {

namespace fs = std::filesystem;

struct DriveMountEntry {
    std::string mountPoint;
    std::string fileSystemType;
    std::string deviceNumber;
};

// Mount points escape blanks, tabs, line breaks and backslashes as three octal digits ("\040").
std::string driveUnescapeMountPath(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash with fewer than three characters after it cannot be an escape and is copied
        // as it stands.
        if (text[i] == '\\' && i + 3 < text.size()) {
            const std::string digits = text.substr(i + 1, 3);
            bool octal = digits.size() == 3;
            for (char c : digits) {
                octal = octal && c >= '0' && c <= '7';
            }
            if (octal) {
                // Each digit carries three bits: "\040" gives 0, 4 << 3 and 0, which is 32, a
                // blank.
                out += static_cast<char>(((digits[0] - '0') << 6) | ((digits[1] - '0') << 3) | (digits[2] - '0'));
                i += 3;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// One line: "36 35 98:0 /root /mnt/point rw,noatime master:1 - ext3 /dev/root rw"; optional fields end at
// the lone "-". False for a line that does not have that shape.
bool driveParseMountLine(const std::string& line, DriveMountEntry& entry)
{
    std::istringstream words(line);
    std::vector<std::string> fields;
    for (std::string word; words >> word;) {
        fields.push_back(word);
    }
    if (fields.size() < 7) {
        return false;
    }
    // The first six fields are fixed, so the search starts after them. In the sample line field 6
    // is "master:1", field 7 the "-" and field 8 the type "ext3".
    size_t separator = 6;
    while (separator < fields.size() && fields[separator] != "-") {
        ++separator;
    }
    if (separator + 1 >= fields.size()) {
        return false;
    }
    entry.deviceNumber = fields[2];
    entry.mountPoint = driveUnescapeMountPath(fields[4]);
    entry.fileSystemType = fields[separator + 1];
    return !entry.mountPoint.empty() && entry.mountPoint[0] == '/';
}

bool driveMountHolds(const std::string& mountPoint, const std::string& path)
{
    // The root needs its own case: the boundary test below would look for a slash at index 1 and
    // refuse "/home".
    if (mountPoint == "/") {
        return true;
    }
    if (path.compare(0, mountPoint.size(), mountPoint) != 0) {
        return false;
    }
    // The match must end at a folder boundary: "/mnt/a" holds "/mnt/a" and "/mnt/a/b" but not
    // "/mnt/ab".
    return path.size() == mountPoint.size() || path[mountPoint.size()] == '/';
}

// The result tells whether a mark could be read, the flag what it says; on false the flag is
// unchanged, so the caller can try another file.
bool driveReadFlag(const fs::path& file, bool& flag)
{
    std::ifstream in(file);
    std::string word;
    if (!(in >> word)) {
        return false;
    }
    flag = word == "1";
    return true;
}

// A file that cannot be opened gives an empty text, in which no mount is found.
std::string driveReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::string nearestExistingFolder(const std::string& path)
{
    if (path.empty() || path[0] != '/') {
        return {};
    }
    fs::path candidate = fs::path(path).lexically_normal();
    std::error_code error;
    while (true) {
        if (fs::is_directory(candidate, error)) {
            const fs::path resolved = fs::canonical(candidate, error);
            return error ? std::string() : resolved.string();
        }
        // Only the root is left once no relative part remains. Its parent is itself, so without
        // this exit the loop would not end.
        if (!candidate.has_relative_path()) {
            return {};
        }
        candidate = candidate.parent_path();
    }
}

DriveMedium driveMedium(const std::string& fileSystemType, const std::string& deviceNumber,
                        const std::string& sysfsRoot)
{
    static const char* const networkTypes[] = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "sshfs", "fuse.sshfs", "9p"};
    for (const char* type : networkTypes) {
        if (fileSystemType == type) {
            return DriveMedium::network;
        }
    }
    if (fileSystemType == "iso9660" || fileSystemType == "udf") {
        return DriveMedium::optical;
    }
    // The number becomes a single path component below dev/block, so one that contains a slash is
    // not looked up.
    if (!deviceNumber.empty() && deviceNumber.find('/') == std::string::npos) {
        std::error_code error;
        const fs::path link = fs::path(sysfsRoot) / "dev" / "block" / deviceNumber;
        // The link has to be resolved first: the parent of the resolved folder is the whole disk,
        // while the parent of the link is just dev/block.
        const fs::path device = fs::canonical(link, error);
        if (!error) {
            bool removable = false;
            // A partition has no mark of its own; its whole disk is the folder above it.
            if (driveReadFlag(device / "removable", removable) ||
                driveReadFlag(device.parent_path() / "removable", removable)) {
                if (removable) {
                    return DriveMedium::removable;
                }
            }
        }
    }
    return DriveMedium::hardDisk;
}

int driveInfo(const std::string& path, const std::string& mountInfoText, const std::string& sysfsRoot, DriveInfo& out)
{
    // Cleared first, so a failed call leaves no values of an earlier one. When the size query
    // fails, existingPath is already set.
    out = DriveInfo{};
    const std::string existing = nearestExistingFolder(path);
    if (existing.empty()) {
        return ENOENT;
    }
    out.existingPath = existing;
    struct statvfs vfs {};
    if (statvfs(existing.c_str(), &vfs) != 0) {
        return errno;
    }
    // Block counts are in units of f_frsize; f_bsize stands in when that is reported as zero.
    const uint64_t unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    out.totalBytes = static_cast<uint64_t>(vfs.f_blocks) * unit;
    out.availableBytes = static_cast<uint64_t>(vfs.f_bavail) * unit;

    // The longest mount point that holds the folder; of equal ones the later, which is mounted over.
    std::istringstream lines(mountInfoText);
    DriveMountEntry best;
    bool found = false;
    for (std::string line; std::getline(lines, line);) {
        DriveMountEntry entry;
        if (!driveParseMountLine(line, entry) || !driveMountHolds(entry.mountPoint, existing)) {
            continue;
        }
        // For "/media/stick/exports", "/" (1 character) gives way to "/media/stick" (12). Two
        // holders of equal length are the same mount point, so >= lets the later line win.
        if (!found || entry.mountPoint.size() >= best.mountPoint.size()) {
            best = entry;
            found = true;
        }
    }
    // Without a matching mount the call still succeeds: the sizes are valid, while the medium
    // stays unknown and the mount texts empty.
    if (found) {
        out.mountPoint = best.mountPoint;
        out.fileSystemType = best.fileSystemType;
        out.deviceNumber = best.deviceNumber;
        out.medium = driveMedium(best.fileSystemType, best.deviceNumber, sysfsRoot);
    }
    return 0;
}

int driveInfo(const std::string& path, DriveInfo& out)
{
    return driveInfo(path, driveReadFile("/proc/self/mountinfo"), "/sys", out);
}

}  // namespace vexor::platform
