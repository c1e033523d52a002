// How often the command API lets peers check passwords at the user server. Each check is a real login
// there from this client's address, so the API bounds them as a login server bounds its own, fair to honest
// peers: every address takes turns at a pace of its own (addressChecksPerSecond, a short burst allowed); an
// address whose authentications failed within the window also shares one pace with all such addresses
// (sharedChecksPerSecond), so strangers from many addresses hold back only each other; an address that
// authenticated correctly within trustedFor never waits for that shared pace, ahead of failing ones. An
// address whose authentications failed failuresBeforeHold times within the window is held back for a time
// that doubles with each further failure (up to longestHold): its new connections are refused and its
// checks are not made. Failures older than the window are forgotten, and with them the hold.
//
//   ApiAuthenticationThrottle throttle;
//   if (!throttle.admits(address)) { close the connection; }
//   switch (throttle.beginCheck(address)) {            // may wait for the check's turn
//   case Turn::Given: {
//       const bool ok = verify(...);
//       if (const auto hold = throttle.endCheck(address, ok)) { log that the address is held back for *hold; }
//       break;
//   }
//   case Turn::Busy: answer "busy, try again", unchecked and not counted as a failure; break;
//   case Turn::Held: case Turn::Stopped: answer as a failure, unchecked; close;
//   }
//   throttle.stop();                                   // waiting checks end without a turn
//
// Thread-safe; beginCheck blocks the calling thread (a connection's own worker) for its turn, at most
// longestWait. The addresses remembered are bounded by maxAddresses: beyond, those with nothing to keep
// (no failure, hold or trust, a full pace) go first, then the ones trusted longest ago.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>

class ApiAuthenticationThrottle {
public:
    using Clock = std::chrono::steady_clock;

    struct Settings {
        std::size_t failuresBeforeHold = 5;
        Clock::duration window = std::chrono::minutes(1);
        Clock::duration firstHold = std::chrono::seconds(2);
        Clock::duration longestHold = std::chrono::minutes(1);
        // The pace of each address's checks.
        double addressChecksPerSecond = 2.0;
        double addressBurst = 5.0;
        // The pace shared by the checks of the addresses with failures in the window.
        double sharedChecksPerSecond = 4.0;
        double sharedBurst = 8.0;
        // How long a correct authentication lets its address pass the shared pace.
        Clock::duration trustedFor = std::chrono::hours(1);
        // How long a check waits for its turn before it is answered as busy.
        Clock::duration longestWait = std::chrono::seconds(5);
        std::size_t maxAddresses = 4096;
    };

    enum class Turn {
        Given,
        // No turn within longestWait: the peer may try again; nothing counts against it.
        Busy,
        // The address is held back for its failures.
        Held,
        Stopped,
    };

    ApiAuthenticationThrottle();
    explicit ApiAuthenticationThrottle(const Settings& settings);
    ApiAuthenticationThrottle(const ApiAuthenticationThrottle&) = delete;
    ApiAuthenticationThrottle& operator=(const ApiAuthenticationThrottle&) = delete;

    // False while the address is held back.
    bool admits(const std::string& address);
    // Waits for the turn of a check of the address.
    Turn beginCheck(const std::string& address);
    // The outcome of a check that had its turn. A success trusts the address for trustedFor; a failure
    // counts against it, and when it makes the address held back (it was not before), how long.
    std::optional<Clock::duration> endCheck(const std::string& address, bool success);
    // Every waiting and later check ends without a turn.
    void stop();

    // The addresses remembered (with failures in the window, a hold, trust or a pace not yet full).
    std::size_t addressCount() const;

private:
    struct Address {
        std::deque<Clock::time_point> failures;
        Clock::time_point heldUntil{};
        Clock::time_point trustedUntil{};
        double tokens = 0;
        Clock::time_point refilled{};
    };

    // Under mutex_: the record of the address, made with a full pace when there was none.
    Address& recordLocked(const std::string& address, Clock::time_point now);
    // Under mutex_: forgets the failures beyond the window; whether the address is held back.
    bool heldLocked(Address& record, Clock::time_point now) const;
    // Under mutex_: drops the records with nothing to keep while there are more than maxAddresses.
    void boundLocked(Clock::time_point now);
    void refillLocked(Address& record, Clock::time_point now) const;
    void refillSharedLocked(Clock::time_point now);

    const Settings settings_;
    mutable std::mutex mutex_;
    std::condition_variable turn_;
    // Guarded by mutex_.
    std::map<std::string, Address> addresses_;
    double sharedTokens_;
    Clock::time_point sharedRefilled_;
    bool stopped_ = false;
};
