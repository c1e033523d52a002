#include "client/maps/scene/graphics_map_view.h"

#include "client/config/controllers/config_ctrl_registry.h"
#include "client/maps/scene/graphics_svg_item.h"
#include "client/maps/scene/graphics_text_item.h"
#include "client/maps/scene/map_item_factory.h"
#include "client/widgets/graphics/polygon_item.h"
#include "client/widgets/helpers/ui_helpers.h"

#include <QDragEnterEvent>
#include <QGraphicsPixmapItem>
#include <QPixmap>

GraphicsMapView::GraphicsMapView(QWidget* parent) : QCustomGraphicsViewWithZoom(parent)
{
}

GraphicsMapView::~GraphicsMapView() = default;

void GraphicsMapView::setBackgroundImage(const QImage& image)
{
    scene()->clear();
    background_ = nullptr;
    if (image.isNull()) {
        return;
    }
    background_ = new QGraphicsPixmapItem(QPixmap::fromImage(image));
    background_->setZValue(-1);
    background_->setTransformationMode(Qt::SmoothTransformation);
    scene()->addItem(background_);
    scene()->setSceneRect(QRectF(image.rect()));
    fitToView();
}

void GraphicsMapView::clearMap()
{
    scene()->clear();
    background_ = nullptr;
    setZoom(0);
    setPan(0, 0);
}

void GraphicsMapView::setZoomAndPan(int panX, int panY, int zoomStep)
{
    setZoom(zoomStep);
    setPan(panX, panY);
}

void GraphicsMapView::addItem(const QModelIndex& index, bool convertLegacy)
{
    if (!index.isValid()) {
        return;
    }
    // Before the kind is looked at: a row of any kind is converted.
    const QPolygonF outline = itemPolygon(index, convertLegacy);
    switch (columnData(index, std::string("SubType")).toInt()) {
    case 1: {
        GraphicsSvgItem* item = MapItemFactory::createSvgItem(
            index, outline, GraphicsSvgItem::iconFile(columnData(index, std::string("IconType")).toString()));
        connect(item, SIGNAL(itemDoubleClicked(QGraphicsSceneMouseEvent*)), this,
                SLOT(iconDoubleClicked(QGraphicsSceneMouseEvent*)));
        connect(item, SIGNAL(itemHoverEntered(QGraphicsSceneHoverEvent*)), this,
                SLOT(iconHoverEntered(QGraphicsSceneHoverEvent*)));
        connect(item, SIGNAL(itemDragged()), this, SLOT(handleItemDragged()));
        connect(item, SIGNAL(itemRotated()), this, SLOT(handleItemRotated()));
        connect(item, SIGNAL(itemMoved()), this, SLOT(handleItemMoved()));
        scene()->addItem(item);
        break;
    }
    case 2: {
        GraphicsSvgItem* item = MapItemFactory::createSvgItem(index, outline, GraphicsSvgItem::iconFile("target"));
        connect(item, SIGNAL(itemDoubleClicked(QGraphicsSceneMouseEvent*)), this,
                SLOT(targetDoubleClicked(QGraphicsSceneMouseEvent*)));
        connect(item, SIGNAL(itemHoverEntered(QGraphicsSceneHoverEvent*)), this,
                SLOT(targetHoverEntered(QGraphicsSceneHoverEvent*)));
        connect(item, SIGNAL(itemRotated()), this, SLOT(handleItemRotated()));
        connect(item, SIGNAL(itemMoved()), this, SLOT(handleItemMoved()));
        scene()->addItem(item);
        break;
    }
    case 3: {
        GraphicsPolygonItem* item = MapItemFactory::createPolygonItem(index, outline);
        connect(item, SIGNAL(itemDoubleClicked(QGraphicsSceneMouseEvent*)), this,
                SLOT(polygonDoubleClicked(QGraphicsSceneMouseEvent*)));
        connect(item, SIGNAL(itemMoved()), this, SLOT(handleItemMoved()));
        scene()->addItem(item);
        break;
    }
    case 4: {
        GraphicsTextItem* item = MapItemFactory::createTextItem(index, outline);
        connect(item, SIGNAL(itemMoved()), this, SLOT(handleItemMoved()));
        scene()->addItem(item);
        break;
    }
    default:
        break;
    }
}

void GraphicsMapView::removeItem(const QModelIndex& index)
{
    QGraphicsItem* item = itemByUid(columnData(index, std::string("Uid")).toString());
    if (item == nullptr) {
        return;
    }
    item->hide();
    scene()->removeItem(item);
    delete item;
}

QPolygonF GraphicsMapView::itemPolygon(const QModelIndex& index, bool convertLegacy)
{
    QPolygonF points = polygonFromText(columnData(index, std::string("Points")).toString());
    if (convertLegacy && columnData(index, std::string("HasConversion")).toBool()) {
        convertLegacyPoints(index, points);
    }
    return clampToScene(toAbsolute(points));
}

void GraphicsMapView::convertLegacyPoints(const QModelIndex& index, QPolygonF& points)
{
    if (background_ == nullptr) {
        return;
    }
    const QRectF box = points.boundingRect();
    points = makeRegion(box.topLeft(), box.size(), true);
    const QString uid = columnData(index, std::string("Uid")).toString();
    if (QBaseConfigCtrl* items = ConfigCtrlRegistry::instance().controller(kMapItemConfigType)) {
        items->setData(uid, "HasConversion", false, false, false);
    }
    emit handleItemMoved(uid, points);
}

void GraphicsMapView::iconHoverEntered(QGraphicsSceneHoverEvent*)
{
    if (const auto* item = qobject_cast<const GraphicsSvgItem*>(sender())) {
        emit iconHoverEntered(item->uid);
    }
}

void GraphicsMapView::targetHoverEntered(QGraphicsSceneHoverEvent*)
{
    if (const auto* item = qobject_cast<const GraphicsSvgItem*>(sender())) {
        emit targetHoverEntered(item->uid);
    }
}

void GraphicsMapView::iconDoubleClicked(QGraphicsSceneMouseEvent*)
{
    if (const auto* item = qobject_cast<const GraphicsSvgItem*>(sender())) {
        emit iconDoubleClicked(item->uid);
    }
}

void GraphicsMapView::targetDoubleClicked(QGraphicsSceneMouseEvent*)
{
    if (const auto* item = qobject_cast<const GraphicsSvgItem*>(sender())) {
        emit targetDoubleClicked(item->uid);
    }
}

void GraphicsMapView::polygonDoubleClicked(QGraphicsSceneMouseEvent*)
{
    if (const auto* item = qobject_cast<const GraphicsPolygonItem*>(sender())) {
        emit polygonDoubleClicked(item->uid);
    }
}

void GraphicsMapView::handleItemDragged()
{
    if (const auto* item = qobject_cast<const GraphicsSvgItem*>(sender())) {
        emit handleItemDragged(item->uid);
    }
}

void GraphicsMapView::handleItemRotated()
{
    if (const auto* item = qobject_cast<const GraphicsSvgItem*>(sender())) {
        emit handleItemRotated(item->uid, item->angle());
    }
}

void GraphicsMapView::handleItemMoved()
{
    const auto* item = dynamic_cast<const BaseGraphicsItem*>(sender());
    if (item != nullptr) {
        emit handleItemMoved(item->uid, toRelative(item->scenePolygon()));
    }
}

void GraphicsMapView::dragEnterEvent(QDragEnterEvent* event)
{
    event->ignore();
}
