#include "common/client/engine/process_data_viewers.h"

namespace vms_common::kova_core_client {

void TProcessDataViewer::draw(graphics::RyxBitmap&, const ViewerWindow&, int32_t, int32_t, int32_t, void*)
{
}

void TQuiroEventDataViewer::reset()
{
    setReplayCopy(false);
    TQuiroEventData::reset();
}

void TQuiroEventDataViewer::assignFrom(const TQuiroEventDataViewer& other)
{
    age = other.age;
    assign(other);
}

ProcessDataViewerPools::ProcessDataViewerPools() : blocks(std::make_shared<ryx::SharedBlockCache>())
{
}

ProcessDataViewerPools::~ProcessDataViewerPools()
{
    // The remembered events go back to their pool before the pools are destroyed.
    rememberedEvents.clear();
}

}  // namespace vms_common::kova_core_client
