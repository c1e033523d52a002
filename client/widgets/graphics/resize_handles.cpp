/*
 * Lets the user resize and turn a map icon by dragging small squares laid over it. A press on a
 * square records the starting geometry, angle and scene point; moves work out a new geometry or
 * angle against that record and pass it to the owner; the release lays the squares out afresh from
 * what the icon has become. The controller decides whether the handles exist, from flags its
 * setters store before calling update(). Handle positions are in the icon's own coordinates while
 * geometry_ holds the icon's place in its parent, so the resize arithmetic has to add the two.
 */
#include "client/widgets/graphics/resize_handles.h"

#include <QBrush>
#include <QCursor>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QPixmap>

#include <cmath>

namespace {

// The handles in the order they are created.
constexpr int kResizeHandleTypes[] = {
    Handles::Top | Handles::Left,     Handles::Rotate, Handles::Top | Handles::Right,   Handles::Right,
    Handles::Bottom | Handles::Right, Handles::Bottom, Handles::Bottom | Handles::Left, Handles::Left};

// Finds the centre of a handle on the rectangle g; for an unlisted type it returns false and
// leaves position untouched. Handles in the middle of a side sit 1 unit before the midpoint: on a
// 40 x 30 rectangle at (0, 0) the right handle goes to (40, 14) and the rotate handle to (19, 0).
bool resizeHandlePosition(int type, const QRectF& g, QPointF* position)
{
    const double x = g.x();
    const double y = g.y();
    const double w = g.width();
    const double h = g.height();
    switch (type) {
    case Handles::Top | Handles::Left:
        *position = QPointF(x, y);
        return true;
    // Rotate takes the spot of a plain top handle, which kResizeHandleTypes does not create.
    case Handles::Rotate:
    case Handles::Top:
        *position = QPointF(x + w / 2 - 1, y);
        return true;
    case Handles::Top | Handles::Right:
        *position = QPointF(x + w, y);
        return true;
    case Handles::Right:
        *position = QPointF(x + w, y + h / 2 - 1);
        return true;
    case Handles::Bottom | Handles::Right:
        *position = QPointF(x + w, y + h);
        return true;
    case Handles::Bottom:
        *position = QPointF(x + w / 2 - 1, y + h);
        return true;
    case Handles::Bottom | Handles::Left:
        *position = QPointF(x, y + h);
        return true;
    case Handles::Left:
        *position = QPointF(x, y + h / 2 - 1);
        return true;
    default:
        return false;
    }
}

QCursor resizeHandleCursor(int type)
{
    switch (type) {
    case Handles::Top | Handles::Left:
    case Handles::Bottom | Handles::Right:
        return QCursor(Qt::SizeFDiagCursor);
    case Handles::Top | Handles::Right:
    case Handles::Bottom | Handles::Left:
        return QCursor(Qt::SizeBDiagCursor);
    case Handles::Left:
    case Handles::Right:
        return QCursor(Qt::SizeHorCursor);
    case Handles::Rotate: {
        const QPixmap image(QStringLiteral(":/mapIcons/images/map icons/rotate.png"));
        // The hot spot is the middle of the picture, so the cursor turns about the point it shows.
        return QCursor(image, image.width() / 2, image.height() / 2);
    }
    default:
        return QCursor(Qt::SizeVerCursor);
    }
}

}  // namespace

// ---- Handles

Handles::Handles(IHandlesOwner* owner) : QGraphicsItem(owner ? owner->graphicsItem() : nullptr), owner_(owner)
{
    setFlag(ItemSendsGeometryChanges, false);
    setFlag(ItemHasNoContents, true);
    // The squares are child items and are deleted with this item; handles_ only refers to them.
    for (int type : kResizeHandleTypes) {
        handles_.append(new HandleItem(this, type));
    }
    reposition();
}

Handles::~Handles() = default;

QRectF Handles::boundingRect() const
{
    return geometry_;
}

void Handles::paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*)
{
}

void Handles::reposition()
{
    // boundingRect() returns geometry_, so the scene must be told before it is replaced below.
    prepareGeometryChange();
    QGraphicsItem* icon = parentItem();
    // While resize() hands a geometry to the owner, a call back into here must not get through: it
    // would overwrite startGeometry_, on which the rest of the drag is based.
    if (updating_ || !icon) {
        return;
    }
    geometry_ = startGeometry_ = icon->boundingRect();
    for (HandleItem* handle : handles_) {
        QPointF position;
        if (resizeHandlePosition(handle->type, geometry_, &position)) {
            handle->setFlag(ItemSendsGeometryChanges, false);
            handle->setPos(position);
        }
    }
    // The squares were placed in the icon's coordinates; from here on only the size of the
    // bounding rectangle counts. An icon at (100, 50) with the bounding rectangle (0, 0, 40, 30)
    // gives (100, 50, 40, 30).
    geometry_.moveTopLeft(icon->pos());
    update();
}

// Only stops the squares from being painted. Making them invisible to the scene would take the
// mouse grab from the square being dragged and end the drag.
void Handles::setHandlesHidden(bool hidden)
{
    for (HandleItem* handle : handles_) {
        handle->hidden = hidden;
        handle->update();
    }
}

void Handles::pressed(QGraphicsSceneMouseEvent* event)
{
    QGraphicsItem* icon = owner_ ? owner_->graphicsItem() : nullptr;
    // Qt's default move handler moves the selected movable items and skips a child whose selected
    // ancestor is movable. With the flag left on, a selected icon would move instead of the
    // square.
    if (icon) {
        icon->setFlag(ItemIsMovable, false);
    }
    setHandlesHidden(true);
    // reposition() leaves the bounding rectangle's own corner in startGeometry_; a drag needs the
    // icon's place in its parent.
    startGeometry_ = geometry_;
    pressScenePos_ = event->scenePos();
    if (icon) {
        // The pivot is taken once, so it stays put while the icon turns under the mouse.
        rotationCenter_ = icon->sceneBoundingRect().normalized().center();
        startRotation_ = owner_->rotation();
    }
}

void Handles::released()
{
    if (owner_ && owner_->graphicsItem()) {
        owner_->graphicsItem()->setFlag(ItemIsMovable, true);
    }
    // Puts the squares back on the icon's outline, including the rotate handle, which the default
    // move handler has dragged along with the mouse.
    reposition();
    setHandlesHidden(false);
    startGeometry_ = geometry_;
}

// Places the dragged edges, then applies the scene limit, then the proportions. handlePos is the
// square's start position plus the distance dragged, so it counts from the icon's place at the
// press: sx and sy are added to it, not the current x and y.
void Handles::resize(int type, QPointF handlePos, Qt::KeyboardModifiers modifiers)
{
    const double x = geometry_.x();
    const double y = geometry_.y();
    const double w = geometry_.width();
    const double h = geometry_.height();
    const double sx = startGeometry_.x();
    const double sy = startGeometry_.y();
    const double sw = startGeometry_.width();
    const double sh = startGeometry_.height();
    const double px = handlePos.x();
    const double py = handlePos.y();
    double nx = x;
    double ny = y;
    double nw = w;
    double nh = h;
    // The opposite edge stays fixed. With y = sy = 100 and h = 40, a top corner dragged to py = 10
    // gives ny = 110 and nh = 30; at py = 35 the height would be 5, so it becomes 10 and ny = 130.
    if (type & Top) {
        ny = py + sy;
        nh = h - (py + sy - y);
        if (nh < kMinimumSize) {
            ny = y + h - kMinimumSize;
            nh = kMinimumSize;
        }
    }
    if (type & Bottom) {
        nh = py + sy - y;
        if (nh < kMinimumSize) {
            nh = kMinimumSize;
        }
    }
    if (type & Left) {
        nx = px + sx;
        nw = w - (px + sx - x);
        if (nw < kMinimumSize) {
            nx = x + w - kMinimumSize;
            nw = kMinimumSize;
        }
    }
    if (type & Right) {
        nw = px + sx - x;
        if (nw < kMinimumSize) {
            nw = kMinimumSize;
        }
    }
    // The scene limit: the left and top limits are the fixed margin, whatever the scene's origin.
    const QGraphicsItem* icon = owner_ ? owner_->graphicsItem() : nullptr;
    if (icon && icon->scene()) {
        const QRectF area = icon->scene()->sceneRect();
        // Moving the left edge back takes the same amount off the width, so the right edge stays:
        // nx = -3 and nw = 50 become 2 and 45.
        if (nx < kSceneMargin) {
            nw -= kSceneMargin - nx;
            nx = kSceneMargin;
        }
        if (ny < kSceneMargin) {
            nh -= kSceneMargin - ny;
            ny = kSceneMargin;
        }
        if (ny + nh > area.top() + area.height() - kSceneMargin) {
            nh = area.top() + area.height() - kSceneMargin - ny;
        }
        if (nx + nw > area.left() + area.width() - kSceneMargin) {
            nw = area.left() + area.width() - kSceneMargin - nx;
        }
    }
    // The proportions of the start geometry, unless Control is held (and only for a real start size).
    if (!(modifiers & Qt::ControlModifier) && sw > 0 && sh > 0) {
        const bool vertical = type & (Top | Bottom);
        const bool horizontal = type & (Left | Right);
        // A side handle sets one dimension; the other follows, spread evenly about the start
        // centre. From a 40 x 20 start, a height of 30 needs a width of 60, so d = 10 and nx = sx
        // - 10.
        if (vertical && !horizontal) {
            const double d = (nh * sw / sh - sw) / 2;
            nx = sx - d;
            nw = sw + 2 * d;
        } else if (horizontal && !vertical) {
            const double d = (nw * sh / sw - sh) / 2;
            ny = sy - d;
            nh = sh + 2 * d;
        } else if (vertical && horizontal) {
            // A corner keeps the smaller of the two scales, so this step only shrinks. From a 40 x
            // 20 start, 60 x 25 becomes 50 x 25. For a top or left corner the origin moves as
            // well, to keep the opposite edge in place.
            const bool heightFromWidth = nw < std::abs(nh * sw / sh);
            if (heightFromWidth) {
                if (type & Top) {
                    const double delta = sy + sh - nw * sh / sw - ny;
                    ny += delta;
                    nh -= delta;
                } else {
                    nh = nw * sh / sw + sy - ny;
                }
            } else if (type & Left) {
                const double delta = sx + sw - nh * sw / sh - nx;
                nx += delta;
                nw -= delta;
            } else {
                nw = nh * sw / sh + sx - nx;
            }
        }
    }
    updating_ = true;
    geometry_ = QRectF(nx, ny, nw, nh);
    if (owner_) {
        owner_->setGeometry(nx, ny, nw, nh);
    }
    updating_ = false;
}

// Adds the angle the mouse has swept around the pivot since the press to the starting angle. fmod
// and the correction below absorb full turns and the jump of atan2 at 180 degrees: a start of 10
// turned by -30 gives -20, then 340.
void Handles::rotate(QPointF scenePos, Qt::KeyboardModifiers modifiers)
{
    const QPointF c = rotationCenter_;
    const double a0 = std::atan2(pressScenePos_.y() - c.y(), pressScenePos_.x() - c.x());
    const double a1 = std::atan2(scenePos.y() - c.y(), scenePos.x() - c.x());
    double angle = std::fmod((a1 - a0) * 180 / M_PI + startRotation_, 360);
    if (angle < 0) {
        angle += 360;
    }
    // Rounds to the nearest multiple of 15: 50 / 15 rounds to 3, giving 45.
    if (modifiers & Qt::ControlModifier) {
        angle = std::round(angle / 15) * 15;
    }
    if (owner_) {
        owner_->setRotation(angle);
    }
}

// ---- Handles::HandleItem

Handles::HandleItem::HandleItem(Handles* parentContainer, int handleType)
    : QGraphicsRectItem(-4, -4, 8, 8, parentContainer), type(handleType), container(parentContainer)
{
    // Movable, because an item neither movable nor selectable ignores the press and would get no
    // moves. Ignoring transformations keeps the squares the same size on screen at any zoom.
    setFlags(ItemIsMovable | ItemIgnoresTransformations);
    setBrush(QBrush(handleType == Rotate ? Qt::yellow : Qt::lightGray, Qt::SolidPattern));
    setCursor(resizeHandleCursor(handleType));
}

void Handles::HandleItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    if (!hidden) {
        QGraphicsRectItem::paint(painter, option, widget);
    }
}

void Handles::HandleItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    container->pressed(event);
    QGraphicsRectItem::mousePressEvent(event);
}

void Handles::HandleItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    // Rotation works from the mouse's scene position, so it does not matter where the rotate
    // square itself has been moved.
    if (type == Rotate) {
        container->rotate(event->scenePos(), event->modifiers());
    } else {
        container->resize(type, pos(), event->modifiers());
    }
    QGraphicsRectItem::mouseMoveEvent(event);
}

void Handles::HandleItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    container->released();
    QGraphicsRectItem::mouseReleaseEvent(event);
}

// ---- HandlesController

HandlesController::HandlesController(IHandlesOwner* owner) : owner_(owner)
{
}

// As a member of the icon, this runs before the icon's base class deletes its child items.
// Deleting the handles here takes them out of that list, so they are not deleted twice.
HandlesController::~HandlesController()
{
    delete handles_;
}

void HandlesController::setEnabled(bool enabled)
{
    enabled_ = enabled;
    update();
}

void HandlesController::setSelected(bool selected)
{
    selected_ = selected;
    update();
}

void HandlesController::setEditable(bool editable)
{
    editable_ = editable;
    update();
}

void HandlesController::setHidden(bool hidden)
{
    hidden_ = hidden;
    // Laid out before being shown, as the icon may have moved while they were hidden.
    if (!hidden && handles_) {
        handles_->reposition();
    }
    update();
}

void HandlesController::refresh()
{
    if (handles_) {
        handles_->reposition();
    }
}

// The handles exist only while all three flags hold. Hiding keeps the object and changes just its
// visibility; losing a flag deletes it, and the pointer is cleared so that a later call can build
// a new one.
void HandlesController::update()
{
    if (enabled_ && selected_ && editable_) {
        if (!handles_) {
            handles_ = new Handles(owner_);
        }
        handles_->setVisible(!hidden_);
        return;
    }
    delete handles_;
    handles_ = nullptr;
}
