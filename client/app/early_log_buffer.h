// Keeps the lines logged before the log writer runs. Start-up reads the command line, takes the instance
// lock, migrates the settings and loads the options before it knows the log folder; what those steps log
// waits here and is written first once the log writer has started.
//
//   auto early = EarlyLogBuffer::install();        // first thing in main
//   ...
//   early->detach();                               // while no other thread logs
//   logWriter.start(...);                          // its thread logs at once
//   early->replay();                               // the buffered lines, in order, then gone
//
// Bounded: beyond kMaxLines lines or kMaxBytes bytes further lines are only counted, and the count is
// logged with the replay.
#pragma once

#include "common/system/logger/logger.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class EarlyLogBuffer : public vms_common::logger::ILogSink, public std::enable_shared_from_this<EarlyLogBuffer> {
public:
    static constexpr size_t kMaxLines = 2000;
    static constexpr size_t kMaxBytes = 512 * 1024;

    // A buffer registered with the process-wide logger.
    static std::shared_ptr<EarlyLogBuffer> install();

    // Unregisters the buffer from the process-wide logger, keeping its lines. The logger's sink list has no
    // lock: call it while no other thread logs, that is before the log writer's thread starts.
    void detach();
    // Detaches the buffer if still attached, then logs every buffered line again at its level through the
    // process-wide logger (now with the real sinks), and a count of the lines dropped. Call once.
    void replay();
    // Unregisters the buffer and drops its lines.
    void discard();

    size_t lineCount() const;
    size_t droppedCount() const;

    void debug(const std::string& text) override { add(Kind::debug, text); }
    void writeDebugChannel(const std::string& levelText, const std::string& text) override;
    void normalDebug(const std::string& text) override { add(Kind::normalDebug, text); }
    void info(const std::string& text) override { add(Kind::info, text); }
    void warning(const std::string& text) override { add(Kind::warning, text); }
    void error(const std::string& text) override { add(Kind::error, text); }
    void critical(const std::string& text) override { add(Kind::critical, text); }
    void user(const std::string& text) override { add(Kind::user, text); }
    void flush() override {}

private:
    enum class Kind { debug, normalDebug, info, warning, error, critical, user };
    struct Line {
        Kind kind;
        std::string text;
    };

    void add(Kind kind, const std::string& text);
    std::vector<Line> take();

    bool attached_ = true;  // UI thread only
    mutable std::mutex mutex_;
    std::vector<Line> lines_;  // Guarded by mutex_.
    size_t bytes_ = 0;  // Guarded by mutex_.
    size_t dropped_ = 0;  // Guarded by mutex_.
};
