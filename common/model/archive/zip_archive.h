// Zip archives made and unpacked by the outside archiver (Debian's 7zz), for the backup and restore of
// system settings. The archiver is started from an argument list (no shell), the caller's thread waits
// for it (and the archiver is killed when that thread or this process ends), and its exit status decides
// success: only 0 counts; warnings (status 1, such as a source that could not be read) make an incomplete
// archive and count as failure.
//
//   TRyxMemoryStream zip;
//   if (createZipFromFilesInFolder(zipPath, settingsFolder, zip)) send(zip);
//   std::string target;                                   // empty: the folder of the zip file
//   if (!restoreSettingsFromZip(receivedZip, target, "settings.zip", limit)) ...
#pragma once

#include "common/base/streams/memory_stream.h"

#include <cstdint>
#include <string>

namespace vms_common::kova_core {

// File name of the archiver program.
inline constexpr const char* kArchiverName = "7zz";

// The archiver beside the running program when it is there, else the first one on the PATH, else the
// path beside the program (which then does not exist).
std::string archiverPath();
// True when something exists at archiverPath(); otherwise logs "7z does not exist at: <path>".
bool archiverExists();

// Packs the folder itself (the archive's one top entry is the folder) into zipFile, replacing an
// existing file, and loads the archive into stream. False, with the stream unchanged and no zip file
// left behind, when the archiver is missing, cannot start or fails.
bool createZipFromFolder(const std::string& zipFile, const std::string& folder, TRyxMemoryStream& stream);
// The same for the folder's contents: the archive has no top folder.
bool createZipFromFilesInFolder(const std::string& zipFile, const std::string& folder, TRyxMemoryStream& stream);

// Unpacks the one member named `member` at the top of zipFile into target, overwriting without asking;
// nothing else of the archive is written. A member that unpacks to more than sizeLimit bytes fails (the
// archiver cannot write past it, so an archive that expands enormously cannot fill the disk; what it wrote
// may be left for the caller to remove). An empty target becomes the folder of zipFile (the caller sees
// it). False for an empty zipFile or member, a missing archiver, a failed start or a failing archiver.
bool restoreSettingsFromZip(const std::string& zipFile, std::string& target, const std::string& member,
                            uint64_t sizeLimit);

}  // namespace vms_common::kova_core
