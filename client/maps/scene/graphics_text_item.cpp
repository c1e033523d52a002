#include "client/maps/scene/graphics_text_item.h"

#include "client/config/controllers/config_ctrl_registry.h"
#include "client/maps/scene/details/map_item_change_hub.h"
#include "client/views/config/abstract_base_model.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "common/model/environment/client_environment.h"

#include <QAbstractItemModel>
#include <QColor>
#include <QGraphicsColorizeEffect>
#include <QGraphicsScene>

GraphicsTextItem::GraphicsTextItem() : QGraphicsTextItem(nullptr), colorEffect_(new QGraphicsColorizeEffect())
{
}

GraphicsTextItem::~GraphicsTextItem()
{
    if (changeHub_) {
        changeHub_->remove(this);
    }
    if (!effectInstalled_) {
        delete colorEffect_;
    }
}

void GraphicsTextItem::applyEditMode()
{
    editMode = vms_common::kova_core_client::ClientEnvironment::instance().setupMode;
    setFlags(editMode ? ItemIsMovable | ItemIsSelectable | ItemSendsGeometryChanges : ItemIsSelectable);
    setAcceptHoverEvents(!editMode);
}

QPointF GraphicsTextItem::centerPoint() const
{
    return boundingRect().center();
}

QPolygonF GraphicsTextItem::scenePolygon() const
{
    return QPolygonF(QRectF(pos(), QSizeF(boundingRect().width(), font().pointSizeF())));
}

void GraphicsTextItem::setAngle(int degrees)
{
    setRotation(degrees);
}

void GraphicsTextItem::setTransparency(int percent)
{
    setOpacity(percent / 100.0);
}

void GraphicsTextItem::setColor(const QString& colour)
{
    colorEffect_->setColor(QColor(colour));
    if (!effectInstalled_) {
        setGraphicsEffect(colorEffect_);
        effectInstalled_ = true;
    }
}

void GraphicsTextItem::connectSettings(int configType)
{
    QBaseConfigCtrl* controller = ConfigCtrlRegistry::instance().controller(configType);
    if (controller == nullptr || controller->configModel() == nullptr) {
        return;
    }
    changeHub_ = maps::details::MapItemChangeHub::of(controller->configModel());
    changeHub_->add(uid, this, this);
}

void GraphicsTextItem::settingsChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight)
{
    BaseGraphicsItem::settingsChanged(topLeft, bottomRight);
}

void GraphicsTextItem::settingChanged(const QModelIndex& index)
{
    const QAbstractItemModel* model = index.model();
    if (model == nullptr) {
        return;
    }
    if (index.column() == columnIndex(model, QStringLiteral("Text"))) {
        setPlainText(index.data().toString());
    } else if (index.column() == columnIndex(model, QStringLiteral("Angle"))) {
        setAngle(index.data().toInt());
    } else {
        BaseGraphicsItem::settingChanged(index);
    }
}

void GraphicsTextItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsTextItem::mouseMoveEvent(event);
    keepInScene();
}

void GraphicsTextItem::keepInScene()
{
    if (scene() == nullptr) {
        return;
    }
    const QRectF area = scene()->sceneRect();
    const QRectF bounds = boundingRect();
    if (x() < 0) {
        setPos(0, y());
    } else if (x() + bounds.x() + bounds.width() > area.width()) {
        setPos(area.width() - bounds.width(), y());
    }
    if (y() < 0) {
        setPos(x(), 0);
    } else if (y() + bounds.y() + bounds.height() > area.height()) {
        setPos(x(), area.height() - bounds.height());
    }
}

QVariant GraphicsTextItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // Reported, so that a text moved in the editor is stored where it now is.
    if (change == ItemPositionHasChanged) {
        emit itemMoved();
    }
    return QGraphicsTextItem::itemChange(change, value);
}
