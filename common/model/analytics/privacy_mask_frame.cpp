#include "common/model/analytics/privacy_mask_frame.h"

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/base/text/text_conversions.h"
#include "common/base/threads/thread_locks.h"
#include "common/base/xml/xml_document.h"
#include "common/media/frames/video_data_stream.h"
#include "common/model/analytics/process/process_item.h"
#include "common/model/analytics/svg_writer.h"
#include "common/model/devices/device_settings.h"
#include "common/system/logger/logger.h"

namespace vms_common::kova_core {

namespace {

// What the document is built from, copied under the device's shared lock.
struct PrivacyMaskFrameInput {
    std::vector<VcaShapeRecord> regions;
    std::string howToBlur;
    int32_t blurRadius = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool failed = false;
};

// The regions cannot be placed: the settings are unknown or their screen has no size.
bool privacyMaskFrameUnplaceable(const PrivacyMaskFrameInput& input)
{
    return input.failed || input.width <= 0 || input.height <= 0;
}

// Logs the whole-picture mask once per device (server and device id) for the life of the process.
void privacyMaskFrameLogOnce(const TDeviceSettings& device, int32_t deviceId, const PrivacyMaskFrameInput& input)
{
    static std::mutex mutex;
    static std::set<std::pair<uint64_t, int32_t>> logged;  // Guarded by mutex.
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!logged.insert({device.serverId, deviceId}).second) {
            return;
        }
    }
    if (input.failed) {
        logger::Logger::instance().errorf(
            "Privacy mask of device %d: the settings could not be read; the whole picture is hidden.", deviceId);
    } else {
        logger::Logger::instance().errorf(
            "Privacy mask of device %d: normalised screen %d x %d has no size; the whole picture is hidden.", deviceId,
            input.width, input.height);
    }
}

void privacyMaskFrameAddRegions(SvgWriter& writer, const PrivacyMaskFrameInput& input)
{
    std::vector<SvgPoint> points;
    for (const VcaShapeRecord& region : input.regions) {
        if (!region.enabled) {
            continue;
        }
        writer.setColor(region.color);
        points.clear();
        points.reserve(region.points.size());
        for (const VcaPoint& point : region.points) {
            // y grows upwards in the settings and downwards in the mask space.
            points.push_back({kova::scaleValue(point.x, 0, input.width, 0, privacyMaskSpace),
                              privacyMaskSpace - kova::scaleValue(point.y, 0, input.height, 0, privacyMaskSpace)});
        }
        writer.addPolygon(points, true);
    }
}

void privacyMaskFrameAddWholePicture(SvgWriter& writer)
{
    writer.setColor(0, 0, 0);
    writer.addPolygon({{0, 0}, {privacyMaskSpace, 0}, {privacyMaskSpace, privacyMaskSpace}, {0, privacyMaskSpace}},
                      true);
}

}  // namespace

void createBlurProcessData(BlurProcessDataPool& pool, TProcessItem& item)
{
    if (item.noVideo() || item.frameStream()->size() == 0) {
        return;
    }
    TDeviceSettings* device = item.device();
    if (!device) {
        return;
    }
    PrivacyMaskFrameInput input;
    {
        kova::TReadLocker reader(*device->lock);
        if (!device->isPrivacyMaskEnabled()) {
            return;
        }
        input.failed = device->isPrivacyMaskFailed();
        input.regions = device->privacyMaskRegions();
        input.width = device->normalizedScreenWidth();
        input.height = device->normalizedScreenHeight();
        input.howToBlur = device->howToBlur();
        input.blurRadius = device->blurRadius();
    }

    SvgWriter writer;
    writer.setViewBox(0, 0, privacyMaskSpace, privacyMaskSpace);
    writer.strokeWidth = 3;
    if (privacyMaskFrameUnplaceable(input)) {
        privacyMaskFrameLogOnce(*device, item.deviceId(), input);
        input.howToBlur = "color";
        privacyMaskFrameAddWholePicture(writer);
    } else {
        privacyMaskFrameAddRegions(writer, input);
    }
    input.regions.clear();

    PugiXmlDocument parsed;
    parsed.loadString(writer.toString(true), pugi::parse_cdata | pugi::parse_escapes | pugi::parse_wconv_attribute);
    PugiXmlDocument frame("frame");
    pugi::xml_node root = frame.currentRoot();
    SvgWriter::setTextAttribute(root, "HowToBlur", input.howToBlur);
    SvgWriter::setIntAttribute(root, "blurRadius", input.blurRadius);
    root.append_copy(PugiXmlDocument::findPath(parsed, "svg"));

    BlurProcessDataPool::Pointer pooled = pool.acquire();
    ryx::DefaultPoolDeleter<BlurProcessData> deleter = pooled.get_deleter();
    std::shared_ptr<BlurProcessData> data(pooled.release(), deleter);
    data->setText(frame.toString());
    data->setTime(item.frameTime());
    item.addProcessData(data);
}

}  // namespace vms_common::kova_core
