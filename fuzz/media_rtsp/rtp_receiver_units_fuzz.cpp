// What the camera stream receiver makes of a camera's data: the format parameters of a session
// description (H.264 parameter sets in base64, MPEG-4 configuration in hex) and a run of delivered units
// of any kind and length, assembled into frames and audio blocks. The audio handed out must be whole
// blocks, and a key picture must carry its parameter-set block in front.
#include "common/media/rtp/stream_sinks.h"
#include "common/media/rtsp/rtp_data_receiver.h"
#include "common/media/rtsp/sdp_session_description.h"
#include "common/network/utils/network_utils.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vms_common::network;
    if (size < 1 || size > 65536) {
        return 0;
    }
    RtpDataReceiver receiver("fuzz");
    vms_common::graphics::VideoStreamReceiver video;
    MemoryStreamAudioReceiver audio;
    MemoryStreamReceiver sei;
    MemoryStreamReceiver metadata;
    StreamReceiverSet sinks;
    sinks.video = &video;
    sinks.audio = &audio;
    sinks.sei = &sei;
    sinks.metadata = &metadata;
    receiver.beginDelivery(sinks);

    // The first byte tells how much of the rest is a session description.
    const std::size_t sdpLength = std::min<std::size_t>(size - 1, static_cast<std::size_t>(data[0]) * 16);
    SdpSessionDescription sdp;
    sdp.parse(std::string(reinterpret_cast<const char*>(data + 1), sdpLength));
    for (const SdpMediaDescription* media : sdp.media) {
        receiver.readSdpParameterSets(*media);
    }

    // Then units: a type byte, a length byte, that many bytes (cut at the end).
    const RtpHeader header;
    std::size_t at = 1 + sdpLength;
    while (at + 2 <= size) {
        const int type = data[at];
        const std::size_t length = std::min<std::size_t>(data[at + 1], size - at - 2);
        at += 2;
        const bool videoWasEmpty = !video.hasData();
        receiver.onData(kova::TDateTime(0.0), type, data + at, static_cast<int>(length), header);
        at += length;
        // A picture that found the sink full waits in the receiver instead.
        if (type == 9 && videoWasEmpty) {
            // count, then two sizes each followed by that many bytes, then the picture.
            if (video.size() < 12) {
                std::abort();
            }
        }
        if ((at & 7) == 0) {
            const uint64_t before = audio.stream().size();
            receiver.flushAudio();
            const int format = audio.payloadType();
            const uint64_t added = audio.stream().size() - before;
            if (format == 2 && added % 128 != 0) {
                std::abort();
            }
            video.reset();
        }
    }
    return 0;
}
