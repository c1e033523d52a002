// The gaps of a 50 ms timer of the UI thread while some work runs: how long the UI thread could not serve
// its events. A gap has three parts, which the kernel counts for the thread in /proc/thread-self/schedstat:
// the CPU time the thread itself spent, the time it slept (waiting on a peer, a lock, the disk) and the time
// it stood ready while other processes had the cores. The first is the program's own work, whatever the
// machine does beside it; the second tells a UI thread that waits on a peer, and a test bounds it by the
// peer's delay (a wait on the peer lasts as long as it); the third only says how busy the machine was.
// Where the kernel does not say, a gap is counted whole as CPU time.
#pragma once

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>

namespace vexor::test {

struct UiTimerGaps {
    int64_t longestMs = 0;  // the longest gap between two ticks, as the clock saw it
    int64_t longestOwnMs = 0;  // the longest gap less the thread's run-queue wait within it
    int64_t longestCpuMs = 0;  // the most CPU time the thread spent within one gap
    int64_t longestAsleepMs = 0;  // the longest time the thread slept within one gap
    bool finished = false;  // the work's end was seen within the limit
    int64_t majorFaultsInLongest = 0;  // the thread's major page faults within the longest own gap
};

// The calling thread's CPU time and run-queue wait so far, in nanoseconds; both -1 where the kernel does not
// say.
struct ThreadSchedule {
    int64_t runningNs = -1;
    int64_t waitingNs = -1;
};

inline ThreadSchedule threadSchedule()
{
    std::ifstream stats("/proc/thread-self/schedstat");
    ThreadSchedule schedule;
    int64_t running = 0;
    int64_t waiting = 0;
    if (stats >> running >> waiting) {
        schedule = {running, waiting};
    }
    return schedule;
}

// The calling thread's major page faults so far (pages it waited for the disk to read); -1 where the kernel
// does not say.
inline int64_t threadMajorFaults()
{
    std::ifstream stats("/proc/thread-self/stat");
    std::string text((std::istreambuf_iterator<char>(stats)), std::istreambuf_iterator<char>());
    const size_t name = text.rfind(')');
    if (name == std::string::npos) {
        return -1;
    }
    std::istringstream fields(text.substr(name + 1));
    std::string field;
    // After the name: state (3), ppid, pgrp, session, tty_nr, tpgid, flags, minflt, cminflt, majflt (12).
    for (int i = 3; i <= 12; ++i) {
        if (!(fields >> field)) {
            return -1;
        }
    }
    return std::stoll(field);
}

// Starts the timer, lets it tick for 200 ms (so that the gaps measured are the work's, not the start's), runs
// start() and then the event loop until finished() holds or the limit passes. Call it on the UI thread.
inline UiTimerGaps measureUiTimerGaps(const std::function<void()>& start, const std::function<bool()>& finished,
                                      std::chrono::milliseconds limit = std::chrono::seconds(30))
{
    QElapsedTimer clock;
    clock.start();
    int64_t last = 0;
    ThreadSchedule lastSchedule = threadSchedule();
    UiTimerGaps gaps;
    int64_t lastFaults = threadMajorFaults();
    const auto tick = [&] {
        const int64_t now = clock.elapsed();
        const ThreadSchedule schedule = threadSchedule();
        const int64_t faults = threadMajorFaults();
        const int64_t gap = now - last;
        const bool counted = schedule.runningNs >= 0 && lastSchedule.runningNs >= 0;
        const int64_t queued = counted ? (schedule.waitingNs - lastSchedule.waitingNs) / 1000000 : 0;
        const int64_t cpu = counted ? (schedule.runningNs - lastSchedule.runningNs) / 1000000 : gap;
        gaps.longestMs = std::max(gaps.longestMs, gap);
        gaps.longestCpuMs = std::max(gaps.longestCpuMs, cpu);
        gaps.longestAsleepMs = std::max(gaps.longestAsleepMs, std::max<int64_t>(0, gap - queued - cpu));
        const int64_t own = std::max<int64_t>(0, gap - queued);
        if (own > gaps.longestOwnMs) {
            gaps.longestOwnMs = own;
            gaps.majorFaultsInLongest = faults >= 0 && lastFaults >= 0 ? faults - lastFaults : -1;
        }
        last = now;
        lastSchedule = schedule;
        lastFaults = faults;
    };
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(50);
    QObject::connect(&ticker, &QTimer::timeout, tick);
    ticker.start();
    static_cast<void>(QTest::qWaitFor([&] { return clock.elapsed() >= 200; }, 5000));
    last = clock.elapsed();
    lastSchedule = threadSchedule();
    lastFaults = threadMajorFaults();
    gaps = UiTimerGaps{};
    start();
    gaps.finished = QTest::qWaitFor(finished, static_cast<int>(limit.count()));
    tick();
    return gaps;
}

}  // namespace vexor::test
