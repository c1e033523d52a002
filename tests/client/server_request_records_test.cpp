/*
 * Checks the exact bytes writeImageRequestBlock puts into a memory stream, and which fields of a
 * TimelineRequest count towards its key. The block tests share sampleRequest and its expected
 * bytes, kImageRequestHead, so a changed value in one needs the matching change in the other. What
 * follows the head is the mask's length and then the mask, which each test appends itself.
 */
#include "common/base/streams/memory_stream.h"
#include "common/client/requests/server_request_records.h"

#include <gtest/gtest.h>

#include <string>

using namespace vms_common::kova_core_client;

namespace {

// The explicit size keeps zero bytes inside the data, and the empty literal stands in for a null
// buffer, from which a std::string must not be built.
std::string bytesOf(const TRyxMemoryStream& stream)
{
    return std::string(stream.memory() ? stream.memory() : "", stream.size());
}

// The numeric fields all differ, so two swapped fields change the bytes. The eight different bytes
// of the request number also reveal the byte order: 0x01...08 is expected as 08 07 ... 01.
ImageRequest sampleRequest()
{
    ImageRequest request;
    request.location = 2;
    request.requestNumber = 0x0102030405060708LL;
    request.deviceId = 17;
    request.dateTime = kova::TDateTime(45000.5);
    request.streamType = 3;
    request.viewerNumber = 4;
    request.viewerState = 5;
    request.text = "ab";
    return request;
}

// The bytes of the request above up to and including the text's zero byte.
const std::string kImageRequestHead = std::string("\x01\x00\x00\x00"  // marker
                                                  "\x02\x00\x00\x00"  // location
                                                  "\x08\x07\x06\x05\x04\x03\x02\x01"  // request number
                                                  "\x11\x00\x00\x00"  // device id
                                                  "\x00\x00\x00\x00\x10\xf9\xe5\x40"  // 45000.5 as a day count
                                                  "\x03\x00\x00\x00"  // stream type
                                                  "\x04\x00\x00\x00"  // viewer number
                                                  "\x05\x00\x00\x00"  // viewer state
                                                  "ab\x00",  // text and its zero byte
                                                  43);

}  // namespace

TEST(ImageRequestBlock, WithoutAMaskEndsInLengthZero)
{
    TRyxMemoryStream out;
    writeImageRequestBlock(sampleRequest(), out);
    EXPECT_EQ(bytesOf(out), kImageRequestHead + std::string("\x00\x00\x00\x00", 4));
}

TEST(ImageRequestBlock, WithTheMotionMaskCarriesItsTwelveHundredBytes)
{
    ImageRequest::MotionMask mask;
    for (size_t i = 0; i < mask.size(); ++i) {
        // The factor 7 is odd, so the pattern repeats only after 256 bytes and a mask written from
        // a wrong offset shows up.
        mask[i] = static_cast<uint8_t>(i * 7);
    }
    ImageRequest request = sampleRequest();
    request.motionMask = &mask;
    TRyxMemoryStream out;
    writeImageRequestBlock(request, out);
    // The length is little-endian: 1200 is 0x04B0, hence b0 04 00 00.
    const std::string expected = kImageRequestHead + std::string("\xb0\x04\x00\x00", 4) +
                                 std::string(reinterpret_cast<const char*>(mask.data()), mask.size());
    EXPECT_EQ(out.size(), 43u + 4 + 1200);
    EXPECT_EQ(bytesOf(out), expected);
}

TEST(ImageRequestBlock, DefaultRequestAndEmptyText)
{
    TRyxMemoryStream out;
    writeImageRequestBlock(ImageRequest(), out);
    // Only the marker is non-zero. An empty text still takes its zero byte: 40 + 1 + 4 = 45.
    const std::string expected("\x01\x00\x00\x00"
                               "\x00\x00\x00\x00"
                               "\x00\x00\x00\x00\x00\x00\x00\x00"
                               "\x00\x00\x00\x00"
                               "\x00\x00\x00\x00\x00\x00\x00\x00"
                               "\x00\x00\x00\x00"
                               "\x00\x00\x00\x00"
                               "\x00\x00\x00\x00"
                               "\x00"
                               "\x00\x00\x00\x00",
                               45);
    EXPECT_EQ(bytesOf(out), expected);
}

TEST(TimelineRequest, KeyIsServerDeviceKindAndRange)
{
    TimelineRequest a;
    a.serverId = 7;
    a.deviceId = 3;
    a.kind = "Motion";
    a.from = 45000.0;
    a.to = 45001.0;
    a.time = 1.0;
    TimelineRequest b = a;
    b.time = 2.0;
    b.notified = true;
    EXPECT_TRUE(a.sameKey(b));
    // The unary plus turns each lambda into a plain function pointer; without it the list would
    // hold five different types. The step of 1e-9 days, about 86 microseconds, shows that the
    // range is compared without tolerance.
    for (auto change : {+[](TimelineRequest& r) { r.serverId = 8; }, +[](TimelineRequest& r) { r.deviceId = 4; },
                        +[](TimelineRequest& r) { r.kind = "Audio"; }, +[](TimelineRequest& r) { r.from += 1e-9; },
                        +[](TimelineRequest& r) { r.to = 45002.0; }}) {
        TimelineRequest c = a;
        change(c);
        EXPECT_FALSE(a.sameKey(c));
    }
}
