// MainTimer: the main controller's timer and what its ticks do: the first tick opens the login window (in
// player mode it applies the player's user and opens the export), the later ones drive the automatic logout,
// the media service's checks, the clocks of the monitors and the live mode, the viewer macros, the memory
// report, the setup mode and the displays' check, each at its own multiple of the interval.
//
//   MainTimer timer(main);                     // stopped, at kInterval
//   timer.timer().startAtOnce(MainTimer::kInterval);   // the first tick as soon as the event loop runs
//
// UI thread only.
#pragma once

#include <cstdint>
#include <memory>

class QCustomTimer;
class TCtrlMain;

class MainTimer {
public:
    // The interval, in milliseconds.
    static constexpr int kInterval = 100;

    // The main controller outlives its timer (it owns it). The timer does not run.
    explicit MainTimer(TCtrlMain& main);
    ~MainTimer();
    MainTimer(const MainTimer&) = delete;
    MainTimer& operator=(const MainTimer&) = delete;

    QCustomTimer& timer() { return *timer_; }
    // One tick (the timeout handler); returns the new tick count.
    uint32_t tick();
    // Ticks since start.
    uint32_t tickCount() const { return tickCount_; }
    bool firstTickDone() const { return firstTickDone_; }

private:
    TCtrlMain& main_;
    std::unique_ptr<QCustomTimer> timer_;
    uint32_t tickCount_ = 0;
    bool firstTickDone_ = false;
};
