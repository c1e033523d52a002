// A still picture as a recording server sends it, rendered for the image export: any frame size, any
// analytics overlay markup, privacy-mask text and object-recognition event record. Nothing may read or
// write outside the picture, and at most one picture is kept, selected.
//
// Input: width and height (two bytes each, little-endian, taken modulo 320 plus 1), one byte of flags
// (bit 0 overlay, bit 1 privacy mask, bit 2 event, bits 4-6 the event's rule), then the
// overlay text, the mask text and the event record, separated by zero bytes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/export/controller/export_controller.h"
#include "client/export/pdf/pdf_export.h"
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_engine/device_viewer_engine.h"
#include "common/media_engine/process_data_viewers.h"
#include "common/media_engine/process_factory_viewer.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/recorded_video/export/storage_export.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_widgets_application.h"

namespace {

namespace kcc = vms_common::kova_core_client;
namespace kc = vms_common::kova_core;

// The viewer's engine and each run's item carry this same time, so the picture handed in matches
// the moment the viewer shows. It is a count of days: the fraction .25 is 06:00.
constexpr double kSnapshotFuzzTime = 46000.25;

// Stands in for the storage side the controller needs: one fixed answer per call, no export ever
// running. The device list is its one piece of state.
class SnapshotFuzzStorage : public kcc::IStorageExport {
public:
    void addExportDevices(const kcc::TDeviceSettingsList&, int32_t) override {}
    bool addExportDevice(uint64_t, int32_t, int32_t) override { return true; }
    void removeExportDevices(int32_t) override {}
    // Hands out the address of a member, so the pointer is valid as long as this object lives and
    // the caller must not free it.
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

// The order of the members matters: the controller keeps working with the address of storage, so
// storage must be built before it and destroyed after it.
struct SnapshotFuzzWorld {
    SnapshotFuzzWorld() : controller(&storage), viewer(std::make_shared<kcc::TDeviceViewer>(2))
    {
        // Server 7 and device 1 are repeated on the item and on the device settings below. Change
        // them together, or the picture no longer comes from the selected viewer's device.
        viewer->serverId = 7;
        viewer->setDeviceId(1);
        viewer->engine()->onFrameTime(kova::TDateTime(kSnapshotFuzzTime));
        // The viewer already has its ids and frame time when the controller receives it, and the
        // snapshot is requested with that viewer selected.
        controller.setSelectedViewer(viewer);
        controller.requestSnapshot();
        device = std::make_shared<kc::TDeviceSettings>();
        device->id->setValue(1);
        device->CameraName->setText("Gate");
    }
    SnapshotFuzzStorage storage;
    CtrlExport controller;
    std::shared_ptr<kcc::TDeviceViewer> viewer;
    std::shared_ptr<kc::TDeviceSettings> device;
};

// Always returns three strings, empty where the input ran out, so the caller can index them
// without checks.
std::vector<std::string> snapshotFuzzParts(const uint8_t* data, size_t size)
{
    std::vector<std::string> parts(3);
    size_t part = 0;
    for (size_t i = 0; i < size; ++i) {
        // Only the first two zero bytes separate. Later ones belong to the event record: 'a' 0 'b'
        // 0 'c' 0 'd' gives "a", "b" and the three bytes 'c' 0 'd'.
        if (data[i] == 0 && part + 1 < parts.size()) {
            ++part;
            continue;
        }
        parts[part] += static_cast<char>(data[i]);
    }
    return parts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzWidgetsApplication();
    // Built once after the application exists, and never deleted, so whatever the controller keeps
    // carries over from input to input.
    static SnapshotFuzzWorld* world = new SnapshotFuzzWorld();
    // Five header bytes are read below, and size - 5 would wrap around for a shorter input.
    if (size < 5) {
        return 0;
    }
    // The range is 1 to 320, so no side is ever zero: bytes 3F 01 are 319 and give 320, bytes 40
    // 01 are 320 and give 1.
    const int width = (data[0] | (data[1] << 8)) % 320 + 1;
    const int height = (data[2] | (data[3] << 8)) % 320 + 1;
    const uint8_t flags = data[4];
    const std::vector<std::string> parts = snapshotFuzzParts(data + 5, size - 5);

    auto item = std::make_unique<kcc::TProcessItemViewer>();
    item->setServerId(7);
    item->setDeviceSnapshot(world->device);
    item->setFrameTime(kova::TDateTime(kSnapshotFuzzTime));
    vms_common::graphics::RyxBitmap& bitmap = *item->bitmap();
    bitmap.setFormat(vms_common::graphics::BGR24);
    fuzzCheck(bitmap.resize(width, height, false));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The casts wrap at 256, so column 300 has the same first value as column 44.
            bitmap.setPixel(x, y, static_cast<uint8_t>(x), static_cast<uint8_t>(y), 128);
        }
    }
    // The three attachments are independent, and an empty text is still attached when its flag is
    // set.
    if ((flags & 1) != 0) {
        auto svg = std::make_shared<kcc::SvgProcessDataViewer>();
        svg->setText(parts[0]);
        item->addProcessData(svg);
    }
    if ((flags & 2) != 0) {
        auto blur = std::make_shared<kcc::BlurProcessDataViewer>();
        blur->setText(parts[1]);
        item->addProcessData(blur);
    }
    if ((flags & 4) != 0) {
        auto event = std::make_shared<kcc::TQuiroEventDataViewer>();
        // Adds 0 to 7 to the base: flags 0x34 have bit 2 set and a rule of 3, which gives
        // 0x4006006C.
        event->setTypeId(0x40060069 + ((flags >> 4) & 7));
        // The length goes along because the record may contain zero bytes.
        event->setData(parts[2].data(), static_cast<int32_t>(parts[2].size()));
        item->addProcessData(event);
    }
    world->controller.reports().onExportImage(item.get());

    TPdfExport& report = world->controller.reports().pictures();
    // No picture at all is an accepted outcome too; a kept one must also be selected.
    fuzzCheck(report.imageCount() <= 1);
    fuzzCheck(report.selectedCount() == report.imageCount());
    if (const TPdfExportImage* picture = report.selectedImage()) {
        fuzzCheck(picture->width == width && picture->height == height);
    }
    // The report outlives this run, so a picture left here would count against the limit of one in
    // the next.
    report.clearImages();
    return 0;
}
