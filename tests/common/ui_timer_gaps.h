// The gaps of a 50 ms timer of the UI thread while some work runs: how long the UI thread could not serve
// its events. A gap has two parts: the time the thread itself spent (running, or asleep waiting on a peer),
// which is what a test of a responsive UI judges, and the time it stood ready while other processes had the
// cores, which only says how busy the machine was. The second is the thread's run-queue wait that the kernel
// counts in /proc/thread-self/schedstat; where that cannot be read, a gap is counted whole.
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
    bool finished = false;  // the work's end was seen within the limit
    int64_t majorFaultsInLongest = 0;  // the thread's major page faults within the longest own gap
};

// The calling thread's run-queue wait so far, in nanoseconds; -1 where the kernel does not say.
inline int64_t threadRunQueueWaitNs()
{
    std::ifstream stats("/proc/thread-self/schedstat");
    int64_t running = 0;
    int64_t waiting = -1;
    if (!(stats >> running >> waiting)) {
        return -1;
    }
    return waiting;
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
    int64_t lastWait = threadRunQueueWaitNs();
    UiTimerGaps gaps;
    int64_t lastFaults = threadMajorFaults();
    const auto tick = [&] {
        const int64_t now = clock.elapsed();
        const int64_t wait = threadRunQueueWaitNs();
        const int64_t faults = threadMajorFaults();
        const int64_t gap = now - last;
        const int64_t queued = wait >= 0 && lastWait >= 0 ? (wait - lastWait) / 1000000 : 0;
        gaps.longestMs = std::max(gaps.longestMs, gap);
        const int64_t own = std::max<int64_t>(0, gap - queued);
        if (own > gaps.longestOwnMs) {
            gaps.longestOwnMs = own;
            gaps.majorFaultsInLongest = faults >= 0 && lastFaults >= 0 ? faults - lastFaults : -1;
        }
        last = now;
        lastWait = wait;
        lastFaults = faults;
    };
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(50);
    QObject::connect(&ticker, &QTimer::timeout, tick);
    ticker.start();
    static_cast<void>(QTest::qWaitFor([&] { return clock.elapsed() >= 200; }, 5000));
    last = clock.elapsed();
    lastWait = threadRunQueueWaitNs();
    lastFaults = threadMajorFaults();
    gaps = UiTimerGaps{};
    start();
    gaps.finished = QTest::qWaitFor(finished, static_cast<int>(limit.count()));
    tick();
    return gaps;
}

}  // namespace vexor::test
