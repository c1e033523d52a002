/*
 * Drives two in-memory sinks by hand: one gathers a video frame's bytes with its type, times and
 * RTP extensions, the other gathers audio bytes with their payload type. The video tests pass data
 * in through writes, setters or a whole raw frame, then compare the sink's getters with the frame
 * stream it exposes. Every test makes its own sinks, so no state passes from one to the next.
 */
#include "common/media/rtp/stream_sinks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using vms_common::graphics::TVideoDataStream;
using vms_common::graphics::VideoStreamReceiver;
using vms_common::network::MemoryStreamAudioReceiver;
using vms_common::network::RtpHeaderExtension;
using vms_common::network::RtpHeaderExtensionList;

namespace {

// Byte i holds id + i cut to eight bits, so a mixed-up or shortened copy shows: sinkExtension(3,
// 5) holds 3, 4, 5, 6, 7.
RtpHeaderExtension sinkExtension(uint8_t id, std::size_t length)
{
    RtpHeaderExtension element;
    element.id = id;
    for (std::size_t i = 0; i < length; ++i) {
        element.data.push_back(static_cast<uint8_t>(id + i));
    }
    return element;
}

}  // namespace

TEST(VideoStreamReceiver, GivenReceiveTimeSurvivesTheFirstWrite)
{
    VideoStreamReceiver sink;
    sink.setReceiveTime(kova::TDateTime(45000.5));
    const char bytes[] = {1, 2, 3};
    sink.write(bytes, 3);
    EXPECT_EQ(sink.receiveTime().value(), 45000.5);
    EXPECT_EQ(sink.size(), 3);
    EXPECT_EQ(std::memcmp(sink.data(), bytes, 3), 0);
}

TEST(VideoStreamReceiver, EmptyWriteAfterResetStampsTheReceiveTime)
{
    VideoStreamReceiver sink;
    sink.write("x", 1);
    sink.reset();
    ASSERT_EQ(sink.receiveTime().value(), 0.0);
    const double before = kova::TDateTime::nowUtc().value();
    sink.write("", 0);
    // Equality is allowed because both clock reads may fall on the same tick.
    EXPECT_GE(sink.receiveTime().value(), before);
    EXPECT_FALSE(sink.hasData());
    // Later data keeps the first stamp.
    const double first = sink.receiveTime().value();
    sink.setFrameType(5);
    EXPECT_EQ(sink.receiveTime().value(), first);
}

TEST(VideoStreamReceiver, ResetEmptiesFrameTimesAndExtensionsButKeepsTheBuffer)
{
    VideoStreamReceiver sink;
    // Large enough that a reset giving the buffer back would show as a smaller capacity.
    std::vector<char> big(100000, 'a');
    sink.write(big.data(), static_cast<int>(big.size()));
    sink.setFrameType(10);
    sink.setFrameTime(kova::TDateTime(1.0));
    sink.setFrameInfo(RtpHeaderExtensionList{sinkExtension(1, 2)});
    const uint64_t capacity = sink.stream().capacity();
    sink.reset();
    EXPECT_FALSE(sink.hasData());
    EXPECT_EQ(sink.frameType(), 0);
    EXPECT_TRUE(sink.stream().isKeyFrame());
    EXPECT_EQ(sink.receiveTime().value(), 0.0);
    EXPECT_EQ(sink.frameTime().value(), 0.0);
    EXPECT_TRUE(sink.frameInfo().empty());
    EXPECT_EQ(sink.stream().capacity(), capacity);
}

TEST(VideoStreamReceiver, FrameTypeDrivesTheKeyFrameFlag)
{
    struct Case {
        int type;
        bool key;
    };
    for (const Case& c :
         {Case{7, true}, Case{8, false}, Case{0, true}, Case{9, true}, Case{10, false}, Case{6, false}}) {
        VideoStreamReceiver sink;
        sink.setFrameType(c.type);
        EXPECT_EQ(sink.frameType(), c.type);
        EXPECT_EQ(sink.stream().isKeyFrame(), c.key) << "type " << c.type;
    }
}

TEST(VideoStreamReceiver, SetDataTakesAWholeFrame)
{
    TVideoDataStream source;
    source.setFrameType(8);
    source.write("payload", 7);
    VideoStreamReceiver sink;
    sink.write("old bytes", 9);
    // The raw block begins with the 12-byte frame header, so 19 bytes go in, the type travels with
    // them, and 7 bytes of payload come out.
    sink.setData(source.rawData(), static_cast<int>(source.rawSize()));
    EXPECT_EQ(sink.frameType(), 8);
    ASSERT_EQ(sink.size(), 7);
    EXPECT_EQ(std::memcmp(sink.data(), "payload", 7), 0);
    EXPECT_FALSE(sink.stream().isKeyFrame());
    // Too short to hold a header: an empty frame, not a read past the bytes.
    sink.setData("abc", 3);
    EXPECT_FALSE(sink.hasData());
}

TEST(VideoStreamReceiver, ThirdExtensionGoesToTheHeapAndIsCopied)
{
    RtpHeaderExtensionList list{sinkExtension(1, 2), sinkExtension(2, 40), sinkExtension(3, 5)};
    VideoStreamReceiver sink;
    sink.setFrameInfo(list);
    // Emptying the caller's list shows that the sink keeps its own elements.
    list.clear();
    ASSERT_EQ(sink.frameInfo().size(), 3u);
    EXPECT_EQ(sink.frameInfo()[1].data.size(), 40u);
    EXPECT_EQ(sink.frameInfo()[2].id, 3);
    EXPECT_EQ(sink.frameInfo()[2].data[4], 3 + 4);
    // The sink gets back what it returned itself. If both are the same object, clearing the stored
    // list before reading the argument would lose all three elements.
    sink.setFrameInfo(sink.frameInfo());
    EXPECT_EQ(sink.frameInfo().size(), 3u);
}

TEST(MemoryStreamAudioReceiver, CollectsBytesAndKeepsTheLastFormat)
{
    MemoryStreamAudioReceiver sink;
    sink.write("ab", 2, 27);
    sink.write("cd", 2, 28);
    // Bytes are appended, but the payload type is replaced by that of the latest write: 27 gives
    // way to 28.
    EXPECT_EQ(sink.payloadType(), 28);
    ASSERT_EQ(sink.stream().size(), 4u);
    EXPECT_EQ(std::memcmp(sink.stream().memory(), "abcd", 4), 0);
    sink.clear();
    EXPECT_EQ(sink.stream().size(), 0u);
    EXPECT_EQ(sink.payloadType(), 0);
}
