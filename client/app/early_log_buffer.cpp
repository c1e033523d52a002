/*
 * Collects log lines with their levels while registered as a logger sink, then feeds them back
 * through the same logger. The lines and their counters share one mutex, so logging threads can
 * add while another thread reads a count. A replay unregisters, empties the store and only then
 * logs, so the mutex is not held during the logger calls.
 */
#include "client/app/early_log_buffer.h"

std::shared_ptr<EarlyLogBuffer> EarlyLogBuffer::install()
{
    auto buffer = std::make_shared<EarlyLogBuffer>();
    vms_common::logger::Logger::instance().addSink(buffer);
    return buffer;
}

void EarlyLogBuffer::writeDebugChannel(const std::string&, const std::string& text)
{
    add(Kind::debug, text);
}

void EarlyLogBuffer::add(Kind kind, const std::string& text)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // With 524,000 bytes held, a 300-byte line would pass the limit of 524,288 and is only
    // counted, yet a 200-byte line after it still fits, so gaps can fall between kept lines.
    if (lines_.size() >= kMaxLines || bytes_ + text.size() > kMaxBytes) {
        ++dropped_;
        return;
    }
    bytes_ += text.size();
    lines_.push_back({kind, text});
}

std::vector<EarlyLogBuffer::Line> EarlyLogBuffer::take()
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Line> lines;
    // dropped_ keeps its value here, since replay() reads it after taking the lines.
    lines.swap(lines_);
    bytes_ = 0;
    return lines;
}

size_t EarlyLogBuffer::lineCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_.size();
}

size_t EarlyLogBuffer::droppedCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return dropped_;
}

void EarlyLogBuffer::detach()
{
    if (attached_) {
        vms_common::logger::Logger::instance().removeSink(shared_from_this());
        attached_ = false;
    }
}

void EarlyLogBuffer::discard()
{
    detach();
    take();
}

void EarlyLogBuffer::replay()
{
    auto& logger = vms_common::logger::Logger::instance();
    // Detaching comes first, or the lines logged below would land in this buffer again.
    detach();
    const std::vector<Line> lines = take();
    for (const Line& line : lines) {
        switch (line.kind) {
        case Kind::debug:
            logger.debug(line.text);
            break;
        case Kind::normalDebug:
            logger.normalDebug(line.text);
            break;
        case Kind::info:
            logger.info(line.text);
            break;
        case Kind::warning:
            logger.warning(line.text);
            break;
        case Kind::error:
            logger.error(line.text);
            break;
        case Kind::critical:
            logger.critical(line.text);
            break;
        case Kind::user:
            logger.user(line.text);
            break;
        }
    }
    const size_t dropped = droppedCount();
    if (dropped > 0) {
        logger.warningf("%zu log lines of the start-up were dropped before the log writer ran", dropped);
    }
}
