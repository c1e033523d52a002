#include "common/media/decoders/video_decoder.h"

extern "C" {
#include <libavutil/hwcontext.h>
}

namespace vms_common::graphics {

int JpegImageInfo::scaleFor(int maxWidth, int maxHeight) const
{
    if (width <= 0 || height <= 0 || maxWidth <= 0 || maxHeight <= 0) {
        return 1;
    }
    int64_t targetWidth = maxWidth;
    int64_t targetHeight = maxHeight;
    if (static_cast<float>(width) / static_cast<float>(height) >
        static_cast<float>(maxWidth) / static_cast<float>(maxHeight)) {
        targetHeight = int64_t(maxWidth) * height / width;
    } else {
        targetWidth = int64_t(maxHeight) * width / height;
    }
    if (targetWidth == 0 || targetHeight == 0) {
        return 1;
    }
    if (width / 8 >= targetWidth && height / 8 >= targetHeight) {
        return 8;
    }
    if (width / 4 >= targetWidth && height / 4 >= targetHeight) {
        return 4;
    }
    return 1;
}

std::vector<std::string> hardwareDecoderNames()
{
    std::vector<std::string> names;
    for (AVHWDeviceType type = av_hwdevice_iterate_types(AV_HWDEVICE_TYPE_NONE); type != AV_HWDEVICE_TYPE_NONE;
         type = av_hwdevice_iterate_types(type)) {
        if (const char* name = av_hwdevice_get_type_name(type)) {
            names.emplace_back(name);
        }
    }
    return names;
}

std::vector<std::string> openableHardwareDecoderNames()
{
    std::vector<std::string> names;
    for (AVHWDeviceType type = av_hwdevice_iterate_types(AV_HWDEVICE_TYPE_NONE); type != AV_HWDEVICE_TYPE_NONE;
         type = av_hwdevice_iterate_types(type)) {
        AVBufferRef* device = nullptr;
        if (av_hwdevice_ctx_create(&device, type, nullptr, nullptr, 0) < 0) {
            continue;
        }
        av_buffer_unref(&device);
        if (const char* name = av_hwdevice_get_type_name(type)) {
            names.emplace_back(name);
        }
    }
    return names;
}

int frameKindOf(int frameType)
{
    switch (frameType) {
    case 0:
        return 1;
    case 9:
    case 10:
    case 11:
        return 2;
    case 3:
    case 4:
        return 3;
    case 5:
    case 6:
        return 4;
    case 7:
    case 8:
        return 5;
    case 12:
    case 13:
    case 14:
        return 6;
    case 15:
    case 16:
        return 7;
    default:
        return 0;
    }
}

}  // namespace vms_common::graphics
