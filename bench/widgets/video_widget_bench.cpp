// The video widget's frame path at 1080p: the engine's hand-over into the frame slot (handOver, which swaps
// buffers, and draw, which copies) plus the widget's paint, against a bare QPainter::drawImage of the same
// picture on a widget of the same size; and the hand-over alone against a memcpy of the frame's bytes (the
// copying hand-over against memcpys into two targets in turn, as a stream's copies go).
// Offscreen platform.
#include "client/widgets/video/video_widget.h"

#include "common/media/bitmap/frame_slot.h"
#include "common/media/bitmap/ryx_bitmap.h"

#include "bench/bench_offscreen_app.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kVideoBenchWidth = 1920;
constexpr int kVideoBenchHeight = 1080;

void fillVideoBenchFrame(vms_common::graphics::RyxBitmap& frame)
{
    frame.resize(kVideoBenchWidth, kVideoBenchHeight, false);
    for (int y = 0; y < kVideoBenchHeight; ++y) {
        uint8_t* row = frame.plane(0) + static_cast<int64_t>(y) * frame.stride(0);
        for (int i = 0; i < kVideoBenchWidth * 3; ++i) {
            row[i] = static_cast<uint8_t>(i * 7 + y);
        }
    }
}

// The reference: a widget that paints one image 1:1, as plainly as Qt allows.
class BareImageWidget : public QWidget {
public:
    QImage image;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawImage(QPoint(0, 0), image);
    }
};

// What every case of the video widget starts from: the widget shown at 1080p (its size reaches the output
// at the resize event a shown widget gets), its output, and a filled frame as the engine hands it (BGR24).
struct VideoBenchSetup {
    VideoBenchSetup()
    {
        widget.resize(kVideoBenchWidth, kVideoBenchHeight);
        widget.show();
        QApplication::processEvents();
        output = createWinGDIOutput(&widget);
        fillVideoBenchFrame(frame);
        // Every buffer of the frame slot drawn into and painted once: a fresh buffer's first touch costs a
        // page fault per 4 KiB, which a stream pays once and which would otherwise swamp the few iterations
        // a repetition runs.
        for (int i = 0; i < 4; ++i) {
            output->draw(frame);
            runQueuedRepaint();
        }
    }

    int64_t frameBytes() const { return int64_t(frame.stride(0)) * kVideoBenchHeight; }
    // Runs the repaint the last frame queued, which paints it.
    void runQueuedRepaint() { QCoreApplication::sendPostedEvents(&widget, QEvent::MetaCall); }

    QApplication& application = benchOffscreenApplication("widgets_bench");  // Made before any widget.
    VideoWidget widget;
    std::unique_ptr<WinGDIOutput> output;
    vms_common::graphics::RyxBitmap frame;
};

// The reference widget, shown at the same size as the video widget, painting one of the given images.
struct BareBenchSetup {
    explicit BareBenchSetup(int frameCount)
    {
        widget.setAttribute(Qt::WA_OpaquePaintEvent);
        widget.resize(kVideoBenchWidth, kVideoBenchHeight);
        for (int i = 0; i < frameCount; ++i) {
            frames.push_back(std::make_unique<vms_common::graphics::RyxBitmap>());
            fillVideoBenchFrame(*frames.back());
        }
        widget.show();
        QApplication::processEvents();
        // The backing store painted once, as the video widget's is.
        widget.image = bgrImage(0);
        widget.repaint();
    }

    // The frame as the engine hands it: 24-bit, B, G, R in memory.
    QImage bgrImage(size_t index) const
    {
        const auto& frame = *frames[index];
        return QImage(frame.plane(0), kVideoBenchWidth, kVideoBenchHeight, frame.stride(0), QImage::Format_BGR888);
    }
    int64_t frameBytes() const { return int64_t(frames[0]->stride(0)) * kVideoBenchHeight; }

    QApplication& application = benchOffscreenApplication("widgets_bench");  // Made before any widget.
    BareImageWidget widget;
    std::vector<std::unique_ptr<vms_common::graphics::RyxBitmap>> frames;
};

void BM_VideoWidgetDrawAndPaint(benchmark::State& state)
{
    VideoBenchSetup setup;
    for (auto _ : state) {
        setup.output->draw(setup.frame);
        setup.runQueuedRepaint();
    }
    state.counters["frame_paints"] = setup.widget.framePaintCount();
    state.SetBytesProcessed(state.iterations() * setup.frameBytes());
}
BENCHMARK(BM_VideoWidgetDrawAndPaint)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// As the engine does it: the rendered frame is handed over and the engine renders the next one into the
// buffer it gets back (its size set again; the rendering itself is the engine's cost, not measured here).
void BM_VideoWidgetHandOverAndPaint(benchmark::State& state)
{
    VideoBenchSetup setup;
    for (auto _ : state) {
        setup.frame.resize(kVideoBenchWidth, kVideoBenchHeight, false);
        setup.output->handOver(setup.frame);
        setup.runQueuedRepaint();
    }
    state.counters["frame_paints"] = setup.widget.framePaintCount();
    state.SetBytesProcessed(state.iterations() * setup.frameBytes());
}
BENCHMARK(BM_VideoWidgetHandOverAndPaint)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// The paint alone: the widget repainting the frame it holds.
void BM_VideoWidgetPaintOnly(benchmark::State& state)
{
    VideoBenchSetup setup;
    for (auto _ : state) {
        setup.widget.repaint();
    }
    state.SetBytesProcessed(state.iterations() * setup.frameBytes());
}
BENCHMARK(BM_VideoWidgetPaintOnly)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// The reference for the three above: Qt draws the engine's 24-bit frame onto the backing store (RGB32 on the
// offscreen and X11 platforms) converting it span by span at every paint.
void BM_BareDrawImagePaint(benchmark::State& state)
{
    BareBenchSetup setup(1);
    setup.widget.image = setup.bgrImage(0);
    for (auto _ : state) {
        setup.widget.repaint();
    }
    state.SetBytesProcessed(state.iterations() * setup.frameBytes());
}
BENCHMARK(BM_BareDrawImagePaint)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// The same reference over three pictures in turn, as a stream's frames come from different memory: the
// hand-over path paints from the three buffers that go round between the engine and the widget, so this is
// its like-for-like reference (the one-picture form above paints from memory the cache already holds).
void BM_BareDrawImageThreeFramesPaint(benchmark::State& state)
{
    BareBenchSetup setup(3);
    const QImage images[3] = {setup.bgrImage(0), setup.bgrImage(1), setup.bgrImage(2)};
    size_t next = 0;
    for (auto _ : state) {
        setup.widget.image = images[next];
        next = (next + 1) % 3;
        setup.widget.repaint();
    }
    state.SetBytesProcessed(state.iterations() * setup.frameBytes());
}
BENCHMARK(BM_BareDrawImageThreeFramesPaint)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// The floor of any paint: the frame already in the backing store's format, which Qt copies row by row.
void BM_BareDrawRgb32ImagePaint(benchmark::State& state)
{
    BareBenchSetup setup(1);
    setup.widget.image = setup.bgrImage(0).convertToFormat(QImage::Format_RGB32);
    for (auto _ : state) {
        setup.widget.repaint();
    }
    state.SetBytesProcessed(state.iterations() * setup.frameBytes());
}
BENCHMARK(BM_BareDrawRgb32ImagePaint)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

void BM_VideoOutputDrawCopy(benchmark::State& state)
{
    VideoBenchSetup setup;
    for (auto _ : state) {
        setup.output->draw(setup.frame);
    }
    state.SetBytesProcessed(state.iterations() * setup.frameBytes());
}
BENCHMARK(BM_VideoOutputDrawCopy)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

void BM_VideoOutputSwapHandOver(benchmark::State& state)
{
    VideoBenchSetup setup;
    for (auto _ : state) {
        setup.frame.resize(kVideoBenchWidth, kVideoBenchHeight, false);
        setup.output->handOver(setup.frame);
    }
    state.SetBytesProcessed(state.iterations() * setup.frameBytes());
}
BENCHMARK(BM_VideoOutputSwapHandOver)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

void BM_FrameMemcpy(benchmark::State& state)
{
    vms_common::graphics::RyxBitmap frame;
    fillVideoBenchFrame(frame);
    const size_t bytes = static_cast<size_t>(frame.stride(0)) * kVideoBenchHeight;
    std::vector<uint8_t> target(bytes);
    for (auto _ : state) {
        std::memcpy(target.data(), frame.plane(0), bytes);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(bytes));
}
BENCHMARK(BM_FrameMemcpy)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// The reference for the copying output: the frame copied into two targets in turn. A copy can never go into
// the buffer published last (the window may take that frame at any moment, and must get it whole), so a
// stream of copies always writes two frame buffers in turn; one target, as above, stays in the processor's
// cache where two need not, and would measure the cache instead of the copy.
void BM_FrameMemcpyTwoTargets(benchmark::State& state)
{
    vms_common::graphics::RyxBitmap frame;
    fillVideoBenchFrame(frame);
    const size_t bytes = static_cast<size_t>(frame.stride(0)) * kVideoBenchHeight;
    std::vector<uint8_t> targets[2] = {std::vector<uint8_t>(bytes), std::vector<uint8_t>(bytes)};
    size_t next = 0;
    for (auto _ : state) {
        std::memcpy(targets[next].data(), frame.plane(0), bytes);
        benchmark::DoNotOptimize(targets[next].data());
        benchmark::ClobberMemory();
        next ^= 1;
    }
    state.SetBytesProcessed(state.iterations() * int64_t(bytes));
}
BENCHMARK(BM_FrameMemcpyTwoTargets)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

}  // namespace
