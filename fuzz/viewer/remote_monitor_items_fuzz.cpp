// The fields of another client's monitor-state command: any list of items (kinds, ids and sizes as a peer may
// send them) reaches RemoteMonitorState::assign without a read outside an item.
#include "client/viewer/monitors/remote_monitor_state.h"
#include "common/network/nvpacket/nvpacket.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using vms_common::network::NVItem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Each item: a kind byte, an id selector byte, a length byte, then that many bytes (fewer at the end).
    static const uint32_t ids[] = {0x00110006, 0x40110014, 0x4011000E, 0x10110001, 0};
    std::vector<std::string> storage;
    storage.reserve(size / 3 + 1);
    std::vector<NVItem> items;
    size_t at = 0;
    while (at + 3 <= size && items.size() < 16) {
        const int32_t kind = data[at] % 4;
        const uint32_t id = ids[data[at + 1] % 5];
        const size_t length = std::min<size_t>(data[at + 2], size - at - 3);
        storage.emplace_back(reinterpret_cast<const char*>(data + at + 3), length);
        // An exact-size heap copy, so a read past the item is caught.
        items.emplace_back(kind, id, static_cast<int32_t>(length),
                           reinterpret_cast<const uint8_t*>(storage.back().data()));
        at += 3 + length;
    }
    RemoteMonitorState state;
    state.assign(items);
    const RemoteMonitorState::Values values = state.values();
    if (items.size() <= 5 && values.flag != -1) {
        std::abort();
    }
    return 0;
}
