// A shape drawing that records its size, source and draws, and paints one filled box into the frame with
// the painter it is given, so a test sees that its drawing reached the screen.
#pragma once

#include "client/widgets/drawing/bitmap_drawing.h"
#include "common/media/overlay/overlay_painter.h"
#include "tests/fakes/fake_mouse_events.h"

namespace vexor::fakes {

class FakeBitmapDrawing : public IBitmapDrawing {
public:
    void setSize(int w, int h, double ratio) override
    {
        width = w;
        height = h;
        devicePixelRatio = ratio;
    }
    void draw(vms_common::graphics::RyxBitmap&, vms_common::graphics::IPainter& painter) override
    {
        ++draws;
        painter.setPenColor(boxColour);
        painter.setFillColor(boxColour);
        painter.drawRect(10, 10, 40, 20, true);
    }
    void setObjects(IVcaObjects* objects) override { source = objects; }
    void setEditable(bool on) override { editable = on; }
    void setOrigin(int left, int top) override
    {
        originLeft = left;
        originTop = top;
    }
    void mousePressEvent(QMouseEvent* event) override { mouse.mousePressEvent(event); }
    void mouseMoveEvent(QMouseEvent* event) override { mouse.mouseMoveEvent(event); }
    void mouseReleaseEvent(QMouseEvent* event) override { mouse.mouseReleaseEvent(event); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { mouse.mouseDoubleClickEvent(event); }

    int width = 0;
    int height = 0;
    double devicePixelRatio = 0;
    int draws = 0;
    IVcaObjects* source = nullptr;
    bool editable = true;
    int originLeft = 0;
    int originTop = 0;
    int boxColour = 0x0000FF;  // The painter's colour code.
    FakeMouseEvents mouse;
};

}  // namespace vexor::fakes
