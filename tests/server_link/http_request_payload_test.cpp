// HTTP requests and replies inside NVPackets: body rules, packet form and XML form.
#include <gtest/gtest.h>

#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/http/http_request_payload.h"
#include "tests/common/test_support.h"

namespace {

using vms_common::network::HttpMessage;
using vms_common::network::HttpRequestPayload;
using vms_common::network::NVKind;
using vms_common::network::TNVPacket;

// Takes the packet by non-const reference because finish changes it. BodiesWithZeros passes the
// same packet twice, so finish must bear a second call.
TNVPacket httpReparsed(TNVPacket& packet)
{
    packet.finish();
    return TNVPacket(packet);
}

TEST(HttpPayload, PathTextKeepsItsInnerSlashes)
{
    // Both leading slashes are dropped and one is put back by toText. The rest stays a single
    // segment, not three.
    HttpRequestPayload request(HttpMessage::Get, "//server/status/counter");
    ASSERT_EQ(request.pathSegments().size(), 1u);
    EXPECT_EQ(request.pathSegments()[0], "server/status/counter");
    EXPECT_EQ(request.toText(), "GET /server/status/counter KOVA/1.0");
}

TEST(HttpPayload, TextBodyTravelsWithItsZero)
{
    HttpRequestPayload request(HttpMessage::Put, "usermanagement/osm");
    request.setBody("abc", "text/xml");
    // The stored body is "abc" plus its zero, 4 bytes, while contentLength counts the 3 characters
    // of text.
    EXPECT_EQ(request.body().size(), 4u);
    EXPECT_EQ(request.contentLength, 3);
    EXPECT_EQ(request.getBody(), "abc");
    // writeTo has to replace the command 0, as the check on commandId shows.
    TNVPacket packet(0);
    request.writeTo(packet);
    TNVPacket parsed = httpReparsed(packet);
    EXPECT_EQ(parsed.commandId(), 0x401C0001u);
    std::string text;
    ASSERT_TRUE(parsed.hasString(0x401C0002, text));
    EXPECT_EQ(text, "PUT /usermanagement/osm KOVA/1.0\r\nContent-Type: text/xml\r\nContent-Length: 3");
    HttpRequestPayload read;
    ASSERT_TRUE(read.readFrom(parsed));
    // The explicit length 4 is needed: built from the literal alone, the expected string would end
    // at the zero.
    EXPECT_EQ(read.rawBody(), std::string("abc\0", 4));
    EXPECT_EQ(read.method, HttpMessage::Put);
}

TEST(HttpPayload_parser, BodiesWithZeros)
{
    HttpRequestPayload payload;
    // The last byte decides how getBody treats zeros. If it is zero the body counts as text and
    // ends at the first zero, giving "ab"; if not, as in the next array, all five bytes are
    // returned.
    const char endsWithZero[] = {'a', 'b', 0, 'c', 0};
    payload.setBodyBytes(endsWithZero, 5);
    EXPECT_EQ(payload.getBody(), "ab");
    const char noZeroAtEnd[] = {'a', 'b', 0, 'c', 'd'};
    payload.setBodyBytes(noZeroAtEnd, 5);
    EXPECT_EQ(payload.getBody(), std::string(noZeroAtEnd, 5));

    TNVPacket replyWithoutBody(0x401C0003);
    const std::string head = "GET /x KOVA/1.0";
    // The added 1 sends the closing zero with the head: 15 characters travel as 16 bytes.
    replyWithoutBody.addField(0x401C0002, head.c_str(), static_cast<int32_t>(head.size() + 1), NVKind::Field);
    HttpRequestPayload reply;
    reply.setBody("old", "text/plain");
    ASSERT_TRUE(reply.readFrom(httpReparsed(replyWithoutBody)));
    EXPECT_EQ(reply.getBody(), "old");  // a reply without body field leaves the body as it was
    HttpRequestPayload fresh;
    ASSERT_TRUE(fresh.readFrom(httpReparsed(replyWithoutBody)));
    EXPECT_EQ(fresh.getBody(), "");

    // A counted body claiming more than its item holds reads as empty.
    TNVPacket lying(0x401C0003);
    lying.addField(0x401C0002, head.c_str(), static_cast<int32_t>(head.size() + 1), NVKind::Field);
    // The first word claims 1000 bytes, but only the 4 bytes of the second word follow it in the
    // item.
    const uint32_t words[] = {1000, 0x41414141};
    lying.addField(0x40110014, words, 8, NVKind::Field);
    HttpRequestPayload lied;
    lied.readFrom(httpReparsed(lying));
    EXPECT_EQ(lied.rawBody(), "");
}

TEST(HttpPayload_parser, XmlFormRoundTrip)
{
    HttpRequestPayload request(HttpMessage::Post, "usermanagement/osdstyles");
    request.userId = "u1";
    request.userName = "op";
    request.setBody("<styles><style name=\"a&amp;b\"/></styles>", "text/xml");
    const std::string xml = request.toXml();
    HttpRequestPayload read;
    ASSERT_TRUE(read.fromXml(xml));
    EXPECT_EQ(read.method, HttpMessage::Post);
    EXPECT_EQ(read.pathText(), "usermanagement/osdstyles");
    EXPECT_EQ(read.userName, "op");
    EXPECT_EQ(read.contentType, "text/xml");
    // The entity must come back still escaped. Decoded once too often it would be a bare
    // ampersand, and the body would no longer be well-formed XML.
    EXPECT_NE(read.getBody().find("a&amp;b"), std::string::npos);
    EXPECT_FALSE(read.fromXml("<restpacket"));
    HttpRequestPayload other;
    // An unknown method does not make fromXml fail: it returns true and the method reads as Get,
    // so a caller cannot notice the case from the return value.
    ASSERT_TRUE(other.fromXml("<restpacket><header><method>PATCH</method></header></restpacket>"));
    EXPECT_EQ(other.method, HttpMessage::Get);
}

TEST(HttpPayload, BodyFromAndToFile)
{
    vexor::test::TempDir folder;
    vexor::test::writeFile(folder.file("in.xml"), "<a/>");
    HttpRequestPayload payload;
    ASSERT_TRUE(payload.loadBodyFromFile(folder.file("in.xml"), "text/xml"));
    // Loading adds a zero to the 4 bytes of the file, as setBody does for text.
    EXPECT_EQ(payload.rawBody(), std::string("<a/>\0", 5));
    EXPECT_FALSE(payload.loadBodyFromFile(folder.file("missing"), "text/xml"));
    ASSERT_TRUE(payload.saveBodyToFile(folder.file("out.xml")));
    // The file is written from the raw body, so it is one byte longer than the one loaded. It also
    // shows that the failed load in between left the body alone.
    EXPECT_EQ(vexor::test::readFile(folder.file("out.xml")), std::string("<a/>\0", 5));
}

}  // namespace
