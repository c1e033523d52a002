#include "common/media_engine/process_data_viewers.h"

#include "common/model/analytics/process/process_item.h"

namespace vms_common::kova_core_client {

void TProcessDataViewer::draw(graphics::RyxBitmap&, const ViewerWindow&, int32_t, int32_t, int32_t, void*)
{
}

std::string findBlurSvg(const kova_core::TProcessItem& item)
{
    for (const std::shared_ptr<kova_core::TProcessData>& data : item.processData()) {
        // The reference keeps the entry out of its pool while its text is copied.
        if (const std::shared_ptr<kova_core::BlurProcessData> blur =
                std::dynamic_pointer_cast<kova_core::BlurProcessData>(data)) {
            return blur->text();
        }
    }
    return std::string();
}

ProcessDataViewerPools::ProcessDataViewerPools() = default;

ProcessDataViewerPools::~ProcessDataViewerPools() = default;

void ProcessDataViewerPools::remember(const TQuiroEventDataViewer& event)
{
    std::unique_ptr<TQuiroEventDataViewer> entry;
    if (forgottenEvents.empty()) {
        entry = std::make_unique<TQuiroEventDataViewer>();
    } else {
        entry = std::move(forgottenEvents.back());
        forgottenEvents.pop_back();
    }
    entry->assignFrom(event);
    entry->setReplayCopy(true);
    entry->setRememberedSerial(++lastRememberedSerial);
    RememberedQuiroEvent remembered;
    remembered.serial = entry->rememberedSerial();
    remembered.age = entry->age();
    remembered.deviceId = entry->deviceId();
    remembered.valid = entry->isValid();
    remembered.viewer = std::move(entry);
    rememberedEvents.push_back(std::move(remembered));
}

void ProcessDataViewerPools::forget(std::unique_ptr<TQuiroEventDataViewer> event)
{
    event->reset();
    forgottenEvents.push_back(std::move(event));
}

}  // namespace vms_common::kova_core_client
