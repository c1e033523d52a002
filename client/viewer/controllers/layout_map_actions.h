// LayoutMapActions: the map actions and the macro actions on a layout's objects: mouse events on the panels
// of a shown layout, the web map in an HTML panel, a recording server's map configuration, a map's device
// shown on the active layout, and the map images the map panels take.
//
//   LayoutMapActions maps(screens, layouts, mapPanelCtrl, mapItemDeviceUids, deviceList, onMapDeviceSignal);
//   maps.layoutObjectAction("tag-Left.Lobby.Panel1,5,6", "layoutobjectmousedown");
//
// The map panel controller, the device list and the signal are the layout controller's (a test or the owner
// may replace them); this class reaches them through the owner's members. UI thread only.
#pragma once

#include "client/viewer/maps/map_panel_ctrl.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class LayoutList;
class LayoutScreens;
class MapItemDeviceUidResolver;
class TLayoutRemote;

namespace vms_common::kova_core_client {
class TDeviceSettingsList;
}

class LayoutMapActions {
public:
    // Every layout whose map panels take map images: of the layouts text, the received ones and the remote one.
    struct Layouts {
        const LayoutList& layouts;
        const LayoutList& receivedLayouts;
        const std::unique_ptr<TLayoutRemote>& remoteLayout;
    };
    using MapDeviceSignal = std::function<void(uint64_t serverId, int32_t deviceId)>;

    LayoutMapActions(const LayoutScreens& screens, Layouts layouts, const std::unique_ptr<MapPanelCtrl>& mapPanels,
                     MapItemDeviceUidResolver& mapItemDeviceUids,
                     vms_common::kova_core_client::TDeviceSettingsList* const& deviceList,
                     const MapDeviceSignal& onMapDeviceSignal)
        : screens_(screens), layouts_(layouts), mapPanels_(mapPanels), mapItemDeviceUids_(mapItemDeviceUids),
          deviceList_(deviceList), onMapDeviceSignal_(onMapDeviceSignal)
    {
    }

    // "layoutobjectmousedown", "layoutobjectmouseup", "layoutobjectmousemove", "layoutobjectdblclick" and
    // "layoutobjectmousewheel": the target names a screen by its tag, its visible layout and a panel (names
    // ignoring case but the panel's), then the position and wheel delta. The screen is selected; a panel of a
    // placed layout gets the mouse event at the position; without a panel, the layout's own area gets a press
    // or release at (0, 0). Nothing for a target without a screen of this client.
    void layoutObjectAction(const std::string& target, const std::string& action);
    // The web map at the coordinates (the client option "WebMapHost" + "/maps/place/<lat>,<lon>", six
    // decimals) in the first HTML panel of the screens in use; nothing when either is 0 or there is no such
    // panel.
    void showMapPlace(double latitude, double longitude);
    // The position that came with the last picture of the active layout's selected video panel, on the web
    // map; nothing without a viewer or a position.
    void showGpsCoordinates();
    // A recording server's map configuration (a layouts text, plain or enciphered with the site key set): the
    // map images and map items it holds that the records do not have yet join them, and the map panels take
    // them. Records already held keep theirs (the operator's layouts text is what is saved); a text without
    // new maps changes nothing.
    void loadMapConfig(const std::string& text);
    // The client option "EnableOperatorMapSignal" on and the signal set: only that; else the active layout
    // raises a live target action (kind 11) for the camera.
    void showMapDevice(uint64_t serverId, int32_t deviceId);
    void showMapDeviceByUid(const std::string& cameraUid);
    // Every map panel of the layouts that shows the image of that name takes it.
    void setMapImage(const std::string& imageName, const QByteArray& data);

private:
    const LayoutScreens& screens_;
    Layouts layouts_;
    const std::unique_ptr<MapPanelCtrl>& mapPanels_;
    MapItemDeviceUidResolver& mapItemDeviceUids_;
    vms_common::kova_core_client::TDeviceSettingsList* const& deviceList_;
    const MapDeviceSignal& onMapDeviceSignal_;
};
