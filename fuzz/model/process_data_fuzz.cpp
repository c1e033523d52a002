// Every reader of received process data bytes: plates, plate matches, motion grids in both forms, GPS
// positions, the text records, detected objects, the privacy-mask settings text, and the process
// settings and profile texts a server sends. The first byte picks
// the reader; the rest is the received field. Every read must stay within the bytes, and what a reader accepted must
// encode again without reading or writing out of bounds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/model/analytics/process/motion_data.h"
#include "common/model/analytics/process/plavik_data.h"
#include "common/model/analytics/process/quiro_data.h"
#include "common/model/analytics/process/text_process_data.h"
#include "common/model/analytics/profiles/profile.h"
#include "common/model/analytics/settings/process_settings.h"
#include "common/model/devices/privacy_mask_settings.h"

using namespace vms_common::kova_core;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    const auto* bytes = reinterpret_cast<const char*>(data + 1);
    const auto length = static_cast<int32_t>(size - 1);
    switch (data[0] % 10) {
    case 0: {
        PlavikData plates;
        if (plates.setData(bytes, length)) {
            plates.encode();
        }
        break;
    }
    case 1: {
        TPlavikMatch match;
        if (match.setData(bytes, length)) {
            match.encode();
        }
        break;
    }
    case 2:
    case 3: {
        TMotionData motion;
        motion.setData(bytes, length, data[0] % 10 == 2 ? motionCellForm : motionPackedForm);
        motion.encode();
        break;
    }
    case 4: {
        GPSData gps;
        gps.setData(bytes, length);
        break;
    }
    case 5: {
        SvgProcessData svg;
        svg.setData(bytes, length);
        break;
    }
    case 6: {
        QuiroData objects;
        objects.setData(bytes, length);
        break;
    }
    case 8: {
        static TProcessSettings settings;
        settings.fromText(std::string(bytes, static_cast<size_t>(length)));
        break;
    }
    case 9: {
        TProfile profile("");
        profile.fromText(std::string(bytes, static_cast<size_t>(length)));
        break;
    }
    default: {
        PrivacyMaskSettings mask;
        mask.setXml("", std::string(bytes, static_cast<size_t>(length)));
        break;
    }
    }
    return 0;
}
