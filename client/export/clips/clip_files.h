// The clip export's files: the name each downloaded clip gets in the export folder, the move of a
// downloaded temporary file there (also across file systems), and the failure report of a run.
//
//   const std::string target = clipFileName(exportFolder, "Cam 1", startUtc, "case7", 0, 3);
//   // exportFolder + "Cam_1_20240501_102030_case7_part00.mp4" (local time of the start)
//   std::string error;
//   if (!moveClipFile(temporary, target, error)) { fail(error); }
//
// A server's description never leads outside the folder: the name is always a direct child of it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kova {
class TDateTime;
}

// folder (ending with "/") + the description without < > : " / \ « » ? * | and with its blanks as "_",
// "_", the clip's start (UTC) in local time as "yyyymmdd_hhnnss", "_" + suffix when there is one, then
// "_partNN" (two digits from 00) when the clip has more than one part, and ".mp4". Control characters and
// leading dots of the description and the suffix go too. Where the name (and its archive's, ".zip" more)
// would pass the file system's 255 bytes, the suffix and then the description are cut in whole characters.
std::string clipFileName(const std::string& folder, const std::string& description, const kova::TDateTime& startUtc,
                         const std::string& suffix, size_t part, size_t partCount);

// The PDF report of a clip export's device in the folder: the description as in clipFileName, "_", the
// start in local time as "yyyymmdd_hhnnss", ".pdf" (no suffix, no parts).
std::string clipReportFileName(const std::string& folder, const std::string& description,
                               const kova::TDateTime& startUtc);

// Renames the file, or where the target lies on another file system copies it (with its data synced to
// the disk) and removes the source. A taken target name is never replaced. False with the reason, the
// source kept and no partial target, when it cannot.
bool moveClipFile(const std::string& from, const std::string& to, std::string& error);

// One failed or deleted clip of the report.
struct ClipFailure {
    std::string description;
    bool deleted = false;  // else failed
    std::string resultText;  // translated already
};

// The report's text: one line "\nClip export from device: <description> <failed|deleted>: <result>" per
// clip; at the tenth, "\n...\n" and "See log for more information." end it. Empty for none. The line's
// words are translated.
std::string clipExportResultText(const std::vector<ClipFailure>& failures);
