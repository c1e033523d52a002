#include "client/monitors/api/api_authentication_throttle.h"

#include <algorithm>

ApiAuthenticationThrottle::ApiAuthenticationThrottle() : ApiAuthenticationThrottle(Settings())
{
}

ApiAuthenticationThrottle::ApiAuthenticationThrottle(const Settings& settings)
    : settings_(settings), tokens_(settings.checkBurst), refilled_(Clock::now())
{
}

bool ApiAuthenticationThrottle::heldLocked(const std::string& address, Clock::time_point now)
{
    const auto found = addresses_.find(address);
    if (found == addresses_.end()) {
        return false;
    }
    Address& record = found->second;
    while (!record.failures.empty() && now - record.failures.front() >= settings_.window) {
        record.failures.pop_front();
    }
    if (now < record.heldUntil) {
        return true;
    }
    if (record.failures.empty()) {
        addresses_.erase(found);
    }
    return false;
}

void ApiAuthenticationThrottle::refillLocked(Clock::time_point now)
{
    const double seconds = std::chrono::duration<double>(now - refilled_).count();
    tokens_ = std::min(settings_.checkBurst, tokens_ + seconds * settings_.checksPerSecond);
    refilled_ = now;
}

bool ApiAuthenticationThrottle::admits(const std::string& address)
{
    std::lock_guard<std::mutex> lock(mutex_);
    return !stopped_ && !heldLocked(address, Clock::now());
}

bool ApiAuthenticationThrottle::beginCheck(const std::string& address)
{
    std::unique_lock<std::mutex> lock(mutex_);
    const Clock::time_point deadline = Clock::now() + settings_.longestWait;
    while (true) {
        const Clock::time_point now = Clock::now();
        if (stopped_ || heldLocked(address, now)) {
            return false;
        }
        refillLocked(now);
        if (tokens_ >= 1.0) {
            tokens_ -= 1.0;
            return true;
        }
        if (now >= deadline || settings_.checksPerSecond <= 0.0) {
            return false;
        }
        const auto untilToken = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>((1.0 - tokens_) / settings_.checksPerSecond));
        turn_.wait_until(lock, std::min(deadline, now + untilToken));
    }
}

std::optional<ApiAuthenticationThrottle::Clock::duration>
ApiAuthenticationThrottle::endCheck(const std::string& address, bool success)
{
    if (success) {
        return std::nullopt;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    const Clock::time_point now = Clock::now();
    const bool heldBefore = heldLocked(address, now);
    Address& record = addresses_[address];
    record.failures.push_back(now);
    if (record.failures.size() < settings_.failuresBeforeHold) {
        return std::nullopt;
    }
    // Doubled with every failure beyond the first that holds the address back.
    Clock::duration hold = settings_.firstHold;
    for (std::size_t n = settings_.failuresBeforeHold; n < record.failures.size() && hold < settings_.longestHold;
         ++n) {
        hold *= 2;
    }
    hold = std::min(hold, settings_.longestHold);
    record.heldUntil = std::max(record.heldUntil, now + hold);
    if (heldBefore) {
        return std::nullopt;
    }
    return hold;
}

void ApiAuthenticationThrottle::stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopped_ = true;
    }
    turn_.notify_all();
}

std::size_t ApiAuthenticationThrottle::addressCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return addresses_.size();
}
