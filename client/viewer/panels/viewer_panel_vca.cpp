#include "client/viewer/panels/viewer_panel_vca.h"

#include "client/widgets/drawing/bitmap_drawing.h"
#include "client/widgets/drawing/ctrl_bitmap_pelmar_vca.h"
#include "client/widgets/video/video_widget.h"
#include "common/base/models/generic_model.h"
#include "common/media/overlay/opencv_painter.h"
#include "common/media_engine/display_contexts.h"
#include "common/model/analytics/messages/main_thread_calls.h"

#include <QPointer>
#include <QScreen>

#include <utility>

namespace {

// The panel's own analytics drawing when it is given none.
std::shared_ptr<IBitmapDrawing> vcaPanelDrawing(std::shared_ptr<IBitmapDrawing> drawing)
{
    return drawing ? std::move(drawing) : std::make_shared<CtrlBitmapPelmarVca>();
}

}  // namespace

TfoViewerPanelVca::TfoViewerPanelVca(QWidget* parent,
                                     std::weak_ptr<vms_common::kova_core_client::IMediaService> mediaService,
                                     std::shared_ptr<IBitmapDrawing> drawing)
    : TfoViewerPanelVideo(parent, std::move(mediaService)), drawing_(vcaPanelDrawing(std::move(drawing)))
{
    setUp();
}

TfoViewerPanelVca::TfoViewerPanelVca(QWidget* parent, std::shared_ptr<IBitmapDrawing> drawing)
    : TfoViewerPanelVideo(parent), drawing_(vcaPanelDrawing(std::move(drawing)))
{
    setUp();
}

void TfoViewerPanelVca::setUp()
{
    streamDisplayType = 1;
    // The shapes editor takes the picture's mouse; the panel's own zoom, pan and dome steering stay off.
    mouseEnabled = false;
    mouseInEditMode = false;
    videoWidget()->setMouseHandler(drawing_.get());
}

TfoViewerPanelVca::~TfoViewerPanelVca()
{
    videoWidget()->setMouseHandler(nullptr);
    if (objects_ != nullptr) {
        registerViews(objects_, false);
    }
    // The drawing goes before the video panel part: the draw hook keeps its own reference to it (a frame being
    // drawn finishes with it) and only a guarded one to the panel; the video panel's destructor takes the
    // display context (and with it the hook) out of the viewer.
    if (drawing_) {
        drawing_->setObjects(nullptr);
    }
    drawing_.reset();
}

void TfoViewerPanelVca::setDevice(const DeviceViewerPtr& viewer)
{
    TfoViewerPanelVideo::setDevice(viewer);
    installDrawHook();
}

void TfoViewerPanelVca::installDrawHook()
{
    const std::shared_ptr<IBitmapDrawing> shapes = drawing_;
    const QPointer<TfoViewerPanelVca> self(this);
    withDisplayContext([&](vms_common::kova_core_client::TDisplayContextItem& context) {
        // Runs on the engine thread that renders the frame, with the context's lock held by the render.
        context.drawCallback = [shapes, self](vms_common::kova_core_client::TDisplayContextItem* item,
                                              vms_common::graphics::RyxBitmap* frame) {
            if (item != nullptr) {
                const int left = item->pictureLeft;
                const int top = item->pictureTop;
                const int right = item->pictureRight;
                const int bottom = item->pictureBottom;
                vms_common::kova_core::invokeInMainThread([self, left, top, right, bottom] {
                    if (TfoViewerPanelVca* panel = self.data()) {
                        panel->checkPictureRect(left, top, right, bottom);
                    }
                });
            }
            if (shapes && frame != nullptr) {
                vms_common::graphics::OpenCVPainter painter(*frame);
                shapes->draw(*frame, painter);
            }
        };
    });
}

void TfoViewerPanelVca::checkPictureRect(int left, int top, int right, int bottom)
{
    const QSize size(right - left, bottom - top);
    const QPoint origin(left, top);
    if (size == drawingSize_ && origin == drawingOrigin_) {
        return;
    }
    drawingSize_ = size;
    drawingOrigin_ = origin;
    if (drawing_) {
        const QScreen* shownOn = screen();
        drawing_->setSize(size.width(), size.height(), shownOn != nullptr ? shownOn->devicePixelRatio() : 1.0);
        drawing_->setOrigin(left, top);
    }
    if (model != nullptr) {
        // The views redraw at the new scale.
        model->notifyViews();
    }
}

void TfoViewerPanelVca::registerViews(IVcaObjects* objects, bool add)
{
    GenericView* view = drawing_ ? drawing_->modelView() : nullptr;
    if (view == nullptr) {
        return;
    }
    // In this order: the shape objects, the analytics settings, the object-detection settings.
    for (GenericModel* observed : {objects->objectsModel(), objects->settingsModel(), objects->objectSettingsModel()}) {
        if (observed != nullptr) {
            if (add) {
                observed->addView(view);
            } else {
                observed->removeView(view);
            }
        }
    }
}

void TfoViewerPanelVca::setVcaObjects(IVcaObjects* objects)
{
    if (objects_ != nullptr && objects_ != objects) {
        registerViews(objects_, false);
    }
    objects_ = objects;
    model = objects != nullptr ? objects->objectsModel() : nullptr;
    if (objects != nullptr) {
        registerViews(objects, true);
    }
    if (drawing_) {
        drawing_->setObjects(objects);
    }
}

void TfoViewerPanelVca::setPtzMode(bool on)
{
    ptzMode_ = on;
    mouseEnabled = on;
    mouseInEditMode = on;
    videoWidget()->setMouseHandler(on ? nullptr : drawing_.get());
}

void TfoViewerPanelVca::setEditable(bool editable)
{
    if (drawing_) {
        drawing_->setEditable(editable);
    }
}

void TfoViewerPanelVca::setDrawing(std::shared_ptr<IBitmapDrawing> drawing)
{
    IVcaObjects* objects = objects_;
    if (objects != nullptr) {
        registerViews(objects, false);
    }
    drawing_ = std::move(drawing);
    drawingSize_ = QSize(0, 0);
    drawingOrigin_ = QPoint(0, 0);
    objects_ = nullptr;
    model = nullptr;
    if (objects != nullptr) {
        setVcaObjects(objects);
    } else if (drawing_) {
        drawing_->setObjects(nullptr);
    }
    videoWidget()->setMouseHandler(ptzMode_ ? nullptr : drawing_.get());
    installDrawHook();
}
