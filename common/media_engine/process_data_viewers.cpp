/*
 * Keeps the viewers of remembered events in two lists and turns steady-clock readings into UTC
 * times. A live event is copied into a spare viewer, or a new one if none is spare, and joins the
 * end of the remembered list; a dropped one is reset and becomes spare. Both lists, the serial
 * counter and the clock pair are changed here without a lock.
 */
#include "common/media_engine/process_data_viewers.h"

#include "common/model/analytics/process/process_factory.h"
#include "common/model/analytics/process/process_item.h"

namespace vms_common::kova_core_client {

void TProcessDataViewer::draw(graphics::RyxBitmap&, const ViewerWindow&, int32_t, int32_t, int32_t, void*)
{
}

std::string findBlurSvg(const kova_core::TProcessItem& item)
{
    // The first blur entry decides, even if its text is empty; later ones are not looked at.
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
    // Counting up before use makes the first serial 1, which leaves 0 free to mean none.
    entry->setRememberedSerial(++lastRememberedSerial);
    RememberedQuiroEvent remembered;
    remembered.serial = entry->rememberedSerial();
    remembered.age = entry->age();
    remembered.deviceId = entry->deviceId();
    remembered.valid = entry->isValid();
    // Moved last, because the lines above still read through entry, which is null afterwards.
    remembered.viewer = std::move(entry);
    rememberedEvents.push_back(std::move(remembered));
}

kova::TDateTime ProcessDataViewerPools::utcAt(int64_t steadyNanoseconds)
{
    constexpr int64_t pairLifetime = 1'000'000'000;
    constexpr double nanosecondsPerDay = 86'400'000'000'000.0;
    // A reading a second or more from the pair's reads the pair again: the wall clock's own steps show
    // within that second.
    if (clockPairSteady_ == 0 || steadyNanoseconds - clockPairSteady_ >= pairLifetime ||
        clockPairSteady_ - steadyNanoseconds >= pairLifetime) {
        // The pair takes the present time, not the argument, so the difference below may be
        // negative: a reading 0.5 s before the pair gives a result 0.5 s before clockPairUtc_.
        clockPairSteady_ = kova_core::TProcessFactory::steadyNanoseconds();
        clockPairUtc_ = kova::TDateTime::nowUtc().value();
    }
    return kova::TDateTime(clockPairUtc_ +
                           static_cast<double>(steadyNanoseconds - clockPairSteady_) / nanosecondsPerDay);
}

void ProcessDataViewerPools::forget(std::unique_ptr<TQuiroEventDataViewer> event)
{
    event->reset();
    forgottenEvents.push_back(std::move(event));
}

}  // namespace vms_common::kova_core_client
