// Jitter of the periodic timer: how late each call comes against the time its period asked for, for the
// ready-made periodic timer (its own worker thread, period counted from the end of each call) and for a
// bare Asio steady timer re-armed the same way on a plain io_context thread, as the floor.
//
// Reported per run: mean and max lateness in microseconds over the ticks.
#include "common/system/asio/asio_thread_pool.h"
#include "common/system/asio/ryx_timer.h"

#include <benchmark/benchmark.h>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Collects the lateness of each tick against the time its period asked for.
class Lateness {
public:
    explicit Lateness(int ticks) : wanted_(ticks) {}

    // Called at the start of a tick that was due at `due`; returns false once enough ticks were seen.
    bool tick(Clock::time_point due)
    {
        const auto late = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - due).count();
        std::lock_guard<std::mutex> lock(mutex_);
        samples_.push_back(static_cast<double>(late));
        if (static_cast<int>(samples_.size()) >= wanted_) {
            done_.notify_all();
            return false;
        }
        return true;
    }
    void wait()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [&] { return static_cast<int>(samples_.size()) >= wanted_; });
    }
    void report(benchmark::State& state) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        double sum = 0, worst = 0;
        for (double s : samples_) {
            sum += s;
            worst = std::max(worst, s);
        }
        state.counters["mean_late_us"] = sum / static_cast<double>(samples_.size());
        state.counters["max_late_us"] = worst;
        state.counters["ticks"] = static_cast<double>(samples_.size());
    }

private:
    const int wanted_;
    mutable std::mutex mutex_;
    std::condition_variable done_;
    std::vector<double> samples_;
};

void BM_RyxTimerLateness(benchmark::State& state)
{
    const int intervalMs = static_cast<int>(state.range(0));
    const int ticks = static_cast<int>(state.range(1));
    for (auto _ : state) {
        Lateness lateness(ticks);
        Clock::time_point due;  // touched only on the timer's thread after enabling
        bool running = true;
        kova::TRyxTimer timer;
        timer.setInterval(intervalMs);
        timer.setHandler([&] {
            if (running) {
                running = lateness.tick(due);
            }
            due = Clock::now() + std::chrono::milliseconds(intervalMs);
        });
        due = Clock::now() + std::chrono::milliseconds(intervalMs);
        timer.setEnabled(true);
        lateness.wait();
        timer.setEnabled(false);
        lateness.report(state);
    }
}

// The floor: a steady timer on its own io_context thread, re-armed at the end of each handler.
void BM_BareSteadyTimerLateness(benchmark::State& state)
{
    const int intervalMs = static_cast<int>(state.range(0));
    const int ticks = static_cast<int>(state.range(1));
    for (auto _ : state) {
        Lateness lateness(ticks);
        vms_common::core::AsioWorker worker("BareTimer");
        boost::asio::steady_timer timer(worker.ioContext());
        Clock::time_point due;
        std::function<void(const boost::system::error_code&)> onTimer = [&](const boost::system::error_code& error) {
            if (error || !lateness.tick(due)) {
                return;
            }
            due = Clock::now() + std::chrono::milliseconds(intervalMs);
            timer.expires_at(due);
            timer.async_wait(onTimer);
        };
        boost::asio::post(worker.ioContext(), [&] {
            due = Clock::now() + std::chrono::milliseconds(intervalMs);
            timer.expires_at(due);
            timer.async_wait(onTimer);
        });
        lateness.wait();
        worker.sync();
        lateness.report(state);
    }
}

}  // namespace

// 50 ms period, 100 ticks (5 s) per run.
BENCHMARK(BM_RyxTimerLateness)
    ->Args({50, 100})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_BareSteadyTimerLateness)
    ->Args({50, 100})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
