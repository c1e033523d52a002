// Any bytes as an analytics answer of a camera: the first line is the path behind "server/devices"
// (segments split at "/"), the rest the body. The receivers of both kinds for device 12 walk the path:
// an answer for another device is never taken, and an exception's text reaches the handler clipped.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "common/base/text/text_conversions.h"
#include "common/server_link/analytics/vca_rest_messages.h"
#include "common/server_link/http/http_request_payload.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using vms_common::kova_core_client::RestMessageReceiverVca;
    using vms_common::network::HttpRequestPayload;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t lineEnd = input.find('\n');
    const std::string path = input.substr(0, lineEnd);
    const std::string body = lineEnd == std::string::npos ? std::string() : input.substr(lineEnd + 1);
    std::vector<std::string> segments = {"server", "devices"};
    std::istringstream pieces(path);
    for (std::string piece; std::getline(pieces, piece, '/');) {
        segments.push_back(piece);
    }

    for (const char* kind : {"vca", "dorsk"}) {
        ryx::mvc::Model<vms_common::kova_core::PelmarVcaModel> ruleSets;
        vms_common::kova_core::PelmarVcaSettings vcaSettings;
        vms_common::kova_core::DorskSettings dorskSettings;
        RestMessageReceiverVca receiver(&ruleSets, &vcaSettings, &dorskSettings, kind);
        size_t longest = 0;
        receiver.onException = [&](const std::string& what) { longest = std::max(longest, what.size()); };
        HttpRequestPayload payload;
        payload.setPathSegments(segments);
        payload.setBody(body, "text/xml");
        payload.setReadIndex(2);
        const bool taken = receiver.receive(payload, 12);
        fuzzCheck(longest <= RestMessageReceiverVca::kMaxExceptionText);
        if (taken) {
            // Taken: the first segment named device 12, or the kind itself.
            fuzzCheck(segments.size() > 2);
            fuzzCheck(segments[2] == kind || kova::strToUInt64Def(segments[2], 0) == 12);
        }
    }
    return 0;
}
