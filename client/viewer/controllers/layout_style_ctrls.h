// What the layout controller needs of the controllers of the panels' display styles and of the map panels:
// the OSD styles (chosen by id, or by name for a macro), the on-screen-message styles (chosen by name), and
// the map panels' images and items. The OSD and on-screen-message editors and the map panel controller
// implement them; without one the controller's steps that need it do nothing.
//
// UI thread only.
#pragma once

#include "common/media_engine/osd_style.h"
#include "common/model/osm/osm_model.h"

#include <QByteArray>

#include <optional>
#include <string>

class TfoViewerPanel;

namespace vms_common::kova_core_client {
class TDeviceSettingsList;
}

namespace ryx::osd {

// The OSD styles of the operator.
class StyleCtrl {
public:
    virtual ~StyleCtrl() = default;
    // Replaces the styles by those of the XML text ("osdstyles"); without any, one named "Default".
    virtual void loadText(const std::string& text) = 0;
    virtual std::string text() const = 0;
    virtual std::optional<vms_common::kova_core_client::osd::Style> findById(int32_t id) const = 0;
    // Ignoring ASCII case.
    virtual std::optional<vms_common::kova_core_client::osd::Style> findByName(const std::string& name) const = 0;
};

}  // namespace ryx::osd

// The on-screen-message styles of the operator.
class OSMCtrl {
public:
    virtual ~OSMCtrl() = default;
    // Replaces the styles by those of the XML text; outside player mode, without any, one named "Default".
    virtual void loadText(const std::string& text) = 0;
    virtual std::string text() const = 0;
    // Exactly.
    virtual std::optional<OSMModel> findByName(const std::string& name) const = 0;
    // Ignoring ASCII case.
    virtual std::optional<OSMModel> findByNameIgnoringCase(const std::string& name) const = 0;
};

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
};
