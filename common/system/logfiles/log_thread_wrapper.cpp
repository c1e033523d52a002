/*
 * Ties one log sink to the writer thread and the global Logger: start() connects them, and the
 * destructor unhooks the sink, drains the queue, then drops its reference.
 */
#include "common/system/logfiles/log_thread_wrapper.h"

namespace ryx {

LogThreadWrapper::LogThreadWrapper() : sink_(std::make_shared<vms_common::logger::LogThreadSink>(thread_))
{
}

LogThreadWrapper::~LogThreadWrapper()
{
    vms_common::logger::Logger::instance().removeSink(sink_);
    // Everything queued before shutdown reaches the files before the channels close.
    thread_.waitUntilWritten();
    // If this is the last reference, the sink's destructor runs here and removes its channels
    // while thread_ still exists.
    sink_.reset();
}

void LogThreadWrapper::start(const std::string& folder, const std::string& baseName, const std::string& header)
{
    sink_->configure(folder, baseName, header);
    vms_common::logger::Logger::instance().addSink(sink_);
    sink_->setUpChannels();
}

void LogThreadWrapper::start(const std::string& folder, const std::string& baseName, const std::string& header,
                             int64_t maxFileSize)
{
    thread_.setMaxFileSize(maxFileSize);
    start(folder, baseName, header);
}

}  // namespace ryx
