// The on-screen-message editor's preview drawing as a recording stand-in: it notes what the controller and
// the preview tell it (size, source of boxes, editable, mouse) and how often the style list refreshed it,
// and paints the current style's boxes as opaque rectangles in their background colours, so a screenshot
// shows where the boxes are.
#pragma once

#include "client/widgets/drawing/bitmap_osm.h"
#include "common/base/models/generic_model.h"
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/overlay/overlay_painter.h"
#include "common/media_engine/osd_style.h"
#include "common/model/osm/osm_model.h"
#include "tests/fakes/fake_mouse_events.h"

#include <atomic>
#include <vector>

namespace osm_editor_test {

class RecordingOsmDrawing : public CtrlBitmapOSM {
public:
    void setSize(int w, int h, double ratio) override
    {
        width = w;
        height = h;
        devicePixelRatio = ratio;
    }
    void draw(vms_common::graphics::RyxBitmap& frame, vms_common::graphics::IPainter& painter) override
    {
        ++draws;
        const auto* styles = dynamic_cast<const ryx::mvc::Model<OSMModel>*>(views.model);
        if (styles == nullptr || styles->current < 0 || styles->current >= static_cast<int>(styles->items.size())) {
            return;
        }
        for (const OSMBox& box : styles->items[static_cast<size_t>(styles->current)].boxes) {
            if (box.corners.size() < 3) {
                continue;
            }
            const int left = box.corners[0].x * frame.width() / 10000;
            const int top = box.corners[0].y * frame.height() / 10000;
            const int right = box.corners[2].x * frame.width() / 10000;
            const int bottom = box.corners[2].y * frame.height() / 10000;
            const int32_t colour = vms_common::kova_core_client::osd::drawColour(box.backgroundColor);
            painter.setPenColor(colour);
            painter.setFillColor(colour);
            painter.drawRect(left, top, right - left, bottom - top, true);
        }
    }
    void setObjects(IVcaObjects* objects) override { source = objects; }
    void setEditable(bool on) override { editable.push_back(on); }
    void setOrigin(int, int) override {}
    GenericView* modelView() override { return &views; }
    void mousePressEvent(QMouseEvent* event) override { mouse.mousePressEvent(event); }
    void mouseMoveEvent(QMouseEvent* event) override { mouse.mouseMoveEvent(event); }
    void mouseReleaseEvent(QMouseEvent* event) override { mouse.mouseReleaseEvent(event); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { mouse.mouseDoubleClickEvent(event); }

    // The style list's refreshes.
    struct Views : GenericView {
        void update(const GenericModel* changed) override
        {
            model = changed;
            ++updates;
        }
        using GenericView::update;
        const GenericModel* model = nullptr;
        int updates = 0;
    } views;

    int width = 0;
    int height = 0;
    double devicePixelRatio = 0;
    std::atomic<int> draws{0};
    IVcaObjects* source = nullptr;
    std::vector<bool> editable;
    vexor::fakes::FakeMouseEvents mouse;
};

}  // namespace osm_editor_test
