// The session description parser as cameras' DESCRIBE replies exercise it, and the stream types of the
// encodings they announce.
#include "common/media/rtsp/sdp_session_description.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vms_common::network::SdpMediaDescription;
using vms_common::network::SdpSessionDescription;
using vms_common::network::streamTypeOf;

const char kSdpCamera[] =
    "v=0\r\n"
    "o=- 1700000000 1 IN IP4 10.0.0.5\r\n"
    "s=Session streamed by a camera\r\n"
    "c=IN IP4 0.0.0.0\r\n"
    "t=0 0\r\n"
    "a=control:*\r\n"
    "m=video 0 RTP/AVP 96\r\n"
    "a=rtpmap:96 H264/90000\r\n"
    "a=fmtp:96 packetization-mode=1; profile-level-id=42e01f;sprop-parameter-sets=Z0IAH5WoFAFuQA==,aM48gA==\r\n"
    "a=control:trackID=1\r\n"
    "a=recvonly\r\n"
    "m=audio 5004 RTP/AVP 97 0\r\n"
    "c=IN IP4 239.1.2.3/16\r\n"
    "a=rtpmap:97 MPEG4-GENERIC/16000/1\r\n"
    "a=control:rtsp://10.0.0.5/stream1/trackID=2\r\n"
    "a=sendonly\r\n";

}  // namespace

TEST(SdpSessionDescription_parser, CameraDescriptionGivesBothSections)
{
    SdpSessionDescription sdp;
    sdp.parse(kSdpCamera);
    EXPECT_EQ(sdp.sessionId, "1700000000");
    EXPECT_EQ(sdp.connection, "IN IP4 0.0.0.0");
    ASSERT_EQ(sdp.media.size(), 2u);
    const SdpMediaDescription& video = *sdp.media[0];
    EXPECT_EQ(video.mediaType, "video");
    EXPECT_EQ(video.port, 0);
    EXPECT_EQ(video.payloadType, 96u);
    EXPECT_EQ(video.formatCount, 1);
    EXPECT_EQ(video.encodingName, "H264");
    EXPECT_EQ(video.clockRate, 90000u);
    EXPECT_EQ(video.control, "trackID=1");
    EXPECT_EQ(video.direction, "recvonly");
    EXPECT_EQ(video.connection, "IN IP4 0.0.0.0");
    EXPECT_EQ(video.fmtp.lines, (std::vector<std::string>{"packetization-mode=1", "profile-level-id=42e01f",
                                                          "sprop-parameter-sets=Z0IAH5WoFAFuQA==,aM48gA=="}));
    const SdpMediaDescription& audio = *sdp.media[1];
    EXPECT_EQ(audio.port, 5004);
    EXPECT_EQ(audio.payloadType, 97u);
    EXPECT_EQ(audio.formatCount, 2);
    EXPECT_EQ(audio.encodingName, "MPEG4-GENERIC");
    EXPECT_EQ(audio.clockRate, 16000u);
    EXPECT_EQ(audio.control, "rtsp://10.0.0.5/stream1/trackID=2");
    EXPECT_EQ(audio.direction, "sendonly");
    EXPECT_EQ(audio.connection, "IN IP4 239.1.2.3/16");
    EXPECT_EQ(sdp.currentMedia, sdp.media[1]);
    EXPECT_EQ(sdp.media[0]->connection, "IN IP4 0.0.0.0") << "the section's c= line changes its own media only";
}

// Spaces left around the formats (seen from cameras) are no formats of their own.
TEST(SdpSessionDescription_parser, FormatsAreCountedWithoutEmptyFields)
{
    SdpSessionDescription sdp;
    sdp.parse("m=video 0 RTP/AVP 96 \r\nm=audio 0 RTP/AVP 0  8 \r\n");
    ASSERT_EQ(sdp.media.size(), 2u);
    EXPECT_EQ(sdp.media[0]->formatCount, 1);
    EXPECT_EQ(sdp.media[1]->formatCount, 2);
}

TEST(SdpSessionDescription_parser, BareLineFeedsGiveTheSameResult)
{
    std::string bare = kSdpCamera;
    for (std::size_t at = bare.find("\r\n"); at != std::string::npos; at = bare.find("\r\n", at)) {
        bare.erase(at, 1);
    }
    SdpSessionDescription crlf;
    crlf.parse(kSdpCamera);
    SdpSessionDescription lf;
    lf.parse(bare);
    ASSERT_EQ(lf.media.size(), crlf.media.size());
    for (std::size_t i = 0; i < lf.media.size(); ++i) {
        EXPECT_EQ(lf.media[i]->encodingName, crlf.media[i]->encodingName);
        EXPECT_EQ(lf.media[i]->control, crlf.media[i]->control);
        EXPECT_EQ(lf.media[i]->fmtp.lines, crlf.media[i]->fmtp.lines);
        EXPECT_EQ(lf.media[i]->direction, crlf.media[i]->direction);
    }
}

namespace {

struct SdpLineCase {
    const char* name;
    std::string text;
    std::size_t mediaCount;
    // Of the last media, when there is one.
    int32_t port;
    uint32_t payloadType;
    const char* encodingName;
    uint32_t clockRate;
    const char* control;
};

}  // namespace

class SdpLines_parser : public ::testing::TestWithParam<SdpLineCase> {};

TEST_P(SdpLines_parser, LastMediaHoldsTheValues)
{
    const SdpLineCase& c = GetParam();
    SdpSessionDescription sdp;
    sdp.parse(c.text);
    ASSERT_EQ(sdp.media.size(), c.mediaCount);
    if (c.mediaCount == 0) {
        EXPECT_EQ(sdp.currentMedia, nullptr);
        return;
    }
    const SdpMediaDescription& media = *sdp.media.back();
    EXPECT_EQ(media.port, c.port);
    EXPECT_EQ(media.payloadType, c.payloadType);
    EXPECT_EQ(media.encodingName, c.encodingName);
    EXPECT_EQ(media.clockRate, c.clockRate);
    EXPECT_EQ(media.control, c.control);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SdpLines_parser,
    ::testing::Values(
        SdpLineCase{"noMedia", "v=0\r\no=- 1 1 IN IP4 1.2.3.4\r\ns=x\r\na=control:trackID=1\r\n", 0, 0, 0, "", 0, ""},
        SdpLineCase{"portZero", "m=video 0 RTP/AVP 96\n", 1, 0, 96, "", 0, ""},
        SdpLineCase{"threeFieldsIgnored",
                    "m=video 0 RTP/AVP 96\nm=audio 0 RTP/AVP\na=rtpmap:0 PCMU/8000\na=control:trackID=9\n", 1, 0, 96,
                    "PCMU", 8000, "trackID=9"},
        SdpLineCase{"h264", "m=video 0 RTP/AVP 96\na=rtpmap:96 H264/90000\n", 1, 0, 96, "H264", 90000, ""},
        SdpLineCase{"withChannels", "m=audio 0 RTP/AVP 97\na=rtpmap:97 MPEG4-GENERIC/16000/1\n", 1, 0, 97,
                    "MPEG4-GENERIC", 16000, ""},
        SdpLineCase{"noClockRate", "m=video 0 RTP/AVP 98\na=rtpmap:98 H264\n", 1, 0, 98, "H264", 0, ""},
        SdpLineCase{"clockRateNoNumber", "m=video 0 RTP/AVP 98\na=rtpmap:98 H264/9x\n", 1, 0, 98, "H264", 0, ""},
        SdpLineCase{"rtpmapWithoutSpace", "m=video 0 RTP/AVP 98\na=rtpmap:98\n", 1, 0, 98, "", 0, ""},
        SdpLineCase{"laterRtpmapWins", "m=video 0 RTP/AVP 96\na=rtpmap:96 H264/90000\na=rtpmap:97 H265/90000\n", 1, 0,
                    96, "H265", 90000, ""},
        SdpLineCase{"controlBeforeMediaIgnored", "a=control:trackID=1\nm=video 0 RTP/AVP 96\n", 1, 0, 96, "", 0, ""},
        SdpLineCase{"controlInSection", "m=video 0 RTP/AVP 96\na=control:trackID=1\n", 1, 0, 96, "", 0, "trackID=1"},
        SdpLineCase{"malformedNumbers", "m=video 5x RTP/AVP 9-6\n", 1, 0, 0, "", 0, ""},
        SdpLineCase{"portPastInt32", "m=video 4294967295 RTP/AVP 96\n", 1, 0, 96, "", 0, ""},
        SdpLineCase{"shortLinesSkipped", "m=\nm=video 1234 RTP/AVP 26\na=\n", 1, 1234, 26, "", 0, ""}),
    [](const ::testing::TestParamInfo<SdpLineCase>& info) { return std::string(info.param.name); });

TEST(SdpSessionDescription_parser, FmtpWithoutSpaceKeepsThePreviousParameters)
{
    SdpSessionDescription sdp;
    sdp.parse("m=video 0 RTP/AVP 96\na=fmtp:96 a=1; b=2 ;c\na=fmtp:96\n");
    ASSERT_EQ(sdp.media.size(), 1u);
    EXPECT_EQ(sdp.media[0]->fmtp.lines, (std::vector<std::string>{"a=1", "b=2", "c"}));
}

TEST(SdpSessionDescription_parser, ANewParseReplacesTheMediaAndKeepsSessionValues)
{
    SdpSessionDescription sdp;
    sdp.parse("o=- 42 1 IN IP4 1.2.3.4\nc=IN IP4 10.0.0.9\nm=video 0 RTP/AVP 96\nm=audio 0 RTP/AVP 0\n");
    ASSERT_EQ(sdp.media.size(), 2u);
    sdp.parse("m=audio 7000 RTP/AVP 8\n");
    ASSERT_EQ(sdp.media.size(), 1u);
    EXPECT_EQ(sdp.sessionId, "42");
    EXPECT_EQ(sdp.media[0]->connection, "IN IP4 10.0.0.9");
    EXPECT_EQ(sdp.media[0]->port, 7000);
    sdp.parse("o=single\n");
    EXPECT_EQ(sdp.sessionId, "") << "an o= line of one field clears the id";
    EXPECT_TRUE(sdp.media.empty());
    EXPECT_EQ(sdp.currentMedia, nullptr);
}

namespace {

struct StreamTypeCase {
    const char* name;
    const char* mediaType;
    const char* encodingName;
    uint32_t payloadType;
    int type;
    bool configuration;
};

}  // namespace

class StreamTypeOf_parser : public ::testing::TestWithParam<StreamTypeCase> {};

TEST_P(StreamTypeOf_parser, ClassifiesTheEncoding)
{
    const StreamTypeCase& c = GetParam();
    const auto [type, configuration] = streamTypeOf(c.mediaType, c.encodingName, c.payloadType);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(configuration, c.configuration);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StreamTypeOf_parser,
    ::testing::Values(
        StreamTypeCase{"mjpg", "video", "MJPG", 96, 0, false}, StreamTypeCase{"jpeg", "video", "JPEG", 26, 0, false},
        StreamTypeCase{"emptyPt26", "video", "", 26, 0, false}, StreamTypeCase{"emptyPt0", "audio", "", 0, 22, false},
        StreamTypeCase{"lmjpeg", "video", "LMJPEG", 96, 1, false},
        StreamTypeCase{"mp2t", "video", "MP2T", 33, 2, false}, StreamTypeCase{"mp4v", "video", "MP4V-ES", 96, 3, true},
        StreamTypeCase{"h263", "video", "H263-1998", 96, 4, false},
        StreamTypeCase{"h264", "video", "H264", 96, 5, true},
        // RFC 4566: encoding names are case-insensitive.
        StreamTypeCase{"h264Lower", "video", "h264", 96, 5, true},
        StreamTypeCase{"h265", "video", "H265", 96, 6, false},
        StreamTypeCase{"aac", "audio", "MPEG4-GENERIC", 97, 8, false},
        StreamTypeCase{"aacLower", "audio", "mpeg4-generic", 97, 8, false},
        StreamTypeCase{"aacInVideo", "video", "MPEG4-GENERIC", 97, 22, false},
        StreamTypeCase{"g726_16", "audio", "G726-16", 97, 10, false},
        StreamTypeCase{"g726_24", "audio", "G726-24", 97, 11, false},
        StreamTypeCase{"g726_32", "audio", "G726-32", 97, 12, false},
        StreamTypeCase{"g726_40", "audio", "G726-40", 97, 13, false},
        StreamTypeCase{"pcmu", "audio", "PCMU", 0, 14, false}, StreamTypeCase{"pcma", "audio", "PCMA", 8, 15, false},
        StreamTypeCase{"l16", "audio", "L16", 97, 16, false}, StreamTypeCase{"amr", "audio", "AMR", 97, 17, false},
        StreamTypeCase{"l24", "audio", "L24", 97, 23, false}, StreamTypeCase{"mpa", "audio", "MPA", 14, 7, false},
        StreamTypeCase{"metadata", "application", "vnd.onvif.metadata", 107, 19, false},
        StreamTypeCase{"unknown", "video", "VP8", 96, 22, false}),
    [](const ::testing::TestParamInfo<StreamTypeCase>& info) { return std::string(info.param.name); });
