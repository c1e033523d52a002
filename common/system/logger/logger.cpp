#include "common/system/logger/logger.h"

#include "common/system/logger/logger_text.h"

#include <algorithm>
#include <cstdio>

namespace vms_common::logger {

namespace {

bool loggerIsControl(unsigned char c)
{
    return c < 0x20 || c == 0x7F;
}

bool loggerNeedsEscaping(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char c) { return loggerIsControl(static_cast<unsigned char>(c)); });
}

}  // namespace

std::string formatString(const char* fmt, va_list args)
{
    if (!fmt) {
        return {};
    }
    // Most lines fit a small buffer: one formatting pass; only longer ones are measured and formatted again.
    char small[512];
    va_list measure;
    va_copy(measure, args);
    const int n = std::vsnprintf(small, sizeof small, fmt, measure);
    va_end(measure);
    // A negative length is an encoding failure: nothing usable can be written.
    if (n <= 0) {
        return {};
    }
    if (static_cast<size_t>(n) < sizeof small) {
        return std::string(small, static_cast<size_t>(n));
    }
    std::string text(static_cast<size_t>(n) + 1, '\0');
    va_list write;
    va_copy(write, args);
    std::vsnprintf(text.data(), text.size(), fmt, write);
    va_end(write);
    text.resize(static_cast<size_t>(n));
    return text;
}

std::string escapeControlCharacters(std::string_view text)
{
    static const char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 8);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (!loggerIsControl(byte)) {
            out += c;
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            out += "\\x";
            out += hex[byte >> 4];
            out += hex[byte & 15];
        }
    }
    return out;
}

std::string outsideValue(std::string_view text, std::size_t limit)
{
    if (text.size() <= limit) {
        return std::string(text);
    }
    std::size_t end = limit;
    // Back to the start of a UTF-8 sequence, so that the cut never splits a character.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return std::string(text.substr(0, end)) + "...(" + std::to_string(text.size()) + " bytes)";
}

std::string formatString(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string text = formatString(fmt, args);
    va_end(args);
    return text;
}

namespace {

// The text as the sinks get it: itself when it holds no control character (no copy), else its escaped copy
// (logger_text.h tells why).
class LoggerSafeText {
public:
    explicit LoggerSafeText(const std::string& text)
        : escaped_(loggerNeedsEscaping(text) ? escapeControlCharacters(text) : std::string()),
          text_(escaped_.empty() ? text : escaped_)
    {
    }
    const std::string& get() const { return text_; }

private:
    const std::string escaped_;
    const std::string& text_;
};

void loggerTakeBaseLog(kova::base_log::Level level, const char* fmt, va_list args)
{
    Logger& logger = Logger::instance();
    const std::string text = logger.format(fmt, args);
    switch (level) {
    case kova::base_log::Level::debug:
        logger.debug(text);
        break;
    case kova::base_log::Level::warning:
        logger.warning(text);
        break;
    case kova::base_log::Level::error:
        logger.error(text);
        break;
    case kova::base_log::Level::critical:
        logger.critical(text);
        break;
    }
}

}  // namespace

Logger& Logger::instance()
{
    // Never destroyed: threads of pools that other statics own may still log while the program's statics
    // go, after a logger destroyed in turn would be gone. Sink owners remove their sinks themselves (the
    // log thread's wrapper does at shutdown, so its files are complete).
    static Logger* const logger = new Logger;
    // Sinks are registered through this instance, so base's messages cannot reach one before this runs.
    static const bool takesBaseLog = (kova::base_log::setSink(&loggerTakeBaseLog), true);
    (void)takesBaseLog;
    return *logger;
}

void Logger::addSink(const std::shared_ptr<ILogSink>& sink)
{
    if (!sink) {
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    const bool known =
        std::any_of(sinks_->begin(), sinks_->end(), [&](const auto& s) { return s.get() == sink.get(); });
    if (!known) {
        auto changed = std::make_shared<SinkList>(*sinks_);
        changed->push_back(sink);
        sinks_ = std::move(changed);
    }
}

void Logger::removeSink(const std::shared_ptr<ILogSink>& sink)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = std::find_if(sinks_->begin(), sinks_->end(), [&](const auto& s) { return s.get() == sink.get(); });
    if (it != sinks_->end()) {
        auto changed = std::make_shared<SinkList>(*sinks_);
        changed->erase(changed->begin() + (it - sinks_->begin()));
        sinks_ = std::move(changed);
    }
}

void Logger::clearSinks()
{
    std::lock_guard<std::mutex> lock(mutex_);
    sinks_ = std::make_shared<const SinkList>();
}

size_t Logger::sinkCount() const
{
    return sinks()->size();
}

std::shared_ptr<const Logger::SinkList> Logger::sinks() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return sinks_;
}

std::string Logger::format(const char* fmt, va_list args)
{
    return formatString(fmt, args);
}

// A printf-style call formats only when a sink takes the line: callers that log every step of a busy
// loop (each macro action) pay no formatting in a process that registered none.
#define VEXOR_LOGGER_PRINTF_ENTRY(name, sinkCall)                                                                      \
    void Logger::name(const char* fmt, ...)                                                                            \
    {                                                                                                                  \
        const auto current = sinks();                                                                                  \
        if (current->empty()) {                                                                                        \
            return;                                                                                                    \
        }                                                                                                              \
        va_list args;                                                                                                  \
        va_start(args, fmt);                                                                                           \
        const std::string text = format(fmt, args);                                                                    \
        va_end(args);                                                                                                  \
        const LoggerSafeText safe(text);                                                                               \
        for (const auto& sink : *current)                                                                              \
            sink->sinkCall(safe.get());                                                                                \
    }                                                                                                                  \
    void Logger::sinkCall(const std::string& text)                                                                     \
    {                                                                                                                  \
        const auto current = sinks();                                                                                  \
        if (current->empty()) {                                                                                        \
            return;                                                                                                    \
        }                                                                                                              \
        const LoggerSafeText safe(text);                                                                               \
        for (const auto& sink : *current)                                                                              \
            sink->sinkCall(safe.get());                                                                                \
    }

VEXOR_LOGGER_PRINTF_ENTRY(debugf, debug)
VEXOR_LOGGER_PRINTF_ENTRY(normalDebugf, normalDebug)
VEXOR_LOGGER_PRINTF_ENTRY(infof, info)
VEXOR_LOGGER_PRINTF_ENTRY(warningf, warning)
VEXOR_LOGGER_PRINTF_ENTRY(errorf, error)
VEXOR_LOGGER_PRINTF_ENTRY(criticalf, critical)
VEXOR_LOGGER_PRINTF_ENTRY(userf, user)

#undef VEXOR_LOGGER_PRINTF_ENTRY

void Logger::flush()
{
    // Held in a local: a range-for over *sinks() would iterate a list whose last owner is already gone.
    const auto current = sinks();
    for (const auto& sink : *current) {
        sink->flush();
    }
}

}  // namespace vms_common::logger
