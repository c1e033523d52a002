// The safe forms of outside texts that become parts of export paths: device names in the export's file
// names, a person's reference as a sub-folder, and a user scheme's export folder; and names built from
// user text cut to the file system's 255 bytes in whole characters.
//
//   exportSafeName("Gate <East>/../x")    // "Gate East..x"
//   exportSafePath("/home/op/../Exports/") // "/home/op/Exports/"
#pragma once

#include "client/export/video/export_format.h"

#include <cstddef>
#include <string>
#include <vector>

// The text without the characters a file name cannot hold on the operators' systems (< > : " / \ « » ?
// * |), without control characters, and without leading dots (so never "." or "..").
std::string exportSafeName(const std::string& text);

// A suffix from a macro or a server's tag title as part of one file name: no '/', '\\', NUL or control
// characters, no leading dots.
std::string exportSafeSuffix(const std::string& suffix);

// A folder path from outside: "\" read as "/", control characters dropped, and the parts "." and ".."
// dropped, so the path cannot climb out of the folder it names. A leading and a trailing "/" stay.
std::string exportSafePath(const std::string& path);

// ---- Names within the file system's limit

// The longest file or folder name the file systems take (NAME_MAX), in bytes.
constexpr size_t kExportNameLimit = 255;
// What an archive adds to a name it packs (a folder or, in the clip format, each file): ".zip".
constexpr size_t kExportArchiveSuffix = 4;

// The text cut to at most maxBytes bytes, never inside a UTF-8 character (a cut lead byte takes its
// continuation bytes with it).
std::string exportCutUtf8(const std::string& text, size_t maxBytes);

// One piece of a name: fixed pieces (time stamps, numbers, the extension) always stay whole; a piece
// from user text is cut, with its separator going when nothing of it is left.
struct ExportNamePart {
    std::string separator;  // before the text, e.g. "_"
    std::string text;
    bool fromUser = false;
};

// The pieces joined; where that would exceed kExportNameLimit - reserve bytes, the user pieces are cut
// from the last one backwards. shortened (may be null) is set when anything was cut.
std::string exportFitName(const std::vector<ExportNamePart>& parts, size_t reserve, bool* shortened);

// What an export folder's name begins with, before its time stamp: "VexorExport_" for the native format,
// "VexorClip_" for clips.
std::string exportFolderPrefix(ExportFormat format);

// The export folder's name as the export builds it: "VexorExport_T" (or "VexorClip_T"), "_" and the
// suffix (from a tag title or a macro, already in its safe form) cut so that the name with numbering
// (" (2)") and ".zip" stays within kExportNameLimit.
std::string exportFolderBaseName(const std::string& timeStamp, ExportFormat format, const std::string& safeSuffix,
                                 int number, bool* shortened);
