// Once its pools are warm, the per-picture path (hand-out, loading a picture message with its process
// data, release and reset) allocates nothing. The test counts every call of the global operator new made
// on its own thread while a counting scope is open.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "common/client/engine/process_factory_viewer.h"
#include "common/model/analytics/settings/process_settings.h"
#include "common/model/devices/device_settings.h"
#include "common/network/nvpacket/nvpacket.h"
#include "tests/client/picture_message_support.h"
#include "tests/common/counting_new.h"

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

}  // namespace
