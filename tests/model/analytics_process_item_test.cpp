// Process items and the receivers that fill them: times, no-video, frame streams from the factory's
// pools, reset, and the video and audio receiver adapters.
#include <gtest/gtest.h>

#include <cstring>

#include "common/model/analytics/process/plavik_data.h"
#include "common/model/analytics/process/process_factory.h"
#include "common/model/analytics/settings/process_settings.h"

namespace {

using namespace vms_common::kova_core;
using vms_common::graphics::RyxBitmap;
using vms_common::graphics::TVideoDataStream;

class PlainItemFactory : public TProcessFactory {
public:
    ~PlainItemFactory() override { deleteAllItems(); }

protected:
    TProcessItem* createItem() override { return new TProcessItem; }
};

TVideoDataStream frameOf(int type, const std::string& payload)
{
    TVideoDataStream frame;
    frame.setFrameType(type);
    frame.write(payload.data(), static_cast<int>(payload.size()));
    return frame;
}

TEST(ProcessItem, FrameTimeFallsBackToTheReceiveTime)
{
    TProcessItem item;
    EXPECT_EQ(item.frameTime().value(), 0.0);
    item.setReceiveTime(kova::TDateTime(45000.5));
    EXPECT_EQ(item.frameTime().value(), 45000.5);
    item.setFrameTime(kova::TDateTime(45000.25));
    EXPECT_EQ(item.frameTime().value(), 45000.25);
    EXPECT_EQ(item.decodeResult(), notDecoded);
}

TEST(ProcessItem, NoVideoEmptiesThePictureAndTellsTheFactory)
{
    TProcessItem item;
    std::vector<bool> reported;
    item.setNoVideoCallback([&](bool noVideo) { reported.push_back(noVideo); });
    const std::string payload = "abcdefgh";
    item.frameStream()->write(payload.data(), 8);
    RyxBitmap* bitmap = item.bitmap();
    ASSERT_TRUE(bitmap->resize(4, 2, false));
    std::memset(bitmap->plane(0), 0x55, static_cast<size_t>(bitmap->stride(0)) * 2);

    item.setNoVideo(false);
    EXPECT_EQ(item.frameStream()->size(), 8u);
    EXPECT_EQ(bitmap->pixel(3, 1), 0x555555u);

    item.setNoVideo(true);
    EXPECT_TRUE(item.noVideo());
    EXPECT_EQ(item.frameStream()->size(), 0u);
    EXPECT_EQ(item.frameStream()->rawSize(), 12u);
    EXPECT_EQ(bitmap->pixel(3, 1), 0u);
    EXPECT_EQ(reported, (std::vector<bool>{false, true}));
}

TEST(ProcessItem, FrameDataOfAnItemWithoutFactoryStaysInItsOwnStream)
{
    TProcessItem item;
    TVideoDataStream* own = item.frameStream();
    const TVideoDataStream key = frameOf(7, "key");
    item.setFrameData(key);
    EXPECT_EQ(item.frameStream(), own);
    EXPECT_EQ(item.frameStream()->frameType(), 7);
    EXPECT_EQ(std::string(item.frameStream()->memory(), 3), "key");
}

TEST(ProcessItem, KeyAndDeltaFramesTakeStreamsOfTheirOwnPools)
{
    PlainItemFactory factory;
    TProcessItem* item = factory.NewProcessItem();
    ASSERT_NE(item, nullptr);
    item->setFrameData(frameOf(7, std::string(5000, 'k')));
    TVideoDataStream* keyStream = item->frameStream();
    item->setFrameData(frameOf(8, "delta"));
    TVideoDataStream* deltaStream = item->frameStream();
    EXPECT_NE(keyStream, deltaStream);
    EXPECT_EQ(item->frameStream()->size(), 5u);
    item->setFrameData(frameOf(7, "key again"));
    // The key-frame stream came back to its pool and serves the next key frame with its large buffer.
    EXPECT_EQ(item->frameStream(), keyStream);
    EXPECT_GE(item->frameStream()->capacity(), 5000u);
    EXPECT_EQ(std::string(item->frameStream()->memory(), 9), "key again");
    item->release();
}

TEST(ProcessItem, ResetClearsThePictureButKeepsFactoryState)
{
    PlainItemFactory factory;
    TProcessSettings settings;
    factory.setSettings(&settings);
    TProcessItem* item = factory.NewProcessItem();
    ASSERT_NE(item, nullptr);
    const int64_t lastUse = item->lastUse();
    EXPECT_NE(lastUse, 0);
    EXPECT_TRUE(factory.settingsAppliedTo(*item));
    item->addProcessData(std::make_shared<PlavikData>());
    item->addProcessData(nullptr);
    EXPECT_EQ(item->processData().size(), 1u);
    item->frameStream()->write("xyz", 3);
    item->audioData().write("pcm", 3);
    item->setAudioPayloadType(31);
    item->setDisplayType(1);
    item->setSequenceNumber(9);
    item->setTargetContext(2);
    item->setReceiveTime(kova::TDateTime(1.0));
    item->setFrameTime(kova::TDateTime(2.0));
    item->setSmoothingSkip(true);
    item->setDecodeResult(0);
    item->setEngineValue(77);
    item->bitmap();
    item->reset();
    EXPECT_TRUE(item->processData().empty());
    EXPECT_EQ(item->frameStream()->size(), 0u);
    EXPECT_TRUE(item->frameStream()->isKeyFrame());
    EXPECT_EQ(item->audioData().size(), 0u);
    EXPECT_EQ(item->audioPayloadType(), 0u);
    EXPECT_EQ(item->displayType(), 0u);
    EXPECT_EQ(item->sequenceNumber(), 0);
    EXPECT_EQ(item->targetContext(), 0);
    EXPECT_EQ(item->frameTime().value(), 0.0);
    EXPECT_FALSE(item->smoothingSkip());
    EXPECT_EQ(item->decodeResult(), notDecoded);
    EXPECT_FALSE(item->hasBitmap());
    // Kept: last use, settings, engine value.
    EXPECT_EQ(item->lastUse(), lastUse);
    EXPECT_TRUE(factory.settingsAppliedTo(*item));
    EXPECT_EQ(item->engineValue(), 77u);
    factory.release(item);
}

TEST(ProcessItemVideoReceiver, StampsTheReceiveTimeOnceAndFillsThePayload)
{
    TProcessItem item;
    std::vector<double> recent;
    vms_common::network::RtpHeaderExtensionList elements;
    ProcessItemVideoReceiver receiver(item.frameStream(), &recent, &elements);
    receiver.setItem(&item);

    const double before = kova::TDateTime::nowUtc().value();
    receiver.write("ab", 2);
    const double stamped = item.receiveTime().value();
    EXPECT_GE(stamped, before);
    receiver.setFrameType(7);
    receiver.write("cd", 2);
    EXPECT_EQ(item.receiveTime().value(), stamped);
    EXPECT_EQ(receiver.frameType(), 7);
    EXPECT_TRUE(item.frameStream()->isKeyFrame());
    EXPECT_EQ(std::string(item.frameStream()->memory(), 4), "abcd");
    EXPECT_TRUE(receiver.hasData());

    // A stamp of the last picture ahead of now moves the next one past it.
    TProcessItem next;
    recent.push_back(stamped + 1.0 / 86400.0);
    ProcessItemVideoReceiver nextReceiver(next.frameStream(), &recent, &elements);
    nextReceiver.setItem(&next);
    nextReceiver.setFrameType(8);
    EXPECT_NEAR(next.receiveTime().value(), recent.back() + 2.0 / 86400000.0, 1e-11);

    vms_common::network::RtpHeaderExtensionList list(3);
    list[2].id = 5;
    list[2].data.assign(40, 9);
    receiver.setFrameInfo(list);
    ASSERT_EQ(elements.size(), 3u);
    EXPECT_EQ(elements[2].data.size(), 40u);
    receiver.setFrameInfo(elements);  // its own list: unchanged
    EXPECT_EQ(elements.size(), 3u);

    receiver.reset();
    EXPECT_FALSE(receiver.hasData());
    EXPECT_EQ(item.frameStream()->rawSize(), 12u);
    EXPECT_EQ(receiver.frameType(), 0);
    EXPECT_TRUE(elements.empty());
}

TEST(ProcessItemVideoReceiver, WholeFramesAndTimesGivenByTheFiller)
{
    TProcessItem item;
    ProcessItemVideoReceiver receiver(item.frameStream(), nullptr, nullptr);
    receiver.setItem(&item);
    receiver.setReceiveTime(kova::TDateTime(45000.0));
    receiver.setFrameTime(kova::TDateTime(44999.5));
    const TVideoDataStream frame = frameOf(12, "hevc");
    receiver.setData(frame.rawData(), static_cast<int>(frame.rawSize()));
    EXPECT_EQ(item.receiveTime().value(), 45000.0);
    EXPECT_EQ(item.frameTime().value(), 44999.5);
    EXPECT_EQ(receiver.frameType(), 12);
    EXPECT_EQ(std::string(item.frameStream()->memory(), 4), "hevc");
    // Fewer bytes than a frame header hold no frame.
    receiver.setData("short", 5);
    EXPECT_FALSE(receiver.hasData());
    EXPECT_EQ(receiver.frameType(), 0);
    receiver.setFrameInfo({});  // no element list given: nothing to copy into
}

TEST(ProcessItemAudioReceiver, WritesIntoTheItemOnly)
{
    ProcessItemAudioReceiver none(nullptr);
    none.write("pcm", 3, 11);
    EXPECT_EQ(none.payloadType(), 0);

    TProcessItem item;
    ProcessItemAudioReceiver receiver(&item);
    receiver.write("ab", 2, 11);
    receiver.write("cd", 2, 14);
    EXPECT_EQ(receiver.payloadType(), 14);
    EXPECT_EQ(std::string(item.audioData().memory(), 4), "abcd");
}

}  // namespace
