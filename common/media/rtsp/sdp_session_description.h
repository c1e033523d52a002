// The session description (SDP, RFC 4566) of a camera's DESCRIBE reply, cut down to what the RTSP client
// and the stream receiver use: one record per m= section with its media type, port, connection, first
// payload type, encoding, control URL, direction and format parameters. The SETUP reply's transport and
// session id are added to the record later. The parser never rejects a text: malformed numbers read as
// 0, incomplete m= lines and attributes outside a section are skipped.
//
//   SdpSessionDescription sdp;
//   sdp.parse(describeBody);
//   for (SdpMediaDescription* media : sdp.media) {
//       const auto [type, hasConfiguration] = streamTypeOf(media->mediaType, media->encodingName,
//                                                          media->payloadType);
//   }
#pragma once

#include "common/base/lists/typed_list.h"
#include "common/base/strings/string_list.h"
#include "common/media/rtp/rtp_parser.h"

#include <cstdint>
#include <string>
#include <utility>

namespace vms_common::network {

struct SdpMediaDescription {
    std::string mediaType;  // "video", "audio", "application"
    int32_t port = 0;
    std::string connection;  // the c= value in force for this section
    uint32_t payloadType = 0;  // the first format of the m= line
    int32_t formatCount = 0;  // how many formats the m= line offers
    std::string encodingName;
    uint32_t clockRate = 0;
    std::string control;
    std::string direction;  // "recvonly", "sendonly" or empty
    kova::StringList fmtp;
    // From the SETUP reply's Transport header: unicast client ports, multicast group ports, or the
    // back channel's interleaved channels.
    std::string transportDestination;
    bool transportMulticast = false;
    int32_t port1 = 0;
    int32_t port2 = 0;
    std::string sessionId;
};

class SdpSessionDescription {
public:
    SdpSessionDescription() = default;
    SdpSessionDescription(const SdpSessionDescription&) = delete;
    SdpSessionDescription& operator=(const SdpSessionDescription&) = delete;

    // Replaces the media list by the sections of text. Records of the previous parse are deleted, so
    // pointers to them end here. sessionId and connection keep their values until a line replaces them.
    void parse(const std::string& text);

    // The section of the last m= line; null before the first of a parse. Not owned.
    SdpMediaDescription* currentMedia = nullptr;
    std::string sessionId;
    std::string connection;
    kova::TypedList<SdpMediaDescription*> media{true};
};

// The payload handling of a media: its stream type, and whether its format parameters hold decoder
// configuration the receiver reads (MPEG-4 and H.264 only). Encoding names compare case-insensitively,
// as RFC 4566 has it.
std::pair<TRtpStreamType, bool> streamTypeOf(const std::string& mediaType, const std::string& encodingName,
                                             uint32_t payloadType);

}  // namespace vms_common::network
