#include "common/system/logger/log_entry.h"

#include "common/system/logger/logger.h"

#include <locale>

namespace kova::details {
namespace {
LogEntryClock g_clock = &std::chrono::steady_clock::now;
}  // namespace

void setLogEntryClock(LogEntryClock clock)
{
    g_clock = clock ? clock : &std::chrono::steady_clock::now;
}
}  // namespace kova::details

LogEntry::LogEntry(int32_t kind, int32_t id) : kind_(kind)
{
    // Numbers in log lines never follow the user's locale (no digit grouping).
    for (std::ostringstream* part : {&output_, &idPart_, &pairsPart_, &commandPart_, &messagesPart_, &timingPart_}) {
        part->imbue(std::locale::classic());
    }
    idPart_ << "id:" << id;
}

LogEntry::LogEntry(int32_t kind, int32_t id, int64_t thresholdMs) : LogEntry(kind, id)
{
    thresholdMs_ = thresholdMs;
    thresholdSet_ = true;
}

LogEntry::~LogEntry() = default;

void LogEntry::reset(std::ostringstream& part)
{
    part.str(std::string());
    part.clear();
}

LogEntry& LogEntry::cmd(const std::string& text)
{
    reset(commandPart_);
    commandPart_ << "cmd: " << text;
    ++commandCount_;
    return *this;
}

void LogEntry::beginPair(const std::string& key)
{
    if (pairCount_ > 0 || commandCount_ > 0) {
        pairsPart_ << ", ";
    }
    pairsPart_ << key << ": ";
}

LogEntry& LogEntry::add(const std::string& key, const std::string& value)
{
    beginPair(key);
    pairsPart_ << value;
    ++pairCount_;
    return *this;
}

LogEntry& LogEntry::add(const std::string& key, const char* value)
{
    return add(key, std::string(value ? value : ""));
}

LogEntry& LogEntry::add(const std::string& key, bool value)
{
    return add(key, std::string(value ? "true" : "false"));
}

LogEntry& LogEntry::addSigned(const std::string& key, long long value)
{
    beginPair(key);
    pairsPart_ << value;
    ++pairCount_;
    return *this;
}

LogEntry& LogEntry::addUnsigned(const std::string& key, unsigned long long value)
{
    beginPair(key);
    pairsPart_ << value;
    ++pairCount_;
    return *this;
}

LogEntry& LogEntry::message(const std::string& text)
{
    if (messageCount_ > 0 || pairCount_ > 0 || commandCount_ > 0) {
        messagesPart_ << ", ";
    }
    messagesPart_ << text;
    ++messageCount_;
    return *this;
}

int64_t LogEntry::elapsedMs() const
{
    const auto elapsed = kova::details::g_clock() - stepStart_;
    return std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count() / 1000000;
}

void LogEntry::compose()
{
    output_ << idPart_.str() << ' ';
    if (stepCount_ > 0) {
        output_ << timingPart_.str();
    }
    if (commandCount_ > 0) {
        output_ << commandPart_.str();
    }
    if (pairCount_ > 0) {
        output_ << pairsPart_.str();
    }
    if (messageCount_ > 0) {
        output_ << messagesPart_.str();
    }
}

std::vector<std::string> LogEntry::lines()
{
    std::vector<std::string> all = closedLines_;
    all.push_back(text());
    return all;
}

std::string LogEntry::text()
{
    if (timing_) {
        reset(timingPart_);
        timingPart_ << "dt:" << elapsedMs() << ' ';
    }
    compose();
    return output_.str();
}

LogEntry& LogEntry::step()
{
    if (timing_) {
        reset(timingPart_);
        timingPart_ << "dt:" << elapsedMs() << ", ";
    }
    stepStart_ = kova::details::g_clock();
    timing_ = true;
    if (stepCount_ > 0) {
        // The line so far becomes a log line of its own: the logger keeps every text on one line, so a
        // continuation is never a line break inside one text.
        compose();
        closedLines_.push_back(output_.str());
        reset(output_);
        reset(pairsPart_);
        reset(messagesPart_);
        pairCount_ = 0;
    }
    ++stepCount_;
    return *this;
}

LogEntry& LogEntry::stop()
{
    if (!timing_) {
        return *this;
    }
    const int64_t ms = elapsedMs();
    if (thresholdSet_) {
        enabled_ = ms > thresholdMs_;
    }
    reset(timingPart_);
    timingPart_ << "dt:" << ms << ", ";
    timing_ = false;
    return *this;
}

void LogEntry::clear()
{
    closedLines_.clear();
    for (std::ostringstream* part : {&output_, &idPart_, &pairsPart_, &commandPart_, &messagesPart_, &timingPart_}) {
        reset(*part);
    }
}

Debug::~Debug()
{
    if (enabled()) {
        for (const std::string& line : lines()) {
            vms_common::logger::Logger::instance().debug(line);
        }
    }
}

Info::~Info()
{
    if (enabled()) {
        for (const std::string& line : lines()) {
            vms_common::logger::Logger::instance().info(line);
        }
    }
}

Warning::~Warning()
{
    if (enabled()) {
        for (const std::string& line : lines()) {
            vms_common::logger::Logger::instance().warning(line);
        }
    }
}

Error::~Error()
{
    if (enabled()) {
        for (const std::string& line : lines()) {
            vms_common::logger::Logger::instance().error(line);
        }
    }
}
