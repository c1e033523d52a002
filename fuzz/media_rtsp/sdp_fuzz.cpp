// Session descriptions from cameras: parsed twice into one record (the second parse deletes the first's
// media), and each media classified.
#include "common/media/rtsp/sdp_session_description.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    vms_common::network::SdpSessionDescription sdp;
    for (int pass = 0; pass < 2; ++pass) {
        sdp.parse(text);
        for (const vms_common::network::SdpMediaDescription* media : sdp.media) {
            const auto [type, configuration] =
                vms_common::network::streamTypeOf(media->mediaType, media->encodingName, media->payloadType);
            if (type < 0 || type > 23 || (configuration && type != 3 && type != 5)) {
                std::abort();
            }
        }
        if (!sdp.media.empty() && sdp.currentMedia != sdp.media.back()) {
            std::abort();
        }
    }
    return 0;
}
