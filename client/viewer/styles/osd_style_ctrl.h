// The OSD style controller: keeps the operator's list of OSD styles (what video panels draw over their
// picture), owns the style editor OsdStyleView, turns the editor's actions into changes of the list and
// serves the layout controller, which looks styles up by id for its panels.
//
//   ryx::osd::StyleCtrl styles;
//   styles.init();                      // "Default" (id 1), current; modified from then on
//                                       // (the editor is made at its first use: edit, view())
//   styles.load(textFromUserServer);    // "osdstyles"
//   styles.selectStyleById(panel->osdStyleId);
//   styles.edit();                      // modal; sorted by name when closed with "Close"
//   if (styles.appliedStyleId != 0) { ...apply styleById(appliedStyleId)...; styles.appliedStyleId = 0; }
//
// Every change ends with the list's notification of its views (the editor among them).
//
// UI thread only.
#pragma once

#include "client/viewer/osd_style_view.h"
#include "common/base/models/generic_model.h"
#include "common/media_engine/osd_style.h"

#include <QColor>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace ryx::osd {

class StyleCtrl {
public:
    using Style = vms_common::kova_core_client::osd::Style;

    StyleCtrl();
    virtual ~StyleCtrl();
    StyleCtrl(const StyleCtrl&) = delete;
    StyleCtrl& operator=(const StyleCtrl&) = delete;

    // ---- The layout controller's operations
    // Once: the style "Default". The editor is made when it is first needed (most operators never open
    // it, and its widgets would be made and styled at every start).
    void init();
    // Replaces the list by the styles of an "osdstyles" text; a text without any gives the one style
    // "Default".
    void load(const std::string& text);
    // The editor, if made, no longer observes the list.
    void detachView();
    // Every style with that id becomes current in turn (the last one wins); nothing changes without one.
    void selectStyleById(int32_t id);
    // A copy of the first style with that id; without one a style of the defaults with id 0 and no name.
    Style styleById(int32_t id) const;
    // A copy of the first style with that id, or none: a panel whose style is gone keeps what it shows.
    std::optional<Style> findById(int32_t id) const;
    // Ignoring ASCII case (macros name styles).
    std::optional<Style> findByName(const std::string& name) const;
    // The list as the "osdstyles" text the user server stores.
    std::string text() const;
    // Runs the editor modally; when it is closed with "Close" the list is sorted by name and the current
    // style stays current.
    virtual void edit();

    // ---- The editor's actions
    // No range check: -1 or a row past the end leaves no current style.
    void selectStyle(int row);
    void addStyle(const std::string& name);
    void deleteStyle(int index);
    void setName(const std::string& text);
    // 1 top, 2 bottom.
    void setPosition(int position);
    // Types: 1 background, 2 border, 3 font; others are ignored.
    void setColor(int type, const QColor& color);
    void setIndicator(int32_t indicator, bool on);
    // 0 to 100.
    void setBackgroundOpacity(int percent);
    // 6 to 36.
    void setFontSize(int points);
    void setEnabled(bool on);
    // 0 to 10.
    void setBorderWidth(int width);
    // The style of that row is the one the layout controller applies; a row outside the list changes
    // nothing.
    void applyStyle(int row);

    // The editor, made at the first call: prepared, observing the list, showing it and bound to this
    // controller.
    OsdStyleView& view();
    bool hasView() const { return view_ != nullptr; }
    // The styles in the editor's order and the current one.
    ryx::mvc::Model<Style> styles;
    // Set by every change; never cleared here.
    bool modified = false;
    // The id chosen with "Apply to Layout"; the layout controller reads it and sets it back to 0.
    int32_t appliedStyleId = 0;

private:
    Style* currentStyle();
    // Sets modified and notifies.
    void changed();

    std::unique_ptr<OsdStyleView> view_;
};

}  // namespace ryx::osd
