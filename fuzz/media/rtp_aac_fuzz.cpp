// AAC payloads (RFC 3640, AAC-hbr) through the RTP parser, with fmtp parameters from the input: the first
// byte is the length of an fmtp text, split at ";" as the SDP's a=fmtp line is, then the records of
// rtp_fuzz_stream.h.
#include "common/base/strings/string_list.h"
#include "common/media/rtp/rtp_parser.h"
#include "fuzz/media/rtp_fuzz_stream.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    const size_t fmtpLength = data[0] < size - 1 ? data[0] : size - 1;
    const std::string fmtp(reinterpret_cast<const char*>(data + 1), fmtpLength);
    std::vector<std::string> parameters;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = fmtp.find(';', start);
        parameters.push_back(fmtp.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    int64_t now = 0;
    vms_common::network::RtpParser parser([&now] { return now; });
    parser.streamType = 8;
    parser.clockRate = 16000;
    parser.fmtp = kova::StringList(std::move(parameters));
    parser.dataCallback = vexor::fuzz::rtpFuzzCheckUnit;
    vexor::fuzz::rtpFuzzFeedStream(parser, now, 96, data + 1 + fmtpLength, size - 1 - fmtpLength);
    return 0;
}
