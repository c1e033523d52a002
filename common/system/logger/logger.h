// The process-wide logger. It writes nothing itself: it formats printf-style texts once and hands the
// text to every registered sink, in registration order. With no sink registered a call does nothing.
//
//   vms_common::logger::Logger::instance().errorf("%s: could not open '%s'", __func__, path.c_str());
//
// Sinks may be added and removed while other threads log: a call works on the list as it was when the
// call began, and a removed sink stays alive until the calls that already hold it have returned.
#pragma once

#include "common/base/logging/base_log.h"

#include <cstdarg>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vms_common::logger {

class ILogSink {
public:
    virtual ~ILogSink() = default;
    virtual void debug(const std::string& text) = 0;
    // Writes to the DEBUG channel with the given level text; not called by the logger.
    virtual void writeDebugChannel(const std::string& levelText, const std::string& text) = 0;
    virtual void normalDebug(const std::string& text) = 0;
    virtual void info(const std::string& text) = 0;
    virtual void warning(const std::string& text) = 0;
    virtual void error(const std::string& text) = 0;
    virtual void critical(const std::string& text) = 0;
    virtual void user(const std::string& text) = 0;
    virtual void flush() = 0;
};

class ILogger {
public:
    virtual ~ILogger() = default;
    // Printf-style entry points: argument 1 is 'this', so the format is argument 2.
    virtual void debugf(const char* fmt, ...) VEXOR_PRINTF_FORMAT(2, 3) = 0;
    virtual void normalDebugf(const char* fmt, ...) VEXOR_PRINTF_FORMAT(2, 3) = 0;
    virtual void infof(const char* fmt, ...) VEXOR_PRINTF_FORMAT(2, 3) = 0;
    virtual void warningf(const char* fmt, ...) VEXOR_PRINTF_FORMAT(2, 3) = 0;
    virtual void errorf(const char* fmt, ...) VEXOR_PRINTF_FORMAT(2, 3) = 0;
    virtual void criticalf(const char* fmt, ...) VEXOR_PRINTF_FORMAT(2, 3) = 0;
    virtual void userf(const char* fmt, ...) VEXOR_PRINTF_FORMAT(2, 3) = 0;
    virtual void debug(const std::string& text) = 0;
    virtual void normalDebug(const std::string& text) = 0;
    virtual void info(const std::string& text) = 0;
    virtual void warning(const std::string& text) = 0;
    virtual void error(const std::string& text) = 0;
    virtual void critical(const std::string& text) = 0;
    virtual void user(const std::string& text) = 0;
    // The formatting step of the printf-style entry points: C99 rules, no length limit, no line break.
    virtual std::string format(const char* fmt, va_list args) = 0;
    virtual void flush() = 0;
};

class Logger final : public ILogger {
public:
    // The process-wide logger, created on first use; from then on it also takes the messages of
    // common/base (base_log.h).
    static Logger& instance();

    Logger() = default;
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    // Appends the sink unless the same sink object is already registered.
    void addSink(const std::shared_ptr<ILogSink>& sink);
    // Removes the sink, keeping the order of the others; an unknown sink changes nothing.
    void removeSink(const std::shared_ptr<ILogSink>& sink);
    void clearSinks();
    size_t sinkCount() const;

    void debugf(const char* fmt, ...) override VEXOR_PRINTF_FORMAT(2, 3);
    void normalDebugf(const char* fmt, ...) override VEXOR_PRINTF_FORMAT(2, 3);
    void infof(const char* fmt, ...) override VEXOR_PRINTF_FORMAT(2, 3);
    void warningf(const char* fmt, ...) override VEXOR_PRINTF_FORMAT(2, 3);
    void errorf(const char* fmt, ...) override VEXOR_PRINTF_FORMAT(2, 3);
    void criticalf(const char* fmt, ...) override VEXOR_PRINTF_FORMAT(2, 3);
    void userf(const char* fmt, ...) override VEXOR_PRINTF_FORMAT(2, 3);
    void debug(const std::string& text) override;
    void normalDebug(const std::string& text) override;
    void info(const std::string& text) override;
    void warning(const std::string& text) override;
    void error(const std::string& text) override;
    void critical(const std::string& text) override;
    void user(const std::string& text) override;
    std::string format(const char* fmt, va_list args) override;
    void flush() override;

private:
    using SinkList = std::vector<std::shared_ptr<ILogSink>>;
    // The list as it is now; callers iterate their own copy, so a change never moves a vector under them.
    std::shared_ptr<const SinkList> sinks() const;

    mutable std::mutex mutex_;
    // Guarded by mutex_. Replaced, never changed in place.
    std::shared_ptr<const SinkList> sinks_ = std::make_shared<const SinkList>();
};

// Formats like vsnprintf into a std::string of any length. An encoding failure gives "".
std::string formatString(const char* fmt, va_list args);
std::string formatString(const char* fmt, ...) VEXOR_PRINTF_FORMAT(1, 2);

}  // namespace vms_common::logger
