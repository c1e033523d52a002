// A still picture of a camera with a four-cornered shape over it that the administrator drags into place,
// reported in picture-relative coordinates (0 to 1 in both directions): the perspective correction area
// of the camera page, and the licence-plate perspective and colour region of the recording profiles.
//
//   PlavikPerspectiveView view;
//   view.setParent(frame); view.resize(frame->size());
//   view.init();
//   view.setPicture(preview);                 // the shape keeps its place across a new picture size
//   QObject::connect(&view, &PlavikPerspectiveView::changed, ...);   // only the operator's moves
//
// A disabled view shows its picture in grey and its shape cannot be moved. UI thread only.
#pragma once

#include "client/widgets/graphics/zoom_graphics_view.h"

#include <QImage>
#include <QPolygonF>

class LPRResizableRectItem;
class QGraphicsPixmapItem;
class QPixmap;

class PlavikPerspectiveView : public QCustomGraphicsViewWithZoom {
    Q_OBJECT

public:
    PlavikPerspectiveView();
    ~PlavikPerspectiveView() override;
    PlavikPerspectiveView(const PlavikPerspectiveView&) = delete;
    PlavikPerspectiveView& operator=(const PlavikPerspectiveView&) = delete;

    // After the owner re-parented and sized the view; once.
    void init();
    // Picture-relative corners; no changed() follows.
    void setPerspective(const QPolygonF& corners);
    QPolygonF getPerspective() const;
    // The same picture again changes nothing.
    void setImage(const QPixmap& pixmap);
    // A new picture under the shape, which keeps its picture-relative place whatever the picture's size.
    void setPicture(const QPixmap& pixmap);
    // No picture under the shape, as before the first one came; the shape keeps its picture-relative place.
    void clearPicture();
    bool hasPicture() const { return !image_.isNull(); }
    void setPerspectiveEnabled(bool enabled);
    LPRResizableRectItem* shapeItem() const { return shape_; }

signals:
    void changed();

private:
    LPRResizableRectItem* shape_ = nullptr;  // Owned by the scene once init ran, else here.
    QGraphicsPixmapItem* background_ = nullptr;  // Owned by the scene once a picture was set, else here.
    QImage image_;
    bool initialised_ = false;
};
