// Any mask settings a recording server could send, through the per-frame document and the renderer: the
// document must always be built (no division by zero, no conversion of a non-number) and the renderer must
// stay inside the picture.
//
// Input: width and height (int32 each), one byte of blur kind and radius, then regions, each one byte of
// colour choice and enabled flag, one byte of point count and that many points (two int32 each).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/overlay/privacy_mask.h"
#include "common/model/analytics/privacy_mask_frame.h"
#include "common/model/analytics/process/process_item.h"
#include "common/model/devices/device_settings.h"

namespace {

int32_t maskFuzzInt(const uint8_t* data, size_t size, size_t& position)
{
    int32_t value = 0;
    if (position + 4 <= size) {
        std::memcpy(&value, data + position, 4);
    }
    position += 4;
    return value;
}

std::string maskFuzzSettings(const uint8_t* data, size_t size)
{
    static const char* const kinds[] = {"color", "pixel", "haze", "", "blur&amp;", "COLOR", "pixel ", "x"};
    static const char* const colours[] = {"#FF8000", "#ff", "red", "", "#1z0000", "#FFFFFFF", "#000000", "#zzzzzz"};
    size_t position = 0;
    const int32_t width = maskFuzzInt(data, size, position);
    const int32_t height = maskFuzzInt(data, size, position);
    const uint8_t kind = position < size ? data[position] : 0;
    ++position;
    std::string text = "<PrivacyMask><enabled>true</enabled><howToBlur>" + std::string(kinds[kind % 8]) +
                       "</howToBlur><blurRadius>" + std::to_string(int(kind >> 3) - 4) +
                       "</blurRadius><normalizedScreenSize><normalizedScreenWidth>" + std::to_string(width) +
                       "</normalizedScreenWidth><normalizedScreenHeight>" + std::to_string(height) +
                       "</normalizedScreenHeight></normalizedScreenSize><PrivacyMaskRegionList size=\"64\">";
    while (position + 2 <= size) {
        const uint8_t choice = data[position];
        const uint8_t count = data[position + 1];
        position += 2;
        text += "<PrivacyMaskRegion><color>" + std::string(colours[choice % 8]) + "</color><enabled>" +
                (choice & 0x80 ? "false" : "true") + "</enabled><RegionCoordinatesList>";
        for (uint8_t i = 0; i < count && position < size; ++i) {
            const int32_t x = maskFuzzInt(data, size, position);
            const int32_t y = maskFuzzInt(data, size, position);
            text += "<RegionCoordinates><positionX>" + std::to_string(x) + "</positionX><positionY>" +
                    std::to_string(y) + "</positionY></RegionCoordinates>";
        }
        text += "</RegionCoordinatesList></PrivacyMaskRegion>";
    }
    return text + "</PrivacyMaskRegionList></PrivacyMask>";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vms_common::kova_core;
    static TDeviceSettings device;
    static BlurProcessDataPool pool(0, SIZE_MAX);
    static vms_common::graphics::RyxBitmap picture;
    device.savePrivacyMask(size > 0 && data[0] == 0xFF ? std::string("<PrivacyMask>") : maskFuzzSettings(data, size));
    TProcessItem item;
    item.setDevice(&device);
    item.frameStream()->write("f", 1);
    createBlurProcessData(pool, item);
    if (item.processData().size() != 1) {
        __builtin_trap();  // The mask is on: every frame gets its document.
    }
    const std::string& text = static_cast<BlurProcessData&>(*item.processData().front()).text();
    picture.resize(64, 48, false);
    vms_common::graphics::ImagePrivacyMask mask(0, 0, 64, 48);
    mask.apply(text, &picture);
    return 0;
}
