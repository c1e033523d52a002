// One libavformat packet as the receivers turn it into a frame: the H.264 step (parameter sets and the
// prefix in front of the picture), the HEVC frame type and the MxPEG comment scan. The first byte gives
// the packet's key flag; the rest is the packet.
#include "common/media/rtp/stream_sinks.h"
#include "common/media/rtsp/ffmpeg_stream_receiver.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vms_common::network;
    if (size < 1 || size > 1000000) {
        return 0;
    }
    const bool key = (data[0] & 1) != 0;
    const uint8_t* packet = data + 1;
    const int length = static_cast<int>(size - 1);

    vms_common::graphics::VideoStreamReceiver video;
    TRyxMemoryStream sps;
    TRyxMemoryStream pps;
    int32_t prefix = -1;
    const bool written = writeFFmpegH264Packet(video, packet, length, key, sps, pps, prefix);
    if (prefix < 0 || prefix > length || written != video.hasData()) {
        std::abort();
    }
    if (written && video.frameType() != 7 && video.frameType() != 8) {
        std::abort();
    }
    const int hevc = ffmpegHevcFrameType(packet, length, key);
    const int mxpeg = ffmpegMxpegFrameType(packet, length);
    if ((hevc != 12 && hevc != 13) || (mxpeg != 15 && mxpeg != 16)) {
        std::abort();
    }
    return 0;
}
