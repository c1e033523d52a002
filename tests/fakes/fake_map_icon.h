// A map device icon as the resize handles see it: a rectangle item whose geometry and rotation the handles
// set, with its own handles controller.
#pragma once

#include "client/widgets/graphics/base_graphics_item.h"
#include "client/widgets/graphics/resize_handles.h"

#include <QBrush>
#include <QGraphicsRectItem>
#include <QPen>

namespace vexor::fakes {

class FakeMapIcon : public QGraphicsRectItem, public IHandlesOwner {
public:
    FakeMapIcon(QPointF position, QSizeF size) : QGraphicsRectItem(0, 0, size.width(), size.height()), controller(this)
    {
        setPos(position);
        setFlags(ItemIsMovable | ItemIsSelectable);
        // No outline: the bounding rectangle is the icon's size, as an SVG icon's is.
        setPen(Qt::NoPen);
        setBrush(QColor(40, 90, 160));
    }

    QGraphicsItem* graphicsItem() override { return this; }
    double rotation() const override { return angle; }
    void setRotation(double degrees) override
    {
        angle = normalizedAngle(degrees);
        QGraphicsRectItem::setRotation(angle);
    }
    void setGeometry(double x, double y, double width, double height) override
    {
        ++geometryChanges;
        setPos(x, y);
        setRect(0, 0, width, height);
        controller.refresh();
    }

    double angle = 0;
    int geometryChanges = 0;
    HandlesController controller;
};

}  // namespace vexor::fakes
