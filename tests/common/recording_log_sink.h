// A log sink that keeps every line it receives, for tests that check what was logged.
#pragma once

#include "common/system/logger/logger.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vexor::test {

class RecordingLogSink : public vms_common::logger::ILogSink {
public:
    struct Line {
        std::string kind;  // "debug", "normalDebug", "info", "warning", "error", "critical", "user"
        std::string text;
    };

    void debug(const std::string& t) override { add("debug", t); }
    void writeDebugChannel(const std::string& level, const std::string& t) override { add("channel:" + level, t); }
    void normalDebug(const std::string& t) override { add("normalDebug", t); }
    void info(const std::string& t) override { add("info", t); }
    void warning(const std::string& t) override { add("warning", t); }
    void error(const std::string& t) override { add("error", t); }
    void critical(const std::string& t) override { add("critical", t); }
    void user(const std::string& t) override { add("user", t); }
    void flush() override { ++flushes; }

    std::vector<Line> lines() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }
    // The texts of the lines of that kind, in order.
    std::vector<std::string> texts(const std::string& kind) const
    {
        std::vector<std::string> found;
        for (const Line& line : lines()) {
            if (line.kind == kind) {
                found.push_back(line.text);
            }
        }
        return found;
    }
    // True when some line of any kind contains the text.
    bool contains(const std::string& part) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::any_of(lines_.begin(), lines_.end(),
                           [&](const Line& l) { return l.text.find(part) != std::string::npos; });
    }
    // True when some line of the given kind contains the text.
    bool contains(const std::string& kind, const std::string& part) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::any_of(lines_.begin(), lines_.end(),
                           [&](const Line& l) { return l.kind == kind && l.text.find(part) != std::string::npos; });
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.clear();
    }

    int flushes = 0;

private:
    void add(const std::string& kind, const std::string& text)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back({kind, text});
    }
    mutable std::mutex mutex_;
    std::vector<Line> lines_;
};

// Registers a recording sink with the process-wide logger for the lifetime of the object.
class ScopedLogCapture {
public:
    ScopedLogCapture() : sink_(std::make_shared<RecordingLogSink>())
    {
        vms_common::logger::Logger::instance().addSink(sink_);
    }
    ~ScopedLogCapture() { vms_common::logger::Logger::instance().removeSink(sink_); }
    RecordingLogSink& sink() { return *sink_; }
    RecordingLogSink* operator->() { return sink_.get(); }

private:
    std::shared_ptr<RecordingLogSink> sink_;
};

}  // namespace vexor::test
