// The two region items of the camera setup screens, dragged with the mouse on a live picture:
// FisheyeResizableEllipseItem marks a fisheye lens's circle (edges resized within 3 units of their line,
// minimum 10 wide and 11 high), LPRResizableRectItem the plate reader's four-cornered region (corners
// dragged by their 6 x 6 handle squares, clamped into the scene; a move of the whole region that would
// take a corner out of the scene is undone). Neither is a QObject: they report through function objects
// the host assigns. Outlines in 0xC3CE1A (0x272727 for a disabled plate region), dashed while selected.
// UI thread only.
#pragma once

#include <QGraphicsEllipseItem>
#include <QGraphicsPolygonItem>

#include <functional>

// The outline colours and the handle square both items share.
QColor regionOutlineColor();
QColor regionDisabledColor();
QRectF regionHandleSquare(QPointF centre);

class FisheyeResizableEllipseItem : public QGraphicsEllipseItem {
public:
    explicit FisheyeResizableEllipseItem(QGraphicsItem* parent = nullptr);
    ~FisheyeResizableEllipseItem() override;

    // Sets both without reporting either.
    void setRectAndPos(const QRectF& rectangle, const QPointF& position);

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    bool resizeLeft = false;
    bool resizeRight = false;
    bool resizeBottom = false;
    bool resizeTop = false;
    bool showHandles = true;
    bool keepCircle = false;
    bool notifyEnabled = true;
    std::function<void()> rectChanged;
    std::function<void()> positionChanged;

protected:
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
};

class LPRResizableRectItem : public QGraphicsPolygonItem {
public:
    explicit LPRResizableRectItem(QGraphicsItem* parent = nullptr);
    ~LPRResizableRectItem() override;

    // Hover events and the flags selectable and sends-geometry-changes; once, before the item joins a scene.
    void initInteraction();
    // The corners in scene terms (corner plus position).
    QPolygonF sceneCorners() const;
    // Replaces the corners from scene terms without reporting.
    void setSceneCorners(const QPolygonF& corners);

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    bool showHandles = true;
    bool keepRectangle = false;
    bool notifyEnabled = true;
    int grabbedCorner = -1;
    QPolygonF savedScenePolygon;
    std::function<void()> regionChanged;

protected:
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    // The scene counts from (0, 0) here, with coordinates truncated toward zero.
    bool insideScene(QPointF scenePoint) const;
    QPointF clampToScene(QPointF scenePoint) const;
};
