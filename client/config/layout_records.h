// The records of the layout family: layouts, their panels, devices, device groups and multi-layouts. Member
// order is column order in the controllers' models; a copy lists its own members.
#pragma once

#include "client/config/config_members.h"

#include <initializer_list>

namespace vms_common::config {

// "SubType" 1: read from a layouts ini; 2: built in.
class LayoutConfig : public BaseConfig {
public:
    LayoutConfig() : BaseConfig("layout") { appendOwn(); }
    LayoutConfig(const LayoutConfig& other)
        : BaseConfig(other), version(other.version), width(other.width), height(other.height), gridSize(other.gridSize),
          resolutionIndex(other.resolutionIndex), snapToGrid(other.snapToGrid), hasTargetMode(other.hasTargetMode),
          fixedResolution(other.fixedResolution), thumbnail(other.thumbnail), thumbnailHover(other.thumbnailHover)
    {
        appendOwn();
    }

    Int version{"Version"};
    Int width{"Width"};
    Int height{"Height"};
    Int gridSize{"GridSize"};
    Int resolutionIndex{"ResolutionIndex"};
    Bool snapToGrid{"SnapToGrid"};
    Bool hasTargetMode{"HasTargetMode"};
    Bool fixedResolution{"FixedResolution"};
    Buffer thumbnail{"thumbnail"};
    Buffer thumbnailHover{"thumbnail_hover"};

private:
    void appendOwn()
    {
        for (Member* member :
             std::initializer_list<Member*>{&version, &width, &height, &gridSize, &resolutionIndex, &snapToGrid,
                                            &hasTargetMode, &fixedResolution, &thumbnail, &thumbnailHover}) {
            append(*member);
        }
    }
};

// A placed panel; "ParentUid" is its layout's uid.
class PanelConfig : public BaseConfig {
public:
    PanelConfig() : BaseConfig("panel") { appendOwn(); }
    PanelConfig(const PanelConfig& other)
        : BaseConfig(other), width(other.width), height(other.height), left(other.left), top(other.top)
    {
        appendOwn();
    }

    Int width{"Width"};
    Int height{"Height"};
    Int left{"Left"};
    Int top{"Top"};

private:
    void appendOwn()
    {
        append(width);
        append(height);
        append(left);
        append(top);
    }
};

// A device of a connected server.
class DeviceConfig : public BaseConfig {
public:
    DeviceConfig() : BaseConfig("Device") { appendOwn(); }
    DeviceConfig(const DeviceConfig& other)
        : BaseConfig(other), serverId(other.serverId), deviceId(other.deviceId), ipAddress(other.ipAddress),
          locationName(other.locationName), driver(other.driver), time(other.time), isActive(other.isActive),
          thumbnail(other.thumbnail), status(other.status)
    {
        appendOwn();
    }

    Uint64 serverId{"ServerId"};
    Int deviceId{"DeviceId"};
    String ipAddress{"IP address"};
    String locationName{"LocationName"};
    String driver{"Driver"};
    Int time{"Time"};
    Bool isActive{"isActive"};
    Buffer thumbnail{"thumbnail"};
    String status{"status"};

private:
    void appendOwn()
    {
        for (Member* member : std::initializer_list<Member*>{&serverId, &deviceId, &ipAddress, &locationName, &driver,
                                                             &time, &isActive, &thumbnail, &status}) {
            append(*member);
        }
    }
};

// The live menu's device sequence offers the groups whose "DeviceSequence" is true.
class DeviceGroupConfig : public BaseConfig {
public:
    DeviceGroupConfig() : BaseConfig("devicegroup") { appendOwn(); }
    DeviceGroupConfig(const DeviceGroupConfig& other)
        : BaseConfig(other), deviceCount(other.deviceCount), deviceSequenceInterval(other.deviceSequenceInterval),
          deviceSequence(other.deviceSequence)
    {
        appendOwn();
    }

    Int deviceCount{"DeviceCount"};
    Int deviceSequenceInterval{"DeviceSequenceInterval"};
    Bool deviceSequence{"DeviceSequence"};

private:
    void appendOwn()
    {
        append(deviceCount);
        append(deviceSequenceInterval);
        append(deviceSequence);
    }
};

// "Layouts" is written and read by the multi-layout screens; the record puts no format on it.
class MultiLayoutConfig : public BaseConfig {
public:
    MultiLayoutConfig() : BaseConfig("multilayout") { append(layouts); }
    MultiLayoutConfig(const MultiLayoutConfig& other) : BaseConfig(other), layouts(other.layouts) { append(layouts); }

    String layouts{"Layouts"};
};

}  // namespace vms_common::config
