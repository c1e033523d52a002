/*
 * Provides the mouse handles for editing a polygon on the map: a square node on each vertex and an
 * invisible band along each edge. Both containers are children of the polygon item and draw
 * nothing themselves. Handles never alter the shape directly; they ask the owner to replace,
 * remove or insert a point, and followPolygon() and rebuild() bring the handles in line with a
 * given polygon. Handles that may still be inside their own mouse event are passed to the owner's
 * deleteHandleLater() instead of being deleted on the spot.
 */
#include "client/widgets/graphics/polygon_handles.h"

#include "client/widgets/graphics/polygon_item.h"

#include <QCursor>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace {

// The hot spot is the image's top left corner; without the two zeros Qt would use the centre.
QCursor polygonHandleCursor(const char* image)
{
    return QCursor(QPixmap(QString::fromLatin1(image)), 0, 0);
}

// Each coordinate is limited separately: (120, -5) in an area from (0, 0) to (100, 100) becomes
// (100, 0).
QPointF polygonClampInto(QPointF point, const QRectF& area)
{
    return QPointF(std::min(std::max(point.x(), area.left()), area.right()),
                   std::min(std::max(point.y(), area.top()), area.bottom()));
}

// While a node is dragged no polygon can be dragged; afterwards they can again.
void setPolygonsMovable(QGraphicsScene* scene, bool movable)
{
    if (!scene) {
        return;
    }
    for (QGraphicsItem* item : scene->items()) {
        // Each polygon is found through its node container, whose parent it is, so this reaches
        // all polygons of the scene and not just the edited one.
        if (dynamic_cast<PolygonNodes*>(item) && item->parentItem()) {
            item->parentItem()->setFlag(QGraphicsItem::ItemIsMovable, movable);
        }
    }
}

}  // namespace

// ---- PolygonNodes

PolygonNodes::PolygonNodes(GraphicsPolygonItem* owner) : QGraphicsItem(owner), owner_(owner)
{
}

PolygonNodes::~PolygonNodes() = default;

QRectF PolygonNodes::boundingRect() const
{
    return parentItem() ? parentItem()->boundingRect() : QRectF();
}

void PolygonNodes::paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*)
{
}

// Existing nodes are reused by position in the list. After vertex 1 of five is removed, nodes 0 to
// 3 take the four remaining points and node 4 is dropped, so a node's index keeps matching its
// vertex.
void PolygonNodes::followPolygon(const QPolygonF& polygon)
{
    // Set while movePoint() runs: a call arriving then must not reposition the node that the mouse
    // is dragging.
    if (updating_) {
        return;
    }
    const int n = polygon.size();
    const int m = nodes_.size();
    for (int i = 0; i < std::min(n, m); ++i) {
        Node* node = nodes_.at(i);
        // With the flag off, setPos() does not pass through itemChange(), so the point is taken as
        // it is, neither aligned nor clamped.
        node->setFlag(ItemSendsGeometryChanges, false);
        node->setPos(polygon.at(i));
        node->setFlag(ItemSendsGeometryChanges, true);
    }
    // A node may be the one whose double-click removed its vertex: it goes after the event.
    while (nodes_.size() > n) {
        owner_->deleteHandleLater(nodes_.takeLast());
    }
    for (int i = m; i < n; ++i) {
        nodes_.append(new Node(this, i, polygon.at(i)));
    }
}

void PolygonNodes::syncFromOwner()
{
    followPolygon(owner_->polygon());
}

void PolygonNodes::setNodesHidden(bool hidden)
{
    for (Node* node : nodes_) {
        // Suppresses painting alone. Making the item invisible through Qt would release its mouse
        // grab and break off the drag.
        node->hidden = hidden;
        node->update();
    }
}

void PolygonNodes::movePoint(int index, QPointF point)
{
    updating_ = true;
    owner_->replacePoint(index, point);
    updating_ = false;
}

PolygonNodes::Node::Node(PolygonNodes* parentContainer, int vertex, QPointF position)
    : QGraphicsRectItem(-4, -4, 8, 8, parentContainer), container(parentContainer), index(vertex),
      pressPos(kNoPressCoordinate, kNoPressCoordinate)
{
    setBrush(QBrush(Qt::lightGray, Qt::SolidPattern));
    setPos(position);
    // Ignoring transformations keeps the square at 8 by 8 pixels at any zoom. The flags follow
    // setPos(), so the initial placement sends no position change.
    setFlags(ItemIsMovable | ItemIgnoresTransformations | ItemSendsGeometryChanges);
    setCursor(polygonHandleCursor(":/mapIcons/images/map icons/anchorMove.png"));
}

void PolygonNodes::Node::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    if (!hidden) {
        QGraphicsRectItem::paint(painter, option, widget);
    }
}

void PolygonNodes::Node::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsRectItem::mousePressEvent(event);
    dragModifiers_ = event->modifiers();
    // Qt moves selected movable items along with the dragged one, and the owner is selected just
    // below; left movable, the whole polygon would travel with its node.
    setPolygonsMovable(scene(), false);
    // From here until release, itemChange() constrains the node's position.
    pressPos = pos();
    container->owner()->setSelected(true);
    container->setNodesHidden(true);
}

void PolygonNodes::Node::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    // Read again on each move, so the Control key can be pressed or let go in the middle of a
    // drag.
    dragModifiers_ = event->modifiers();
    const QPointF polygonPos = container->owner()->pos();
    // Node positions are relative to the polygon, the scene limits are not. Adding the polygon's
    // position converts between them as long as it has no parent offset, rotation or scaling.
    QPointF at = pos() + polygonPos;
    if (scene()) {
        const QRectF area = scene()->sceneRect().adjusted(1, 1, -1, -1);
        if (!area.contains(at)) {
            at = polygonClampInto(at, area);
        }
    }
    // The vertex receives the position the node had before this event, since the base call below
    // does the moving.
    container->movePoint(index, at - polygonPos);
    QGraphicsRectItem::mouseMoveEvent(event);
}

void PolygonNodes::Node::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsRectItem::mouseReleaseEvent(event);
    pressPos = QPointF(kNoPressCoordinate, kNoPressCoordinate);
    dragModifiers_ = Qt::NoModifier;
    setPolygonsMovable(scene(), true);
    // Puts the nodes back on the owner's points, ending any difference left between the dragged
    // node and its vertex.
    container->syncFromOwner();
    container->setNodesHidden(false);
    update();
}

void PolygonNodes::Node::mouseDoubleClickEvent(QGraphicsSceneMouseEvent*)
{
    container->owner()->removePoint(index);
}

QVariant PolygonNodes::Node::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change != ItemPositionChange || !scene() || isNoPress(pressPos)) {
        return QGraphicsRectItem::itemChange(change, value);
    }
    QPointF p = value.toPointF();
    // Control keeps the drag on one axis through the press position. Pressed at (10, 10) and moved
    // to (30, 15), the distances are 20 and 5, so y returns to 10 and the node goes to (30, 10).
    // Equal distances keep x.
    if ((dragModifiers_ & Qt::ControlModifier) && !pressPos.isNull()) {
        const double dy = std::trunc(p.y() - pressPos.y());
        const double dx = std::trunc(p.x() - pressPos.x());
        if (std::abs(dy) < std::abs(dx)) {
            p.setY(pressPos.y());
        } else {
            p.setX(pressPos.x());
        }
    }
    const QPointF polygonPos = container->owner()->pos();
    // The margin of 2 lies inside the margin of 1 used by mouseMoveEvent(), so a position limited
    // here passes there unchanged.
    const QPointF inScene = polygonClampInto(p + polygonPos, scene()->sceneRect().adjusted(2, 2, -2, -2));
    return inScene - polygonPos;
}

// ---- PolygonLines

PolygonLines::PolygonLines(GraphicsPolygonItem* owner) : QGraphicsItem(owner), owner_(owner)
{
}

PolygonLines::~PolygonLines() = default;

QRectF PolygonLines::boundingRect() const
{
    return parentItem() ? parentItem()->boundingRect() : QRectF();
}

void PolygonLines::paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*)
{
}

void PolygonLines::rebuild(const QPolygonF& polygon)
{
    // The line whose double-click inserted the point is among these: they go after the event.
    for (PolygonLine* line : lines_) {
        owner_->deleteHandleLater(line);
    }
    lines_.clear();
    const int n = polygon.size();
    for (int i = 0; i < n; ++i) {
        // The modulo closes the outline: with four points, edge 3 runs from point 3 back to point
        // 0.
        lines_.append(new PolygonLine(this, i, polygon.at(i), polygon.at((i + 1) % n)));
    }
}

void PolygonLines::syncFromOwner()
{
    rebuild(owner_->polygon());
}

PolygonLines::PolygonLine::PolygonLine(PolygonLines* parentContainer, int edge, QPointF from, QPointF to)
    : QGraphicsPolygonItem(parentContainer), container(parentContainer), index(edge), start(from), end(to)
{
    // Coinciding ends would make the length zero and the division below invalid; such a line keeps
    // an empty polygon and offers nothing to hit.
    if (!(qFuzzyCompare(start.x(), end.x()) && qFuzzyCompare(start.y(), end.y()))) {
        const double dx = start.x() - end.x();
        const double dy = start.y() - end.y();
        const double length = std::sqrt(dx * dx + dy * dy);
        // A vector of length 2 at right angles to the edge. From (0, 0) to (10, 0) it is (0, 2),
        // which makes a band 4 units wide around the edge.
        const QPointF offset(2 * dy / length, -2 * dx / length);
        setPolygon(QPolygonF({start + offset, start - offset, end - offset, end + offset}));
    }
    setPen(Qt::NoPen);
    setCursor(polygonHandleCursor(":/mapIcons/images/map icons/anchorAdd.png"));
}

void PolygonLines::PolygonLine::paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*)
{
}

// Qt delivers the event already accepted, so the empty body keeps the press here instead of
// letting it fall through to the polygon and start a drag.
void PolygonLines::PolygonLine::mousePressEvent(QGraphicsSceneMouseEvent*)
{
}

void PolygonLines::PolygonLine::mouseReleaseEvent(QGraphicsSceneMouseEvent*)
{
}

void PolygonLines::PolygonLine::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    const QPointF along = end - start;
    const double lengthSquared = QPointF::dotProduct(along, along);
    if (lengthSquared <= 0) {
        return;
    }
    // Projects the click onto the edge so that the new point lies exactly on it. For an edge from
    // (0, 0) to (10, 0) and a click at (4, 1), t is 40 / 100 and the point is (4, 0).
    const double t = QPointF::dotProduct(event->pos() - start, along) / lengthSquared;
    // Inserting at index + 1 places the point between the edge's ends; on the closing edge, that
    // position is the end of the list.
    container->owner()->insertPoint(index + 1, start + t * along);
}
