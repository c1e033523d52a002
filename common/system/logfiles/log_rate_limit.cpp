#include "common/system/logfiles/log_rate_limit.h"

namespace vms_common::logger {

LogRateLimit::LogRateLimit(std::size_t burst, Clock::duration period, std::size_t maxKeys)
    : burst_(burst), period_(period), maxKeys_(maxKeys == 0 ? 1 : maxKeys)
{
}

bool LogRateLimit::admit(const std::string& key, Clock::time_point now)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = entries_.find(key);
    if (found == entries_.end()) {
        if (entries_.size() >= maxKeys_) {
            // Keys whose period is over and that hold nothing are forgotten first.
            for (auto it = entries_.begin(); it != entries_.end();) {
                if (it->second.held == 0 && now - it->second.periodStart >= period_) {
                    it = entries_.erase(it);
                } else {
                    ++it;
                }
            }
        }
        const std::string& counted = entries_.size() < maxKeys_ ? key : std::string(kOtherKeys);
        found = entries_.emplace(counted, Entry{now, 0, 0}).first;
    }
    Entry& entry = found->second;
    if (now - entry.periodStart >= period_ && entry.held == 0) {
        // A new period; one with lines held back starts anew when its summary is taken.
        entry.periodStart = now;
        entry.written = 0;
    }
    if (entry.written < burst_ && entry.held == 0) {
        ++entry.written;
        return true;
    }
    ++entry.held;
    return false;
}

std::vector<LogRateLimit::Held> LogRateLimit::takeDue(Clock::time_point now)
{
    std::vector<Held> due;
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [key, entry] : entries_) {
        if (entry.held > 0 && now - entry.periodStart >= period_) {
            due.push_back({key, entry.held});
            // The summary stands for this period; the next one starts with no line written, held back.
            entry.held = 0;
            entry.written = burst_;
            entry.periodStart = now;
        }
    }
    return due;
}

std::vector<LogRateLimit::Held> LogRateLimit::takeAll()
{
    std::vector<Held> all;
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [key, entry] : entries_) {
        if (entry.held > 0) {
            all.push_back({key, entry.held});
            entry.held = 0;
        }
    }
    return all;
}

}  // namespace vms_common::logger
