// Once its pools are warm, the per-picture path (hand-out, loading a picture message with its process
// data, release and reset) allocates nothing. The test counts every call of the global operator new made
// on its own thread while a counting scope is open.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media_engine/process_factory_viewer.h"
#include "common/model/analytics/settings/process_settings.h"
#include "common/model/devices/device_settings.h"
#include "common/network/nvpacket/nvpacket.h"
#include "tests/common/counting_new.h"
#include "tests/media_engine/picture_message_support.h"

namespace {

using namespace vexor::test::pictures;
using vms_common::kova_core_client::loadProcessItem;
using vms_common::kova_core_client::TProcessFactoryViewer;
using vms_common::kova_core_client::TProcessItemViewer;

// A live picture of 64 KiB with five process data (plates, detected objects, an event, a GPS position,
// an SVG overlay), its times, display values and audio.
std::vector<WireField> livePictureFields()
{
    const std::string plate = valueBytes(int32_t{1}) + valueBytes(int32_t{6}) + std::string("AB123\0", 6) +
                              valueBytes(int32_t{900}) + valueBytes(int32_t{10}) + valueBytes(int32_t{20}) +
                              valueBytes(int32_t{110}) + valueBytes(int32_t{60}) + valueBytes(int32_t{250});
    std::string objects = valueBytes(int32_t{3});
    for (int i = 0; i < 3; ++i) {
        objects += std::string(28, static_cast<char>(0x10 * (i + 1)));
    }
    const std::string event = valueBytes(int32_t{12 + 16 + 6}) + valueBytes(int32_t{0x40060002}) +
                              valueBytes(int32_t{0x40060065}) + std::string(16, '\x20') + std::string("gate\0\0", 6);
    const std::string gps = valueBytes(52.5) + valueBytes(13.25) + valueBytes(int32_t{7});
    const std::string svg = "<svg viewBox=\"0 0 720 576\"><line x1=\"72\" y1=\"57.6\" x2=\"360\" y2=\"288\"/></svg>";
    return {
        timeField(0x40010002, 45000.5),
        timeField(0x400D0016, 45000.25),
        int64Field(0x40010003, -1),
        byteField(0x400D0002, 1),
        floatField(0x400D0003, 25.0f),
        floatField(0x400D0004, 25.0f),
        floatField(0x400D0005, 2.5f),
        byteField(0x400D000B, 0),
        {0x00090001, std::string(65536, '\x5a')},
        {0x40070001, plate},
        {0x40060001, objects},
        {0x40060002, event},
        {0x40110157, gps},
        {0x40110153, svg},
        {0x40130003, std::string(1764, '\x01')},
        int32Field(0x40110005, 1764),
    };
}

TEST(ProcessItemAllocation, AWarmPipelineAllocatesNothingPerPicture)
{
    VEXOR_REQUIRE_COUNTING_NEW();
    vms_common::kova_core::TDeviceSettings device;
    device.id->setValue(3);
    vms_common::kova_core::TProcessSettings settings;
    TProcessFactoryViewer factory;
    factory.setDevice(&device);
    factory.setSettings(&settings);
    const vms_common::network::TNVPacket message = parsedMessage(livePictureFields());
    ASSERT_EQ(message.items().size(), 16u);

    auto onePicture = [&] {
        TProcessItemViewer* item = factory.NewSequencedProcessItem();
        if (!item) {
            return false;
        }
        item->setDisplayType(1);
        loadProcessItem(message, *item);
        const bool complete = item->processData().size() >= 5;
        item->release();
        return complete;
    };
    // A cold factory allocates its item, viewers and buffers: the counter sees them.
    {
        vexor::test::AllocationCounter counter;
        ASSERT_TRUE(onePicture());
        EXPECT_GT(counter.count(), 10);
    }
    // Warm: the remembered events reach their steady 20, every pool and buffer its working size.
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(onePicture());
    }
    long allocations = 0;
    {
        vexor::test::AllocationCounter counter;
        for (int i = 0; i < 200; ++i) {
            onePicture();
        }
        allocations = counter.count();
    }
    EXPECT_EQ(allocations, 0);
    // Twenty after-images of the event ride on every picture.
    TProcessItemViewer* item = factory.NewSequencedProcessItem();
    item->setDisplayType(1);
    loadProcessItem(message, *item);
    EXPECT_EQ(item->processData().size(), 5u + 1u + 19u);
    item->release();
    factory.stopAndWait(nullptr);
}

// Every drawing viewer on one live picture: plates, objects, a tripwire and a zone with their after-images,
// tracks, a 40 x 30 motion grid and the GPS line.
std::vector<WireField> overlayPictureFields()
{
    auto fraction = [](double f) { return valueBytes(static_cast<uint32_t>(f * 4294967295.0)); };
    const std::string plate = valueBytes(int32_t{1}) + valueBytes(int32_t{22}) +
                              std::string("A LONGER PLATE TEXT 1\0", 22) + valueBytes(int32_t{987}) +
                              valueBytes(int32_t{100}) + valueBytes(int32_t{100}) + valueBytes(int32_t{300}) +
                              valueBytes(int32_t{160}) + valueBytes(int32_t{250});
    std::string objects = valueBytes(int32_t{25});
    for (int i = 0; i < 25; ++i) {
        objects += fraction(0.03 * i) + fraction(0.02 * i) + fraction(0.1) + fraction(0.2) + std::string(12, '\0');
    }
    const std::string tripwire = valueBytes(int32_t{12 + 16 + 1}) + valueBytes(int32_t{0x40060002}) +
                                 valueBytes(int32_t{0x40060065}) + fraction(0.1) + fraction(0.9) + fraction(0.8) +
                                 fraction(0.2) + std::string(1, '\0');
    std::string zonePoints = valueBytes(int32_t{1}) + valueBytes(int32_t{5});
    for (int i = 0; i < 8; ++i) {
        zonePoints += fraction(0.1 * i) + fraction(0.05 * i * i);
    }
    const std::string zone = valueBytes(int32_t(12 + zonePoints.size() + 1)) + valueBytes(int32_t{0x40060002}) +
                             valueBytes(int32_t{0x40060066}) + zonePoints + std::string(1, '\0');
    std::string tracks = valueBytes(int32_t{10});
    for (int i = 0; i < 10; ++i) {
        tracks += valueBytes(0.05f * i) + valueBytes(0.5f) + valueBytes(0.05f * i + 0.05f) + valueBytes(0.55f) +
                  valueBytes(int32_t{0x00FF00}) + valueBytes(int32_t{10 * i});
    }
    std::string motion = valueBytes(int32_t{40}) + valueBytes(int32_t{30}) + std::string(150, '\x5a');
    const std::string gps = valueBytes(-33.5) + valueBytes(151.25) + valueBytes(int32_t{12});
    return {
        timeField(0x40010002, 45000.5), {0x40070001, plate},       {0x40060001, objects},
        {0x40060002, tripwire},         {0x40060002, zone},        {0x40060003, tracks},
        {0x400A0003, motion},           int32Field(0x400A0004, 2), {0x40110157, gps},
        {0x40110153, "<svg/>"},
    };
}

TEST(ProcessItemAllocation, WarmViewersAllocateNothingWhileDrawing)
{
    VEXOR_REQUIRE_COUNTING_NEW();
    vms_common::kova_core::TDeviceSettings device;
    device.id->setValue(4);
    vms_common::kova_core::TProcessSettings settings;
    TProcessFactoryViewer factory;
    factory.setDevice(&device);
    factory.setSettings(&settings);
    const vms_common::network::TNVPacket message = parsedMessage(overlayPictureFields());
    vms_common::graphics::RyxBitmap target;
    ASSERT_TRUE(target.resize(640, 360, false));

    long allocations = 0;
    size_t viewers = 0;
    auto onePicture = [&](bool counted) {
        TProcessItemViewer* item = factory.NewSequencedProcessItem();
        ASSERT_NE(item, nullptr);
        item->setDisplayType(1);
        loadProcessItem(message, *item);
        ASSERT_TRUE(item->bitmap()->resize(1280, 720, false));
        viewers = item->processData().size();
        {
            vexor::test::AllocationCounter counter;
            item->drawOverlays(target, vms_common::kova_core_client::ViewerWindow{0, 0, 1280, 720});
            if (counted) {
                allocations += counter.count();
            }
        }
        item->release();
    };
    // Warm: every pooled event viewer has drawn its shapes once, the remembered events are at their 40.
    for (int i = 0; i < 100; ++i) {
        onePicture(false);
    }
    for (int i = 0; i < 1000; ++i) {
        onePicture(true);
    }
    EXPECT_EQ(allocations, 0);
    // Eight viewers of the message and the after-images of the two events (19 each besides the fresh copy).
    EXPECT_EQ(viewers, 8u + 2u * 20u);
    factory.stopAndWait(nullptr);
}

}  // namespace
