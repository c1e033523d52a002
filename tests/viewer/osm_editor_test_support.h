// The on-screen-message editor's preview drawing, recording what the controller and the preview tell it
// (size, owner, editable) and how often the style list refreshed it; it draws as the real one does.
#pragma once

#include "client/widgets/drawing/ctrl_bitmap_osm.h"
#include "common/base/models/generic_model.h"

#include <vector>

namespace osm_editor_test {

class RecordingOsmDrawing : public CtrlBitmapOSM {
public:
    void setSize(int w, int h, double ratio) override
    {
        width = w;
        height = h;
        devicePixelRatio = ratio;
        CtrlBitmapOSM::setSize(w, h, ratio);
    }
    void setObjects(IVcaObjects* objects) override
    {
        source = objects;
        CtrlBitmapOSM::setObjects(objects);
    }
    void setEditable(bool on) override
    {
        editable.push_back(on);
        CtrlBitmapOSM::setEditable(on);
    }
    void draw(vms_common::graphics::RyxBitmap& frame, vms_common::graphics::IPainter& painter) override
    {
        ++draws;
        CtrlBitmapOSM::draw(frame, painter);
    }
    void update(const GenericModel* model) override
    {
        ++updates;
        CtrlBitmapOSM::update(model);
    }
    using CtrlBitmapOSM::update;

    int width = 0;
    int height = 0;
    double devicePixelRatio = 0;
    IVcaObjects* source = nullptr;
    std::vector<bool> editable;
    // The style list's refreshes and the preview's paints.
    int updates = 0;
    int draws = 0;
};

}  // namespace osm_editor_test
