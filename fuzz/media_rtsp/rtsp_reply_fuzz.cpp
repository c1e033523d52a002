// A camera's reply as the RTSP client reads it: the header parse with the "RTSP" protocol word, then
// Public, Content-Base, Session (id and timeout), Transport for each kind of request, and the
// authentication schemes with the Digest challenge answered once.
#include "common/media/rtsp/rtsp_client.h"
#include "common/network/http/http_digest.h"
#include "common/network/http/http_response_header_parser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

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
    parser.parse(reply.data(), static_cast<int>(reply.size()));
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
