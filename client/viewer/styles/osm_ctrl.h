// The on-screen-message controller: owns the operator's list of message styles (OSMModel with their
// boxes), loads it from the user server's XML text, edits it through the dialog OSMView and the preview
// drawing, and answers the layout controller's questions about styles.
//
//   OSMCtrl messages;                         // with its preview drawing
//   messages.init();                          // "Default" with Box 1; modified from then on
//   ...                                       // the dialog is made at its first use (edit, view())
//   messages.loadFromXml(textFromUserServer);
//   messages.selectStyleById(panelStyleId);
//   messages.edit();                          // modal
//   if (!messages.appliedStyleId.empty()) { ...give findStyle(appliedStyleId) to the layout's panels... }
//
// Box positions are kept in units of 1/10000 of the picture; the dialog's geometry fields and the
// preview work in pixels of the preview picture (previewWidth x previewHeight).
//
// UI thread only.
#pragma once

#include "client/viewer/styles/osm_view.h"
#include "client/widgets/drawing/ctrl_bitmap_osm.h"
#include "client/widgets/drawing/vca_objects.h"
#include "common/base/models/generic_model.h"
#include "common/model/osm/osm_model.h"

#include <QColor>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class OSMCtrl : public IVcaObjects {
public:
    // The preview drawing: a new one when none is given.
    explicit OSMCtrl(std::unique_ptr<CtrlBitmapOSM> drawing = nullptr);
    ~OSMCtrl() override;
    OSMCtrl(const OSMCtrl&) = delete;
    OSMCtrl& operator=(const OSMCtrl&) = delete;

    // ---- The layout controller's operations
    // Once: the style "Default" and the drawing as a view of the style list. The dialog is made, wired to
    // this controller and observing the list, when it is first needed: most operators never open it, and
    // its widgets would be made and styled at every start.
    void init();
    // Replaces every style by those of the XML text (a text that does not parse holds none); outside
    // player mode an empty result becomes the one style "Default". The first style becomes current when
    // none is.
    void loadFromXml(const std::string& text);
    // The first style with that id becomes current with its box 0 selected; nothing without one.
    void selectStyleById(const std::string& id);
    // Runs the dialog modally. Edits stay whichever way it closes; after "Close" the current style is the
    // first of its name.
    virtual void edit();
    // A copy of the first style with that id.
    std::optional<OSMModel> findStyle(const std::string& id) const;
    // The same as findStyle: a panel that took a style keeps the style's id.
    std::optional<OSMModel> findById(const std::string& id) const { return findStyle(id); }
    // Exactly, and ignoring ASCII case (layouts and macros name styles).
    std::optional<OSMModel> findByName(const std::string& name) const;
    std::optional<OSMModel> findByNameIgnoringCase(const std::string& name) const;
    // Every style as the XML text the user server stores.
    std::string text() const;

    // ---- The dialog's operations (its callbacks)
    void selectStyle(int row);
    void addStyle(const std::string& name);
    void deleteStyle();
    void copyStyle();
    void setStyleName(const std::string& text);
    void setStyleEnabled(bool on);
    // The style of that row is the one the shown layout's panels take once the editor closes.
    void applyToLayout(int row);
    void setTextPrefix(const std::string& text);
    void setAlignment(int vertical, int horizontal);
    // Types: 1 background, 3 font, 4 text outline.
    void setColor(int type, const QColor& color);
    // 0 to 100; other values are ignored.
    void setBackgroundOpacity(int value);
    void setTextOutline(bool on);
    // 1 to 50 points; other values are ignored.
    void setFontSize(int value);
    void setAutoResize(bool on);
    // The geometry fields were edited (commit: editing of a field finished).
    void boxGeometryEdited(bool commit);

    // ---- IVcaObjects: what the preview drawing and the box buttons do
    // A box more (at most four) and selected.
    bool addObject() override;
    // The current box goes; the one before it (or the new first) is selected.
    bool removeSelectedObject() override;
    // The current box stored back unchanged, the views notified.
    bool updateSelectedObject() override;
    // A drag in the preview ended: the box's corners (at least four points, 0..10000); modified is not set.
    bool setObjectPoints(const std::string& kind, int32_t index,
                         const vms_common::kova_core::VcaPoints& points) override;
    // A copy of the current box over it (while at most three exist); then the last box is selected.
    bool duplicateSelectedObject() override;
    void selectObject(const std::string& kind, int32_t index) override;
    // A press outside every box keeps the current box.
    void clearSelection() override {}
    // Renaming the rule set's kind means nothing here: true, nothing changed.
    bool setRuleSetType(const std::string& /*kind*/) override { return true; }

    // The preview's size in pixels, as the conversions use it.
    int previewWidth() { return view().previewWidth(); }
    int previewHeight() { return view().previewHeight(); }
    CtrlBitmapOSM* drawing() const { return drawing_.get(); }

    // The dialog, made at the first call after init, showing the style list and the current box.
    OSMView& view();
    bool hasView() const { return view_ != nullptr; }

    // Set by every change of a style through the editor and by addStyle; never cleared here.
    bool modified = false;
    // The id chosen with "Apply to Layout"; the layout controller reads and empties it.
    std::string appliedStyleId;
    // The styles in list order and the current one.
    ryx::mvc::Model<OSMModel> model;

private:
    OSMModel* currentStyle();
    OSMBox* currentBox();
    // The dialog's callbacks, its preview bound to this controller, and the list and current box shown.
    void wireView(OSMView& made);
    void notify() { model.notifyViews(); }
    // The current style's box selection becomes none, so that the next selectObject counts as a change.
    void clearBoxSelection();
    // The geometry fields show the box in preview pixels.
    void showBoxGeometry(const OSMBox& box);
    // A style that becomes current shows its selected box's geometry: fields left showing another style's box
    // would move this style's box there at the next keystroke.
    void showCurrentBoxGeometry();
    // The box's corners from the geometry fields (sized to its name with auto-resize), kept inside the
    // preview.
    void fitBox(OSMBox& box);
    // The widest line and the lines' heights plus the gaps, in pixels.
    std::pair<int, int> measureLines(const std::vector<std::string>& lines, int fontSize, int lineGap) const;
    // Stores the box at the current box's index, sets modified and notifies.
    void storeCurrentBox(const OSMBox& box);

    std::unique_ptr<CtrlBitmapOSM> drawing_;
    // Made by view(); the geometry fields it holds are the current box's whenever it exists.
    std::unique_ptr<OSMView> view_;
    bool initialised_ = false;
};
