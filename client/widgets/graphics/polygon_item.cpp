/*
 * Draws and edits a map polygon, with one path for every change of its points. Handles and setters
 * end in applyPolygon, which gives the new points to the edit controller, moves the label and
 * stores them in the item. The controller keeps its own copy, so it can build handles later, when
 * selection and edit mode allow them. Mouse events record the press position and modifiers before
 * the base class moves the item, because itemChange reads both to lock and clamp the new position.
 * Removed handles wait in a list until the event loop runs again.
 */
#include "client/widgets/graphics/polygon_item.h"

#include "client/widgets/graphics/polygon_handles.h"
#include "client/widgets/helpers/color_conversions.h"
#include "client/widgets/helpers/config_model_hook.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "common/model/environment/client_environment.h"

#include <QAbstractItemModel>
#include <QCursor>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsTextItem>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

// The comparison is relative, so an ordinary map coordinate, 0 included, does not match the mark.
// Both coordinates must match.
bool isNoPress(QPointF position)
{
    return qFuzzyCompare(position.x(), kNoPressCoordinate) && qFuzzyCompare(position.y(), kNoPressCoordinate);
}

// ---- PolygonEditController

PolygonEditController::PolygonEditController(GraphicsPolygonItem* owner) : owner_(owner)
{
}

// As a member of the polygon item, the controller is destroyed before the item's base class
// deletes its remaining children. The handles leave the parent here and are not deleted twice.
PolygonEditController::~PolygonEditController()
{
    delete nodes_;
    delete lines_;
}

void PolygonEditController::setEnabled(bool enabled)
{
    enabled_ = enabled;
    update();
}

void PolygonEditController::setSelected(bool selected)
{
    selected_ = selected;
    update();
}

// Hiding keeps the handle objects alive. Only the other three conditions create or remove them.
void PolygonEditController::setHidden(bool hidden)
{
    hidden_ = hidden;
    update();
}

void PolygonEditController::setEditable(bool editable)
{
    editable_ = editable;
    update();
}

// Brings the handles in line with the four flags and can be called at any time: existing handles
// are kept and only their visibility is set again.
void PolygonEditController::update()
{
    if (enabled_ && selected_ && editable_) {
        // Lines first, so the node squares lie above the edge bands.
        if (!lines_) {
            lines_ = new PolygonLines(owner_);
            // A new handle set has missed all earlier setPolygon calls, so it is filled from the
            // stored copy.
            lines_->rebuild(polygon_);
        }
        lines_->setVisible(!hidden_);
        if (!nodes_) {
            nodes_ = new PolygonNodes(owner_);
            nodes_->followPolygon(polygon_);
        }
        nodes_->setVisible(!hidden_);
        return;
    }
    // The change may come from an event of one of the handles: they go once it has been delivered.
    if (nodes_) {
        owner_->deleteHandleLater(nodes_);
        // Cleared at once, so selecting the polygon again before the deferred deletion builds a
        // fresh set instead of reviving the old one.
        nodes_ = nullptr;
    }
    if (lines_) {
        owner_->deleteHandleLater(lines_);
        lines_ = nullptr;
    }
}

void PolygonEditController::setPolygon(const QPolygonF& polygon)
{
    // Stored even while no handles exist, since update() builds them from this copy.
    polygon_ = polygon;
    if (nodes_) {
        nodes_->followPolygon(polygon_);
    }
    if (lines_) {
        lines_->rebuild(polygon_);
    }
}

// ---- GraphicsPolygonItem

GraphicsPolygonItem::GraphicsPolygonItem(QGraphicsItem* parent)
    : QObject(nullptr), QGraphicsPolygonItem(parent), editController_(this), label_(new QGraphicsTextItem(this))
{
    QFont font = label_->font();
    font.setPointSize(20);
    label_->setFont(font);
    editController_.setSelected(isSelected());
    setCursor(Qt::PointingHandCursor);
}

GraphicsPolygonItem::~GraphicsPolygonItem()
{
    // The removed handles are children: they go with the item, and their pending deletion with this QObject.
    removedHandles_.clear();
}

// One timer serves a whole batch. When update() drops both sets, the nodes bring the list to size
// 1 and start the timer; the lines make it 2 and join that batch.
void GraphicsPolygonItem::deleteHandleLater(QGraphicsItem* handle)
{
    if (!handle) {
        return;
    }
    handle->hide();
    // Staying a child means the handle is still freed if the polygon is destroyed before the timer
    // fires.
    handle->setParentItem(this);
    removedHandles_.append(handle);
    if (removedHandles_.size() == 1) {
        QTimer::singleShot(0, this, [this] { deleteRemovedHandles(); });
    }
}

void GraphicsPolygonItem::deleteRemovedHandles()
{
    // The list is emptied before anything is deleted, so a handle queued during the deletion
    // starts a new batch with its own timer.
    const QList<QGraphicsItem*> removed = std::move(removedHandles_);
    removedHandles_.clear();
    qDeleteAll(removed);
}

// Reads the mode once, so it must be called again after the mode changes. Without
// ItemSendsGeometryChanges, Qt does not report position changes to itemChange: outside setup mode
// setPos is neither clamped nor followed by itemMoved.
void GraphicsPolygonItem::applyEditMode()
{
    editMode = vms_common::kova_core_client::ClientEnvironment::instance().setupMode;
    setFlags(editMode ? ItemIsMovable | ItemIsSelectable | ItemSendsGeometryChanges : ItemIsSelectable);
    editController_.setEditable(editMode);
}

QPointF GraphicsPolygonItem::centerPoint() const
{
    return boundingRect().center();
}

QPolygonF GraphicsPolygonItem::scenePolygon() const
{
    // Adds the position only; rotation, scale and a parent's transform are not applied.
    return polygon().translated(pos());
}

void GraphicsPolygonItem::setTransparency(int percent)
{
    // The percentage is used as opacity: 100 is opaque, 25 gives 0.25.
    opacity_ = percent / 100.0;
    update();
}

void GraphicsPolygonItem::setColor(const QString& colour)
{
    colour_ = colour;
    update();
}

// Inverse of scenePolygon at the current position: with the item at (100, 50), scene point (120,
// 80) is stored as (20, 30). Set the position first.
void GraphicsPolygonItem::setPolygonFromScene(const QPolygonF& polygon)
{
    applyPolygon(polygon.translated(-pos()));
}

// Takes item coordinates. Calling setPolygon directly instead would leave the controller's copy
// and the label behind.
void GraphicsPolygonItem::applyPolygon(const QPolygonF& polygon)
{
    // Must come before the points change, because boundingRect is computed from them.
    prepareGeometryChange();
    // polygon() still returns the old points during this call, so handles must work from the
    // argument.
    editController_.setPolygon(polygon);
    // An empty polygon has no first point; the label then stays where it was.
    if (!polygon.isEmpty()) {
        label_->setPos(polygon.first());
    }
    setPolygon(polygon);
    update();
    emit itemMoved();
}

void GraphicsPolygonItem::replacePoint(int index, QPointF point)
{
    QPolygonF changed = polygon();
    if (index < 0 || index >= changed.size()) {
        return;
    }
    changed[index] = point;
    applyPolygon(changed);
}

// An index equal to the size appends, which an insertion on the closing edge needs: with 4 points,
// index 4 goes between the last and the first. Index 0 makes the new point first, so the label
// moves to it.
void GraphicsPolygonItem::insertPoint(int index, QPointF point)
{
    QPolygonF changed = polygon();
    if (changed.size() >= INT_MAX || index < 0 || index > changed.size()) {
        return;
    }
    changed.insert(index, point);
    applyPolygon(changed);
}

void GraphicsPolygonItem::removePoint(int index)
{
    QPolygonF changed = polygon();
    if (changed.size() <= 3 || index < 0 || index >= changed.size()) {
        return;
    }
    changed.remove(index);
    applyPolygon(changed);
}

void GraphicsPolygonItem::setLabelFontFamily(const QString& family)
{
    QFont font = label_->font();
    font.setFamily(family);
    label_->setFont(font);
}

void GraphicsPolygonItem::setLabelColor(const QString& colour)
{
    // Layouts read without "FontColor" hold the default "#BBBBBB"; the editor writes "bbbbbb". Both are one
    // colour.
    const QString digits = colour.startsWith(QLatin1Char('#')) ? colour.mid(1) : colour;
    label_->setDefaultTextColor(colorFromHexString(digits.toStdString()));
}

void GraphicsPolygonItem::setLabelFontSize(int points)
{
    if (points <= 0) {
        return;  // Qt refuses sizes below 1 and would keep the old one with a warning.
    }
    QFont font = label_->font();
    font.setPointSize(points);
    label_->setFont(font);
}

// Does nothing when the type has no model. Each call adds a connection, so call it once per type;
// it ends with this item.
void GraphicsPolygonItem::connectSettings(int configType)
{
    if (QAbstractItemModel* model = configModels(configType).records) {
        connect(model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                    settingsChanged(topLeft, bottomRight);
                });
    }
}

void GraphicsPolygonItem::settingsChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight)
{
    BaseGraphicsItem::settingsChanged(topLeft, bottomRight);
}

// Handles the label columns here, then passes every index on to the base class. An invalid index
// has no model and skips the label part.
void GraphicsPolygonItem::settingChanged(const QModelIndex& index)
{
    const QAbstractItemModel* model = index.model();
    const int column = index.column();
    const QVariant value = index.data(Qt::DisplayRole);
    if (model) {
        if (column == columnIndex(model, QStringLiteral("Text")) ||
            column == columnIndex(model, QStringLiteral("CurrentText"))) {
            label_->setPlainText(value.toString());
        }
        if (column == columnIndex(model, QStringLiteral("Font"))) {
            setLabelFontFamily(value.toString());
        }
        if (column == columnIndex(model, QStringLiteral("FontColor"))) {
            setLabelColor(value.toString());
        }
        if (column == columnIndex(model, QStringLiteral("FontSize"))) {
            // Text that is no number converts to 0, which setLabelFontSize ignores.
            setLabelFontSize(value.toInt());
        }
    }
    BaseGraphicsItem::settingChanged(index);
}

QRectF GraphicsPolygonItem::boundingRect() const
{
    return polygon().boundingRect().adjusted(-0.5, -0.5, 0.5, 0.5);
}

// The opacity set here replaces the one the scene gave the painter. A disabled, unselected polygon
// keeps its fill colour but is drawn opaque with a dark outline.
void GraphicsPolygonItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setRenderHint(QPainter::Antialiasing, true);
    const QColor colour(colour_);
    painter->setBrush(QBrush(colour, Qt::SolidPattern));
    if (isSelected()) {
        painter->setPen(QPen(colour, 2, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin));
        painter->setOpacity(opacity_);
    } else if (isEnabled()) {
        painter->setPen(QPen(colour, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter->setOpacity(opacity_);
    } else {
        painter->setPen(QPen(QColor(0x27, 0x27, 0x27), 2));
        painter->setOpacity(1.0);
    }
    painter->drawPolygon(polygon(), Qt::OddEvenFill);
}

void GraphicsPolygonItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // The item's position, not the pointer's: the axis lock measures from it.
    pressPos_ = pos();
    dragModifiers_ = event->modifiers();
    if (editMode) {
        setCursor(Qt::SizeAllCursor);
    }
    // Done before the base call, which may select the polygon: handles created by that selection
    // then start hidden and appear on release.
    editController_.setHidden(true);
    QGraphicsPolygonItem::mousePressEvent(event);
}

void GraphicsPolygonItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    // Refreshed before the base call, which moves the item and so runs itemChange. Control can
    // thus be pressed or let go in mid-drag.
    dragModifiers_ = event->modifiers();
    QGraphicsPolygonItem::mouseMoveEvent(event);
}

void GraphicsPolygonItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    // With the mark back in place, a later setPos from code is not axis-locked.
    pressPos_ = QPointF(kNoPressCoordinate, kNoPressCoordinate);
    dragModifiers_ = Qt::NoModifier;
    if (editMode) {
        setCursor(Qt::PointingHandCursor);
    }
    editController_.setHidden(false);
    QGraphicsPolygonItem::mouseReleaseEvent(event);
}

void GraphicsPolygonItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    // The event belongs to Qt and is valid only during the emission, so receivers need a direct
    // connection.
    emit itemDoubleClicked(event);
}

// For ItemPositionChange the returned point is the one Qt applies, so the lock and the clamp act
// before the item moves.
QVariant GraphicsPolygonItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change == ItemPositionChange) {
        QPointF p = value.toPointF();
        if ((dragModifiers_ & Qt::ControlModifier) && !isNoPress(pressPos_)) {
            // The longer axis wins after truncation. From (10, 10) to (25, 14), dx is 15 and dy 4,
            // so y returns to 10. A tie keeps x and moves vertically.
            const double dy = std::trunc(p.y() - pressPos_.y());
            const double dx = std::trunc(p.x() - pressPos_.x());
            if (std::abs(dy) < std::abs(dx)) {
                p.setY(pressPos_.y());
            } else {
                p.setX(pressPos_.x());
            }
        }
        if (scene()) {
            const QRectF area = scene()->sceneRect().adjusted(2, 2, -2, -2);
            const QRectF bounds = boundingRect();
            // Each correction shifts the whole item, and later corners are tested at the shifted
            // position. In an 800 wide scene starting at 0, a right edge at 100.5 with x 750 would
            // reach 850.5; it is held at 798, so x becomes 697.5. The top left is tested again
            // last, so an item too large for the area ends up aligned there.
            const QPointF corners[] = {bounds.topLeft(), bounds.topRight(), bounds.bottomRight(), bounds.bottomLeft(),
                                       bounds.topLeft()};
            for (const QPointF& corner : corners) {
                const QPointF at = corner + p;
                if (!area.contains(at)) {
                    const QPointF clamped(std::min(std::max(at.x(), area.left()), area.right()),
                                          std::min(std::max(at.y(), area.top()), area.bottom()));
                    p = clamped - corner;
                }
            }
        }
        return p;
    }
    if (change == ItemPositionHasChanged) {
        emit itemMoved();
    } else if (change == ItemSelectedHasChanged) {
        editController_.setSelected(isSelected());
    } else if (change == ItemRotationHasChanged) {
        emit itemRotated();
    }
    return QGraphicsPolygonItem::itemChange(change, value);
}
