// What the timeline panel's three views (the date-time ribbon, the camera list and the camera detail bars)
// draw from: one record owned by the panel and shared with the views by pointer. The views only read it;
// every change goes through their handler interfaces to the panel, which clamps and stores it.
//
// Times are UTC day counts (kova::TDateTime values); scale is the zoom in seconds per 30 pixel columns.
// UI thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/system/datetime/date_time.h"

// One camera of the timeline: a row of the camera list beside its bar in the detail view.
struct TimelineCameraRow {
    static constexpr int kClosedHeight = 30;
    static constexpr int kOpenHeight = 120;  // with thumbnails

    uint64_t serverId = 0;
    int32_t deviceId = 0;
    // The device's display name, the row's caption.
    std::string name;
    // The camera's earliest recording; time before it is drawn as time without recording.
    kova::TDateTime firstRecordingDateTime;
    // The first moment for which that kind of graphical data exists; 0 when not known.
    kova::TDateTime firstMotionDateTime;
    kova::TDateTime firstEventDateTime;
    kova::TDateTime firstAudioDateTime;
    kova::TDateTime firstVideoTagDateTime;
    // The row is open: 120 pixels high, with thumbnails in the detail view.
    bool showThumbnails = false;
    // The camera's timeline data is being loaded.
    bool loading = false;
    // "motion", "event", "audio", "videotag": the kind is shown for this camera. A missing key counts as
    // false (reading it with [] inserts it). A new row shows motion and events.
    std::map<std::string, bool> kindShown{{"motion", true}, {"event", true}, {"audio", false}, {"videotag", false}};
    // Lower-case copies of the name and of the device's second name, in which the camera filter is sought.
    std::string searchText;
    std::string secondSearchText;

    int height() const { return showThumbnails ? kOpenHeight : kClosedHeight; }
};

struct TimelineViewState {
    static constexpr int kDefaultScale = 900;

    std::vector<TimelineCameraRow> cameras;
    // Lower case; a row is shown when it is empty or occurs in either search text of the row.
    std::string cameraFilter;
    // The playback moment, always within rangeStart..rangeEnd.
    double currentDateTime = 0;
    // The recorded range the timeline covers.
    double rangeStart = 0;
    double rangeEnd = 0;
    // Seconds shown per 30 pixel columns.
    int scale = kDefaultScale;
    // The export selection, within the range.
    bool exportActive = false;
    double exportStart = 0;
    double exportEnd = 0;

    bool isShown(const TimelineCameraRow& row) const
    {
        return cameraFilter.empty() || row.searchText.find(cameraFilter) != std::string::npos ||
               row.secondSearchText.find(cameraFilter) != std::string::npos;
    }
    // The row of that camera; null when there is none.
    TimelineCameraRow* findCamera(uint64_t serverId, int32_t deviceId)
    {
        for (TimelineCameraRow& row : cameras) {
            if (row.serverId == serverId && row.deviceId == deviceId) {
                return &row;
            }
        }
        return nullptr;
    }
};
