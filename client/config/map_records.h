// The records of maps: a map image (one floor-plan picture of a map panel; "ParentUid" is the panel's uid)
// and its status (the map editor's pan and zoom, kept only while the record is loaded).
#pragma once

#include "client/config/config_members.h"

namespace vms_common::config {

class MapImageConfig : public BaseConfig {
public:
    MapImageConfig() : BaseConfig("MapImage") { appendOwn(); }
    MapImageConfig(const MapImageConfig& other) : BaseConfig(other), file(other.file), isHome(other.isHome)
    {
        appendOwn();
    }

    // The image's file name, without folder.
    String file{"File"};
    // The panel's home map.
    Bool isHome{"IsHome"};

private:
    void appendOwn()
    {
        append(file);
        append(isHome);
    }
};

class MapImageStatus : public BaseConfig {
public:
    explicit MapImageStatus(std::string uid) : BaseConfig("MapImage", std::move(uid)) { appendOwn(); }
    MapImageStatus(const MapImageStatus& other)
        : BaseConfig(other), panX(other.panX), panY(other.panY), zoomFactor(other.zoomFactor)
    {
        appendOwn();
    }

    Int panX{"PanX"};
    Int panY{"PanY"};
    Int zoomFactor{"ZoomFactor"};

private:
    void appendOwn()
    {
        append(panX);
        append(panY);
        append(zoomFactor);
    }
};

}  // namespace vms_common::config
