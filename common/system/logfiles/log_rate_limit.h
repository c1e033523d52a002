// Bounds the lines that a repeated event writes, whatever its rate: within each period the first `burst`
// lines of a key (a host, a macro) are written; the others are counted, and once the period of that key is
// over its count is handed out once, for one summary line. So a flood of events costs a few lines a
// period, and the log keeps its history.
//
//   LogRateLimit failures(5, std::chrono::minutes(1));
//   if (failures.admit(host)) { log the line; }
//   for (const auto& held : failures.takeDue()) { log "N more ... from host X" with held.count and held.key; }
//
// The keys it remembers are bounded (maxKeys): once that many are counted, the lines of further keys count
// under kOtherKeys. Thread-safe.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace vms_common::logger {

class LogRateLimit {
public:
    using Clock = std::chrono::steady_clock;
    // The key under which the lines of keys beyond maxKeys are counted.
    static constexpr const char* kOtherKeys = "*";

    struct Held {
        std::string key;
        std::size_t count = 0;
    };

    LogRateLimit(std::size_t burst, Clock::duration period, std::size_t maxKeys = 256);

    // Whether this line of the key is written; false counts it as held back.
    bool admit(const std::string& key, Clock::time_point now = Clock::now());
    // The keys whose period is over with lines held back, each with its count, once; their periods end.
    std::vector<Held> takeDue(Clock::time_point now = Clock::now());
    // Every count held back, whether its period is over or not (at the end of a run).
    std::vector<Held> takeAll();

private:
    struct Entry {
        Clock::time_point periodStart;
        std::size_t written = 0;
        std::size_t held = 0;
    };

    const std::size_t burst_;
    const Clock::duration period_;
    const std::size_t maxKeys_;
    std::mutex mutex_;
    // Guarded by mutex_.
    std::map<std::string, Entry> entries_;
};

}  // namespace vms_common::logger
