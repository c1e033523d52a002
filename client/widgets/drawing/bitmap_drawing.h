// The shape drawing that a picture editor shows over a frame bitmap and edits with the mouse (the
// on-screen-message, analytics, counting and privacy-mask editors), as the widgets use it. Its owner
// provides the shapes through an IVcaObjects controller.
#pragma once

#include "client/widgets/drawing/mouse_events.h"
#include "client/widgets/drawing/vca_objects.h"

class GenericView;

namespace vms_common::graphics {
class IPainter;
class RyxBitmap;
}  // namespace vms_common::graphics

class IBitmapDrawing : public IMouseEvents {
public:
    // The size of the picture the drawing is shown at; the ratio is taken only when in (0, 4].
    virtual void setSize(int width, int height, double devicePixelRatio) = 0;
    // Draws every shape into the frame with the painter (when drawing is switched on).
    virtual void draw(vms_common::graphics::RyxBitmap& frame, vms_common::graphics::IPainter& painter) = 0;
    // Not owned; the controller the drawing reports selections and moved points to (null: none).
    virtual void setObjects(IVcaObjects* source) = 0;
    // Off: no hit tests and no dragging.
    virtual void setEditable(bool editable) = 0;
    // Where the picture starts in the host widget (device pixels): mouse positions are taken from there.
    virtual void setOrigin(int left, int top) = 0;
    // The part that redraws when the controller's models change (null: none); not owned.
    virtual GenericView* modelView() { return nullptr; }
};
