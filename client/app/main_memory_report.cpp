/*
 * Counts the one-minute calls and, when a report is due, reads both sources whole and has
 * memoryReportLines turn them into two log lines.
 */
#include "client/app/main_memory_report.h"

#include "client/app/ctrl_main.h"
#include "common/system/logger/logger.h"

#include <sys/resource.h>

#include <fstream>
#include <sstream>

namespace {

// A file that cannot be opened gives an empty string, not an error.
std::string memoryReportReadFile(const std::string& path)
{
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The address space a process may use: its limit, else the 47 bits of user space.
uint64_t memoryReportTotalVirtual()
{
    rlimit limit{};
    // An unlimited or unreadable limit falls through to 2^47 bytes, which is 128 TiB.
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        return static_cast<uint64_t>(limit.rlim_cur);
    }
    return uint64_t(1) << 47;
}

}  // namespace

void MainMemoryReport::minute()
{
    // The counter runs from 0 to 4: calls one to four raise it, the fifth finds 4, resets it and
    // reports.
    if (divider_ != 4) {
        ++divider_;
        return;
    }
    divider_ = 0;
    vms_common::logger::ILogger& log = vms_common::logger::Logger::instance();
    std::string systemLine;
    std::string applicationLine;
    if (memoryReportLines(memoryReportReadFile(meminfoPath), memoryReportReadFile(statusPath),
                          memoryReportTotalVirtual(), systemLine, applicationLine)) {
        log.info(systemLine);
        log.info(applicationLine);
    } else {
        log.warningf("Memory report: %s or %s could not be read", meminfoPath.c_str(), statusPath.c_str());
    }
}
