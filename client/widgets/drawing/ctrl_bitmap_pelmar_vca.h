// CtrlBitmapPelmarVca: the drawing that shows a camera's current analytics rule set over its live picture in
// the analytics editors: the tripwires and zones of the rule-set editor, the counting lines and zones, the
// privacy regions, and with each the ignore lines, the perspective trapezoid and the minimum and maximum
// object-size boxes. It observes its controller's three models (the rule sets, the analytics settings and
// the object-detection settings) and rebuilds its objects on every change; mouse actions reach the
// controller through the drawing's owner calls, and the controller's model change rebuilds them again.
//
//   auto drawing = std::make_shared<CtrlBitmapPelmarVca>();
//   TfoViewerPanelVca panel(parent, mediaService, drawing);  // registers the views, sets the owner
//   panel.setVcaObjects(&controller);
//
// The kept objects below are prototypes, refilled from the model on every refresh and never drawn; the
// drawing's list gets heap copies of those the current rule set shows, so a drag changes only its copy and
// what the owner stored shows at the next refresh. Refreshes run on the UI thread; the copies are drawn on
// the engine thread under the drawing's lock. Between emptying and refilling the list a frame may show no
// shapes.
#pragma once

#include "client/widgets/drawing/ctrl_bitmap_drawing.h"
#include "common/base/models/generic_model.h"

#include <string>
#include <vector>

namespace vms_common::kova_core {
class PelmarVcaModel;
}

class CtrlBitmapPelmarVca : public CtrlBitmapDrawing, public GenericView {
public:
    CtrlBitmapPelmarVca();
    ~CtrlBitmapPelmarVca() override;

    // Reacts to the analytics settings (enabled, privacy-mask type), the rule-set model (rebuilds the objects
    // of the current rule set; none without one) and the object-detection settings (enabled); ignores others.
    void update(const GenericModel* model) override;
    using GenericView::update;
    GenericView* modelView() override { return this; }

    void buildLineObjects(const vms_common::kova_core::PelmarVcaModel& rules);
    void buildMultilineObjects(const vms_common::kova_core::PelmarVcaModel& rules);
    void buildZoneObjects(const vms_common::kova_core::PelmarVcaModel& rules);
    void buildMultizoneObjects(const vms_common::kova_core::PelmarVcaModel& rules);
    void buildLeftObjects(const vms_common::kova_core::PelmarVcaModel& rules);
    void buildIgnoreObjects(const vms_common::kova_core::PelmarVcaModel& rules);
    void buildDorskObjects(const vms_common::kova_core::PelmarVcaModel& rules);
    void buildPrivacyPolygons(const vms_common::kova_core::PelmarVcaModel& rules);
    void buildPrivacyRectangles(const vms_common::kova_core::PelmarVcaModel& rules);
    void updatePerspective(const vms_common::kova_core::PelmarVcaModel& rules);
    void updateMinimumBox(const vms_common::kova_core::PelmarVcaModel& rules);
    void updateMaximumBox(const vms_common::kova_core::PelmarVcaModel& rules);
    // Empties the list and fills it with copies: the rule set's own shapes, the ignore lines (not for
    // "multizone" and "leftobject"), then the perspective and the boxes that are switched on.
    void rebuildObjects(const vms_common::kova_core::PelmarVcaModel& rules);

    // The prototypes (UI thread).
    std::vector<CtrlBitmapDrawPolygon> lineObjects;
    std::vector<CtrlBitmapDrawPolygon> multilineObjects;
    std::vector<CtrlBitmapDrawPolygon> zoneObjects;
    std::vector<CtrlBitmapDrawPolygon> dorskObjects;
    std::vector<CtrlBitmapDrawPolygon> multizoneObjects;
    std::vector<CtrlBitmapDrawPolygon> leftObjects;
    std::vector<CtrlBitmapDrawPolygon> ignoreObjects;
    std::vector<CtrlBitmapDrawRectangle> privacyRectangles;
    std::vector<CtrlBitmapDrawPolygon> privacyPolygons;
    CtrlBitmapDrawPerspective perspectiveObject;
    CtrlBitmapDrawObjectSize minimumBox;
    CtrlBitmapDrawObjectSize maximumBox;
    // The analytics settings' privacy-mask type: "server" draws the regions as polygons, anything else as
    // rectangles.
    std::string privacyMaskType;

private:
    enum class PolygonStyle { Line, Zone, CountingLine, CountingZone, Ignore, OutlineOnly };
    void stylePolygon(CtrlBitmapDrawPolygon& object, PolygonStyle style) const;
    template <typename Records, typename Label>
    void buildPolygons(std::vector<CtrlBitmapDrawPolygon>& prototypes, const Records& records, const char* kind,
                       PolygonStyle style, const vms_common::kova_core::PelmarVcaModel& rules, Label&& label);
    void updateBox(CtrlBitmapDrawObjectSize& box, const char* kind, const char* label, bool on,
                   const vms_common::kova_core::VcaPoints& points, const vms_common::kova_core::PelmarVcaModel& rules);
    // The list's copies for the rule set's own type.
    void appendTypeCopies(const vms_common::kova_core::PelmarVcaModel& rules);
    template <typename Prototype>
    void appendCopy(const Prototype& prototype);
};
