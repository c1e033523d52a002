// The on-screen-message editor's preview drawing: the boxes of the style being edited drawn over the
// sample picture as filled rectangles with their names, moved and sized with the mouse while editable.
// The editor's controller owns it and reports nothing to it but the calls of IBitmapDrawing; the drawing
// observes the controller's style list through its modelView and reports box selections and drags back
// through the controller's IVcaObjects operations (group name "boxes", the box's index).
//
// UI thread only, but for draw, which the preview calls on the UI thread too.
#pragma once

#include "client/widgets/drawing/bitmap_drawing.h"

class CtrlBitmapOSM : public IBitmapDrawing {
public:
    // The group name of the box rectangles.
    static constexpr const char* kBoxesGroup = "boxes";
};
