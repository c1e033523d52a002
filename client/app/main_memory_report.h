// MainMemoryReport: the memory report the main timer writes into the log. Called once a minute, it writes
// the system's and the program's memory lines at every fifth call (from /proc unless a test points
// elsewhere); a source that cannot be read is logged as a warning.
//
//   report.minute();        // the main timer's one-minute step
//
// UI thread only.
#pragma once

#include <cstdint>
#include <string>

class MainMemoryReport {
public:
    // The one-minute step: every fifth call writes the report.
    void minute();

    // The report's sources.
    std::string meminfoPath = "/proc/meminfo";
    std::string statusPath = "/proc/self/status";

private:
    uint32_t divider_ = 0;
};
