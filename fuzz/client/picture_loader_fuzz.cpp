// Any bytes as a picture message of a recording server, loaded into a process item of a device viewer:
// the loader must stay within every field whatever its size, and the viewer pools and the after-images of
// live events must stay consistent across messages.
//
// Input: byte 0 picks the display type (even: live, odd: playback); then fields, each a 32-bit id, a
// 16-bit length and that many bytes (a length beyond the input takes the rest).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/client/engine/process_factory_viewer.h"
#include "common/model/analytics/settings/process_settings.h"
#include "common/model/devices/device_settings.h"
#include "common/network/nvpacket/nvpacket.h"

namespace {

struct LoaderFuzzViewer {
    LoaderFuzzViewer()
    {
        device.id->setValue(5);
        factory.setDevice(&device);
        factory.setSettings(&settings);
    }
    vms_common::kova_core::TDeviceSettings device;
    vms_common::kova_core::TProcessSettings settings;
    vms_common::kova_core_client::TProcessFactoryViewer factory;
};

// The message as it travels: header, command item, one kind-2 item per field.
std::vector<uint32_t> loaderFuzzMessage(const uint8_t* data, size_t size)
{
    std::vector<uint32_t> words = {0, 0, 0, 0, 0, 0, 0x400D012D};
    size_t position = 1;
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

// fontconfig keeps its configuration, loaded once when a viewer first finds its label face, until the
// process ends; the leak checker would report that one-time cache at exit on every run.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vms_common::network;
    static LoaderFuzzViewer viewer;
    if (size < 1) {
        return 0;
    }
    const std::vector<uint32_t> words = loaderFuzzMessage(data, size);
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
    item->setDisplayType(data[0] % 2 == 0 ? 1 : 2);
    vms_common::kova_core_client::loadProcessItem(message, *item);
    item->decode(1, nullptr);
    item->release();
    return 0;
}
