// The request with which a panel asks for a video export: the recordings it knows of, where playback
// stands and the export range its operator marked (0 when not marked). Read only during the export call.
#pragma once

#include "common/system/datetime/date_time.h"

struct ExportVideoData {
    virtual ~ExportVideoData() = default;

    // All five back to 0.
    void clear()
    {
        rangeStart = 0.0;
        rangeEnd = 0.0;
        position = 0.0;
        markerStart = 0.0;
        markerEnd = 0.0;
    }

    kova::TDateTime rangeStart = 0.0;
    kova::TDateTime rangeEnd = 0.0;
    kova::TDateTime position = 0.0;
    kova::TDateTime markerStart = 0.0;
    kova::TDateTime markerEnd = 0.0;
};
