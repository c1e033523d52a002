/*
 * Checks the frame container that keeps a 12-byte header and the payload in one memory block.
 * Stream calls such as write, seek and size count from the first payload byte, while the raw calls
 * see the block from its header on. The tests cover the header fields, the calls that replace the
 * payload and must leave the header alone, and those that replace both. The last part feeds H.264
 * payloads to rebuildH264Frame, which turns the stored parameter set entries back into a plain
 * byte stream.
 */
#include "common/media/decoders/ffmpeg_decoder.h"
#include "common/media/frames/video_data_stream.h"
#include "tests/common/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace vms_common::graphics;

namespace {

std::string payloadOf(const TVideoDataStream& frame)
{
    return std::string(frame.memory(), frame.size());
}

// Header and payload together, in the form assignRaw takes back.
std::string rawOf(const TVideoDataStream& frame)
{
    return std::string(frame.rawData(), frame.rawSize());
}

// Copies the bytes as they lie in memory: on a little-endian machine le32(5) is 05 00 00 00.
std::string le32(int32_t value)
{
    std::string out(4, '\0');
    std::memcpy(&out[0], &value, 4);
    return out;
}

}  // namespace

TEST(VideoDataStream, NewFrameIsAnEmptyKeyFrameOfTypeZero)
{
    TVideoDataStream frame;
    EXPECT_EQ(frame.size(), 0u);
    EXPECT_EQ(frame.position(), 0u);
    EXPECT_EQ(frame.frameType(), 0);
    EXPECT_TRUE(frame.isKeyFrame());
    EXPECT_EQ(frame.timestamp(), 0.0);
    EXPECT_EQ(frame.memory(), frame.rawData() + 12);
    EXPECT_EQ(frame.rawSize(), 12u);
    EXPECT_EQ(frame.capacity(), 12u);
    // Two bytes of type, two of flags with just the key bit 0x0008 set, then eight of timestamp.
    EXPECT_EQ(rawOf(frame), std::string("\x00\x00\x08\x00", 4) + std::string(8, '\0'));
}

TEST(VideoDataStream, FrameTypeSetsTheKeyBitForKeyTypesOnly)
{
    struct Case {
        int type;
        bool key;
    } cases[] = {{0, true}, {1, false},  {3, true},  {4, false},  {5, true},  {6, false},  {7, true},  {8, false},
                 {9, true}, {11, false}, {12, true}, {13, false}, {15, true}, {16, false}, {17, false}};
    // One frame goes through all cases, so the key bit has to be cleared as well as set: type 0
    // sets it and type 1 must take it away.
    TVideoDataStream frame;
    for (const Case& c : cases) {
        frame.setFrameType(c.type);
        EXPECT_EQ(frame.frameType(), c.type);
        EXPECT_EQ(frame.isKeyFrame(), c.key) << "type " << c.type;
    }
}

TEST(VideoDataStream, RotationBits)
{
    TVideoDataStream frame;
    // Each call must drop the bits of the angle before it; the closing 0 checks that they can be
    // cleared altogether.
    for (int degrees : {90, 180, 270, 0}) {
        frame.setRotation(degrees);
        EXPECT_EQ(frame.rotation(), degrees);
    }
    frame.setRotation(90);
    // 45 has no bit of its own and ends as 0; the 90 set before does not stay.
    frame.setRotation(45);
    EXPECT_EQ(frame.rotation(), 0);
    EXPECT_EQ(frame.flags() & 7, 0);
    EXPECT_TRUE(frame.isKeyFrame());
    // Bits 0 and 2 both set: the first one wins.
    const uint16_t flags = TVideoDataStream::kRotate90 | TVideoDataStream::kRotate270;
    // The setter cannot leave two angles set, so the flags are patched at offset 2 of the raw
    // block and loaded back.
    std::string raw = rawOf(frame);
    std::memcpy(&raw[2], &flags, 2);
    frame.assignRaw(raw.data(), raw.size());
    EXPECT_EQ(frame.rotation(), 90);
}

TEST(VideoDataStream, FlagBitsAreIndependent)
{
    TVideoDataStream frame;
    frame.setHalfHeight(true);
    frame.setInterlaced(true);
    frame.setBlurRequired(true);
    // 0x0008 is the key bit a new frame starts with; the other three come from the setters above.
    EXPECT_EQ(frame.flags(), 0x0008 | 0x0010 | 0x0020 | 0x0040);
    frame.setInterlaced(false);
    EXPECT_TRUE(frame.isHalfHeight());
    EXPECT_FALSE(frame.isInterlaced());
    EXPECT_TRUE(frame.isBlurRequired());
}

TEST(VideoDataStream, StreamOperationsSeeThePayloadOnly)
{
    TVideoDataStream frame;
    frame.setFrameType(7);
    frame.setTimestamp(45123.25);
    frame.writeInt32(0x11223344);
    frame.write("abc", 3);
    EXPECT_EQ(frame.size(), 7u);
    EXPECT_EQ(frame.position(), 7u);
    EXPECT_EQ(frame.seek(0), 0u);
    // The base class counts from the header, so payload position 0 is its position 12.
    EXPECT_EQ(frame.TRyxMemoryStream::position(), 12u);
    int32_t value = 0;
    EXPECT_EQ(frame.readInt32(value), 4);
    EXPECT_EQ(value, 0x11223344);
    // A seek past the end stops at the end, here 4 + 3 = 7.
    EXPECT_EQ(frame.seek(1000), 7u);
    char byte = 0;
    EXPECT_EQ(frame.read(&byte, 1), 0);
    EXPECT_EQ(frame.frameType(), 7);
    EXPECT_EQ(frame.timestamp(), 45123.25);

    frame.setSize(2, true);
    EXPECT_EQ(payloadOf(frame), le32(0x11223344).substr(0, 2));
    frame.resize(3);  // whole size, never below the header
    EXPECT_EQ(frame.size(), 0u);
    EXPECT_EQ(frame.rawSize(), 12u);
    EXPECT_EQ(frame.frameType(), 7);
}

TEST(VideoDataStream, GrowingWithoutKeepingContentKeepsTheHeader)
{
    TVideoDataStream frame;
    frame.setFrameType(12);
    frame.setTimestamp(2.5);
    // The base stream need not carry old bytes over when it grows this way, so the header has to
    // be preserved separately.
    frame.setSize(100000, false);
    EXPECT_EQ(frame.size(), 100000u);
    EXPECT_EQ(frame.frameType(), 12);
    EXPECT_EQ(frame.timestamp(), 2.5);
}

TEST(VideoDataStream, AssignRawTakesOverAStoredFrame)
{
    TVideoDataStream stored;
    stored.setFrameType(8);
    stored.setTimestamp(44000.75);
    stored.setInterlaced(true);
    stored.write("payload", 7);
    const std::string block = rawOf(stored);

    TVideoDataStream frame;
    frame.assignRaw(block.data(), block.size());
    EXPECT_EQ(frame.frameType(), 8);
    EXPECT_EQ(frame.timestamp(), 44000.75);
    EXPECT_TRUE(frame.isInterlaced());
    EXPECT_FALSE(frame.isKeyFrame());
    EXPECT_EQ(frame.size(), 7u);
    // The position is left at the end, so a following write would append to the stored payload.
    EXPECT_EQ(frame.position(), 7u);
    EXPECT_EQ(payloadOf(frame), "payload");

    // Fewer than 12 bytes cannot hold a frame.
    frame.assignRaw(block.data(), 11);
    // A refused block does not leave the earlier frame in place: type 8 and its payload are gone
    // and the frame is as new.
    EXPECT_EQ(frame.size(), 0u);
    EXPECT_EQ(frame.frameType(), 0);
    EXPECT_TRUE(frame.isKeyFrame());
    frame.assignRaw(nullptr, 20);
    EXPECT_EQ(frame.rawSize(), 12u);
}

TEST(VideoDataStream, ResetKeepsTheBuffer)
{
    TVideoDataStream frame;
    frame.setFrameType(13);
    frame.setBlurRequired(true);
    const std::string big(5000, 'x');
    frame.write(big.data(), 5000);
    const uint64_t capacity = frame.capacity();
    VideoDataStreamResetPolicy().reset(&frame);
    EXPECT_EQ(frame.size(), 0u);
    EXPECT_EQ(frame.frameType(), 0);
    // Blur is gone, and the key bit is back because type 0 counts as a key type.
    EXPECT_EQ(frame.flags(), 0x0008);
    EXPECT_EQ(frame.capacity(), capacity);
}

TEST(VideoDataStream, FilesHoldThePayloadWithoutHeader)
{
    vexor::test::TempDir dir;
    TVideoDataStream frame;
    frame.setFrameType(3);
    frame.write("picture", 7);
    ASSERT_TRUE(frame.saveToFile(dir.file("frame.bin")));
    EXPECT_EQ(vexor::test::readFile(dir.file("frame.bin")), "picture");

    TVideoDataStream loaded;
    loaded.setFrameType(9);
    loaded.setTimestamp(3.0);
    ASSERT_TRUE(loaded.loadFromFile(dir.file("frame.bin")));
    EXPECT_EQ(payloadOf(loaded), "picture");
    // The file has no header, so the type and timestamp set before the load stay.
    EXPECT_EQ(loaded.frameType(), 9);
    EXPECT_EQ(loaded.timestamp(), 3.0);
    EXPECT_FALSE(loaded.loadFromFile(dir.file("missing.bin")));
    // A failed load must not empty the frame first.
    EXPECT_EQ(payloadOf(loaded), "picture");
}

TEST(VideoDataStream, LoadFromStreamAndCopyFromFillThePayload)
{
    TRyxMemoryStream source;
    source.write("0123456789", 10);
    TVideoDataStream frame;
    frame.setFrameType(5);
    // The source stands at its end after the write, yet all ten bytes arrive: loading starts from
    // its beginning.
    frame.loadFromStream(source);
    EXPECT_EQ(payloadOf(frame), "0123456789");
    EXPECT_EQ(frame.frameType(), 5);
    frame.seek(frame.size());
    // A count of 0 means the whole source. With the position at the end the ten bytes are
    // appended, giving 20.
    frame.copyFrom(source, 0);
    EXPECT_EQ(payloadOf(frame), "01234567890123456789");
}

TEST(VideoDataStream, H264KeyFramePrefixLayout)
{
    const std::string sps("\x00\x00\x00\x01\x67\x42\x00\x1e", 8);
    const std::string pps("\x00\x00\x00\x01\x68\xce\x3c\x80", 8);
    const std::string slice("\x00\x00\x00\x01\x65\x88\x84", 7);
    TVideoDataStream frame;
    frame.setFrameType(7);
    // A stored key frame starts with the number of entries, then has a length and the bytes for
    // each, then the picture data. Here that is 4 + (4 + 8) + (4 + 8) + 7 = 35 bytes.
    frame.writeInt32(2);
    frame.writeInt32(static_cast<int32_t>(sps.size()));
    frame.write(sps.data(), static_cast<int>(sps.size()));
    frame.writeInt32(static_cast<int32_t>(pps.size()));
    frame.write(pps.data(), static_cast<int>(pps.size()));
    frame.write(slice.data(), static_cast<int>(slice.size()));
    EXPECT_EQ(payloadOf(frame), std::string("\x02\x00\x00\x00", 4) + le32(8) + sps + le32(8) + pps + slice);

    TRyxMemoryStream rebuilt;
    rebuildH264Frame(frame, rebuilt);
    EXPECT_EQ(std::string(rebuilt.memory(), rebuilt.size()), sps + pps + slice);
}

struct PrefixCase {
    const char* name;
    std::string payload;
    std::string expected;
};

class H264Prefix_parser : public ::testing::TestWithParam<PrefixCase> {};

TEST_P(H264Prefix_parser, RebuildKeepsParameterSetsAndNeverReadsPastThePayload)
{
    const PrefixCase& c = GetParam();
    TVideoDataStream frame;
    frame.setFrameType(7);
    frame.write(c.payload.data(), static_cast<int>(c.payload.size()));
    TRyxMemoryStream rebuilt;
    rebuildH264Frame(frame, rebuilt);
    // A stream that was never written to may have no memory, and a string must not be built from a
    // null pointer.
    EXPECT_EQ(std::string(rebuilt.memory() ? rebuilt.memory() : "", rebuilt.size()), c.expected);
}

namespace {
// The digit is the length of the start code. The low five bits of the byte after it give the
// unit's type: 0x67 is 7 (SPS), 0x06 is 6 (SEI), 0x68 is 8 (PPS) and 0x41 is 1 (a slice). Lengths
// are given because the bytes contain zeros.
const std::string kSps3("\x00\x00\x01\x67\x42", 5);
const std::string kSei4("\x00\x00\x00\x01\x06\x05", 6);
const std::string kPps4("\x00\x00\x00\x01\x68\xce", 6);
const std::string kSlice("\x00\x00\x01\x41\x9a", 5);
}  // namespace

// Skipped entries lose their bytes too: the SEI unit never reaches the output. A negative count
// works like 0, so the slice after the first four bytes is kept. With count 1 and length -7 the
// walk stops after eight bytes and the slice follows. When fewer than four bytes remain for a
// count or a length, nothing is output.
INSTANTIATE_TEST_SUITE_P(
    Cases, H264Prefix_parser,
    ::testing::Values(
        PrefixCase{"threeByteStartCode", le32(1) + le32(5) + kSps3 + kSlice, kSps3 + kSlice},
        PrefixCase{"onlySpsAndPpsKept", le32(3) + le32(6) + kSei4 + le32(6) + kPps4 + le32(5) + kSps3 + kSlice,
                   kPps4 + kSps3 + kSlice},
        PrefixCase{"deltaFrame", le32(0) + kSlice, kSlice},
        // Only the first four entries are examined; the fifth stays in the picture data.
        PrefixCase{"atMostFourEntries",
                   le32(5) + le32(5) + kSps3 + le32(5) + kSps3 + le32(5) + kSps3 + le32(5) + kSps3 + le32(5) + kSps3,
                   kSps3 + kSps3 + kSps3 + kSps3 + le32(5) + kSps3},
        // An entry claiming more bytes than remain ends the walk; what is left goes on as picture data.
        PrefixCase{"lengthBeyondThePayload", le32(2) + le32(5) + kSps3 + le32(1000) + kPps4, kSps3 + kPps4},
        PrefixCase{"negativeLength", le32(1) + le32(-7) + kSlice, kSlice},
        PrefixCase{"negativeCount", le32(-3) + kSlice, kSlice},
        PrefixCase{"truncatedCount", std::string("\x01\x00", 2), ""},
        PrefixCase{"truncatedLength", le32(1) + std::string("\x05\x00", 2), ""}, PrefixCase{"emptyPayload", "", ""}),
    [](const ::testing::TestParamInfo<PrefixCase>& info) { return std::string(info.param.name); });
