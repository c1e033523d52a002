// The render step with everything on: a 1920x1080 YUV420P picture into a 1280x720 panel with the full
// on-screen bar (every indicator, border, latency warning, region outline), the grid image, the frame's
// SVG and VCA markup, a privacy mask, a panel text object, the draw callback and on-screen-message boxes,
// against a plain `sws_scale` of the same picture to the same size (bilinear, BGR24).
//
// Counter "ratio" = render CPU time / sws_scale CPU time per frame (thread CPU time).
#include "bench/bench_instructions.h"
#include "common/base/threads/thread_locks.h"
#include "common/link_records/outputs/media_outputs.h"
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/frames/video_data_stream.h"
#include "common/media/overlay/opencv_painter.h"
#include "common/media/overlay/overlay_text.h"
#include "common/media_engine/device_viewer_engine.h"
#include "common/media_engine/display_contexts.h"
#include "common/media_engine/display_task.h"
#include "common/media_engine/osd_style.h"
#include "common/media_engine/osm_renderer_interface.h"
#include "common/media_engine/process_factory_viewer.h"
#include "common/model/analytics/process/text_process_data.h"
#include "common/model/analytics/settings/process_settings.h"
#include "common/model/devices/device_settings.h"
#include "common/model/osm/osm_model.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

using vms_common::graphics::RyxBitmap;
using namespace vms_common::kova_core_client;

// Renders one fully decorated panel and then scales the same source picture with plain sws_scale,
// in turn on the same thread, summing the CPU time of each. Panel, overlays, markup and source
// picture are set up once before the loop; an iteration only renews the times, renders under the
// panel's write lock, scales and releases the extra bitmaps. The small output and message classes
// let the engine run without a window. Several objects are registered by address, so the order of
// declaration and the final clean-up matter.
class RenderBenchHandle : public vms_common::kova_core_types::IBitmapOutputHandle {
public:
    bool equals(const IBitmapOutputHandle* other) const override { return other == this; }
};

// Discards the pictures it is given, so presenting adds no cost of its own to the measurement.
class RenderBenchOutput : public vms_common::kova_core_types::IBitmapOutput {
public:
    void draw(const RyxBitmap&) override {}
    const vms_common::kova_core_types::IBitmapOutputHandle* handle() const override { return &handle_; }

private:
    RenderBenchHandle handle_;
};

// Draws each configured box as a filled rectangle with its token-replaced text, as the message renderer
// does in outline.
class RenderBenchMessages : public IOsmRenderer {
public:
    void draw(RyxBitmap& picture, const OSMModel& config, const std::string& frameText,
              const OsmTokenFunction& tokens) override
    {
        vms_common::graphics::OpenCVPainter painter(picture);
        for (const OSMBox& box : config.boxes) {
            // Corner 2 is read below, so a box with fewer than three corners is skipped.
            if (box.corners.size() < 3) {
                continue;
            }
            // Corners are in ten-thousandths of the picture, with corner 0 at the top left and
            // corner 2 at the bottom right: x 2500 on a 1280 wide picture is 320. Multiplying
            // first matters, as 2500 / 10000 in integers would be 0.
            const int32_t left = box.corners[0].x * picture.width() / 10000;
            const int32_t top = box.corners[0].y * picture.height() / 10000;
            const int32_t right = box.corners[2].x * picture.width() / 10000;
            const int32_t bottom = box.corners[2].y * picture.height() / 10000;
            painter.setFillColor(box.backgroundColor);
            // The box stores opacity, the painter takes transparency: 70 becomes 30.
            painter.setFillTransparency(100 - box.backgroundOpacity);
            painter.drawRect(left, top, right - left, bottom - top, true);
            painter.drawTextBlock({left, top, right, bottom}, 0, {tokens(box.textPrefix)});
        }
    }
};

// Fills the planes with a fixed gradient, so every run scales the same data. Rows and bytes are
// asked per plane because the chroma planes of YUV420P have half the width and height, 960x540
// here.
void fillPicture(RyxBitmap& picture)
{
    picture.setFormat(vms_common::graphics::YUV420P);
    picture.resize(1920, 1080, false);
    for (int plane = 0; plane < 3; ++plane) {
        const int rows = picture.planeRows(plane);
        const int bytes = picture.rowBytes(plane);
        for (int y = 0; y < rows; ++y) {
            // Rows are stride bytes apart, which can be more than the bytes filled.
            uint8_t* row = picture.plane(plane) + static_cast<ptrdiff_t>(y) * picture.stride(plane);
            for (int x = 0; x < bytes; ++x) {
                // Plane 1 at x 100, y 50 gives 200 + 150 = 350, which wraps to 94.
                row[x] = static_cast<uint8_t>((x * (plane + 1) + y * 3) & 0xFF);
            }
        }
    }
}

void DisplayRenderAgainstSwsScale(benchmark::State& state)
{
    DeviceViewerEngine engine("", 0, 1);
    engine.updateDeviceSettings([](vms_common::kova_core::TDeviceSettings& device) {
        device.CameraName->setText("Entrance north");
        device.CameraUid->setText("bench");
        device.VcaActive->setValue(true);
        device.RegionCount->setValue(1);
        // Four x,y pairs: a square from 0.1 to 0.6 on both axes.
        device.Region[0]->setText("0.1,0.1,0.6,0.1,0.6,0.6,0.1,0.6");
    });

    std::unique_ptr<vms_common::kova_core_types::IBitmapOutput> output = std::make_unique<RenderBenchOutput>();
    TDisplayContextItem* panel = nullptr;
    {
        // The list of display contexts is changed under its write lock, which is released again
        // before the panel is configured.
        kova::TWriteLocker writer(*engine.displayContexts().lock);
        panel = engine.displayContexts().add(output, 1280, 720);
    }
    // Works on a copy with every indicator switched on and hands it over through setStyle, so the
    // style in use is not edited in place.
    vms_common::kova_core_client::osd::Style style = *panel->style;
    for (auto& [number, on] : style.indicators) {
        on = true;
    }
    panel->setStyle(style);
    panel->regions = {1};
    panel->hoverX = 600;
    panel->hoverY = 400;
    vms_common::graphics::TRyxBitmapText label;
    label.font().color = 0x00FFFF;
    label.setText("Door 3");
    label.setX(40);
    label.setY(60);
    // The panel gets the address of a local object, so label must stay alive for as long as it is
    // in this list.
    panel->overlayObjects.Add(&label);
    panel->drawCallback = [](TDisplayContextItem*, RyxBitmap* picture) {
        vms_common::graphics::OpenCVPainter painter(*picture);
        painter.drawLine(0, 0, 100, 100);
    };
    OSMModel messages;
    messages.setBoxCount(2, false);
    for (OSMBox& box : messages.boxes) {
        box.textPrefix = "%DeviceName% %DateTime%";
    }
    panel->setOsmConfig(messages);

    // The task is given a pointer to the icons, so they are declared first and destroyed after it.
    StatusIcons icons;
    icons.load(std::string(VEXOR_TEST_DATA_DIR) + "/../../resources/");
    DisplayTask task(nullptr, &icons, nullptr);
    task.osmRenderer = std::make_shared<RenderBenchMessages>();

    // The shared pointer is held to the end of the function, since viewer is a plain reference
    // into the item.
    std::shared_ptr<ViewerItem> item = engine.createItem();
    TProcessItemViewer& viewer = *item->resource;
    fillPicture(*viewer.bitmap());
    const char encoded = 1;
    // A single byte makes the encoded stream non-empty; nothing is decoded here, as the picture
    // was filled directly.
    viewer.frameStream()->write(&encoded, 1);
    viewer.setDisplayOption(true);
    viewer.setAudioPresent(true);
    viewer.setDisplayOptionByteA(1);
    viewer.setFirstFrameRate(25);
    viewer.setSecondFrameRate(25);
    viewer.setMotionValue(12.5f);
    viewer.settings().motionActive()->setValue(true);
    // One byte per cell, 80 columns by 45 rows, so a cell covers 24x24 pixels of the source. The
    // two message values below carry these dimensions and must match the buffer.
    std::vector<uint8_t> grid(80 * 45, 128);
    viewer.auxiliaryData().write(grid.data(), static_cast<int>(grid.size()));
    viewer.setMessageValueA(80);
    viewer.setMessageValueB(45);
    auto svg = std::make_shared<vms_common::kova_core::SvgProcessData>();
    svg->setText("<frame t=\"1\">\r\n<svg viewBox=\"0 0 1920 1080\"><line x1=\"100\" y1=\"100\" x2=\"1800\" "
                 "y2=\"900\" stroke=\"rgb(255,0,0)\" stroke-width=\"3\"/><text x=\"200\" y=\"200\">person</text>"
                 "<polygon points=\"300,300 900,300 900,800\"/></svg>\r\n</frame>");
    viewer.addProcessData(svg);
    auto blob = std::make_shared<vms_common::kova_core::VcaBlobProcessData>();
    blob->setText("<svg viewBox=\"0 0 1920 1080\"><polygon points=\"1000,100 1500,100 1500,500 1000,500\"/></svg>");
    viewer.addProcessData(blob);
    auto blur = std::make_shared<vms_common::kova_core::BlurProcessData>();
    // The viewBox is 100 by 100 here, so the mask spans 0.6 to 0.9 of it on both axes, while the
    // two markups above use coordinates of the 1920x1080 picture.
    blur->setText("<frame HowToBlur=\"haze\" blurRadius=\"9\"><svg viewBox=\"0 0 100 100\">"
                  "<polygon points=\"60,60 90,60 90,90 60,90\"/></svg></frame>");
    viewer.addProcessData(blur);

    const RyxBitmap& source = *viewer.bitmap();
    // Tightly packed rows of 1280 * 3 = 3840 bytes, with 64 spare bytes behind the last one, as
    // vector code in swscale can write a little past a row's end.
    std::vector<uint8_t> plain(1280 * 720 * 3 + 64);
    SwsContext* scaler = sws_getContext(1920, 1080, AV_PIX_FMT_YUV420P, 1280, 720, AV_PIX_FMT_BGR24, SWS_BILINEAR,
                                        nullptr, nullptr, nullptr);
    // Plane pointers and strides are read once, so the viewer's bitmap must not be reallocated
    // while the loop runs.
    const uint8_t* planes[3] = {source.plane(0), source.plane(1), source.plane(2)};
    const int strides[3] = {source.stride(0), source.stride(1), source.stride(2)};
    uint8_t* target[1] = {plain.data()};
    const int targetStride[1] = {1280 * 3};

    // Thread CPU time: the machine is shared, and wall time would count the time others' work took.
    auto now = [] {
        timespec stamp{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &stamp);
        return static_cast<double>(stamp.tv_sec) + static_cast<double>(stamp.tv_nsec) * 1e-9;
    };
    double renderSeconds = 0;
    double scaleSeconds = 0;
    for (auto _ : state) {
        task.renderTime = kova::TDateTime::nowUtc();
        // Times count in days, so 0.7 / 86400 is 0.7 s. Setting it from renderTime keeps the
        // frame's age the same in every iteration, however long the loop has been running.
        viewer.setFrameTime(task.renderTime - 0.7 / 86400.0);
        vexor::bench::markSideStart();
        const double start = now();
        {
            // Taking and releasing the lock lies inside the timed span and counts as render time.
            kova::TWriteLocker writer(*panel->lock);
            task.render(viewer, *panel);
        }
        // One reading ends the render span and starts the scaling span: readings of 10.000, 10.004
        // and 10.006 s give 4 ms and 2 ms, a ratio of 2.
        const double rendered = now();
        vexor::bench::markSideEnd(vexor::bench::BenchSide::Candidate);
        sws_scale(scaler, planes, strides, 0, 1080, target, targetStride);
        const double scaled = now();
        vexor::bench::markSideEnd(vexor::bench::BenchSide::Reference);
        benchmark::DoNotOptimize(plain.data());
        // Comes after the last clock reading, so its cost falls into neither sum.
        viewer.releaseExtraBitmaps();
        renderSeconds += rendered - start;
        scaleSeconds += scaled - rendered;
    }
    sws_freeContext(scaler);
    const double frames = static_cast<double>(state.iterations());
    state.counters["render_ms"] = renderSeconds * 1000 / frames;
    state.counters["sws_scale_ms"] = scaleSeconds * 1000 / frames;
    // A ratio of the summed times, not a mean of per-frame ratios, so a single odd frame weighs
    // only by its duration.
    state.counters["ratio"] = scaleSeconds > 0 ? renderSeconds / scaleSeconds : 0;
    // Locals are destroyed in reverse order, label before engine, so the panel must drop its
    // pointer to label before the function ends.
    panel->overlayObjects.Clear();
}

}  // namespace

// The library may call the function several times with growing iteration counts until the minimum
// time is reached, so the whole set-up has to be repeatable.
BENCHMARK(DisplayRenderAgainstSwsScale)->Unit(benchmark::kMillisecond)->MinTime(3.0)->MeasureProcessCPUTime();
