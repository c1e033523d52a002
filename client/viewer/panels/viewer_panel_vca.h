// The analytics panel (made for type 30, reports itself as live): the live picture of a camera with the
// analytics shapes (zones, lines, privacy masks, object sizes) drawn over every frame and edited with the
// mouse. The analytics setup views embed it and hand it their shape controller; the panel joins three
// things: the live video of its base, a shapes drawing that receives the picture's mouse events, and a draw
// hook in its display context through which the drawing paints onto every rendered frame.
//
//   auto* panel = new TfoViewerPanelVca(setupView, mediaService, std::move(shapesDrawing));
//   panel->setVcaObjects(&controller);       // before or after a camera is set
//   panel->setDeviceId(serverId, 7);
//   panel->setPtzMode(true);                 // the wheel and drags steer the dome; the shapes ignore the mouse
//
// UI thread only. The hook runs on the engine thread that renders the frame: it paints with the drawing
// (whose own lock guards it against the UI thread's edits) and queues the picture rectangle to the UI
// thread behind a guarded pointer, so an engine thread never touches the panel and a check that arrives
// after the panel went does nothing. The hook keeps the drawing alive while it paints.
#pragma once

#include "client/viewer/panels/viewer_panel_video.h"

#include <QPoint>
#include <QSize>

#include <memory>

class GenericModel;
class IBitmapDrawing;
class IVcaObjects;

class TfoViewerPanelVca : public TfoViewerPanelVideo {
    Q_OBJECT

public:
    // Without a drawing the panel makes its own analytics drawing (CtrlBitmapPelmarVca).
    TfoViewerPanelVca(QWidget* parent, std::weak_ptr<vms_common::kova_core_client::IMediaService> mediaService,
                      std::shared_ptr<IBitmapDrawing> drawing = nullptr);
    explicit TfoViewerPanelVca(QWidget* parent = nullptr, std::shared_ptr<IBitmapDrawing> drawing = nullptr);
    // Takes the drawing's view out of the controller's models: a controller set here must outlive the
    // panel or be cleared (setVcaObjects(nullptr)) before it goes.
    ~TfoViewerPanelVca() override;

    int getPanelType() const override { return 1; }
    int getStreamDisplayType() const override { return 1; }
    // The video panel's, then, with a viewer, a new draw hook in the display context of the video widget.
    void setDevice(const DeviceViewerPtr& viewer) override;

    // The shape controller (not owned; null clears): model becomes its shape-object model, the drawing's
    // view is registered with its three models (and taken out of the previous controller's) and the
    // drawing takes it as its source.
    void setVcaObjects(IVcaObjects* objects);
    IVcaObjects* vcaObjects() const { return objects_; }
    // On: the panel's own zoom, pan and dome steering take the mouse and the shapes ignore it; off: the
    // reverse.
    void setPtzMode(bool on);
    // Off: the shapes are shown but cannot be hit or dragged.
    void setEditable(bool editable);

    // Replaces the drawing (null here: no shapes); the hook and the mouse follow.
    void setDrawing(std::shared_ptr<IBitmapDrawing> drawing);
    const std::shared_ptr<IBitmapDrawing>& drawing() const { return drawing_; }

    // UI thread: the picture covered (left, top) to (right, bottom) of the video widget at the last frame.
    // A new size or origin resizes the drawing with the screen's pixel ratio, moves its origin and notifies
    // the shape-object model's views; an unchanged rectangle changes nothing.
    void checkPictureRect(int left, int top, int right, int bottom);
    // The size and origin the drawing was last given (0 x 0 at (0, 0) before the first check).
    QSize drawingSize() const { return drawingSize_; }
    QPoint drawingOrigin() const { return drawingOrigin_; }

    // The shape-object model of the controller; not owned, null without a controller.
    GenericModel* model = nullptr;

private:
    void setUp();
    void installDrawHook();
    void registerViews(IVcaObjects* objects, bool add);

    std::shared_ptr<IBitmapDrawing> drawing_;
    IVcaObjects* objects_ = nullptr;  // Not owned.
    bool ptzMode_ = false;
    QSize drawingSize_{0, 0};
    QPoint drawingOrigin_{0, 0};
};
