/*
 * Shows a picture area and a movable circle in one graphics scene and converts between the
 * circle's scene pixels and the five stored integers. init builds the scene, and setAspectRatio
 * then sizes the picture proxy, whose size and position are the base of every conversion. Values
 * flow out through placeCircle, which sets the circle from units, and flow back through
 * recomputeSize and recomputeOffsets, which run when the circle item reports a change or when
 * placeCircle is asked to notify. Both directions truncate to whole pixels, so a round trip can
 * change a value slightly.
 */
#include "client/setup/camera/dewarp_graphics_view.h"

#include "client/widgets/graphics/region_items.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>

#include <algorithm>
#include <cmath>

DewarpGraphicsView::DewarpGraphicsView(QWidget* parent)
    : QGraphicsView(parent), scene_(new QGraphicsScene()), inner_(new QWidget())
{
    setRenderHint(QPainter::Antialiasing);
    viewport()->setAutoFillBackground(false);
    inner_->setAutoFillBackground(false);
    inner_->setAttribute(Qt::WA_NoSystemBackground);
}

// The scene has no parent, so it is deleted here, after the view has let go of it.
DewarpGraphicsView::~DewarpGraphicsView()
{
    setScene(nullptr);
    // The proxy, and with it the inner widget, goes with the scene once init has embedded it.
    if (proxy_ == nullptr) {
        delete inner_;
    }
    delete scene_;
}

// The circle pointer doubles as the mark that init ran. The proxy is created before the circle's
// callbacks are installed, because both recompute methods dereference it.
void DewarpGraphicsView::init()
{
    if (circle_ != nullptr) {
        return;
    }
    setScene(scene_);
    // The class has data members named width and height that hide the inherited functions, hence
    // the qualified calls.
    scene_->setSceneRect(0, 0, QGraphicsView::width(), QGraphicsView::height());
    proxy_ = scene_->addWidget(inner_);
    inner_->show();
    circle_ = new FisheyeResizableEllipseItem();
    circle_->keepCircle = true;
    circle_->rectChanged = [this] { recomputeSize(); };
    circle_->positionChanged = [this] { recomputeOffsets(); };
    circle_->setVisible(true);
    scene_->addItem(circle_);
}

// A view of 400 x 300 with ratio 2 gives a picture of 400 x 200 at y 50; ratio 0.5 gives 150 x 300
// at x 125. The circle is not moved along, so refreshCircle has to follow if it should match the
// new picture.
void DewarpGraphicsView::setAspectRatio(double ratio)
{
    // Written as a negated comparison so that a NaN ratio is refused along with zero and negative
    // ones.
    if (proxy_ == nullptr || !(ratio > 0)) {
        return;
    }
    const int w = QGraphicsView::width();
    const int h = QGraphicsView::height();
    if (ratio < 1) {
        const int pictureWidth = static_cast<int>(std::trunc(ratio * h));
        proxy_->setGeometry(QRectF(0, 0, pictureWidth, h));
        proxy_->setPos((w - pictureWidth) / 2, 0);
    } else {
        const int pictureHeight = static_cast<int>(std::trunc(w / ratio));
        proxy_->setGeometry(QRectF(0, 0, w, pictureHeight));
        proxy_->setPos(0, (h - pictureHeight) / 2);
    }
}

void DewarpGraphicsView::resetCircle()
{
    width = kUnits;
    height = kUnits;
    radiusCompensation = 0;
    centerOffsetX = 0;
    centerOffsetY = 0;
}

// Only the compensation and the offsets decide the placement; the stored width and height are not
// read. Without notification the stored values keep their precision instead of being replaced by
// pixel-rounded ones.
void DewarpGraphicsView::refreshCircle()
{
    if (circle_ != nullptr) {
        placeCircle(radiusCompensation, centerOffsetX, centerOffsetY, false);
    }
}

int DewarpGraphicsView::shorterSide() const
{
    const QSizeF size = proxy_->size();
    return std::min(static_cast<int>(std::trunc(size.width())), static_cast<int>(std::trunc(size.height())));
}

double DewarpGraphicsView::unit() const
{
    return static_cast<double>(shorterSide()) / kUnits;
}

// For a 400 x 300 picture at (0, 0) one unit is 300 / 2048 = 0.146 pixels. Compensation 0 gives
// radius 150 and position (50, 0); compensation 1024 adds 150 pixels, giving radius 300.
void DewarpGraphicsView::placeCircle(int radiusCompensationUnits, int offsetX, int offsetY, bool notify)
{
    if (circle_ == nullptr) {
        return;
    }
    const QSizeF size = proxy_->size();
    const QPointF at = proxy_->pos();
    const int m = shorterSide();
    const double u = unit();
    const int r = static_cast<int>(std::trunc(u * radiusCompensationUnits + m / 2));
    const double x = std::trunc(u * offsetX + at.x() + size.width() / 2 - r);
    const double y = std::trunc(u * offsetY + at.y() + size.height() / 2 - r);
    // The item's own notification is held back during the move and then restored to its former
    // state, not simply switched on.
    const bool notifying = circle_->notifyEnabled;
    circle_->notifyEnabled = false;
    circle_->setRectAndPos(QRectF(0, 0, 2.0 * r, 2.0 * r), QPointF(x, y));
    circle_->notifyEnabled = notifying;
    // The callback runs twice here, and in the first run the offsets are still the former ones. An
    // x offset of 10 units is 1.46 pixels in the example above, lands on pixel 51 and is stored as
    // 6.
    if (notify) {
        recomputeSize();
        recomputeOffsets();
    }
}

void DewarpGraphicsView::placeCirclePercent(double radius, double verticalOffset, double horizontalOffset)
{
    // A picture without extent would make the division below one by zero.
    if (circle_ == nullptr || shorterSide() <= 0) {
        return;
    }
    // The percentages are of the picture's height (radius, vertical offset) and width (horizontal
    // offset); the circle is placed in units of the picture's shorter side / 2048, so that a detected
    // circle lands on the disc at any view size.
    const QSizeF picture = proxy_->size();
    const double unitsPerPixel = static_cast<double>(kUnits) / shorterSide();
    // The x offset comes before the y offset here, the reverse of this method's own parameters. A
    // radius of 10 percent of a 300 pixel high picture is 30 pixels, or 204 units when that is the
    // shorter side.
    placeCircle(static_cast<int>(std::trunc(radius / 100 * picture.height() * unitsPerPixel)),
                static_cast<int>(std::trunc(horizontalOffset / 100 * picture.width() * unitsPerPixel)),
                static_cast<int>(std::trunc(verticalOffset / 100 * picture.height() * unitsPerPixel)), true);
}

void DewarpGraphicsView::recomputeSize()
{
    const QRectF circle = circle_->rect();
    const QSizeF picture = proxy_->size();
    // The compensation is half the difference between the circle and the picture's shorter side,
    // negative for a smaller circle. A circle 600 high on a 400 x 300 picture gives 150 pixels, or
    // 1024 units.
    const double d = picture.width() > picture.height() ? std::trunc((circle.height() - picture.height()) / 2)
                                                        : std::trunc((circle.width() - picture.width()) / 2);
    const double u = unit();
    // With an empty picture the former values stay, yet the callback still runs.
    if (u > 0) {
        width = static_cast<int32_t>(std::trunc(circle.width() / u));
        height = static_cast<int32_t>(std::trunc(circle.height() / u));
        radiusCompensation = static_cast<int32_t>(std::trunc(d / u));
    }
    if (changed_) {
        changed_();
    }
}

void DewarpGraphicsView::recomputeOffsets()
{
    const QRectF circle = circle_->rect();
    const QPointF position = circle_->pos();
    const QPointF at = proxy_->pos();
    const QSizeF picture = proxy_->size();
    // The item's position and the origin of its rectangle both count towards the centre.
    // Truncation goes towards zero, so equal moves left and right give values of equal size.
    const double dx = std::trunc(position.x() + circle.x() + circle.width() / 2 - (at.x() + picture.width() / 2));
    const double dy = std::trunc(position.y() + circle.y() + circle.height() / 2 - (at.y() + picture.height() / 2));
    const double u = unit();
    if (u > 0) {
        centerOffsetX = static_cast<int32_t>(std::trunc(dx / u));
        centerOffsetY = static_cast<int32_t>(std::trunc(dy / u));
    }
    if (changed_) {
        changed_();
    }
}
