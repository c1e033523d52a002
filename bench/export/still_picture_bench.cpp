// The still pictures of the image export and the reports:
//
// - a delivered picture rendered and encoded for the report (1920 x 1080 and 3840 x 2160, no overlay),
//   against TurboJPEG's own tjCompress2 of the same frame at quality 100, 4:2:0, as the encoder asks;
// - a report page with one and with four 1920 x 1080 pictures, each drawn into its box and left to the
//   PDF to scale, against the same page whose pictures are first enlarged to the page's 1200 dpi device
//   pixels. Counters: the file's bytes and the process's peak resident memory after the run (MiB; the
//   enlarged page runs after the other, so its figure includes the other's).
#include "bench/bench_offscreen_app.h"
#include "client/export/controller/export_controller.h"
#include "client/export/pdf/pdf_export.h"
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_engine/device_viewer_engine.h"
#include "common/media_engine/process_factory_viewer.h"
#include "common/model/analytics/images/database_image.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/recorded_video/export/storage_export.h"

#include <sys/resource.h>
#include <turbojpeg.h>

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QFile>
#include <QImage>

#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

namespace kcc = vms_common::kova_core_client;
namespace kc = vms_common::kova_core;

// Counted in days, as the 1 / 86400 steps in stillBenchPicture show, so the .25 is a quarter of a
// day, 06:00.
constexpr double kStillBenchTime = 46000.25;

// Stands in for the servers' export handle so that a controller can be built without a connection:
// requests do nothing, sizes and times come back as zero, and the device list stays empty. The
// controller gets a pointer to it, so it is declared before the controller and destroyed after it.
class StillBenchStorage : public kcc::IStorageExport {
public:
    void addExportDevices(const kcc::TDeviceSettingsList&, int32_t) override {}
    bool addExportDevice(uint64_t, int32_t, int32_t) override { return true; }
    void removeExportDevices(int32_t) override {}
    kcc::TDeviceSettingsList* getDeviceList() override { return &devices; }
    void requestExportDataSize(const kova::TDateTime&, const kova::TDateTime&) override {}
    void requestExportRange() override {}
    uint64_t getExportDataSize(uint64_t) override { return 0; }
    std::string getServerDescription(uint64_t) override { return "Recorder"; }
    kova::TDateTime getExportRangeStart(uint64_t) override { return 0.0; }
    kova::TDateTime getExportRangeEnd(uint64_t) override { return 0.0; }
    void startExport(const kova::TDateTime&, const kova::TDateTime&) override {}
    void stopExport() override {}
    bool isServerExporting(uint64_t) override { return false; }
    bool isDeviceExporting(uint64_t, int32_t) override { return false; }
    kcc::DeviceRecordingInfo getDeviceRecordingInfo(uint64_t, int32_t) override { return {}; }
    kcc::TDeviceSettingsList devices{true, true};
};

// A frame with detail JPEG has to work for: gradients and an 8 x 8 checkerboard.
void stillBenchFill(vms_common::graphics::RyxBitmap& bitmap, int width, int height)
{
    bitmap.setFormat(vms_common::graphics::BGR24);
    bitmap.resize(width, height, false);
    for (int y = 0; y < height; ++y) {
        // Rows are found through the stride, not through 3 * width, because a bitmap's rows may be
        // padded.
        uint8_t* row = bitmap.plane(0) + static_cast<size_t>(y) * bitmap.stride(0);
        for (int x = 0; x < width; ++x) {
            // The squares alternate by the parity of their column plus row: pixel (8, 0) gives 1 +
            // 0, odd, so 220; pixel (8, 8) gives 1 + 1, even, so 40.
            const bool dark = ((x / 8) + (y / 8)) % 2 == 0;
            // Multiplied before the division, as x / width alone would be 0 in whole numbers. At
            // width 1920 the last pixel gets 1919 * 255 / 1920 = 254, so the value fits a byte.
            row[3 * x] = static_cast<uint8_t>(x * 255 / width);
            row[3 * x + 1] = static_cast<uint8_t>(y * 255 / height);
            row[3 * x + 2] = dark ? 40 : 220;
        }
    }
}

long stillBenchPeakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in KiB, hence the division. It is a high-water mark that never falls
    // while the process runs.
    return usage.ru_maxrss / 1024;
}

void BM_SnapshotRenderEncode(benchmark::State& state)
{
    benchOffscreenApplication("still_picture_bench");
    StillBenchStorage storage;
    CtrlExport controller(&storage);
    auto viewer = std::make_shared<kcc::TDeviceViewer>(2);
    // Server 7, device 1 and the frame time are the same on the viewer and on the item below, so
    // the delivered picture agrees with the viewer the snapshot was requested for.
    viewer->serverId = 7;
    viewer->setDeviceId(1);
    viewer->engine()->onFrameTime(kova::TDateTime(kStillBenchTime));
    controller.setSelectedViewer(viewer);
    controller.requestSnapshot();
    auto device = std::make_shared<kc::TDeviceSettings>();
    device->id->setValue(1);
    device->CameraName->setText("Gate");
    kcc::TProcessItemViewer item;
    item.setServerId(7);
    item.setDeviceSnapshot(device);
    item.setFrameTime(kova::TDateTime(kStillBenchTime));
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    // Filled once before the loop, so the measured time holds no pattern drawing.
    stillBenchFill(*item.bitmap(), width, height);
    for (auto _ : state) {
        controller.reports().onExportImage(&item);
        benchmark::DoNotOptimize(controller.reports().pictures().selectedImage());
        // Emptied in every round, so that pictures don't pile up over the iterations; this
        // clearing is part of the measured time.
        controller.reports().pictures().clearImages();
    }
}
BENCHMARK(BM_SnapshotRenderEncode)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

void BM_TjCompressQuality100(benchmark::State& state)
{
    vms_common::graphics::RyxBitmap frame;
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    stillBenchFill(frame, width, height);
    tjhandle handle = tjInitCompress();
    // Starting from null with flags 0 lets TurboJPEG allocate the buffer itself; later rounds pass
    // the same buffer back, and it is reallocated only when too small.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    for (auto _ : state) {
        tjCompress2(handle, frame.plane(0), width, frame.stride(0), height, TJPF_BGR, &buffer, &size, TJSAMP_420, 100,
                    0);
        // The encoded picture kept, as the report keeps its copy.
        std::string copy(reinterpret_cast<const char*>(buffer), size);
        benchmark::DoNotOptimize(copy.data());
    }
    // The buffer belongs to TurboJPEG's allocator, so it is released with tjFree, once, after the
    // last round.
    tjFree(buffer);
    tjDestroy(handle);
}
BENCHMARK(BM_TjCompressQuality100)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

std::unique_ptr<TPdfExportImage> stillBenchPicture(const QByteArray& jpeg, int index)
{
    auto picture = std::make_unique<TPdfExportImage>();
    picture->image->setJpegData(jpeg.constData(), jpeg.size());
    // Each index is one second later: index 3 gives 06:00:03.
    picture->dateTime = kova::TDateTime(kStillBenchTime + index / 86400.0);
    picture->cameraName = "Gate";
    picture->serverName = "Recorder";
    // Only index 1 is marked selected, the second picture of a page with four.
    picture->selected = index == 1;
    return picture;
}

// Both page benchmarks run through here and differ only in scaleToDevicePixels and the file name.
// The JPEG is made once up front, so the loop measures building and writing the page.
void stillBenchPage(benchmark::State& state, bool enlarged)
{
    benchOffscreenApplication("still_picture_bench");
    vms_common::graphics::RyxBitmap frame;
    stillBenchFill(frame, 1920, 1080);
    // The QImage uses the frame's pixels without copying them, so the frame must stay alive and
    // unchanged until the save is done.
    const QImage image(frame.plane(0), 1920, 1080, frame.stride(0), QImage::Format_BGR888);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 100);
    const int pictures = static_cast<int>(state.range(0));
    const char* tmp = std::getenv("TMPDIR");
    // The process id and the "-big" suffix keep parallel runs and the two variants from writing to
    // the same file.
    const std::string path = std::string(tmp != nullptr ? tmp : "/tmp") + "/vexor-still-bench-" +
                             std::to_string(getpid()) + (enlarged ? "-big" : "") + ".pdf";
    TPdfExport report{QString::fromStdString(path)};
    report.imagesFolder.clear();
    report.settingsFolder.clear();
    report.scaleToDevicePixels = enlarged;
    for (auto _ : state) {
        report.begin();
        report.includePrePostImages = pictures > 1;
        report.comments = {"Gate opened", "second line"};
        for (int i = 0; i < pictures; ++i) {
            // A page with a single picture asks for index 1 instead of 0, so that its only picture
            // is the selected one.
            auto picture = stillBenchPicture(jpeg, pictures > 1 ? i : 1);
            report.addImage(picture);
        }
        report.writePage();
    }
    // Read before the file is removed below; otherwise the size would be 0.
    state.counters["file_bytes"] = static_cast<double>(QFile(QString::fromStdString(path)).size());
    // The peak covers the whole process, so benchmarks run earlier in it count too; filter to one
    // benchmark for a figure of its own.
    state.counters["peak_rss_mib"] = static_cast<double>(stillBenchPeakMiB());
    QFile::remove(QString::fromStdString(path));
}

void BM_PdfPage(benchmark::State& state)
{
    stillBenchPage(state, false);
}
BENCHMARK(BM_PdfPage)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_PdfPageEnlarged(benchmark::State& state)
{
    stillBenchPage(state, true);
}
BENCHMARK(BM_PdfPageEnlarged)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
