// What the layout controller needs of the map panel controller: the map panels' images and items. The map
// panel controller implements it; the layout controller makes one, and a test may put another in its place.
//
// UI thread only.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <string>

class MapPanelImageView;
class MapPanelItemView;
class TfoViewerPanel;

namespace vms_common::kova_core_client {
class TDeviceSettingsList;
}

// The map images and map items of the map panels.
class MapPanelCtrl {
public:
    virtual ~MapPanelCtrl() = default;
    // A map panel was shown or hidden with its layout.
    virtual void setMapPanelShown(TfoViewerPanel* panel, bool shown) = 0;
    // The panel is no longer the map panel being worked on.
    virtual void panelDeselected(TfoViewerPanel* panel) = 0;
    virtual void clearViews() = 0;
    // The layouts were read again: the map items' configuration follows.
    virtual void reloadMapItems() = 0;
    // Not owned; may be null.
    virtual void setDeviceList(vms_common::kova_core_client::TDeviceSettingsList* devices) = 0;
    // The map panel's view of an image of that name takes the picture; false when it shows another image.
    virtual bool setMapImage(TfoViewerPanel* panel, const std::string& imageName, const QByteArray& data) = 0;

    // The layout editor's uses; the defaults serve a controller without map editing.
    // The layout manager is open for editing (its map-panel tools become usable).
    virtual void startEditing() {}
    // The map panel whose images and items the manager edits.
    virtual void editPanel(TfoViewerPanel*) {}
    // The panel left its layout.
    virtual void forgetPanel(TfoViewerPanel*) {}
    // The map item editor's requests, bound once by the layout controller: the macro uid for a map item (item
    // key, the item's current uid), and a macro uid its item no longer uses.
    virtual void setMacroRequests(std::function<QString(const std::string& itemKey, const QString& currentUid)>,
                                  std::function<void(const QString& macroUid)>)
    {
    }

    // The views of the map panel with that tag text, which the macro actions on map panels steer; null for a
    // panel without views (its layout is not shown) and in a controller without views.
    virtual MapPanelItemView* itemView(const QString& /*panelKey*/) const { return nullptr; }
    virtual MapPanelImageView* imageView(const QString& /*panelKey*/) const { return nullptr; }
};
