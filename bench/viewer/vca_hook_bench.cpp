// The analytics panel's draw hook per 1080p frame: the hook a TfoViewerPanelVca installs in its display
// context, called as the render calls it (the list's shared lock, the context's own lock), with a shapes
// drawing that paints six zones, four counting lines and four object-size boxes through the painter the
// hook makes on the frame; the queued rectangle check runs too, as the UI thread would run it. The
// reference draws the same shapes straight with cv::rectangle and cv::polylines on a matrix over the same
// frame. Both measured in process CPU time.
#include "bench/bench_offscreen_app.h"
#include "client/viewer/panels/viewer_panel_vca.h"
#include "client/widgets/drawing/bitmap_drawing.h"
#include "client/widgets/video/video_widget.h"
#include "common/base/threads/thread_locks.h"
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/overlay/overlay_painter.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_engine/display_contexts.h"
#include "common/model/analytics/messages/main_thread_calls.h"
#include "common/system/messages/message_poster.h"

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kVcaBenchWidth = 1920;
constexpr int kVcaBenchHeight = 1080;
constexpr int kVcaBenchLineWidth = 2;

struct VcaBenchShapes {
    std::vector<std::vector<vms_common::math::Point2D<int>>> zones;
    std::vector<std::vector<vms_common::math::Point2D<int>>> lines;
    std::vector<std::array<int, 4>> boxes;  // x, y, width, height
};

const VcaBenchShapes& vcaBenchShapes()
{
    static const VcaBenchShapes shapes = [] {
        VcaBenchShapes s;
        for (int i = 0; i < 6; ++i) {
            const int x = 100 + i * 290;
            const int y = 120 + (i % 2) * 420;
            s.zones.push_back({{x, y},
                               {x + 220, y + 20},
                               {x + 260, y + 180},
                               {x + 180, y + 320},
                               {x + 30, y + 300},
                               {x - 20, y + 140}});
        }
        for (int i = 0; i < 4; ++i) {
            s.lines.push_back({{80 + i * 450, 950}, {380 + i * 450, 700 - i * 60}});
        }
        for (int i = 0; i < 4; ++i) {
            s.boxes.push_back({200 + i * 420, 820, 120 + i * 30, 200 - i * 20});
        }
        return s;
    }();
    return shapes;
}

// Colours as the painter takes them (0xBBGGRR).
constexpr int32_t kVcaBenchZoneColour = 0x00C000;
constexpr int32_t kVcaBenchLineColour = 0x0000FF;
constexpr int32_t kVcaBenchBoxColour = 0xFFC000;

// The shapes drawn through the painter, as a shapes drawing does.
class VcaBenchDrawing : public IBitmapDrawing {
public:
    void setSize(int, int, double) override {}
    void draw(vms_common::graphics::RyxBitmap&, vms_common::graphics::IPainter& painter) override
    {
        const VcaBenchShapes& shapes = vcaBenchShapes();
        painter.setLineWidth(kVcaBenchLineWidth);
        painter.setPenColor(kVcaBenchZoneColour);
        for (const auto& zone : shapes.zones) {
            painter.drawPolygon(zone, true, false);
        }
        painter.setPenColor(kVcaBenchLineColour);
        for (const auto& line : shapes.lines) {
            painter.drawPolygon(line, false, false);
        }
        painter.setPenColor(kVcaBenchBoxColour);
        for (const auto& box : shapes.boxes) {
            painter.drawRect(box[0], box[1], box[2], box[3], false);
        }
    }
    void setObjects(IVcaObjects*) override {}
    void setEditable(bool) override {}
    void setOrigin(int, int) override {}
    void mousePressEvent(QMouseEvent*) override {}
    void mouseMoveEvent(QMouseEvent*) override {}
    void mouseReleaseEvent(QMouseEvent*) override {}
    void mouseDoubleClickEvent(QMouseEvent*) override {}
};

// Keeps the keys of the queued UI calls; the benchmark runs them after each frame.
class VcaBenchPoster : public MessagePoster {
public:
    bool postMessage(int code, uint64_t first, uint64_t, bool) override
    {
        if (code == vms_common::kova_core::kMainThreadCallMessage) {
            keys.push_back(first);
        }
        return true;
    }
    void runQueued()
    {
        for (uint64_t key : keys) {
            vms_common::kova_core::runPendingCall(key);
        }
        keys.clear();
    }
    std::vector<uint64_t> keys;
};

void vcaBenchFrame(vms_common::graphics::RyxBitmap& frame)
{
    frame.setFormat(vms_common::graphics::BGR24);
    frame.resize(kVcaBenchWidth, kVcaBenchHeight, false);
    frame.clear();
}

// The reference's drawing: the same shapes straight with OpenCV, a matrix over the frame's memory and the
// points taken over per frame, as the painter does.
void vcaBenchCvShapes(vms_common::graphics::RyxBitmap& frame)
{
    const VcaBenchShapes& shapes = vcaBenchShapes();
    auto toCv = [](const std::vector<vms_common::math::Point2D<int>>& points) {
        std::vector<cv::Point> out;
        out.reserve(points.size());
        for (const auto& p : points) {
            out.emplace_back(p.x, p.y);
        }
        return out;
    };
    // BGR byte order, as the painter places 0xBBGGRR colours into a BGR24 frame.
    auto colour = [](int32_t c) { return cv::Scalar((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); };
    cv::Mat mat(frame.height(), frame.width(), CV_8UC3, frame.plane(0), static_cast<size_t>(frame.stride(0)));
    for (const auto& zone : shapes.zones) {
        const std::vector<cv::Point> points = toCv(zone);
        cv::polylines(mat, points, true, colour(kVcaBenchZoneColour), kVcaBenchLineWidth, cv::LINE_8);
    }
    for (const auto& line : shapes.lines) {
        const std::vector<cv::Point> points = toCv(line);
        cv::polylines(mat, points, false, colour(kVcaBenchLineColour), kVcaBenchLineWidth, cv::LINE_8);
    }
    for (const auto& box : shapes.boxes) {
        cv::rectangle(mat, cv::Rect(box[0], box[1], box[2], box[3]), colour(kVcaBenchBoxColour), kVcaBenchLineWidth,
                      cv::LINE_8);
    }
}

bool vcaBenchSamePixels(const vms_common::graphics::RyxBitmap& a, const vms_common::graphics::RyxBitmap& b)
{
    for (int y = 0; y < a.height(); ++y) {
        if (std::memcmp(a.plane(0) + static_cast<ptrdiff_t>(y) * a.stride(0),
                        b.plane(0) + static_cast<ptrdiff_t>(y) * b.stride(0),
                        static_cast<size_t>(a.width()) * 3) != 0) {
            return false;
        }
    }
    return true;
}

void BM_VcaHookFrame1080(benchmark::State& state)
{
    benchOffscreenApplication("viewer_bench");
    VcaBenchPoster poster;
    setMessagePoster(&poster);
    vms_common::kova_core::initPendingCalls();
    {
        TfoViewerPanelVca panel(nullptr, std::make_shared<VcaBenchDrawing>());
        panel.resize(kVcaBenchWidth, kVcaBenchHeight);
        auto viewer = std::make_shared<vms_common::kova_core_client::TDeviceViewer>(1);
        viewer->serverId = 1;
        viewer->setDeviceId(1);
        panel.setDevice(viewer);
        vms_common::kova_core_client::TDisplayContextList& contexts = viewer->displayContexts();
        vms_common::graphics::RyxBitmap frame;
        vcaBenchFrame(frame);
        {
            // Both sides draw the same pixels, or the comparison says nothing.
            kova::TReadLocker reader(*contexts.lock);
            vms_common::kova_core_client::TDisplayContextItem* item = contexts.find(panel.getWinIdHandle());
            kova::TWriteLocker writer(*item->lock);
            item->drawCallback(item, &frame);
        }
        poster.runQueued();
        vms_common::graphics::RyxBitmap reference;
        vcaBenchFrame(reference);
        vcaBenchCvShapes(reference);
        if (!vcaBenchSamePixels(frame, reference)) {
            state.SkipWithError("the hook's shapes differ from OpenCV's");
        }
        for (auto _ : state) {
            {
                kova::TReadLocker reader(*contexts.lock);
                vms_common::kova_core_client::TDisplayContextItem* item = contexts.find(panel.getWinIdHandle());
                kova::TWriteLocker writer(*item->lock);
                item->pictureRight = kVcaBenchWidth;
                item->pictureBottom = kVcaBenchHeight;
                item->drawCallback(item, &frame);
            }
            poster.runQueued();
            benchmark::DoNotOptimize(frame.pixel(100, 120));
        }
        panel.clearDevice();
    }
    vms_common::kova_core::shutdownPendingCalls();
    setMessagePoster(nullptr);
}
BENCHMARK(BM_VcaHookFrame1080)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

void BM_CvShapesFrame1080(benchmark::State& state)
{
    vms_common::graphics::RyxBitmap frame;
    vcaBenchFrame(frame);
    for (auto _ : state) {
        vcaBenchCvShapes(frame);
        benchmark::DoNotOptimize(frame.pixel(100, 120));
    }
}
BENCHMARK(BM_CvShapesFrame1080)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

}  // namespace
