// Still pictures from servers and export bundles: whatever the JPEG bytes and their header claim, making
// a thumbnail and a scaled copy must finish without a crash or an allocation beyond the picture bounds.
#include "common/model/analytics/images/database_image.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0x7FFFFFFF) {
        return 0;
    }
    for (const bool fieldPicture : {false, true}) {
        vms_common::kova_core::TDatabaseImage image;
        image.halfHeight = fieldPicture;
        image.rotation = fieldPicture ? 90 : 0;
        image.setJpegData(data, static_cast<int32_t>(size));
        image.makeScaledJpeg(0, 0, 75, 0);
        image.width = 160;
        image.height = 90;
        image.makeThumbnail(fieldPicture);
    }
    return 0;
}
