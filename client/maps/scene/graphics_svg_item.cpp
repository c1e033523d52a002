#include "client/maps/scene/graphics_svg_item.h"

#include "client/config/controllers/config_ctrl_registry.h"
#include "client/maps/maps_resources.h"
#include "client/maps/scene/details/map_item_change_hub.h"
#include "client/views/config/abstract_base_model.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "common/base/strings/state_names.h"
#include "common/model/environment/client_environment.h"

#include <QAbstractItemModel>
#include <QColor>
#include <QCursor>
#include <QFile>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QHash>
#include <QPainter>
#include <QPalette>
#include <QStyleOptionGraphicsItem>
#include <QSvgRenderer>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>

namespace status = vms_common::kova_core_client::status;

namespace {

// The icon files as read once: every rebuild of a drawing starts from the unedited text.
const QString& svgItemTemplate(const QString& fileName)
{
    static QHash<QString, QString> templates;
    auto found = templates.find(fileName);
    if (found == templates.end()) {
        QString text;
        QFile file(fileName);
        if (file.open(QIODevice::ReadOnly)) {
            text = QString::fromUtf8(file.readAll());
        }
        found = templates.insert(fileName, text);
    }
    return *found;
}

// The file, once the icons are registered (the base reads it while it is built).
const QString& svgItemWithResources(const QString& fileName)
{
    maps::ensureResources();
    return fileName;
}

}  // namespace

GraphicsSvgItem::GraphicsSvgItem(const QString& fileName, QGraphicsItem* parent)
    : QGraphicsSvgItem(svgItemWithResources(fileName), parent)
{
    handles_.setSelected(isSelected());
    setCursor(Qt::PointingHandCursor);
}

GraphicsSvgItem::~GraphicsSvgItem()
{
    // Neither the status list nor the model's changes may reach a half-destroyed item.
    unsubscribeAll();
    if (changeHub_) {
        changeHub_->remove(this);
    }
}

QString GraphicsSvgItem::iconFile(const QString& iconType)
{
    return QStringLiteral("%1%2.svg")
        .arg(QLatin1String(kIconFolder), iconType.isEmpty() ? QStringLiteral("target") : iconType);
}

void GraphicsSvgItem::applyEditMode()
{
    editMode = vms_common::kova_core_client::ClientEnvironment::instance().setupMode;
    setFlags(editMode ? ItemIsMovable | ItemIsSelectable | ItemSendsGeometryChanges : ItemIsSelectable);
    setAcceptHoverEvents(!editMode);
    handles_.setEditable(editMode);
}

QPointF GraphicsSvgItem::centerPoint() const
{
    return boundingRect().center();
}

QPolygonF GraphicsSvgItem::scenePolygon() const
{
    return QPolygonF(QRectF(pos(), size_));
}

void GraphicsSvgItem::setTransparency(int percent)
{
    setOpacity(percent / 100.0);
}

void GraphicsSvgItem::setColor(const QString& colour)
{
    color_ = colour;
    // Row texts come from the layouts text and from macros: only a colour's own name enters the SVG.
    if (!QColor::isValidColor(colour)) {
        return;
    }
    appliedColor_ = QColor(colour).name();
    reloadSvg();
}

void GraphicsSvgItem::setIconType(const QString& iconType)
{
    iconType_ = iconType;
    reloadSvg();
}

void GraphicsSvgItem::setAngle(double degrees)
{
    if (settingAngle_ || !std::isfinite(degrees)) {
        return;
    }
    settingAngle_ = true;
    const double normalized = normalizedAngle(degrees);
    if (normalized != angle_) {
        angle_ = normalized;
        reloadSvg();
        emit itemRotated();
    }
    settingAngle_ = false;
}

void GraphicsSvgItem::setSize(QSize size)
{
    prepareGeometryChange();
    size_ = QSizeF(size);
    handles_.refresh();
}

void GraphicsSvgItem::setGeometry(const QRectF& rect)
{
    prepareGeometryChange();
    setPos(rect.topLeft());
    size_ = rect.size();
    emit itemMoved();
    update();
}

void GraphicsSvgItem::connectSettings(int configType)
{
    QBaseConfigCtrl* controller = ConfigCtrlRegistry::instance().controller(configType);
    if (controller == nullptr || controller->configModel() == nullptr) {
        return;
    }
    changeHub_ = maps::details::MapItemChangeHub::of(controller->configModel());
    changeHub_->add(uid, this, this);
}

void GraphicsSvgItem::reloadSvg()
{
    QString text = svgItemTemplate(iconFile(iconType_));
    text.replace(QLatin1String("transform =\"rotate(0"),
                 QStringLiteral("transform =\"rotate(") + QString::number(angle_, 'g', 6));
    text.replace(QLatin1String("fill=\"#CCCCCC\""), QStringLiteral("fill=\"%1\"").arg(appliedColor_));
    auto loaded = std::make_unique<QSvgRenderer>();
    QXmlStreamReader reader(text);
    loaded->load(&reader);
    if (!loaded->isValid()) {
        return;
    }
    setSharedRenderer(loaded.get());
    renderer_ = std::move(loaded);
    svgText_ = text;
    update();
}

QRectF GraphicsSvgItem::boundingRect() const
{
    return QRectF(QPointF(0, 0), size_);
}

QPainterPath GraphicsSvgItem::shape() const
{
    QPainterPath path;
    const QSizeF diameter = size_ * kShapeFactor;
    const QPointF centre = boundingRect().center();
    path.addEllipse(QRectF(centre.x() - diameter.width() / 2, centre.y() - diameter.height() / 2, diameter.width(),
                           diameter.height()));
    return path;
}

void GraphicsSvgItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    // The edited drawing, or the unedited file until an edited text has loaded.
    if (QSvgRenderer* drawing = renderer(); drawing != nullptr && drawing->isValid()) {
        drawing->render(painter, boundingRect());
    }
    if (!isSelected()) {
        return;
    }
    if (!editMode) {
        // Operating, a click chooses the icon: a ring in the highlight colour around its circle says which.
        QPen ring(QColor(QStringLiteral("#C2CD23")), 2);
        ring.setCosmetic(true);
        painter->setPen(ring);
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(shape());
        return;
    }
    // The frame of Qt's own selected items.
    const QRectF rect = boundingRect();
    const QRectF unit = painter->transform().mapRect(QRectF(0, 0, 1, 1));
    if (qFuzzyIsNull(std::max(unit.width(), unit.height()))) {
        return;
    }
    const QRectF mapped = painter->transform().mapRect(rect);
    if (std::min(mapped.width(), mapped.height()) < 1) {
        return;
    }
    const QColor text = option->palette.windowText().color();
    const QColor contrast(text.red() > 127 ? 0 : 255, text.green() > 127 ? 0 : 255, text.blue() > 127 ? 0 : 255);
    painter->setPen(QPen(contrast, 0, Qt::SolidLine));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(rect);
    painter->setPen(QPen(option->palette.windowText(), 0, Qt::DashLine));
    painter->drawRect(rect);
}

void GraphicsSvgItem::settingsChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight)
{
    BaseGraphicsItem::settingsChanged(topLeft, bottomRight);
}

void GraphicsSvgItem::settingChanged(const QModelIndex& index)
{
    const QAbstractItemModel* model = index.model();
    if (model == nullptr) {
        return;
    }
    // The columns of the members the icon follows, found once per model.
    if (model != columns_.model) {
        columns_.model = model;
        columns_.iconType = columnIndex(model, QStringLiteral("IconType"));
        columns_.angle = columnIndex(model, QStringLiteral("Angle"));
        columns_.idleColor = columnIndex(model, QStringLiteral("IdleColor"));
        columns_.transparency = columnIndex(model, QStringLiteral("Transparency"));
        columns_.currentColor = columnIndex(model, QStringLiteral("CurrentColor"));
    }
    const int column = index.column();
    if (column == columns_.iconType) {
        iconType_ = index.data().toString();
        reloadSvg();
    } else if (column == columns_.angle) {
        setAngle(index.data().toInt());
    } else if (column == columns_.idleColor || column == columns_.currentColor) {
        setColor(index.data().toString());
    } else if (column == columns_.transparency) {
        setTransparency(index.data().toInt());
    }
}

void GraphicsSvgItem::showMember(const char* member)
{
    setCurrentColor(columnValue(QString::fromLatin1(member)).toString());
}

void GraphicsSvgItem::onStatusChanged(const status::Status* entry)
{
    if (entry == nullptr) {
        return;
    }
    switch (entry->type) {
    case status::kServerConnectionStatusType: {
        serverState_ = entry->value;
        if (serverState_ != kova::kServerOk) {
            showMember("DisconnectColor");
            return;
        }
        const std::string device = columnValue(QStringLiteral("DeviceUid")).toString().toUtf8().toStdString();
        deviceChanged(status::StatusList::get(status::kDeviceStatusType).find(device)->value);
        return;
    }
    case status::kDeviceStatusType:
        deviceChanged(entry->value);
        return;
    case status::kParkingBayStatusType:
        bayChanged(entry->value);
        return;
    default:
        return;
    }
}

void GraphicsSvgItem::deviceChanged(const std::string& state)
{
    deviceState_ = state;
    if (serverState_ != kova::kServerOk) {
        return;
    }
    if (deviceState_ != kova::kCameraNormal) {
        showMember("DisconnectColor");
        return;
    }
    const std::string reference = columnValue(QStringLiteral("Reference")).toString().toUtf8().toStdString();
    if (reference.empty()) {
        showMember("IdleColor");
        return;
    }
    bayChanged(status::StatusList::get(status::kParkingBayStatusType).find(reference)->value);
}

void GraphicsSvgItem::bayChanged(const std::string& state)
{
    bayState_ = state;
    if (serverState_ != kova::kServerOk || deviceState_ != kova::kCameraNormal) {
        return;
    }
    showMember(bayState_ == kova::kBayOk ? "BayOkColor" : "BayOccupiedColor");
}

bool GraphicsSvgItem::hasNoPress() const
{
    return qFuzzyCompare(pressPosition_.x(), kNoPress) && qFuzzyCompare(pressPosition_.y(), kNoPress);
}

void GraphicsSvgItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    pressPosition_ = pos();
    dragModifiers_ = event->modifiers();
    if (editMode) {
        setCursor(Qt::SizeAllCursor);
    }
    handles_.setHidden(true);
    QGraphicsSvgItem::mousePressEvent(event);
}

void GraphicsSvgItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    pressPosition_ = QPointF(kNoPress, kNoPress);
    dragModifiers_ = Qt::NoModifier;
    if (editMode) {
        setCursor(Qt::PointingHandCursor);
    }
    handles_.setHidden(false);
    QGraphicsSvgItem::mouseReleaseEvent(event);
}

void GraphicsSvgItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (!editMode) {
        emit itemDragged();
        return;
    }
    dragModifiers_ = event->modifiers();
    QGraphicsSvgItem::mouseMoveEvent(event);
}

void GraphicsSvgItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    if (!editMode) {
        emit itemDoubleClicked(event);
    }
}

void GraphicsSvgItem::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    if (!editMode) {
        emit itemHoverEntered(event);
    }
}

void GraphicsSvgItem::hoverLeaveEvent(QGraphicsSceneHoverEvent*)
{
    if (!editMode) {
        showItemToolTip(QString());
    }
}

QPointF GraphicsSvgItem::constrainToAxis(QPointF position) const
{
    if (!(dragModifiers_ & Qt::ControlModifier) || hasNoPress()) {
        return position;
    }
    const int dx = static_cast<int>(position.x() - pressPosition_.x());
    const int dy = static_cast<int>(position.y() - pressPosition_.y());
    if (std::abs(dx) > std::abs(dy)) {
        position.setY(pressPosition_.y());
    } else {
        position.setX(pressPosition_.x());
    }
    return position;
}

QPointF GraphicsSvgItem::keepInScene(QPointF position) const
{
    if (scene() == nullptr) {
        return position;
    }
    const QRectF inside = scene()->sceneRect().adjusted(kSceneMargin, kSceneMargin, -kSceneMargin, -kSceneMargin);
    const QPolygonF corners(QRectF(QPointF(0, 0), size_));
    for (const QPointF& corner : corners) {
        const QPointF at = corner + position;
        if (inside.contains(at)) {
            continue;
        }
        const QPointF clamped(std::clamp(at.x(), inside.left(), std::max(inside.left(), inside.right())),
                              std::clamp(at.y(), inside.top(), std::max(inside.top(), inside.bottom())));
        position += clamped - at;
    }
    return position;
}

QVariant GraphicsSvgItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    switch (change) {
    case ItemPositionChange:
        return keepInScene(constrainToAxis(value.toPointF()));
    case ItemPositionHasChanged:
        emit itemMoved();
        break;
    case ItemSelectedHasChanged:
        handles_.setSelected(value.toBool());
        break;
    case ItemRotationHasChanged:
        emit itemRotated();
        break;
    default:
        break;
    }
    return QGraphicsSvgItem::itemChange(change, value);
}
