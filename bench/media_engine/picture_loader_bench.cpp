// The per-picture path of a device viewer: hand-out of a process item, loading a 64 KiB live picture
// message with five process data (plates, detected objects, an event, a GPS position, an SVG overlay),
// release and reset; against the parse of the same message by the packet class, which every picture costs
// before it reaches the loader, with the copy of its picture into a frame stream of its own.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "common/media/frames/video_data_stream.h"
#include "common/media_engine/process_factory_viewer.h"
#include "common/model/analytics/settings/process_settings.h"
#include "common/model/devices/device_settings.h"
#include "common/network/nvpacket/nvpacket.h"
#include "tests/media_engine/picture_message_support.h"

namespace {

using namespace vexor::test::pictures;
using vms_common::network::makeOwnedNVStream;
using vms_common::network::NVStreamHandle;
using vms_common::network::TNVPacket;

std::vector<WireField> benchPictureFields()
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
    return {
        timeField(0x40010002, 45000.5),
        timeField(0x400D0016, 45000.25),
        int64Field(0x40010003, -1),
        byteField(0x400D0002, 1),
        floatField(0x400D0003, 25.0f),
        floatField(0x400D0004, 25.0f),
        floatField(0x400D0005, 2.5f),
        {0x00090001, std::string(65536, '\x5a')},
        {0x40070001, plate},
        {0x40060001, objects},
        {0x40060002, event},
        {0x40110157, gps},
        {0x40110153, "<svg viewBox=\"0 0 720 576\"><line x1=\"72\" y1=\"57.6\" x2=\"360\" y2=\"288\"/></svg>"},
    };
}

// The loader's reference. A loaded picture outlives its message: the parser reuses the message's buffer for
// the next one while the decoder still reads the picture, so the loader copies the 64 KiB into the item's
// frame stream. That copy alone is about eight bare parses (a parse only finds the fields), so against the
// parse alone the loader measured 12 and 20 times it, most of it in memmove. The fair reference is the same
// parse and the same copy into a frame stream that is reused, as a pooled item's is.
void BM_ParseAndCopyPictureMessage(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = pictureMessageBytes(0x400D012D, benchPictureFields());
    TNVPacket packet{NVStreamHandle()};
    NVStreamHandle stream = makeOwnedNVStream();
    stream->write(bytes.data(), static_cast<int>(bytes.size()));
    vms_common::graphics::TVideoDataStream frame;
    size_t copied = 0;
    for (auto _ : state) {
        packet.setStream(std::move(stream));
        for (const auto& field : packet.items()) {
            if (field.id == 0x00090001 && field.data != nullptr && field.size > 0) {
                frame.setSize(0, false);
                frame.seek(0);
                frame.write(field.data, field.size);
                copied = static_cast<size_t>(frame.size());
            }
        }
        stream = packet.takeStream();
        stream->setSize(bytes.size(), true);
    }
    if (copied != 65536) {
        state.SkipWithError("the picture was not copied");
    }
    benchmark::DoNotOptimize(copied);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_ParseAndCopyPictureMessage)->MeasureProcessCPUTime();

void BM_LoadPictureMessage(benchmark::State& state)
{
    vms_common::kova_core::TDeviceSettings device;
    device.id->setValue(3);
    vms_common::kova_core::TProcessSettings settings;
    vms_common::kova_core_client::TProcessFactoryViewer factory;
    factory.setDevice(&device);
    factory.setSettings(&settings);
    const TNVPacket message = parsedMessage(benchPictureFields());
    // The live display type: each picture also carries the after-images of the last 20 events.
    const uint32_t displayType = static_cast<uint32_t>(state.range(0));
    uint64_t pictureBytes = 0;
    for (auto _ : state) {
        vms_common::kova_core_client::TProcessItemViewer* item = factory.NewSequencedProcessItem();
        item->setDisplayType(displayType);
        vms_common::kova_core_client::loadProcessItem(message, *item);
        pictureBytes = item->frameStream()->size();
        item->release();
    }
    state.counters["picture"] = static_cast<double>(pictureBytes);
    factory.stopAndWait(nullptr);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_LoadPictureMessage)->Arg(2)->Arg(1)->MeasureProcessCPUTime();

}  // namespace
