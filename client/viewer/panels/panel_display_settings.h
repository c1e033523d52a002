// What a layout controller hands to a monitor's full-screen layout (and to the search layout) when it shows
// one device's panel on its own: the kind of panel, the device, how its video is dressed (OSD style and
// optional on-screen messages) and where playback stands. A plain value.
#pragma once

#include "common/media_engine/osd_style.h"
#include "common/model/osm/osm_model.h"
#include "common/system/datetime/date_time.h"

#include <cstdint>
#include <optional>

struct PanelDisplaySettings {
    int32_t displayType = 0;
    int32_t deviceId = 0;
    uint64_t serverId = 0;
    // A further value the filling controller gives the panel (1 from the search layout).
    int32_t extraValue = 0;
    // A style with all defaults unless the controller found the one the panel names.
    vms_common::kova_core_client::osd::Style osdStyle;
    // Absent unless the panel names an on-screen-message configuration that exists.
    std::optional<OSMModel> osmStyle;
    int32_t panelId = 0;
    kova::TDateTime playbackTime;
    // Fixed by the controller that fills the record (the playback speed in the full-screen case).
    int64_t playbackValue = 0;
    // The playback controller (0 or 1) the shown panel follows.
    int32_t playbackIndex = 0;
};
