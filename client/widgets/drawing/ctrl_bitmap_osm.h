// CtrlBitmapOSM: the drawing of the on-screen-message style editor. It shows the message boxes of the style
// being edited as filled rectangles with their name inside, over the preview picture, and while editable lets
// the operator move and resize them with the mouse. The editor's controller owns it, receives its owner calls
// (selectObject("boxes", i), clearSelection, setObjectPoints("boxes", i, four corners)) and keeps the style
// list ryx::mvc::Model<OSMModel> that the drawing observes; the preview label QOSMLabel forwards its mouse,
// sets its size and owner and draws it on every paint.
//
//   CtrlBitmapOSM drawing;
//   styles.addView(&drawing);                 // the controller's ryx::mvc::Model<OSMModel>
//   label->setDrawing(&drawing);
//   label->setController(&controller);        // size, owner and mouse
//
// Per box the list holds a rectangle (kind "boxes", the box's index), which the mouse edits, and then a text
// (index -1, no kind) with the box's name, which is never hit and stays where it was during a drag until the
// stored points rebuild the boxes. Outside setup mode every box is drawn as selected. UI thread only.
#pragma once

#include "client/widgets/drawing/ctrl_bitmap_drawing.h"
#include "common/base/models/generic_model.h"

class OSMModel;

class CtrlBitmapOSM : public CtrlBitmapDrawing, public GenericView {
public:
    CtrlBitmapOSM();
    ~CtrlBitmapOSM() override;

    // Reacts to ryx::mvc::Model<OSMModel> only: no current style empties the drawing; otherwise the style's
    // enabled flag and its boxes.
    void update(const GenericModel* model) override;
    using GenericView::update;
    GenericView* modelView() override { return this; }

    // Replaces the objects by the style's boxes and their texts.
    void buildBoxes(const OSMModel& style);
};
