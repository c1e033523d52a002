#include "client/maps/scene/map_item_factory.h"

#include "client/maps/scene/graphics_svg_item.h"
#include "client/maps/scene/graphics_text_item.h"
#include "client/widgets/graphics/polygon_item.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "common/link_records/status/server_status.h"
#include "common/model/environment/client_environment.h"

#include <QByteArray>
#include <QFont>
#include <QGraphicsTextItem>

namespace status = vms_common::kova_core_client::status;

namespace {

QString factoryText(const QModelIndex& row, const char* member)
{
    return columnData(row, std::string(member)).toString();
}

int factoryInt(const QModelIndex& row, const char* member)
{
    return columnData(row, std::string(member)).toInt();
}

QString factoryStartColour(const QModelIndex& row)
{
    const QString current = factoryText(row, "CurrentColor");
    return current.isEmpty() ? factoryText(row, "IdleColor") : current;
}

}  // namespace

GraphicsSvgItem* MapItemFactory::createSvgItem(const QModelIndex& row, const QPolygonF& outline,
                                               const QString& fileName)
{
    const QString uid = factoryText(row, "Uid");
    const QString iconType = factoryText(row, "IconType");
    const int transparency = factoryInt(row, "Transparency");
    const int angle = factoryInt(row, "Angle");
    const QString startColour = factoryStartColour(row);
    const std::string reference = factoryText(row, "Reference").toUtf8().toStdString();
    const std::string deviceUid = factoryText(row, "DeviceUid").toUtf8().toStdString();
    const std::string serverId = factoryText(row, "ServerId").toUtf8().toStdString();
    const QRectF box = outline.boundingRect();

    auto* item = new GraphicsSvgItem(fileName);
    item->uid = uid;
    item->index = QPersistentModelIndex(row);
    item->setIconType(iconType);
    item->setColor(startColour);
    item->setTransparency(transparency);
    item->setSize(QSize(static_cast<int>(box.width()), static_cast<int>(box.height())));
    item->setPos(box.left(), box.top());
    item->setAngle(angle);
    // Connected before subscribing: a subscription announces the state at once, and the colour it writes
    // into the row must reach the drawing.
    item->connectSettings(kMapItemConfigType);
    if (!vms_common::kova_core_client::ClientEnvironment::instance().setupMode) {
        if (!serverId.empty()) {
            item->subscribe(status::kServerConnectionStatusType, serverId);
        }
        if (!deviceUid.empty()) {
            item->subscribe(status::kDeviceStatusType, deviceUid);
        }
        if (!reference.empty()) {
            item->subscribe(status::kParkingBayStatusType, reference);
        }
    }
    item->applyEditMode();
    return item;
}

GraphicsTextItem* MapItemFactory::createTextItem(const QModelIndex& row, const QPolygonF& outline)
{
    const QString uid = factoryText(row, "Uid");
    const QString text = factoryText(row, "Text");
    const int transparency = factoryInt(row, "Transparency");
    const QString startColour = factoryStartColour(row);
    const QRectF box = outline.boundingRect();

    auto* item = new GraphicsTextItem();
    item->uid = uid;
    item->setPlainText(text);
    item->setPos(box.topLeft());
    item->setColor(startColour);
    item->setTransparency(transparency);
    // Qt refuses point sizes of 0 and below (and keeps the old size with a warning).
    if (box.height() > 0) {
        QFont font = item->font();
        font.setPointSizeF(box.height());
        item->setFont(font);
    }
    item->connectSettings(kMapItemConfigType);
    item->applyEditMode();
    return item;
}

GraphicsPolygonItem* MapItemFactory::createPolygonItem(const QModelIndex& row, const QPolygonF& outline)
{
    const QString uid = factoryText(row, "Uid");
    const QString text = factoryText(row, "Text");
    const QString currentText = factoryText(row, "CurrentText");
    const int transparency = factoryInt(row, "Transparency");
    const QString startColour = factoryStartColour(row);
    const QString font = factoryText(row, "Font");
    const QString fontColour = factoryText(row, "FontColor");
    const int fontSize = factoryInt(row, "FontSize");

    auto* item = new GraphicsPolygonItem();
    item->uid = uid;
    item->setColor(startColour);
    item->setTransparency(transparency);
    item->setPolygonFromScene(outline);
    item->label()->setPlainText(currentText.isEmpty() ? text : currentText);
    item->setLabelFontFamily(font);
    item->setLabelColor(fontColour);
    item->setLabelFontSize(fontSize);
    item->connectSettings(kMapItemConfigType);
    item->applyEditMode();
    return item;
}
