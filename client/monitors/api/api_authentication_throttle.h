// How often the command API lets strangers check passwords at the user server. Each check is a real login
// there from this client's address, so the API bounds them as a login server bounds its own: the checks of
// all peers together take turns at checksPerSecond (a short burst allowed), and an address whose
// authentications failed failuresBeforeHold times within the window is held back for a time that doubles
// with each further failure (up to longestHold): its new connections are refused and its checks are not
// made. Failures older than the window are forgotten, and with them the hold.
//
//   ApiAuthenticationThrottle throttle;
//   if (!throttle.admits(address)) { close the connection; }
//   if (throttle.beginCheck(address)) {               // may wait for the check's turn
//       const bool ok = verify(...);
//       if (const auto hold = throttle.endCheck(address, ok)) { log that the address is held back for *hold; }
//   } else { answer as a failure, unchecked; }
//   throttle.stop();                                   // waiting checks end without a turn
//
// Thread-safe; beginCheck blocks the calling thread (a connection's own worker) for its turn, at most
// longestWait.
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
        double checksPerSecond = 4.0;
        double checkBurst = 8.0;
        // How long a check waits for its turn before it is answered unchecked.
        Clock::duration longestWait = std::chrono::seconds(5);
    };

    ApiAuthenticationThrottle();
    explicit ApiAuthenticationThrottle(const Settings& settings);
    ApiAuthenticationThrottle(const ApiAuthenticationThrottle&) = delete;
    ApiAuthenticationThrottle& operator=(const ApiAuthenticationThrottle&) = delete;

    // False while the address is held back.
    bool admits(const std::string& address);
    // Waits for the turn of a check of the address; false, without one, when the address is held back, no
    // turn came within longestWait, or after stop.
    bool beginCheck(const std::string& address);
    // The outcome of a check that had its turn. A failure counts against the address; when it makes the
    // address held back (it was not before), how long.
    std::optional<Clock::duration> endCheck(const std::string& address, bool success);
    // Every waiting and later check ends without a turn.
    void stop();

    // The addresses remembered (with failures in the window or a hold).
    std::size_t addressCount() const;

private:
    struct Address {
        std::deque<Clock::time_point> failures;
        Clock::time_point heldUntil{};
    };

    // Under mutex_: the address's failures within the window, its record dropped when nothing is left.
    bool heldLocked(const std::string& address, Clock::time_point now);
    void refillLocked(Clock::time_point now);

    const Settings settings_;
    mutable std::mutex mutex_;
    std::condition_variable turn_;
    // Guarded by mutex_.
    std::map<std::string, Address> addresses_;
    double tokens_;
    Clock::time_point refilled_;
    bool stopped_ = false;
};
