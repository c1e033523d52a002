// The playback strip's per-picture update: setPlaybackDateTime on a playback form, as the playback
// controller calls it for every played picture (both date sliders, the three date labels, the date search
// field and the daylight-saving hour buttons), against a careful hand-written update of the same widgets'
// bare QSlider::setValue and QLabel::setText with the same texts formatted the same way (the recordings'
// ends once, the position per picture).
//
// 10^5 pictures 40 ms apart; candidate and reference interleaved in rounds of 10,000, timed in thread CPU
// time (the machine is shared). The counter "cpu_ratio" is candidate / reference.
#include "bench/bench_instructions.h"
#include "client/viewer/controls/playback_form.h"

#include <QApplication>
#include <QLabel>
#include <QSlider>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

namespace {

constexpr int kPlaybackBenchPictures = 100000;
constexpr int kPlaybackBenchRound = 10000;
constexpr double kPlaybackBenchStart = 45444.0;  // 2024-06-01 UTC
constexpr double kPlaybackBenchStep = 0.04 / 86400;

double playbackBenchThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void playbackBenchApplication()
{
    static int argc = 1;
    static char name[] = "playback_position_bench";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    static QApplication app(argc, argv);
}

// The same display work written directly against the widgets.
struct PlaybackBenchReference {
    QSlider days{Qt::Horizontal};
    QSlider day{Qt::Horizontal};
    QLabel start;
    QLabel end;
    QLabel current;
    kova::TDateTime first = kPlaybackBenchStart;
    kova::TDateTime last = kPlaybackBenchStart + 1;

    PlaybackBenchReference()
    {
        days.setRange(0, 2000);
        day.setRange(0, 2000);
        // The recordings' ends do not change while a recording plays: formatted once.
        start.setText(QString::fromStdString(first.utcToLocal().toString(0)));
        end.setText(QString::fromStdString(last.utcToLocal().toString(0)));
    }

    void show(const kova::TDateTime& position)
    {
        days.setValue(static_cast<int>(2000 * (position.value() - first.value()) / (last.value() - first.value())));
        const kova::TDateTime local = position.utcToLocal();
        day.setValue(static_cast<int>(2000 * (local.value() - std::floor(local.value()))));
        current.setText(QString::fromStdString(local.toString(1)));
    }
};

void playbackBenchRun(benchmark::State& state)
{
    playbackBenchApplication();
    TfoPlayback form;
    form.setRecordingsRange(kova::TDateTime(kPlaybackBenchStart), kova::TDateTime(kPlaybackBenchStart + 1));
    PlaybackBenchReference reference;
    for (auto _ : state) {
        double candidateSeconds = 0;
        double referenceSeconds = 0;
        for (int done = 0; done < kPlaybackBenchPictures; done += kPlaybackBenchRound) {
            vexor::bench::markSideStart();
            double began = playbackBenchThreadSeconds();
            for (int i = 0; i < kPlaybackBenchRound; ++i) {
                form.setPlaybackDateTime(kova::TDateTime(kPlaybackBenchStart + (done + i) * kPlaybackBenchStep));
            }
            candidateSeconds += playbackBenchThreadSeconds() - began;
            vexor::bench::markSideEnd(vexor::bench::BenchSide::Candidate);
            vexor::bench::markSideStart();
            began = playbackBenchThreadSeconds();
            for (int i = 0; i < kPlaybackBenchRound; ++i) {
                reference.show(kova::TDateTime(kPlaybackBenchStart + (done + i) * kPlaybackBenchStep));
            }
            referenceSeconds += playbackBenchThreadSeconds() - began;
            vexor::bench::markSideEnd(vexor::bench::BenchSide::Reference);
        }
        state.counters["candidate_us_per_picture"] = candidateSeconds * 1e6 / kPlaybackBenchPictures;
        state.counters["reference_us_per_picture"] = referenceSeconds * 1e6 / kPlaybackBenchPictures;
        state.counters["cpu_ratio"] = candidateSeconds / referenceSeconds;
    }
}

}  // namespace

BENCHMARK(playbackBenchRun)->Iterations(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
