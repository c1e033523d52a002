// LayoutDisplayStyles: the OSD styles and the on-screen-message styles, applied to the video panels of the
// shown layouts and set on panels by the macro actions. The style controllers themselves belong to the layout
// controller (a test may put its own in their place); this class reaches them through the owner's pointers,
// so a replaced controller is the one used.
//
//   LayoutDisplayStyles styles(osdStyleCtrl, osmCtrl, screens, layouts, receivedLayouts, lastLayout);
//   styles.setOsdStyles(text);          // read, then every video panel on screen takes its style again
//
// A null style controller makes the steps that need it do nothing. UI thread only.
#pragma once

#include "common/model/osm/osm_model.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class LayoutList;
class LayoutScreens;
class OSMCtrl;
class TLayout;

namespace ryx::osd {
class StyleCtrl;
}

namespace vms_common::kova_core_client::osd {
struct Style;
}

class LayoutDisplayStyles {
public:
    LayoutDisplayStyles(const std::unique_ptr<ryx::osd::StyleCtrl>& osdStyles,
                        const std::unique_ptr<OSMCtrl>& osmStyles, const LayoutScreens& screens,
                        const LayoutList& layouts, const LayoutList& receivedLayouts, TLayout* const& lastLayout)
        : osdStyles_(osdStyles), osmStyles_(osmStyles), screens_(screens), layouts_(layouts),
          receivedLayouts_(receivedLayouts), lastLayout_(lastLayout)
    {
    }

    // The styles' text arrived: the controller reads it, then every panel's styles are applied again.
    void setOsdStyles(const std::string& text);
    void setOnScreenMessages(const std::string& text);
    // Every video panel of every local screen in use takes its OSD style (style 1 without an id; a style that
    // is gone changes nothing) and its on-screen-message style (none when the name is gone).
    void updateMonitorLayouts();
    // A copy of the OSD style with that id; none without one or without the controller.
    std::optional<vms_common::kova_core_client::osd::Style> findOsdStyle(int32_t id) const;
    // The on-screen-message style a panel's key names: layouts, macros and the editor name styles, while a
    // panel that took a style holds the style's id; the name is tried first, then the id. None for an empty
    // key or without the controller.
    std::optional<OSMModel> findOsmStyle(const std::string& nameOrId) const;
    // The style named ignoring case on the numbered video panel (all for 0) of the layout with that id (of
    // the layouts, else the received ones), or for neither on the last layout's selected panel.
    void applyOnScreenMessage(const std::string& name, const std::string& layoutId, int panelNumber);
    // The same for an OSD style by its exact name, with a layout name and a panel id.
    void selectOsdStyle(const std::string& styleName, const std::string& layoutName, int panelId);
    std::string osdStylesText() const;
    std::string osmStylesText() const;

private:
    const std::unique_ptr<ryx::osd::StyleCtrl>& osdStyles_;
    const std::unique_ptr<OSMCtrl>& osmStyles_;
    const LayoutScreens& screens_;
    const LayoutList& layouts_;
    const LayoutList& receivedLayouts_;
    TLayout* const& lastLayout_;
};
