// MPEG-2 transport-stream payloads (PAT, PMT, PES of MPEG-2 video and H.264) through the RTP parser. The records are those of
// rtp_fuzz_stream.h.
#include "common/media/rtp/rtp_parser.h"
#include "fuzz/media/rtp_fuzz_stream.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int64_t now = 0;
    vms_common::network::RtpParser parser([&now] { return now; });
    parser.streamType = 2;
    parser.clockRate = 90000;
    parser.dataCallback = vexor::fuzz::rtpFuzzCheckUnit;
    vexor::fuzz::rtpFuzzFeedStream(parser, now, 33, data, size);
    return 0;
}
