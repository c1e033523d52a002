/*
 * Shows a scene fitted to the widget, with zoom by wheel, panning by the right button and at most
 * one selected item, which is drawn above the others. Resizing sets the fitting scale and zooming
 * sets a factor; both end in applyZoom(), which replaces the view's transform. Selection changes
 * come back from the scene to selectionChanged(), which trims the selection and moves the raised
 * mark. That mark is shared by every view in the process, so code touching it must allow for an
 * item from another view's scene. Regions are converted between scene units and fractions of the
 * scene's size.
 */
#include "client/widgets/graphics/zoom_graphics_view.h"

#include "client/widgets/graphics/base_graphics_item.h"

#include <QGraphicsItem>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

QGraphicsItem* g_zoomRaisedItem = nullptr;
class ZoomRaisedSentinel;
ZoomRaisedSentinel* g_zoomRaisedSentinel = nullptr;

// An empty child of the raised item: graphics items are not QObjects, so the raised item's destruction is
// seen through its child's, and the shared pointer never refers to a destroyed item.
class ZoomRaisedSentinel : public QGraphicsItem {
public:
    explicit ZoomRaisedSentinel(QGraphicsItem* parent) : QGraphicsItem(parent)
    {
        setFlag(ItemHasNoContents);
        setAcceptedMouseButtons(Qt::NoButton);
    }
    ~ZoomRaisedSentinel() override
    {
        // Only the current sentinel may clear the pair; one that has been replaced must leave the
        // new item alone.
        if (g_zoomRaisedSentinel == this) {
            g_zoomRaisedSentinel = nullptr;
            g_zoomRaisedItem = nullptr;
        }
    }
    QRectF boundingRect() const override { return QRectF(); }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}
};

void setZoomRaisedItem(QGraphicsItem* item)
{
    if (item == g_zoomRaisedItem) {
        return;
    }
    // The sentinel pointer is cleared before the delete, so the old sentinel's destructor does not
    // match it and wipe out the item just stored. The new sentinel becomes a child of the item and
    // is deleted with it.
    ZoomRaisedSentinel* old = g_zoomRaisedSentinel;
    g_zoomRaisedSentinel = nullptr;
    g_zoomRaisedItem = item;
    delete old;
    if (item) {
        g_zoomRaisedSentinel = new ZoomRaisedSentinel(item);
    }
}

}  // namespace

QCustomGraphicsViewWithZoom::QCustomGraphicsViewWithZoom(QWidget* parent) : QGraphicsView(parent)
{
    setScene(&scene_);
    connect(&scene_, &QGraphicsScene::selectionChanged, this, &QCustomGraphicsViewWithZoom::selectionChanged);
}

QCustomGraphicsViewWithZoom::~QCustomGraphicsViewWithZoom()
{
    // The scene's items go before the view's members; its selection changes reach no handler by then.
    disconnect(&scene_, nullptr, this, nullptr);
    scene_.clear();
}

QGraphicsItem* QCustomGraphicsViewWithZoom::raisedItem()
{
    return g_zoomRaisedItem;
}

void QCustomGraphicsViewWithZoom::fitToView()
{
    // A hidden view is left alone, so its scale stays as it was until a fit runs while it is
    // visible.
    if (!isVisible()) {
        return;
    }
    const QRectF sceneArea = scene_.sceneRect();
    const double sw = sceneArea.width();
    const double sh = sceneArea.height();
    const double vw = width();
    const double vh = height();
    // An empty scene or view has no fitting scale; the old one stays.
    if (sw <= 0 || sh <= 0 || vw <= 0 || vh <= 0) {
        return;
    }
    // Takes the smaller of the two ratios so that the whole scene fits. For a 1000 x 500 scene in
    // an 800 x 600 view, 0.75 > 0.5 picks the width: 0.8, which draws the scene 800 x 400.
    fitScale_ = vh / vw > sh / sw ? vw / sw : vh / sh;
    applyZoom();
}

void QCustomGraphicsViewWithZoom::setZoom(int level)
{
    if (!isVisible()) {
        return;
    }
    // std::clamp is undefined when its upper bound is below the lower one; with such a range the
    // minimum wins.
    level = std::clamp(level, minZoomLevel_, std::max(minZoomLevel_, maxZoomLevel_));
    if (level == zoomLevel_) {
        return;
    }
    zoomLevel_ = level;
    // The factor doubles every 50 levels: level 0 gives 1, 50 gives 2, 100 gives 4 and -50 gives
    // 0.5.
    zoomFactor_ = std::pow(2.0, level / 50.0);
    applyZoom();
    // The signal carries the level, not the factor, and is sent only when the level has changed.
    emit zoomFactorChanged(level);
}

void QCustomGraphicsViewWithZoom::applyZoom()
{
    setTransform(QTransform::fromScale(scale(), scale()));
}

// The current level is not adjusted; the new limits apply from the next setZoom().
void QCustomGraphicsViewWithZoom::setZoomRange(int minimum, int maximum)
{
    minZoomLevel_ = minimum;
    maxZoomLevel_ = maximum;
}

void QCustomGraphicsViewWithZoom::setPan(int horizontal, int vertical)
{
    // The scroll bars limit the values to their own ranges. Unlike a pan by mouse, this emits no
    // panChanged.
    horizontalScrollBar()->setValue(horizontal);
    verticalScrollBar()->setValue(vertical);
}

QGraphicsItem* QCustomGraphicsViewWithZoom::itemByUid(const QString& uid) const
{
    // The view lists the scene's items from the topmost down, so of several items with the same
    // uid the topmost is returned. Items of other classes, such as the sentinel, fail the cast and
    // are passed over.
    for (QGraphicsItem* item : items()) {
        const auto* mapItem = dynamic_cast<const BaseGraphicsItem*>(item);
        if (mapItem && mapItem->uid == uid) {
            return item;
        }
    }
    return nullptr;
}

QGraphicsItem* QCustomGraphicsViewWithZoom::selectedItem() const
{
    for (QGraphicsItem* item : items()) {
        if (item->isSelected()) {
            return item;
        }
    }
    return nullptr;
}

QString QCustomGraphicsViewWithZoom::selectedItemUid() const
{
    const auto* mapItem = dynamic_cast<const BaseGraphicsItem*>(selectedItem());
    // A dash stands both for no selection and for a selected item that is not a BaseGraphicsItem.
    return mapItem ? mapItem->uid : QStringLiteral("-");
}

void QCustomGraphicsViewWithZoom::deselectAll()
{
    // With the scene's signals blocked, selectionChanged() does not run for the items being
    // cleared, and the raised mark stays as it is.
    const QSignalBlocker blocker(&scene_);
    for (QGraphicsItem* item : items()) {
        item->setSelected(false);
    }
}

void QCustomGraphicsViewWithZoom::selectItem(const QString& uid)
{
    // Clearing silently first means that selecting the item causes a single change with one item
    // selected; the handler then lowers the old raised item and raises this one.
    deselectAll();
    if (QGraphicsItem* item = itemByUid(uid)) {
        item->setSelected(true);
    }
}

// Reduces the selection to one item and keeps the raised mark on it. With two selected, the one
// that was raised before gives way to the other. Further items are dropped one per nested run:
// with A (raised), B and C selected in that order, A is dropped for B, then B for C.
void QCustomGraphicsViewWithZoom::selectionChanged()
{
    // The raised item may belong to another view's scene, in which case its Z value is not touched
    // here.
    if (g_zoomRaisedItem && scene_.items().contains(g_zoomRaisedItem)) {
        g_zoomRaisedItem->setZValue(0);
    }
    const QList<QGraphicsItem*> selected = scene_.selectedItems();
    if (selected.isEmpty()) {
        setZoomRaisedItem(nullptr);
    } else if (selected.size() == 1) {
        setZoomRaisedItem(selected.first());
    } else if (selected.first() == g_zoomRaisedItem) {
        // The new item is recorded before the old one is deselected, because the nested run
        // compares the selection with the recorded item.
        setZoomRaisedItem(selected.at(1));
        selected.first()->setSelected(false);  // Runs this handler again.
    } else {
        QGraphicsItem* second = selected.at(1);
        setZoomRaisedItem(selected.first());
        second->setSelected(false);
    }
    if (g_zoomRaisedItem) {
        g_zoomRaisedItem->setZValue(kRaisedZ);
    }
}

QPolygonF QCustomGraphicsViewWithZoom::toRelative(const QPolygonF& polygon) const
{
    const QRectF area = scene_.sceneRect();
    // A scene without extent (nothing loaded yet) has no relative positions: 0 rather than an infinity or
    // NaN that would be stored with the region.
    const auto zoomViewRelative = [](double value, double extent) { return extent > 0 ? value / extent : 0.0; };
    QPolygonF relative;
    // Each coordinate is divided by the scene's size: in a 1920 x 1080 scene (960, 270) becomes
    // (0.5, 0.25). toAbsolute() multiplies it back.
    for (const QPointF& point : polygon) {
        relative << QPointF(zoomViewRelative(point.x(), area.width()), zoomViewRelative(point.y(), area.height()));
    }
    return relative;
}

QPolygonF QCustomGraphicsViewWithZoom::toAbsolute(const QPolygonF& polygon) const
{
    const QRectF area = scene_.sceneRect();
    QPolygonF absolute;
    for (const QPointF& point : polygon) {
        absolute << QPointF(point.x() * area.width(), point.y() * area.height());
    }
    return absolute;
}

QPolygonF QCustomGraphicsViewWithZoom::clampToScene(const QPolygonF& polygon) const
{
    const QRectF area = sceneRect();
    const QRectF bounds = polygon.boundingRect();
    // Shifts the region without resizing it. In a scene 100 wide, a region 30 wide at 85 goes to
    // min(70, 85) = 70. One wider than the scene gives a negative limit, is put at 0 and sticks
    // out on the right.
    double left = std::min(area.width() - bounds.width(), bounds.left());
    double top = std::min(area.height() - bounds.height(), bounds.top());
    left = left > 0 ? left : 0;
    top = top > 0 ? top : 0;
    return polygon.translated(left - bounds.left(), top - bounds.top());
}

QPolygonF QCustomGraphicsViewWithZoom::makeRegion(QPointF position, QSizeF pixelSize, bool viewPosition) const
{
    // Before the first fit there is no scale yet; pixels count as scene units then.
    const double factor = scale() > 0 ? scale() : 1.0;
    // The size is given in screen pixels, so the region looks equally large at any zoom: 100
    // pixels at scale 0.5 are 200 scene units.
    const QSizeF size = pixelSize / factor;
    double x = 0;
    double y = 0;
    if (viewPosition) {
        // The margins around a scene narrower than the view are view pixels: taken off before scaling.
        const QRectF area = sceneRect();
        // With a view 800 wide and a scene of 1000 at scale 0.5, the margin is 150, so x = 250
        // maps to (250 - 150) / 0.5 = 200. A scene wider than the view gives a negative margin,
        // which counts as 0.
        const double horizontalMargin = (width() - factor * area.width()) / 2;
        const double verticalMargin = (height() - factor * area.height()) / 2;
        x = (position.x() - std::max(0.0, horizontalMargin)) / factor;
        y = (position.y() - std::max(0.0, verticalMargin)) / factor;
    } else {
        // A scene position is the centre of the region, whereas a view position is its top left
        // corner.
        x = position.x() - size.width() / 2;
        y = position.y() - size.height() / 2;
    }
    QPolygonF region = clampToScene(QPolygonF(QRectF(QPointF(x, y), size)));
    // A polygon made from a rectangle has five points, the last repeating the first; callers get
    // the four corners.
    if (region.size() > 4) {
        region.removeLast();  // The closing point.
    }
    return toRelative(region);
}

void QCustomGraphicsViewWithZoom::mousePressEvent(QMouseEvent* event)
{
    // Sent before the view acts on the event. The event lives only for this call, so handlers need
    // a direct connection and must not keep the pointer.
    emit mousePressed(event);
    if (event->button() == Qt::RightButton) {
        panning_ = true;
        lastPanPos_ = event->localPos().toPoint();
        if (horizontalScrollBar()->isVisible() || verticalScrollBar()->isVisible()) {
            viewport()->setCursor(Qt::ClosedHandCursor);
        }
        // The right button is kept from the base class, so a pan does not reach the scene's items
        // as a press.
        event->accept();
        return;
    }
    QGraphicsView::mousePressEvent(event);
}

void QCustomGraphicsViewWithZoom::mouseReleaseEvent(QMouseEvent* event)
{
    emit mouseReleased(event);
    if (event->button() == Qt::RightButton) {
        panning_ = false;
        viewport()->unsetCursor();
        event->accept();
        return;
    }
    QGraphicsView::mouseReleaseEvent(event);
}

void QCustomGraphicsViewWithZoom::mouseMoveEvent(QMouseEvent* event)
{
    emit mouseMoved(event);
    if (panning_) {
        const QPoint at = event->localPos().toPoint();
        // The content follows the mouse: a move of 10 pixels to the right lowers the horizontal
        // value by 10. Storing the position afterwards makes the next step count from here.
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + lastPanPos_.x() - at.x());
        verticalScrollBar()->setValue(verticalScrollBar()->value() + lastPanPos_.y() - at.y());
        lastPanPos_ = at;
        emit panChanged(horizontalScrollBar()->value(), verticalScrollBar()->value());
        event->accept();
        return;
    }
    QGraphicsView::mouseMoveEvent(event);
}

void QCustomGraphicsViewWithZoom::wheelEvent(QWheelEvent* event)
{
    if (!wheelZoom_) {
        QGraphicsView::wheelEvent(event);
        return;
    }
    const QPoint angle = event->angleDelta();
    const int delta = angle.y() != 0 ? angle.y() : angle.x();
    // A touchpad's gesture begins and ends with events that carry no angle: they are no step out.
    if (delta == 0) {
        event->accept();
        return;
    }
    // One event is one step, however large its angle; setZoom() keeps the result in range.
    setZoom(delta > 0 ? zoomLevel_ + kWheelStep : zoomLevel_ - kWheelStep);
    // Changing the scale can move the scroll bars, so the pan is reported after the zoom, even
    // when the level was already at its limit.
    emit panChanged(horizontalScrollBar()->value(), verticalScrollBar()->value());
    event->accept();
}

void QCustomGraphicsViewWithZoom::enterEvent(QEvent* event)
{
    emit mouseEntered(event);
    QWidget::enterEvent(event);
}

void QCustomGraphicsViewWithZoom::leaveEvent(QEvent* event)
{
    emit mouseLeaved(event);
    QWidget::leaveEvent(event);
}

void QCustomGraphicsViewWithZoom::resizeEvent(QResizeEvent* event)
{
    // Only the fitting scale is recomputed; the zoom level the user chose is kept.
    fitToView();
    QGraphicsView::resizeEvent(event);
}
