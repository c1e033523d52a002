// What the picture-message fuzz targets share: a device viewer's process factory, and the fuzz input's
// fields sent as a recording server's picture message, loaded into a new process item of that factory.
//
// Fields: from `position` on, each a 32-bit id, a 16-bit length and that many bytes (a length beyond the
// input takes the rest).
#pragma once

#include "common/media_engine/process_factory_viewer.h"
#include "common/model/analytics/settings/process_settings.h"
#include "common/model/devices/device_settings.h"
#include "common/network/nvpacket/nvpacket.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

namespace picture_message_fuzz {

struct Viewer {
    explicit Viewer(int32_t deviceId)
    {
        device.id->setValue(deviceId);
        factory.setDevice(&device);
        factory.setSettings(&settings);
    }
    vms_common::kova_core::TDeviceSettings device;
    vms_common::kova_core::TProcessSettings settings;
    vms_common::kova_core_client::TProcessFactoryViewer factory;
};

// The message as it travels: header, command item, the given leading items, one kind-2 item per field.
inline std::vector<uint32_t> messageWords(const uint8_t* data, size_t size, size_t position,
                                          uint32_t command = 0x400D012D,
                                          std::initializer_list<uint32_t> leadingItems = {})
{
    std::vector<uint32_t> words = {0, 0, 0, 0, 0, 0, command};
    words.insert(words.end(), leadingItems);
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

// A new process item of the viewer's factory, of the display type, with the message of the fields from
// `position` loaded; null when the factory gives none or the message does not parse. The caller releases it.
inline vms_common::kova_core_client::TProcessItemViewer* loadItem(Viewer& viewer, const uint8_t* data, size_t size,
                                                                  size_t position, int32_t displayType)
{
    using namespace vms_common::network;
    const std::vector<uint32_t> words = messageWords(data, size, position);
    NVStreamHandle stream = makeOwnedNVStream();
    stream->write(words.data(), static_cast<int>(words.size() * 4));
    TNVPacket message{NVStreamHandle()};
    if (!message.setStream(std::move(stream))) {
        return nullptr;
    }
    vms_common::kova_core_client::TProcessItemViewer* item = viewer.factory.NewSequencedProcessItem();
    if (!item) {
        return nullptr;
    }
    item->setDisplayType(displayType);
    vms_common::kova_core_client::loadProcessItem(message, *item);
    return item;
}

}  // namespace picture_message_fuzz
