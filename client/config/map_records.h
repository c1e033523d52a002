// The records of maps: a map image (one floor-plan picture of a map panel; "ParentUid" is the panel's uid)
// and its status (the map editor's pan and zoom, kept only while the record is loaded).
#pragma once

#include "client/config/config_members.h"

#include <initializer_list>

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

// One thing drawn on a map image ("ParentUid"): "SubType" 1 icon, 2 target (to the map image "TargetUid"),
// 3 polygon (which can run the macro "MacroUid"), 4 text. "Points" is "x1;y1;x2;y2..." in map view
// coordinates.
class MapItemConfig : public BaseConfig {
public:
    MapItemConfig() : BaseConfig("MapItem") { appendOwn(); }
    MapItemConfig(const MapItemConfig& other)
        : BaseConfig(other), transparency(other.transparency), points(other.points), reference(other.reference),
          idleColor(other.idleColor), disconnectColor(other.disconnectColor), highlight1Color(other.highlight1Color),
          highlight2Color(other.highlight2Color), highlight3Color(other.highlight3Color), font(other.font),
          fontColor(other.fontColor), fontSize(other.fontSize), bayOkColor(other.bayOkColor),
          bayOccupiedColor(other.bayOccupiedColor), currentColor(other.currentColor),
          blinkDuration(other.blinkDuration), deviceUid(other.deviceUid), serverId(other.serverId),
          deviceId(other.deviceId), angle(other.angle), iconType(other.iconType), text(other.text),
          currentText(other.currentText), targetUid(other.targetUid), macroUid(other.macroUid),
          hasConversion(other.hasConversion)
    {
        appendOwn();
    }

    Int transparency{"Transparency", 100};
    String points{"Points"};
    // The part of the linked device (a parking bay) whose state an icon shows.
    String reference{"Reference"};
    String idleColor{"IdleColor", "#C2CD23"};
    String disconnectColor{"DisconnectColor", "#34495e"};
    String highlight1Color{"Highlight1Color", "#F1C40F"};
    String highlight2Color{"Highlight2Color", "#e74c3c"};
    String highlight3Color{"Highlight3Color", "#3498DB"};
    String font{"Font", "Tahoma"};
    // The layouts reader's default for a missing key.
    String fontColor{"FontColor", "#BBBBBB"};
    Int fontSize{"FontSize", 12};
    String bayOkColor{"BayOkColor", "#00FF00"};
    String bayOccupiedColor{"BayOccupiedColor", "#FF0000"};
    // Run-time state that macros and blinking change.
    String currentColor{"CurrentColor"};
    Int blinkDuration{"BlinkDuration"};
    String deviceUid{"DeviceUid"};
    String serverId{"ServerId"};
    Int deviceId{"DeviceId"};
    Int angle{"Angle"};
    String iconType{"IconType"};
    String text{"Text"};
    String currentText{"CurrentText"};
    String targetUid{"TargetUid"};
    String macroUid{"MacroUid"};
    // The points still need the map view's one-time conversion.
    Bool hasConversion{"HasConversion"};

private:
    void appendOwn()
    {
        for (Member* member : std::initializer_list<Member*>{&transparency,
                                                             &points,
                                                             &reference,
                                                             &idleColor,
                                                             &disconnectColor,
                                                             &highlight1Color,
                                                             &highlight2Color,
                                                             &highlight3Color,
                                                             &font,
                                                             &fontColor,
                                                             &fontSize,
                                                             &bayOkColor,
                                                             &bayOccupiedColor,
                                                             &currentColor,
                                                             &blinkDuration,
                                                             &deviceUid,
                                                             &serverId,
                                                             &deviceId,
                                                             &angle,
                                                             &iconType,
                                                             &text,
                                                             &currentText,
                                                             &targetUid,
                                                             &macroUid,
                                                             &hasConversion}) {
            append(*member);
        }
    }
};

}  // namespace vms_common::config
