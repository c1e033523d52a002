// The video widget's frame path at 1080p: the engine's hand-over into the frame slot (handOver, which swaps
// buffers, and draw, which copies) plus the widget's paint, against a bare QPainter::drawImage of the same
// picture on a widget of the same size; and the hand-over alone against a memcpy of the frame's bytes.
// Offscreen platform.
#include "client/widgets/video/video_widget.h"

#include "common/media/bitmap/frame_slot.h"
#include "common/media/bitmap/ryx_bitmap.h"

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

QApplication& videoBenchApplication()
{
    static int argc = 1;
    static char name[] = "video_widget_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* application = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return new QApplication(argc, argv);
    }();
    return *application;
}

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

void BM_VideoWidgetDrawAndPaint(benchmark::State& state)
{
    videoBenchApplication();
    VideoWidget widget;
    widget.resize(kVideoBenchWidth, kVideoBenchHeight);
    widget.show();
    QApplication::processEvents();
    auto output = createWinGDIOutput(&widget);
    vms_common::graphics::RyxBitmap frame;
    fillVideoBenchFrame(frame);
    for (auto _ : state) {
        output->draw(frame);
        // Runs the queued repaint, which paints the frame.
        QCoreApplication::sendPostedEvents(&widget, QEvent::MetaCall);
    }
    state.counters["frame_paints"] = widget.framePaintCount();
    state.SetBytesProcessed(state.iterations() * int64_t(frame.stride(0)) * kVideoBenchHeight);
}
BENCHMARK(BM_VideoWidgetDrawAndPaint)->Unit(benchmark::kMicrosecond);

// As the engine does it: the rendered frame is handed over and the engine renders the next one into the
// buffer it gets back (its size set again; the rendering itself is the engine's cost, not measured here).
void BM_VideoWidgetHandOverAndPaint(benchmark::State& state)
{
    videoBenchApplication();
    VideoWidget widget;
    widget.resize(kVideoBenchWidth, kVideoBenchHeight);
    widget.show();
    QApplication::processEvents();
    auto output = createWinGDIOutput(&widget);
    vms_common::graphics::RyxBitmap frame;
    fillVideoBenchFrame(frame);
    for (auto _ : state) {
        frame.resize(kVideoBenchWidth, kVideoBenchHeight, false);
        output->handOver(frame);
        QCoreApplication::sendPostedEvents(&widget, QEvent::MetaCall);
    }
    state.counters["frame_paints"] = widget.framePaintCount();
    state.SetBytesProcessed(state.iterations() * int64_t(frame.stride(0)) * kVideoBenchHeight);
}
BENCHMARK(BM_VideoWidgetHandOverAndPaint)->Unit(benchmark::kMicrosecond);

// The paint alone: the widget repainting the frame it holds.
void BM_VideoWidgetPaintOnly(benchmark::State& state)
{
    videoBenchApplication();
    VideoWidget widget;
    widget.resize(kVideoBenchWidth, kVideoBenchHeight);
    widget.show();
    QApplication::processEvents();
    auto output = createWinGDIOutput(&widget);
    vms_common::graphics::RyxBitmap frame;
    fillVideoBenchFrame(frame);
    output->draw(frame);
    QCoreApplication::sendPostedEvents(&widget, QEvent::MetaCall);
    for (auto _ : state) {
        widget.repaint();
    }
}
BENCHMARK(BM_VideoWidgetPaintOnly)->Unit(benchmark::kMicrosecond);

void BM_BareDrawImagePaint(benchmark::State& state)
{
    videoBenchApplication();
    BareImageWidget widget;
    widget.setAttribute(Qt::WA_OpaquePaintEvent);
    widget.resize(kVideoBenchWidth, kVideoBenchHeight);
    vms_common::graphics::RyxBitmap frame;
    fillVideoBenchFrame(frame);
    widget.image = QImage(frame.plane(0), kVideoBenchWidth, kVideoBenchHeight, frame.stride(0), QImage::Format_BGR888);
    widget.show();
    QApplication::processEvents();
    for (auto _ : state) {
        widget.repaint();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(frame.stride(0)) * kVideoBenchHeight);
}
BENCHMARK(BM_BareDrawImagePaint)->Unit(benchmark::kMicrosecond);

// The same reference over three pictures in turn, as a stream's frames come from different memory: the
// hand-over path paints from the three buffers that go round between the engine and the widget, so this is
// its like-for-like reference (the one-picture form above paints from memory the cache already holds).
void BM_BareDrawImageThreeFramesPaint(benchmark::State& state)
{
    videoBenchApplication();
    BareImageWidget widget;
    widget.setAttribute(Qt::WA_OpaquePaintEvent);
    widget.resize(kVideoBenchWidth, kVideoBenchHeight);
    vms_common::graphics::RyxBitmap frames[3];
    QImage images[3];
    for (int i = 0; i < 3; ++i) {
        fillVideoBenchFrame(frames[i]);
        images[i] =
            QImage(frames[i].plane(0), kVideoBenchWidth, kVideoBenchHeight, frames[i].stride(0), QImage::Format_BGR888);
    }
    widget.show();
    QApplication::processEvents();
    int next = 0;
    for (auto _ : state) {
        widget.image = images[next];
        next = (next + 1) % 3;
        widget.repaint();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(frames[0].stride(0)) * kVideoBenchHeight);
}
BENCHMARK(BM_BareDrawImageThreeFramesPaint)->Unit(benchmark::kMicrosecond);

void BM_VideoOutputDrawCopy(benchmark::State& state)
{
    videoBenchApplication();
    VideoWidget widget;
    widget.resize(kVideoBenchWidth, kVideoBenchHeight);
    widget.show();  // Sizes reach the output at the resize event a shown widget gets.
    QApplication::processEvents();
    auto output = createWinGDIOutput(&widget);
    vms_common::graphics::RyxBitmap frame;
    fillVideoBenchFrame(frame);
    for (auto _ : state) {
        output->draw(frame);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(frame.stride(0)) * kVideoBenchHeight);
}
BENCHMARK(BM_VideoOutputDrawCopy)->Unit(benchmark::kMicrosecond);

void BM_VideoOutputSwapHandOver(benchmark::State& state)
{
    videoBenchApplication();
    VideoWidget widget;
    widget.resize(kVideoBenchWidth, kVideoBenchHeight);
    widget.show();
    QApplication::processEvents();
    auto output = createWinGDIOutput(&widget);
    vms_common::graphics::RyxBitmap frame;
    fillVideoBenchFrame(frame);
    for (auto _ : state) {
        frame.resize(kVideoBenchWidth, kVideoBenchHeight, false);
        output->handOver(frame);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(frame.stride(0)) * kVideoBenchHeight);
}
BENCHMARK(BM_VideoOutputSwapHandOver)->Unit(benchmark::kMicrosecond);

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
BENCHMARK(BM_FrameMemcpy)->Unit(benchmark::kMicrosecond);

}  // namespace
