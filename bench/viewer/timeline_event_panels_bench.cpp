// Three hot paths of the timeline and event list panels, each against a careful reference in the same
// process, interleaved in rounds and timed in thread CPU time (the machine is shared):
// - one paint of the timeline's camera bars, 1920 pixels wide with 20 rows, each row a day of 10,000 motion
//   segments read through the timeline cache, against a bare QPainter loop filling the rectangles that make
//   up the same picture, in the same colours, on a widget of the same size (both pictures are compared pixel
//   by pixel before and after the timing);
// - the timeline's pixel table for a strip 3695 pixels wide (4096 columns around the playback position,
//   each with its local time), as determinePixelDateTimes fills it on every drag and playback step, against
//   4096 bare localtime_r calls on the same moments;
// - 10,000 events through the event list's addEvent and limitRows (colour lookup, value translation, the
//   1000-row cap), against a bare QTableWidget::insertRow(0) with five setItem and the same cap.
// The counter "cpu_ratio" is candidate / reference. TZ is Europe/Berlin.
#include "bench/bench_instructions.h"
#include "client/viewer/panels/viewer_panel_event_list.h"
#include "client/viewer/panels/viewer_panel_timeline.h"
#include "common/base/streams/memory_stream.h"
#include "common/macros/signals/signal_viewer.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/server_link/timeline/timeline_cache_client.h"
#include "common/server_link/timeline/timeline_data_cache.h"
#include "tests/fakes/fake_server_request_service.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTableWidget>
#include <QTableWidgetItem>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr double kPanelsBenchPosition = 46037.5;  // 2026-01-15 12:00 UTC
constexpr int kPanelsBenchStripWidth = 3695;
constexpr int kPanelsBenchTables = 200;
constexpr int kPanelsBenchEvents = 10000;

double panelsBenchThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void panelsBenchApplication()
{
    static int argc = 1;
    static char name[] = "timeline_event_panels_bench";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    static QApplication app(argc, argv);
}

// 4096 columns, 30 seconds each, their left edges turned into local broken-down time.
double panelsBenchBareLocalTimes(double position)
{
    double sum = 0;
    const double column = 30.0 / 86400.0;
    // The centre column, as the table counts it (rounded down).
    const int centre = (kPanelsBenchStripWidth + 400) / 2;
    for (int i = 0; i < kPanelsBenchStripWidth + 401; ++i) {
        const double left = position + (i - centre) * column - column / 2;
        const auto seconds = static_cast<time_t>(std::floor((left - 25569.0) * 86400.0));
        tm local{};
        localtime_r(&seconds, &local);
        sum += local.tm_hour + local.tm_gmtoff;
    }
    return sum;
}

void timelinePixelTableBench(benchmark::State& state)
{
    panelsBenchApplication();
    TfoViewerPanelTimeline panel;
    panel.resize(kPanelsBenchStripWidth + 250, 300);
    panel.ribbonView().findChild<QWidget*>(QStringLiteral("timeRibbon"))->resize(kPanelsBenchStripWidth, 20);
    panel.applyPlaybackDateTime(kova::TDateTime(kPanelsBenchPosition));
    for (auto _ : state) {
        double candidateSeconds = 0;
        double referenceSeconds = 0;
        double sink = 0;
        for (int round = 0; round < kPanelsBenchTables; ++round) {
            vexor::bench::markSideStart();
            double began = panelsBenchThreadSeconds();
            panel.determinePixelDateTimes();
            candidateSeconds += panelsBenchThreadSeconds() - began;
            vexor::bench::markSideEnd(vexor::bench::BenchSide::Candidate);
            sink += panel.pixelTable().value(100, 2);
            vexor::bench::markSideStart();
            began = panelsBenchThreadSeconds();
            sink += panelsBenchBareLocalTimes(kPanelsBenchPosition);
            referenceSeconds += panelsBenchThreadSeconds() - began;
            vexor::bench::markSideEnd(vexor::bench::BenchSide::Reference);
        }
        benchmark::DoNotOptimize(sink);
        state.counters["columns"] = panel.pixelTable().columns();
        state.counters["cpu_ratio"] = candidateSeconds / referenceSeconds;
    }
}

std::vector<std::shared_ptr<vms_common::kova_core_client::SignalViewer>> panelsBenchEvents()
{
    std::vector<std::shared_ptr<vms_common::kova_core_client::SignalViewer>> events;
    for (int i = 0; i < kPanelsBenchEvents; ++i) {
        auto signal =
            std::make_shared<vms_common::kova_core_client::SignalViewer>(i % 3 == 0 ? "Motion" : "AlarmInput1");
        signal->addDisplayText("2026-01-15 12:00:" + std::to_string(i % 60));
        signal->addDisplayText("Server " + std::to_string(i % 4));
        signal->addDisplayText("Camera " + std::to_string(i % 50));
        signal->addDisplayText(signal->text);
        signal->addDisplayText(i % 5 == 0 ? "Line 2 Type=Person" : "Value " + std::to_string(i));
        events.push_back(std::move(signal));
    }
    return events;
}

void eventListAddBench(benchmark::State& state)
{
    panelsBenchApplication();
    const auto events = panelsBenchEvents();
    for (auto _ : state) {
        TfoViewerPanelEventList panel;
        panel.setPanelEnabled(true);
        QTableWidget reference;
        reference.setColumnCount(5);
        double candidateSeconds = 0;
        double referenceSeconds = 0;
        for (int done = 0; done < kPanelsBenchEvents; done += 1000) {
            vexor::bench::markSideStart();
            double began = panelsBenchThreadSeconds();
            for (int i = done; i < done + 1000; ++i) {
                panel.addEvent(events[static_cast<size_t>(i)]);
                panel.limitRows();
            }
            candidateSeconds += panelsBenchThreadSeconds() - began;
            vexor::bench::markSideEnd(vexor::bench::BenchSide::Candidate);
            vexor::bench::markSideStart();
            began = panelsBenchThreadSeconds();
            for (int i = done; i < done + 1000; ++i) {
                const auto& signal = *events[static_cast<size_t>(i)];
                reference.insertRow(0);
                for (int column = 0; column < 5; ++column) {
                    auto* item = new QTableWidgetItem(QString::fromStdString(signal.displayText(column)));
                    item->setForeground(QColor(187, 187, 187));
                    reference.setItem(0, column, item);
                }
                while (reference.rowCount() > TfoViewerPanelEventList::kMaxRows) {
                    reference.removeRow(reference.rowCount() - 1);
                }
            }
            referenceSeconds += panelsBenchThreadSeconds() - began;
            vexor::bench::markSideEnd(vexor::bench::BenchSide::Reference);
        }
        state.counters["cpu_ratio"] = candidateSeconds / referenceSeconds;
    }
}

// ---- The camera bars of a day

constexpr double kBarsDay = 46037.0;  // 2026-01-15 00:00 UTC
constexpr uint64_t kBarsServer = 7;
constexpr int kBarsWidth = 1920;
constexpr int kBarsRows = 20;
constexpr int kBarsSegments = 10000;
constexpr int kBarsRounds = 40;

// A day of motion levels, one byte per second, in kBarsSegments runs of varying length; every second run is
// still (level 0), the others move at a level of their own.
std::string barsMotionDay(int camera)
{
    std::mt19937 random(static_cast<unsigned>(camera) + 1U);
    std::string day(86400, '\0');
    const int average = 86400 / kBarsSegments;
    int second = 0;
    for (int segment = 0; segment < kBarsSegments && second < 86400; ++segment) {
        const int length = std::uniform_int_distribution<int>(1, 2 * average - 1)(random);
        const int level = segment % 2 == 0 ? 0 : std::uniform_int_distribution<int>(1, 255)(random);
        for (int end = std::min(second + length, 86400); second < end; ++second) {
            day[static_cast<size_t>(second)] = static_cast<char>(level);
        }
    }
    return day;
}

struct BarsRect {
    QRect rect;
    QColor colour;
};

// The picture as rectangles of one colour each: the vertical runs of every column, joined with the same run
// of the columns to its right. Filling them in order gives the picture again.
std::vector<BarsRect> barsRectangles(const QImage& picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    struct Run {
        int top;
        int height;
        QRgb colour;
        size_t rect;
    };
    std::vector<BarsRect> rects;
    std::vector<Run> previous;
    std::vector<Run> current;
    for (int x = 0; x < image.width(); ++x) {
        current.clear();
        size_t match = 0;
        int y = 0;
        while (y < image.height()) {
            const QRgb colour = image.pixel(x, y);
            int end = y + 1;
            while (end < image.height() && image.pixel(x, end) == colour) {
                ++end;
            }
            while (match < previous.size() && previous[match].top < y) {
                ++match;
            }
            Run run{y, end - y, colour, 0};
            if (match < previous.size() && previous[match].top == y && previous[match].height == run.height &&
                previous[match].colour == colour) {
                run.rect = previous[match].rect;
                rects[run.rect].rect.setRight(x);
            } else {
                run.rect = rects.size();
                rects.push_back({QRect(x, y, 1, run.height), QColor::fromRgb(colour)});
            }
            current.push_back(run);
            y = end;
        }
        std::swap(previous, current);
    }
    return rects;
}

// The reference: a bare widget that fills its rectangles.
class BarsReferenceWidget : public QWidget {
public:
    explicit BarsReferenceWidget(std::vector<BarsRect> rects) : rects_(std::move(rects))
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        Q_UNUSED(event);
        QPainter painter(this);
        for (const BarsRect& entry : rects_) {
            painter.fillRect(entry.rect, entry.colour);
        }
    }

private:
    std::vector<BarsRect> rects_;
};

// Pixels that differ between two pictures of one size; all of them when the sizes differ.
int64_t barsDifferingPixels(const QImage& a, const QImage& b)
{
    const QImage left = a.convertToFormat(QImage::Format_RGB32);
    const QImage right = b.convertToFormat(QImage::Format_RGB32);
    if (left.size() != right.size()) {
        return static_cast<int64_t>(left.width()) * left.height();
    }
    int64_t differing = 0;
    for (int y = 0; y < left.height(); ++y) {
        for (int x = 0; x < left.width(); ++x) {
            differing += left.pixel(x, y) != right.pixel(x, y) ? 1 : 0;
        }
    }
    return differing;
}

void timelineDayBarsBench(benchmark::State& state)
{
    panelsBenchApplication();
    QTemporaryDir folder;
    vexor::fakes::RecordingRequestService requests;
    vms_common::kova_core_client::TimelineCacheClient store(
        folder.filePath(QStringLiteral("TimelineCacheClient/")).toStdString(), requests);
    vms_common::kova_core_client::TDeviceSettingsList devices(true, true);
    for (int camera = 0; camera < kBarsRows; ++camera) {
        auto* device = new vms_common::kova_core_client::TDeviceSettings();
        device->serverId = kBarsServer;
        device->id->setValue(camera + 1);
        device->CameraName->setText("Camera " + std::to_string(camera + 1));
        devices.add(device);
    }

    TfoViewerPanelTimeline panel;
    panel.setTimelineDataStore(&store);
    // Rows without a server's range purge their cached days: the days arrive after the rows.
    panel.setDeviceList(&devices);
    for (int camera = 0; camera < kBarsRows; ++camera) {
        vms_common::kova_core::TimelineKey key;
        key.serverId = kBarsServer;
        key.deviceId = camera + 1;
        key.name = "Motion";
        key.start = kBarsDay;
        key.end = kBarsDay + 1.0;
        const std::string day = barsMotionDay(camera);
        TRyxMemoryStream stream;
        stream.write(day.data(), static_cast<int>(day.size()));
        store.onReply(key, stream);
    }
    // The recorded ranges as the server reports them: each row from a little after midnight to the day's end.
    auto& rows = const_cast<TimelineViewState&>(panel.timelineState());
    for (int camera = 0; camera < kBarsRows; ++camera) {
        rows.cameras[static_cast<size_t>(camera)].firstRecordingDateTime =
            kova::TDateTime(kBarsDay + camera * 600.0 / 86400.0);
    }
    panel.setRange(kova::TDateTime(kBarsDay), kova::TDateTime(kBarsDay + 1.0));
    panel.setZoomIndex(3);  // 60 seconds a column: the whole day in 1440 columns
    panel.applyPlaybackDateTime(kova::TDateTime(kBarsDay + 0.5));
    panel.setDisplayKind("motion", true);
    panel.repaintTimer().stop();

    // The camera bars exactly W x 20 rows: the panel is grown by what its frames take around them.
    auto* bars = panel.cameraDetailView().findChild<QWidget*>(QStringLiteral("cameraTime"));
    panel.resize(kBarsWidth + 400, kBarsRows * 30 + 300);
    panel.show();
    for (int attempt = 0; attempt < 4; ++attempt) {
        QCoreApplication::processEvents();
        bars->repaint();  // shows or hides the scroll bar
        QCoreApplication::processEvents();
        panel.resize(panel.width() + kBarsWidth - bars->width(), panel.height() + kBarsRows * 30 - bars->height());
    }
    QCoreApplication::processEvents();
    if (bars->size() != QSize(kBarsWidth, kBarsRows * 30)) {
        state.SkipWithError("the camera bars did not take the size asked for");
        return;
    }

    // The first paint asks the cache for the days; the pictures after it hold their motion.
    QImage picture = bars->grab().toImage();
    for (int paint = 0; paint < 4; ++paint) {
        const QImage next = bars->grab().toImage();
        if (next == picture) {
            break;
        }
        picture = next;
    }
    std::vector<BarsRect> rects = barsRectangles(picture);
    // Plain rows are a few dozen rectangles: the motion of every column must be in the picture.
    const auto rectangles = static_cast<double>(rects.size());
    if (rects.size() < static_cast<size_t>(kBarsRows) * 1000U) {
        state.SkipWithError("the rows show no motion");
        return;
    }
    BarsReferenceWidget reference(std::move(rects));
    reference.resize(bars->size());
    reference.show();
    QCoreApplication::processEvents();
    if (barsDifferingPixels(picture, reference.grab().toImage()) != 0) {
        state.SkipWithError("the reference draws another picture");
        return;
    }

    for (auto _ : state) {
        double candidateSeconds = 0;
        double referenceSeconds = 0;
        for (int round = 0; round < kBarsRounds; ++round) {
            vexor::bench::markSideStart();
            double began = panelsBenchThreadSeconds();
            bars->repaint();
            candidateSeconds += panelsBenchThreadSeconds() - began;
            vexor::bench::markSideEnd(vexor::bench::BenchSide::Candidate);
            vexor::bench::markSideStart();
            began = panelsBenchThreadSeconds();
            reference.repaint();
            referenceSeconds += panelsBenchThreadSeconds() - began;
            vexor::bench::markSideEnd(vexor::bench::BenchSide::Reference);
        }
        state.counters["cpu_ratio"] = candidateSeconds / referenceSeconds;
    }
    // Still the same picture on both sides after the timed paints.
    state.counters["differing_pixels"] =
        static_cast<double>(barsDifferingPixels(bars->grab().toImage(), reference.grab().toImage()));
    state.counters["rectangles"] = rectangles;
}

}  // namespace

BENCHMARK(timelineDayBarsBench)->Iterations(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(timelinePixelTableBench)->Iterations(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(eventListAddBench)->Iterations(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
