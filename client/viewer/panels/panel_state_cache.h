// What panels keep, in memory only, across being destroyed and rebuilt while the operator works (a layout
// shown again, reloaded or edited): entries found again by the panel's 16-byte tag, which the panel keeps in
// the layouts ini. The one cache lives for the program's run and is emptied at every change of user or mode.
//
//   auto& buttons = PanelStateCache::instance().buttons;
//   PanelStateCache::ButtonRecord& record = buttons[panel.tag];   // inserted with defaults when absent
//   record.caption = "Open gate";
//
// UI thread only; no locks.
#pragma once

#include "client/viewer/panels/event_list_columns.h"

#include <QColor>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>

class PanelStateCache {
public:
    // Ordered by the bytes as unsigned values, first byte first (std::array's order).
    using Tag = std::array<uint8_t, 16>;
    // Server id, device id.
    using Camera = std::pair<uint64_t, int32_t>;

    struct EventListRecord {
        std::string enabledEventTypes;  // comma-separated
        EventListTexts filterTexts;  // by EventListColumn
        bool filterEnabled = false;
        bool autoSelectEvent = false;
        bool useAutoSelectTimeout = false;
        int32_t autoSelectTimeoutSeconds = 60;
    };

    struct VideoRecord {
        uint64_t serverId = 0;
        int32_t deviceId = 0;
        int32_t viewSelector = 0;
        int32_t streamNumber = 0;
        // The panel's digital zoom.
        std::array<double, 3> zoom{0.0, 30.0, 0.0};
    };

    struct TimelineRecord {
        int32_t zoomIndex = 0;
        // The speed slider's position, plus one when not negative.
        int32_t speed = 0;
        double exportStart = 0;
        double exportEnd = 0;
        std::map<Camera, bool> showThumbnails;
        std::map<Camera, std::map<std::string, bool>> kindShown;
    };

    struct ButtonRecord {
        std::string caption;
        std::string subCaption;  // UTF-8
        QColor fontColor;
    };

    // The one cache, created empty on first use.
    static PanelStateCache& instance();

    // Empties all five maps.
    void clear();

    std::map<Tag, EventListRecord> eventLists;
    // Keyed by the name of a map panel's image view; the uid of the map image last selected there ("-":
    // none).
    std::map<std::string, std::string> mapPanels;
    std::map<Tag, VideoRecord> videoPanels;
    std::map<Tag, TimelineRecord> timelines;
    std::map<Tag, ButtonRecord> buttons;
};
