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
#include <QString>

#include <functional>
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

    // The layout editor's uses; the defaults serve a controller without them (no styles, no editor).
    // What the style editor reported when it closed.
    struct EditOutcome {
        // The id of a style the operator changed; 0 for none.
        int32_t changedId = 0;
        // The operator chose a style for the panel.
        bool chosen = false;
    };
    virtual int count() const { return 0; }
    // -1: none.
    virtual int currentIndex() const { return -1; }
    virtual void setCurrentIndex(int) {}
    virtual std::optional<vms_common::kova_core_client::osd::Style> styleAt(int) const { return std::nullopt; }
    // Runs the editor on the style with that id.
    virtual EditOutcome edit(int32_t) { return {}; }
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

    // By the style's id: a panel that took a style keeps the style's id, not its name.
    virtual std::optional<OSMModel> findById(const std::string&) const { return std::nullopt; }

    // The layout editor's uses; the defaults serve a controller without them.
    // The first style; none without styles.
    virtual std::optional<OSMModel> first() const { return std::nullopt; }
    // What the style editor reported when it closed (its list then selects the style it was opened on).
    struct EditOutcome {
        // The name of a style the operator changed; empty for none.
        std::string changedName;
        // The operator chose a style for the panel.
        bool chosen = false;
    };
    // Runs the editor on the style of that name.
    virtual EditOutcome edit(const std::string&) { return {}; }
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
};
