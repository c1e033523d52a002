#include "client/monitors/api/api_authentication_throttle.h"

#include <algorithm>
#include <vector>

ApiAuthenticationThrottle::ApiAuthenticationThrottle() : ApiAuthenticationThrottle(Settings())
{
}

ApiAuthenticationThrottle::ApiAuthenticationThrottle(const Settings& settings)
    : settings_(settings), sharedTokens_(settings.sharedBurst), sharedRefilled_(Clock::now())
{
}

ApiAuthenticationThrottle::Address& ApiAuthenticationThrottle::recordLocked(const std::string& address,
                                                                            Clock::time_point now)
{
    const auto found = addresses_.find(address);
    if (found != addresses_.end()) {
        return found->second;
    }
    boundLocked(now);
    Address& record = addresses_[address];
    record.tokens = settings_.addressBurst;
    record.refilled = now;
    return record;
}

bool ApiAuthenticationThrottle::heldLocked(Address& record, Clock::time_point now) const
{
    while (!record.failures.empty() && now - record.failures.front() >= settings_.window) {
        record.failures.pop_front();
    }
    return now < record.heldUntil;
}

void ApiAuthenticationThrottle::refillLocked(Address& record, Clock::time_point now) const
{
    const double seconds = std::chrono::duration<double>(now - record.refilled).count();
    record.tokens = std::min(settings_.addressBurst, record.tokens + seconds * settings_.addressChecksPerSecond);
    record.refilled = now;
}

void ApiAuthenticationThrottle::refillSharedLocked(Clock::time_point now)
{
    const double seconds = std::chrono::duration<double>(now - sharedRefilled_).count();
    sharedTokens_ = std::min(settings_.sharedBurst, sharedTokens_ + seconds * settings_.sharedChecksPerSecond);
    sharedRefilled_ = now;
}

void ApiAuthenticationThrottle::boundLocked(Clock::time_point now)
{
    if (addresses_.size() < settings_.maxAddresses) {
        return;
    }
    for (auto it = addresses_.begin(); it != addresses_.end();) {
        Address& record = it->second;
        const bool held = heldLocked(record, now);
        refillLocked(record, now);
        if (!held && record.failures.empty() && now >= record.trustedUntil && record.tokens >= settings_.addressBurst) {
            it = addresses_.erase(it);
        } else {
            ++it;
        }
    }
    // Still full: the addresses with the least to keep go (failures within the window are kept longest).
    while (addresses_.size() >= settings_.maxAddresses && !addresses_.empty()) {
        auto victim = addresses_.begin();
        for (auto it = addresses_.begin(); it != addresses_.end(); ++it) {
            const auto rank = [](const Address& record) {
                return std::make_pair(record.failures.size(), record.trustedUntil);
            };
            if (rank(it->second) < rank(victim->second)) {
                victim = it;
            }
        }
        addresses_.erase(victim);
    }
}

bool ApiAuthenticationThrottle::admits(const std::string& address)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopped_) {
        return false;
    }
    const auto found = addresses_.find(address);
    return found == addresses_.end() || !heldLocked(found->second, Clock::now());
}

ApiAuthenticationThrottle::Turn ApiAuthenticationThrottle::beginCheck(const std::string& address)
{
    std::unique_lock<std::mutex> lock(mutex_);
    const Clock::time_point deadline = Clock::now() + settings_.longestWait;
    while (true) {
        const Clock::time_point now = Clock::now();
        if (stopped_) {
            return Turn::Stopped;
        }
        // Looked up again after every wait: the record may have been dropped meanwhile.
        Address& record = recordLocked(address, now);
        if (heldLocked(record, now)) {
            return Turn::Held;
        }
        refillLocked(record, now);
        refillSharedLocked(now);
        const bool shares = !record.failures.empty() && now >= record.trustedUntil;
        const bool ownTurn = record.tokens >= 1.0;
        const bool sharedTurn = !shares || sharedTokens_ >= 1.0;
        if (ownTurn && sharedTurn) {
            record.tokens -= 1.0;
            if (shares) {
                sharedTokens_ -= 1.0;
            }
            return Turn::Given;
        }
        if (now >= deadline) {
            return Turn::Busy;
        }
        // Until the later of the two paces has a turn; a pace of zero waits for the deadline.
        Clock::time_point until = deadline;
        const auto whenFull = [&](double tokens, double perSecond) {
            if (tokens >= 1.0) {
                return now;
            }
            if (perSecond <= 0.0) {
                return deadline;
            }
            return now + std::chrono::duration_cast<Clock::duration>(
                             std::chrono::duration<double>((1.0 - tokens) / perSecond));
        };
        until = std::min(until, std::max(whenFull(record.tokens, settings_.addressChecksPerSecond),
                                         shares ? whenFull(sharedTokens_, settings_.sharedChecksPerSecond) : now));
        turn_.wait_until(lock, until);
    }
}

std::optional<ApiAuthenticationThrottle::Clock::duration>
ApiAuthenticationThrottle::endCheck(const std::string& address, bool success)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const Clock::time_point now = Clock::now();
    Address& record = recordLocked(address, now);
    if (success) {
        record.trustedUntil = now + settings_.trustedFor;
        return std::nullopt;
    }
    const bool heldBefore = heldLocked(record, now);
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
    const Clock::time_point now = Clock::now();
    std::size_t count = 0;
    for (const auto& [address, record] : addresses_) {
        const bool failed = std::any_of(record.failures.begin(), record.failures.end(),
                                        [&](Clock::time_point at) { return now - at < settings_.window; });
        const double seconds = std::chrono::duration<double>(now - record.refilled).count();
        const bool paceFull = record.tokens + seconds * settings_.addressChecksPerSecond >= settings_.addressBurst;
        count += failed || now < record.heldUntil || now < record.trustedUntil || !paceFull ? 1 : 0;
    }
    return count;
}
