// GraphicsTextItem: a text of a floor-plan map (map item "SubType" 4): plain text at a position, tinted with
// its colour, with an opacity and a rotation about its top-left corner. In setup mode it can be dragged, stays
// inside the map and reports each move (itemMoved), so that the editor stores its new place.
//
// Its outline (scenePolygon) is the rectangle its row describes: the position, the text's width and, as
// height, the font's point size, which is what the factory makes the font from; a moved text thus keeps its
// size when the map is read again.
//
// UI thread only.
#pragma once

#include "client/widgets/graphics/base_graphics_item.h"

#include <QGraphicsTextItem>
#include <QPointer>

class QGraphicsColorizeEffect;

namespace maps::details {
class MapItemChangeHub;
}
class QGraphicsSceneMouseEvent;

class GraphicsTextItem : public QGraphicsTextItem, public BaseGraphicsItem {
    Q_OBJECT

public:
    GraphicsTextItem();
    ~GraphicsTextItem() override;

    // Setup mode: movable, selectable, sends its moves; otherwise selectable with hover.
    void applyEditMode() override;
    QPointF centerPoint() const override;
    QPolygonF scenePolygon() const override;
    // Rotation about the top-left corner.
    virtual void setAngle(int degrees);
    void setTransparency(int percent) override;
    // The text read as QColor reads colour names ("#rrggbb", "red"); the effect gets whatever that gives.
    void setColor(const QString& colour) override;
    // "Text" and "Angle" here; "Transparency", "IdleColor" and "CurrentColor" as the base does.
    void settingChanged(const QModelIndex& index) override;
    // Follows its own row (by "Uid", as it is now) in the configuration type's model; nothing without the
    // type's controller.
    void connectSettings(int configType);

    // Owned by the item from the first setColor on; owned here until then.
    QGraphicsColorizeEffect* colorEffect() const { return colorEffect_; }

signals:
    void itemDoubleClicked(QGraphicsSceneMouseEvent* event);
    void itemRotated();
    void itemMoved();

public slots:
    void settingsChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight) override;

protected:
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    // Back inside the scene rectangle (origin taken as 0), rotation ignored.
    void keepInScene();

    QGraphicsColorizeEffect* colorEffect_;
    bool effectInstalled_ = false;
    // Hands the row changes of the model to this text; goes with the model.
    QPointer<maps::details::MapItemChangeHub> changeHub_;
};
