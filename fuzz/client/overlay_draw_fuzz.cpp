// Any bytes as a picture message, loaded into a process item and drawn by every overlay viewer into a
// 64 x 48 target with any window, source size and rotation: drawing must stay inside the target, convert
// no out-of-range number to an integer and end in bounded time, whatever the records hold.
//
// Input: 8 bytes of window (four int16), 4 bytes of source size (two uint16), one byte picking the
// rotation (0, 90, 180, 270 or a stray value) and the display type; then fields, each a 32-bit id, a
// 16-bit length and that many bytes (a length beyond the input takes the rest).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/client/engine/process_data_viewers.h"
#include "common/client/engine/process_factory_viewer.h"
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/model/analytics/settings/process_settings.h"
#include "common/model/devices/device_settings.h"
#include "common/network/nvpacket/nvpacket.h"

namespace {

constexpr size_t overlayFuzzHeader = 13;

struct OverlayFuzzViewer {
    OverlayFuzzViewer()
    {
        device.id->setValue(6);
        factory.setDevice(&device);
        factory.setSettings(&settings);
        target.resize(64, 48, false);
    }
    vms_common::kova_core::TDeviceSettings device;
    vms_common::kova_core::TProcessSettings settings;
    vms_common::kova_core_client::TProcessFactoryViewer factory;
    vms_common::graphics::RyxBitmap target;
};

std::vector<uint32_t> overlayFuzzMessage(const uint8_t* data, size_t size)
{
    std::vector<uint32_t> words = {0, 0, 0, 0, 0, 0, 0x400D012D};
    size_t position = overlayFuzzHeader;
    while (position + 6 <= size) {
        uint32_t id = 0;
        uint16_t length = 0;
        std::memcpy(&id, data + position, 4);
        std::memcpy(&length, data + position + 4, 2);
        position += 6;
        const size_t taken = std::min<size_t>(length, size - position);
        const size_t dataWords = (taken + 3) / 4;
        words.push_back(2u << 28 | static_cast<uint32_t>(1 + dataWords));
        words.push_back(id);
        const size_t first = words.size();
        words.resize(first + dataWords, 0);
        std::memcpy(&words[first], data + position, taken);
        position += taken;
    }
    words[5] = 2u << 28 | static_cast<uint32_t>(words.size() - 6);
    words[0] = static_cast<uint32_t>(words.size() * 4 - 4);
    return words;
}

}  // namespace

// fontconfig keeps its configuration, loaded once when the first label finds its face, until the process
// ends; the leak checker would report that one-time cache at exit on every run.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vms_common::network;
    using vms_common::kova_core_client::TProcessDataViewer;
    using vms_common::kova_core_client::ViewerWindow;
    static OverlayFuzzViewer viewer;
    if (size < overlayFuzzHeader) {
        return 0;
    }
    int16_t edges[4];
    std::memcpy(edges, data, sizeof edges);
    uint16_t source[2];
    std::memcpy(source, data + 8, sizeof source);
    const ViewerWindow window{edges[0], edges[1], edges[2], edges[3]};
    static const int32_t rotations[] = {0, 90, 180, 270, 45, -90, 360, 2147483647};
    const int32_t rotation = rotations[data[12] % 8];

    const std::vector<uint32_t> words = overlayFuzzMessage(data, size);
    NVStreamHandle stream = makeOwnedNVStream();
    stream->write(words.data(), static_cast<int>(words.size() * 4));
    TNVPacket message{NVStreamHandle()};
    if (!message.setStream(std::move(stream))) {
        return 0;
    }
    vms_common::kova_core_client::TProcessItemViewer* item = viewer.factory.NewSequencedProcessItem();
    if (!item) {
        return 0;
    }
    item->setDisplayType(data[12] & 0x80 ? 2 : 1);
    vms_common::kova_core_client::loadProcessItem(message, *item);
    for (const auto& entry : item->processData()) {
        if (auto* overlay = dynamic_cast<TProcessDataViewer*>(entry.get())) {
            overlay->draw(viewer.target, window, source[0], source[1], rotation, nullptr);
        }
    }
    item->release();
    return 0;
}
