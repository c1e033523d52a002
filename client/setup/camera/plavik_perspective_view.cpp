/*
 * Keeps a four-cornered shape over a picture and translates its corners between scene pixels and
 * fractions of the scene rectangle. setImage makes that rectangle the size of the picture, so the
 * same fractions mean different pixels after a change of picture; setPicture therefore carries the
 * fractions across. The unaltered image is kept beside the displayed pixmap, which may be a grey
 * rendering of it. init must run before the shape is part of the scene.
 */
#include "client/setup/camera/plavik_perspective_view.h"

#include "client/widgets/graphics/region_items.h"

#include <QGraphicsPixmapItem>
#include <QPixmap>

PlavikPerspectiveView::PlavikPerspectiveView()
    : QCustomGraphicsViewWithZoom(nullptr), shape_(new LPRResizableRectItem()), background_(new QGraphicsPixmapItem())
{
    setStyleSheet("background: transparent !important");
}

// An item that was added to a scene belongs to it; only one that never got there is deleted here.
PlavikPerspectiveView::~PlavikPerspectiveView()
{
    if (shape_->scene() == nullptr) {
        delete shape_;
    }
    if (background_->scene() == nullptr) {
        delete background_;
    }
}

void PlavikPerspectiveView::init()
{
    if (initialised_) {
        return;
    }
    initialised_ = true;
    setWheelZoom(false);
    shape_->initInteraction();
    shape_->regionChanged = [this] { emit changed(); };
    scene()->addItem(shape_);
    // Until a picture arrives the view's own size is the base of the fractions, so the view has to
    // be sized before this.
    const QRectF area(0, 0, QGraphicsView::width(), QGraphicsView::height());
    scene()->setSceneRect(area);
    setSceneRect(area);
}

void PlavikPerspectiveView::setPerspective(const QPolygonF& corners)
{
    const QRectF area = scene()->sceneRect();
    QPolygonF scaled;
    for (const QPointF& corner : corners) {
        scaled << QPointF(corner.x() * area.width(), corner.y() * area.height());
    }
    shape_->setSceneCorners(scaled);
}

QPolygonF PlavikPerspectiveView::getPerspective() const
{
    const QRectF area = scene()->sceneRect();
    QPolygonF relative;
    // Without an area there are no fractions to compute, and the caller gets an empty polygon.
    if (area.width() <= 0 || area.height() <= 0) {
        return relative;
    }
    for (const QPointF& corner : shape_->sceneCorners()) {
        relative << QPointF(corner.x() / area.width(), corner.y() / area.height());
    }
    return relative;
}

void PlavikPerspectiveView::setPicture(const QPixmap& pixmap)
{
    // Read before setImage changes the scene rectangle. A corner at (320, 120) on 640 x 480 is
    // (0.5, 0.25) and moves to (960, 270) on 1920 x 1080; afterwards the old pixels would be
    // divided by the new size.
    const QPolygonF kept = getPerspective();
    setImage(pixmap);
    setPerspective(kept);
}

void PlavikPerspectiveView::clearPicture()
{
    if (image_.isNull()) {
        return;
    }
    // The scene keeps the last picture's area, so that the shape's relative corners mean the same.
    image_ = QImage();
    background_->setPixmap(QPixmap());
}

void PlavikPerspectiveView::setImage(const QPixmap& pixmap)
{
    const QImage image = pixmap.toImage();
    if (image == image_) {
        return;
    }
    image_ = image;
    background_->setPixmap(pixmap);
    background_->setZValue(-1);
    if (background_->scene() == nullptr) {
        scene()->addItem(background_);
    }
    const QRectF area(0, 0, pixmap.width(), pixmap.height());
    scene()->setSceneRect(area);
    setSceneRect(area);
    fitToView();
    // The pixmap was just set in colour; this turns it grey again if the view is disabled.
    setPerspectiveEnabled(isEnabled());
}

void PlavikPerspectiveView::setPerspectiveEnabled(bool enabled)
{
    shape_->setEnabled(enabled);
    if (!image_.isNull()) {
        // Converted from the kept image each time, so enabling brings the colours back.
        background_->setPixmap(
            QPixmap::fromImage(image_.convertToFormat(enabled ? QImage::Format_RGB32 : QImage::Format_Grayscale8)));
    }
    setEnabled(enabled);
}
