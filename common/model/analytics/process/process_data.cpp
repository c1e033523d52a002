#include "common/model/analytics/process/process_data.h"

#include <cmath>

namespace vms_common::kova_core {

IProcessDataWriter::~IProcessDataWriter() = default;

TProcessData::TProcessData(int32_t kind) : kind_(kind)
{
}

TProcessData::~TProcessData() = default;

void TProcessData::toPacket(network::TNVPacket&)
{
}

void TProcessData::toPacket(network::TNVPacket&, TDeviceSettings&, TProcessSettings&, int)
{
}

const char* TProcessData::data() const
{
    return nullptr;
}

int32_t TProcessData::size() const
{
    return 0;
}

void TProcessData::reset()
{
    time_ = kova::TDateTime(0.0);
    valid_ = false;
}

void TProcessData::encode()
{
}

kova::TDateTime TProcessData::ownTimeWhenSet(const kova::TDateTime& frameTime) const
{
    const double day = time_.value();
    // NaN compares unequal to everything, so a NaN day count counts as set.
    return day != 0.0 || std::isnan(day) ? time_ : frameTime;
}

std::string deviceTypeName(int32_t deviceType)
{
    switch (deviceType) {
    case 0:
        return "None";
    case 1:
        return "Camera";
    case 2:
        return "IntercomServer";
    case 3:
        return "IO";
    case 4:
        return "Decoder";
    default:
        return "Unknown";
    }
}

int32_t deviceCategory(uint32_t deviceType)
{
    constexpr int32_t none = 0;
    constexpr int32_t camera = 1;
    constexpr int32_t io = 3;
    if (deviceType == 50 || deviceType == 55) {
        return io;
    }
    if ((deviceType >= 1 && deviceType <= 52) || (deviceType >= 56 && deviceType <= 81)) {
        return camera;
    }
    return none;
}

}  // namespace vms_common::kova_core
