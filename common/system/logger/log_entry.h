// One structured log line built from named pieces and written through the process-wide logger when the
// entry goes out of scope. The subclass picks the logger entry point:
//
//   {
//       Info entry(0);
//       entry.cmd("SetupFailover").add("host", host).add("port", port).message("connected");
//   }   // logs "id:0 cmd: SetupFailover, host: ..., port: ..., connected" at info level
//
// Optional timing: step() starts the clock (and from the second call on closes the line so far and begins
// a continuation line, each written as a log line of its own), stop() ends it; an entry made with a threshold is written only when the time from
// the last step() to stop() exceeded it. Numbers are written the same under every locale.
// An entry belongs to one thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

class LogEntry {
public:
    LogEntry(int32_t kind, int32_t id);
    LogEntry(int32_t kind, int32_t id, int64_t thresholdMs);
    virtual ~LogEntry();

    LogEntry(const LogEntry&) = delete;
    LogEntry& operator=(const LogEntry&) = delete;

    // Sets the command text ("cmd: " + text); a second call replaces it.
    LogEntry& cmd(const std::string& text);
    // Appends "key: value", after ", " when a pair or a command came before.
    LogEntry& add(const std::string& key, const std::string& value);
    LogEntry& add(const std::string& key, const char* value);
    LogEntry& add(const std::string& key, bool value);
    template <typename T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    LogEntry& add(const std::string& key, T value)
    {
        if constexpr (std::is_signed_v<T>) {
            return addSigned(key, static_cast<long long>(value));
        } else {
            return addUnsigned(key, static_cast<unsigned long long>(value));
        }
    }
    // Appends a free text, after ", " when a message, a pair or a command came before.
    LogEntry& message(const std::string& text);
    // Closes the current line and starts a new one (the first call only starts the clock).
    LogEntry& step();
    // Ends timing; with a threshold, the entry stays enabled only when the step took longer.
    LogEntry& stop();
    // Empties all parts; counts and flags stay.
    void clear();
    // The composed text of the current line.
    std::string text();
    // The lines that step() closed, then the current one: what the entry writes, one log line each.
    std::vector<std::string> lines();

protected:
    int32_t kind() const { return kind_; }
    bool enabled() const { return enabled_; }

private:
    LogEntry& addSigned(const std::string& key, long long value);
    LogEntry& addUnsigned(const std::string& key, unsigned long long value);
    void beginPair(const std::string& key);
    void compose();
    int64_t elapsedMs() const;
    static void reset(std::ostringstream& part);

    // The lines closed by step(), oldest first.
    std::vector<std::string> closedLines_;
    std::ostringstream output_;
    std::ostringstream idPart_;
    std::ostringstream pairsPart_;
    std::ostringstream commandPart_;
    std::ostringstream messagesPart_;
    std::ostringstream timingPart_;
    int32_t commandCount_ = 0;
    int32_t stepCount_ = 0;
    int32_t pairCount_ = 0;
    int32_t messageCount_ = 0;
    std::chrono::steady_clock::time_point stepStart_{};
    bool timing_ = false;
    bool enabled_ = true;
    int64_t thresholdMs_ = 0;
    bool thresholdSet_ = false;
    int32_t kind_ = 0;
};

// Written to the DEBUG log file only.
class Debug : public LogEntry {
public:
    explicit Debug(int32_t id) : LogEntry(1, id) {}
    Debug(int32_t id, int64_t thresholdMs) : LogEntry(1, id, thresholdMs) {}
    ~Debug() override;
};

class Info : public LogEntry {
public:
    explicit Info(int32_t id) : LogEntry(2, id) {}
    Info(int32_t id, int64_t thresholdMs) : LogEntry(2, id, thresholdMs) {}
    ~Info() override;
};

class Warning : public LogEntry {
public:
    explicit Warning(int32_t id) : LogEntry(3, id) {}
    Warning(int32_t id, int64_t thresholdMs) : LogEntry(3, id, thresholdMs) {}
    ~Warning() override;
};

class Error : public LogEntry {
public:
    explicit Error(int32_t id) : LogEntry(4, id) {}
    Error(int32_t id, int64_t thresholdMs) : LogEntry(4, id, thresholdMs) {}
    ~Error() override;
};

namespace kova::details {
// The clock of the entries' timing; tests replace it. Not for concurrent replacement.
using LogEntryClock = std::chrono::steady_clock::time_point (*)();
void setLogEntryClock(LogEntryClock clock);
}  // namespace kova::details
