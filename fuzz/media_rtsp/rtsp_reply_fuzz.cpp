// A camera's reply as the RTSP client reads it: the header parse with the "RTSP" protocol word and the
// reply's framing (where it ends, or its refusal), then Public, Content-Base, Session (id and timeout),
// Transport for each kind of request, and the authentication schemes with the Digest challenge answered
// once.
#include "common/media/rtsp/rtsp_client.h"
#include "common/network/http/http_digest.h"
#include "common/network/http/http_response_header_parser.h"
#include "fuzz/fuzz_check.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The last Content-Length of the head read as a plain decimal number, saturated far above any buffer (the
// parser's own reading is what is checked); -1 when there is none or it is no number.
int64_t rtspFuzzDeclaredLength(const std::vector<std::string>& lines)
{
    int64_t declared = -1;
    for (const std::string& line : lines) {
        static const std::string kName = "content-length:";
        if (line.size() < kName.size()) {
            continue;
        }
        bool same = true;
        for (std::size_t i = 0; i < kName.size(); ++i) {
            same = same && std::tolower(static_cast<unsigned char>(line[i])) == kName[i];
        }
        if (!same) {
            continue;
        }
        const std::size_t first = line.find_first_not_of(' ', kName.size());
        const std::size_t last = line.find_last_not_of(' ');
        declared = -1;
        if (first == std::string::npos || first > last) {
            continue;
        }
        int64_t value = 0;
        for (std::size_t i = first; i <= last && value >= 0; ++i) {
            if (line[i] < '0' || line[i] > '9') {
                value = -1;
            } else {
                value = std::min<int64_t>(value * 10 + (line[i] - '0'), int64_t{1} << 40);
            }
        }
        declared = value;
    }
    return declared;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vms_common::network;
    // The client's reply buffer holds 32767 bytes.
    if (size > 32767) {
        return 0;
    }
    const std::string reply(reinterpret_cast<const char*>(data), size);
    ResponseHeaderParser parser;
    parser.setProtocol("RTSP");
    const bool headOk = parser.parse(reply.data(), static_cast<int>(reply.size()));
    if (headOk) {
        // A reply is taken whole or not at all: a complete one ends inside the bytes and within the cap, at
        // its head plus the length it declared; a declared length the cap cannot hold (one beyond 2^32
        // included) is refused, never wrapped into a small one.
        constexpr int64_t kCap = 32767;
        const RtspReplyFrame frame = rtspReplyFrame(parser, static_cast<int64_t>(size), kCap);
        const int64_t declared = rtspFuzzDeclaredLength(parser.headerLines().lines);
        if (frame.state == RtspReplyState::Complete) {
            fuzzCheck(frame.end <= static_cast<int64_t>(size) && frame.end <= kCap);
            fuzzCheck(frame.end == parser.headerLength() + std::max<int64_t>(declared, 0));
        }
        if (parser.isComplete() && declared > kCap) {
            fuzzCheck(frame.state == RtspReplyState::Refused);
        }
    }
    rtspPublicListsGetParameter(reply);
    const std::string base = rtspContentBase(parser.headerLines().lines, "rtsp://cam/");
    if (base.find('\n') != std::string::npos) {
        std::abort();
    }
    const auto session = parser.headers.find("Session");
    if (session != parser.headers.end()) {
        RtspSessionHeader header;
        if (header.parse(session->second)) {
            rtspSessionTimeout(header.timeout);
        }
    }
    const auto transportLine = parser.headers.find("Transport");
    if (transportLine != parser.headers.end()) {
        for (int kind = 0; kind < 3; ++kind) {
            TRtpStreamInfo request("video", 5000);
            request.multicast = kind == 1;
            request.backChannel = kind == 2;
            parseTransport(request, transportLine->second);
        }
    }
    const RtspChallenge offered = rtspChallengeOf(reply);
    if (offered.digest) {
        DigestAuthentication digest;
        digest.setChallenge(offered.digestChallenge);
        digest.userName = "user";
        digest.password = "secret";
        digest.method = "DESCRIBE";
        digest.uri = "rtsp://cam/stream1";
        const std::string line = digest.authorizationHeader("0a4f113b");
        if (line.rfind("Authorization: Digest ", 0) != 0) {
            std::abort();
        }
    }
    return 0;
}
