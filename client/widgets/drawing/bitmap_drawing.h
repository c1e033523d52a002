// The shape drawing that a picture editor shows over a frame bitmap and edits with the mouse (the
// on-screen-message, analytics, counting and privacy-mask editors), as the widgets use it. Its owner
// provides the shapes through an IVcaObjects controller.
#pragma once

#include "client/widgets/drawing/mouse_events.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class GenericModel;
class GenericView;

namespace vms_common::graphics {
class IPainter;
class RyxBitmap;
}  // namespace vms_common::graphics

// The controllers that provide a drawing's shape objects. The drawing reports the operator's edits of the
// shapes through the operations below; a controller overrides those it supports (the defaults change
// nothing and report no change). Shapes are addressed by the drawing's group name and an index; points
// are in units of 1/10000 of the picture (0..10000 on both axes).
class IVcaObjects {
public:
    using Points = std::vector<std::pair<int32_t, int32_t>>;

    virtual ~IVcaObjects() = default;
    // Adds a shape and selects it; true when one was added.
    virtual bool addObject() { return false; }
    // Deletes the selected shape; true when one was deleted.
    virtual bool deleteObject() { return false; }
    // Stores the selected shape again and redraws; true when there was one.
    virtual bool refreshObject() { return false; }
    // A drag ended with the shape's new points; true when they were taken.
    virtual bool setObjectPoints(const std::string& /*name*/, int /*index*/, const Points& /*points*/) { return false; }
    // Copies the selected shape; true when a copy was made or the selection moved.
    virtual bool copyObject() { return false; }
    // A press or double click on another shape than the selected one.
    virtual void selectObject(const std::string& /*name*/, int /*index*/) {}
    // A press that hit no shape.
    virtual void deselectObjects() {}
    // The models a shape view observes: 0 the shape objects, then 1 and 2; null for any other index and
    // for a model the controller does not have.
    virtual GenericModel* viewModel(int /*index*/) { return nullptr; }
};

class IBitmapDrawing : public IMouseEvents {
public:
    // The size of the picture the drawing is shown at; the ratio is taken only when in (0, 4].
    virtual void setSize(int width, int height, double devicePixelRatio) = 0;
    // Draws every shape into the frame with the painter (when drawing is switched on).
    virtual void draw(vms_common::graphics::RyxBitmap& frame, vms_common::graphics::IPainter& painter) = 0;
    // Not owned; the source of the shapes.
    virtual void setObjects(IVcaObjects* source) = 0;
    // Off: no hit tests and no dragging.
    virtual void setEditable(bool editable) = 0;
    // Where the picture starts in the host widget (device pixels): mouse positions are taken from there.
    virtual void setOrigin(int left, int top) = 0;
    // The part that redraws when the controller's models change (null: none); not owned.
    virtual GenericView* modelView() { return nullptr; }
};
