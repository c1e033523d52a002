// Crash reports: when a fatal signal ends the program, a small text report goes into the log folder,
// naming the build, the exception (in the Windows terms support staff know), where it happened, the
// executable's load address and the crashing thread's stack as raw return addresses.
//
//   kova::CrashHandler crashHandler(logFolder, argv[0], "Client");   // "Player" in player mode
//   if (!hasArgument("-nocrashdump"))
//       crashHandler.install();
//
// Report files are "CrashReport<name>_yyyy-mm-dd_hh-nn-ss.rpt" (local time; a second report within the
// same second gets "_01", "_02"... so none replaces another). install() keeps the 20 newest reports and
// prunes the older report patterns to 20 each.
//
// The report is written from inside the signal handler: everything it needs (texts, the executable's
// load address, the local time offsets for the coming years) is prepared beforehand, and writing uses
// only open/write/close.
#pragma once

#include "common/platform/platform_crash.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace kova {

class CrashHandler {
public:
    static constexpr size_t kReportsKept = 20;

    // Stores the folder that receives the reports (a "/" is added when it ends in no separator), the
    // program path and the mode name, and makes this the process-wide current handler. Installs nothing.
    CrashHandler(std::string folder, const char* executable, std::string name);
    // Clears the process-wide handler when it is this one. The signal handlers stay; without a current
    // handler they write nothing.
    ~CrashHandler();
    CrashHandler(const CrashHandler&) = delete;
    CrashHandler& operator=(const CrashHandler&) = delete;

    // Installs the fatal-signal handlers, then prunes old files: "CrashReport *.txt",
    // "CrashReport<name> *.txt", "CrashReport<name> *.dmp" and "CrashReport<name>_*.rpt".
    void install();

    // What the signal handler calls: writes the report of the current handler, if there is one. Returns 1.
    static int32_t crashExceptionFilter(const vexor::platform::CrashInfo& info);

    // Writes one report file; async-signal-safe. Failures (no folder, no space) write nothing.
    void writeReport(const vexor::platform::CrashInfo& info) const;

    // Deletes the oldest files matching folder + pattern (by name order) until 20 remain.
    void pruneReports(const std::string& pattern) const;

    // The report text into buffer (cut at size); returns its length. Async-signal-safe.
    size_t formatReport(const vexor::platform::CrashInfo& info, char* buffer, size_t size) const;

    // The local date and time of a moment (seconds since 1970) as "yyyy-mm-dd_hh-nn-ss", from the offsets
    // prepared at construction; async-signal-safe. Writes 20 bytes including the terminating NUL.
    void localTimeStamp(int64_t unixSeconds, char* out) const;

    const std::string& folder() const { return folder_; }

private:
    struct LocalOffset {
        int64_t from;  // seconds since 1970 from which the offset holds
        int32_t offset;  // seconds east of UTC
    };
    static constexpr size_t kMaxOffsets = 16;

    void prepareLocalOffsets();

    std::string name_;
    std::string folder_;
    std::string executable_;
    // The report's lines that are fixed for the program: "Major: " to "Executable: ".
    std::string fixedLines_;
    uintptr_t processAddress_ = 0;
    LocalOffset offsets_[kMaxOffsets] = {};
    size_t offsetCount_ = 0;
};

}  // namespace kova
