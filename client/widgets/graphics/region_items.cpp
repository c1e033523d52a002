/*
 * Lets the user move and resize two kinds of outlined regions, an ellipse and a polygon with
 * draggable corners. Resizing takes two steps: a hover move over a selected item records the edge
 * or corner under the pointer and switches ItemIsMovable off, then mouse moves change the geometry
 * from that record. With nothing grabbed, the base class drags the item. Changes reach the outside
 * through optional callbacks, and notifyEnabled silences the position callbacks while code sets
 * the geometry.
 */
#include "client/widgets/graphics/region_items.h"

#include <QCursor>
#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace {

// Reach on either side of an edge, in item units; a distance of exactly 3 no longer grabs it.
constexpr double kRegionEdgeBand = 3;
// The minimum follows the dragged axis, also for circles: one can shrink to 10 by its left or
// right edge, but only to 11 by its top or bottom.
constexpr double kRegionMinWidth = 10;
constexpr double kRegionMinHeight = 11;

QPen regionPen(const QColor& colour, bool dashed)
{
    return QPen(colour, 2, dashed ? Qt::DashLine : Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

// Calling an empty std::function throws, so a callback that was not set is skipped.
void regionCall(const std::function<void()>& callback)
{
    if (callback) {
        callback();
    }
}

}  // namespace

QColor regionOutlineColor()
{
    return QColor(0xC3, 0xCE, 0x1A);
}

QColor regionDisabledColor()
{
    return QColor(0x27, 0x27, 0x27);
}

// Painting, hit tests and bounds of the polygon corners all use this square, so what is drawn is
// also what can be grabbed.
QRectF regionHandleSquare(QPointF centre)
{
    return QRectF(centre.x() - 3, centre.y() - 3, 6, 6);
}

// ---- FisheyeResizableEllipseItem

FisheyeResizableEllipseItem::FisheyeResizableEllipseItem(QGraphicsItem* parent) : QGraphicsEllipseItem(parent)
{
    // Resizing depends on hover events, since only they set the resize flags.
    setAcceptHoverEvents(true);
    // Not movable yet: the first hover move over the selected item decides that.
    setFlags(ItemIsSelectable | ItemSendsGeometryChanges);
}

FisheyeResizableEllipseItem::~FisheyeResizableEllipseItem() = default;

// Sets the geometry from code without calling positionChanged, so an owner can apply its own data
// and get no echo. Notifications are on afterwards, whatever they were before.
void FisheyeResizableEllipseItem::setRectAndPos(const QRectF& rectangle, const QPointF& position)
{
    notifyEnabled = false;
    setRect(rectangle);
    setPos(position);
    notifyEnabled = true;
}

QRectF FisheyeResizableEllipseItem::boundingRect() const
{
    // The handles reach 3 units beyond the rectangle and half the pen adds 1, so 6 covers them.
    return rect().adjusted(-6, -6, 6, 6);
}

// Hits follow the ellipse: a point in a corner of the rectangle misses the item.
QPainterPath FisheyeResizableEllipseItem::shape() const
{
    return QGraphicsEllipseItem::shape();
}

void FisheyeResizableEllipseItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setBrush(Qt::NoBrush);
    const QRectF r = rect();
    painter->setPen(regionPen(regionOutlineColor(), isSelected()));
    painter->drawEllipse(r);
    if (isSelected() && showHandles) {
        // A second pen, so the handles are solid although the selected outline is dashed.
        painter->setPen(regionPen(regionOutlineColor(), false));
        painter->drawRect(regionHandleSquare(QPointF(r.left() + r.width() / 2, r.top())));
        painter->drawRect(regionHandleSquare(QPointF(r.right(), r.top() + r.height() / 2)));
        painter->drawRect(regionHandleSquare(QPointF(r.left() + r.width() / 2, r.bottom())));
        painter->drawRect(regionHandleSquare(QPointF(r.left(), r.top() + r.height() / 2)));
    }
}

// Picks at most one edge, testing top, bottom, right, then left. For a rectangle from (0, 0) to
// (100, 80), the pointer at (50, 2) grabs the top and at (98, 40) the right edge.
void FisheyeResizableEllipseItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    if (!isSelected()) {
        return;
    }
    const QPointF at = event->pos();
    const QRectF r = rect();
    resizeTop = resizeBottom = resizeLeft = resizeRight = false;
    // Only the one coordinate counts, anywhere along the edge's line.
    if (std::abs(at.y() - r.top()) < kRegionEdgeBand) {
        resizeTop = true;
    } else if (std::abs(at.y() - r.bottom()) < kRegionEdgeBand) {
        resizeBottom = true;
    } else if (std::abs(at.x() - r.right()) < kRegionEdgeBand) {
        resizeRight = true;
    } else if (std::abs(at.x() - r.left()) < kRegionEdgeBand) {
        resizeLeft = true;
    }
    if (resizeTop || resizeBottom) {
        // Otherwise the base class would drag the whole item while the edge is being resized.
        setFlag(ItemIsMovable, false);
        setCursor(Qt::SizeVerCursor);
    } else if (resizeLeft || resizeRight) {
        setFlag(ItemIsMovable, false);
        setCursor(Qt::SizeHorCursor);
    } else {
        setFlag(ItemIsMovable, true);
        setCursor(Qt::SizeAllCursor);
    }
    QGraphicsEllipseItem::hoverMoveEvent(event);
}

void FisheyeResizableEllipseItem::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    resizeTop = resizeBottom = resizeLeft = resizeRight = false;
    setCursor(Qt::ArrowCursor);
    QGraphicsEllipseItem::hoverLeaveEvent(event);
}

// Uses the edge chosen by the last hover move. A pointer beyond the minimum size leaves the null
// rectangle in place, so the item keeps its last valid size.
void FisheyeResizableEllipseItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (!isSelected()) {
        return;
    }
    const QPointF at = event->pos();
    const QRectF r = rect();
    QRectF changed;
    if (!keepCircle) {
        // The opposite edge stays fixed. With a rectangle from (0, 0) to (100, 80), dragging the
        // top to 20 passes the limit of 69 and gives top 20 and height 60.
        if (resizeTop && at.y() <= r.bottom() - kRegionMinHeight) {
            changed = QRectF(r.left(), at.y(), r.width(), r.bottom() - at.y());
        } else if (resizeBottom && at.y() >= r.top() + kRegionMinHeight) {
            changed = QRectF(r.left(), r.top(), r.width(), at.y() - r.top());
        } else if (resizeRight && at.x() >= r.left() + kRegionMinWidth) {
            changed = QRectF(r.left(), r.top(), at.x() - r.left(), r.height());
        } else if (resizeLeft && at.x() <= r.right() - kRegionMinWidth) {
            changed = QRectF(at.x(), r.top(), r.right() - at.x(), r.height());
        }
    } else {
        // Negative means that no edge is grabbed or the minimum was passed.
        double side = -1;
        if (resizeTop && r.bottom() - at.y() >= kRegionMinHeight) {
            side = r.bottom() - at.y();
        } else if (resizeBottom && at.y() - r.top() >= kRegionMinHeight) {
            side = at.y() - r.top();
        } else if (resizeRight && at.x() - r.left() >= kRegionMinWidth) {
            side = at.x() - r.left();
        } else if (resizeLeft && r.right() - at.x() >= kRegionMinWidth) {
            side = r.right() - at.x();
        }
        if (side >= 0) {
            // The circle keeps its centre, so both sides move: from 100 by 100 at (0, 0), the
            // right edge dragged to 80 gives side 80 at (10, 10).
            changed = QRectF(r.left() + (r.width() - side) / 2, r.top() + (r.height() - side) / 2, side, side);
        }
    }
    // A resized rectangle measures at least 10 along the dragged axis, so null can only mean no
    // change.
    if (!changed.isNull()) {
        prepareGeometryChange();
        setRect(changed);
        update();
        regionCall(rectChanged);
    }
    QGraphicsEllipseItem::mouseMoveEvent(event);
}

QVariant FisheyeResizableEllipseItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // Reported after the move, so the callback reads the new pos(). Resizing changes only the
    // rectangle and reports through rectChanged.
    if (change == ItemPositionHasChanged && notifyEnabled) {
        regionCall(positionChanged);
    }
    return QGraphicsEllipseItem::itemChange(change, value);
}

// ---- LPRResizableRectItem

LPRResizableRectItem::LPRResizableRectItem(QGraphicsItem* parent) : QGraphicsPolygonItem(parent)
{
}

LPRResizableRectItem::~LPRResizableRectItem() = default;

// Until this is called the item only displays: it cannot be selected, gets no hover events and
// does not see its position changes in itemChange.
void LPRResizableRectItem::initInteraction()
{
    setAcceptHoverEvents(true);
    setFlags(ItemIsSelectable | ItemSendsGeometryChanges);
}

QPolygonF LPRResizableRectItem::sceneCorners() const
{
    return polygon().translated(pos());
}

// Inverse of sceneCorners for the current position, so set the position first; a later move takes
// the region along. regionChanged is not called.
void LPRResizableRectItem::setSceneCorners(const QPolygonF& corners)
{
    notifyEnabled = false;
    prepareGeometryChange();
    setPolygon(corners.translated(-pos()));
    update();
    notifyEnabled = true;
}

// The handle squares count even while they are not drawn, so selecting the item does not change
// its geometry.
QRectF LPRResizableRectItem::boundingRect() const
{
    QRectF bounds = QGraphicsPolygonItem::boundingRect();
    for (const QPointF& corner : polygon()) {
        bounds |= regionHandleSquare(corner);
    }
    return bounds;
}

// A handle lies partly outside the polygon; adding its square makes that part belong to the item
// too.
QPainterPath LPRResizableRectItem::shape() const
{
    QPainterPath path = QGraphicsPolygonItem::shape();
    for (const QPointF& corner : polygon()) {
        path.addRect(regionHandleSquare(corner));
    }
    return path;
}

void LPRResizableRectItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setBrush(Qt::NoBrush);
    if (isSelected()) {
        painter->setPen(regionPen(regionOutlineColor(), true));
        painter->drawPolygon(polygon());
        if (showHandles) {
            painter->setPen(regionPen(regionOutlineColor(), false));
            for (const QPointF& corner : polygon()) {
                painter->drawRect(regionHandleSquare(corner));
            }
        }
        return;
    }
    // The disabled colour shows only on an unselected item, as the selected case has returned
    // above.
    painter->setPen(regionPen(isEnabled() ? regionOutlineColor() : regionDisabledColor(), false));
    painter->drawPolygon(polygon());
}

// Compares with width and height alone, so it relies on a scene rectangle starting at (0, 0).
// Truncation comes first: in an 800 wide scene, x from just above -1 to just below 801 counts as
// inside. Without a scene every point does.
bool LPRResizableRectItem::insideScene(QPointF scenePoint) const
{
    if (!scene()) {
        return true;
    }
    const QRectF area = scene()->sceneRect();
    const auto x = std::trunc(scenePoint.x());
    const auto y = std::trunc(scenePoint.y());
    return -1 < x && x < std::trunc(area.width() + 1) && -1 < y && y < std::trunc(area.height() + 1);
}

// Gives whole units within the scene: for 800 by 600, (805.7, -3.2) becomes (800, 0). Without a
// scene the result would be (0, 0), but mouseMoveEvent does not get here then, because insideScene
// returns true.
QPointF LPRResizableRectItem::clampToScene(QPointF scenePoint) const
{
    const QRectF area = scene() ? scene()->sceneRect() : QRectF();
    return QPointF(std::min(std::max(std::trunc(scenePoint.x()), 0.0), std::trunc(area.width())),
                   std::min(std::max(std::trunc(scenePoint.y()), 0.0), std::trunc(area.height())));
}

void LPRResizableRectItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    if (!isSelected()) {
        return;
    }
    grabbedCorner = -1;
    const QPolygonF corners = polygon();
    for (int i = 0; i < corners.size(); ++i) {
        if (regionHandleSquare(corners.at(i)).contains(event->pos())) {
            grabbedCorner = i;  // A later corner wins.
        }
    }
    if (grabbedCorner >= 0) {
        // Keeps the base class from dragging the whole region along with the corner.
        setFlag(ItemIsMovable, false);
        setCursor(QCursor(QPixmap(QStringLiteral(":/mapIcons/images/map icons/anchorMove.png")), 0, 0));
    } else {
        setFlag(ItemIsMovable, true);
        setCursor(Qt::SizeAllCursor);
    }
    QGraphicsPolygonItem::hoverMoveEvent(event);
}

void LPRResizableRectItem::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    grabbedCorner = -1;
    unsetCursor();
    QGraphicsPolygonItem::hoverLeaveEvent(event);
}

void LPRResizableRectItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (!isSelected()) {
        return;
    }
    QPolygonF corners = polygon();
    // The index dates from the last hover move; the polygon may have been replaced by a shorter
    // one since.
    if (grabbedCorner >= 0 && grabbedCorner < corners.size()) {
        QPointF at = event->pos();
        const QPointF inScene = mapToScene(at);
        // The limit applies in scene coordinates, so the point is converted there and back.
        if (!insideScene(inScene)) {
            at = mapFromScene(clampToScene(inScene));
        }
        corners[grabbedCorner] = at;
        // Relies on the corner order: 0 and 1 share a horizontal edge, 0 and 3 a vertical one. In
        // (0, 0), (100, 0), (100, 50), (0, 50), dragging corner 2 to (120, 70) gives corner 3 y 70
        // and corner 1 x 120, so the sides stay parallel to the axes.
        if (keepRectangle && corners.size() == 4) {
            // The horizontal neighbour takes the y, the vertical one the x.
            static const int kHorizontal[4] = {1, 0, 3, 2};
            static const int kVertical[4] = {3, 2, 1, 0};
            corners[kHorizontal[grabbedCorner]].setY(at.y());
            corners[kVertical[grabbedCorner]].setX(at.x());
        }
        prepareGeometryChange();
        setPolygon(corners);
        update();
        regionCall(regionChanged);
    }
    QGraphicsPolygonItem::mouseMoveEvent(event);
}

QVariant LPRResizableRectItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change == ItemPositionChange) {
        // pos() still has the old value here, so this saves the region as it was before the move.
        savedScenePolygon = sceneCorners();
    } else if (change == ItemPositionHasChanged && notifyEnabled && regionChanged) {
        const QPolygonF corners = sceneCorners();
        const bool inside = std::all_of(corners.begin(), corners.end(), [this](QPointF c) { return insideScene(c); });
        // One corner outside is enough to undo the shift. Moving the item from x 0 to -30 puts a
        // corner at 10 on scene x -20; restoring the saved region stores it as 40, which is scene
        // x 10 again. The callback is not called, as the region has not changed.
        if (inside) {
            regionChanged();
        } else {
            // The item keeps its new position; its corners shift back so the region stays where it was.
            setSceneCorners(savedScenePolygon);
        }
    }
    return QGraphicsPolygonItem::itemChange(change, value);
}
