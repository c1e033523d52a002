// RemoteLayoutState: what another client's monitor shows full screen, read from the layout state text its
// command API sends, for this client's remote layout to mirror.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kova {
class TIniFile;
}

// What another client's command API asks this client's remote layout to mirror.
struct RemoteLayoutState {
    bool fullScreenVisible = false;
    uint64_t serverId = 0;
    int32_t deviceId = 0;
    int32_t displayType = 0;
    int32_t osdStyleId = 0;
    std::string osmId;
};
// "LayoutState"/"fullscreen.visible" (any non-empty text but "0" and "false" is true) and the
// "fullscreen.properties" "ServerId", "DeviceId", "DisplayType", "OsdStyleId" and "OSMId".
RemoteLayoutState readRemoteLayoutState(const kova::TIniFile& ini);

// The largest layout or state text taken from another client.
inline constexpr size_t kMaxReceivedLayoutBytes = 1024 * 1024;
