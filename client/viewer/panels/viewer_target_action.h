// What a video panel reports on a double click and a device list on an activated row: which camera in which
// kind of panel, dressed how. The layout fills in its tag and hands the record on to the owner of the
// target panels.
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct TargetActionInfo {
    int32_t panelType = 0;
    uint64_t serverId = 0;
    int32_t deviceId = 0;
    int32_t streamDisplayType = 0;
    int32_t osdStyleId = 0;
    std::string osmId;
    int32_t panelId = 0;
    int32_t fitMode = 0;
    // The layout's tag; the layout fills it in.
    std::array<uint8_t, 16> layoutTag{};
};
