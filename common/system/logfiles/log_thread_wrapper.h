// Owner of the log writer and its sink: the program starts one early and destroys it last.
//
//   ryx::LogThreadWrapper logWriter;
//   logWriter.start(logFolder, "vexorclient", "", maxLogFileSizeMiB * 1048576);
//   ...                                    // every Logger::instance() call now reaches the log files
//   // destruction: the sink is removed, every queued line is written, each file gets its closing
//   // separator, the writer thread stops.
//
// Start and destruction must run while no other thread logs (before workers start, after they stop).
#pragma once

#include "common/system/logfiles/log_thread.h"
#include "common/system/logfiles/log_thread_sink.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ryx {

class LogThreadWrapper {
public:
    LogThreadWrapper();
    virtual ~LogThreadWrapper();
    LogThreadWrapper(const LogThreadWrapper&) = delete;
    LogThreadWrapper& operator=(const LogThreadWrapper&) = delete;

    // Configures the sink, registers it with the process-wide logger and sets up the channels.
    virtual void start(const std::string& folder, const std::string& baseName, const std::string& header);
    // The same after setting the size (bytes) past which a log file is rotated.
    virtual void start(const std::string& folder, const std::string& baseName, const std::string& header,
                       int64_t maxFileSize);

    vms_common::logger::LogThread& writer() { return thread_; }

private:
    vms_common::logger::LogThread thread_;
    std::shared_ptr<vms_common::logger::LogThreadSink> sink_;
};

}  // namespace ryx
