// GraphicsSvgItem: the device icon and target of a floor-plan map. It draws an SVG symbol whose colour and
// rotation are edited into the SVG text itself: the drawing's fills "#CCCCCC" take the item's colour and its
// group `transform ="rotate(0 750 750)"` the angle. Outside setup mode the icon follows the live state of its
// server (status kind 15, "ServerId"), device (3, "DeviceUid") and parking bay (13, "Reference") by writing
// the matching colour member of its row into the row's "CurrentColor"; the drawing follows "CurrentColor"
// through the model's change notifications. In setup mode it moves (Control locks the drag to one axis), is
// resized and rotated with handles, and stays 2 units inside the map.
//
//   auto* icon = new GraphicsSvgItem(":/mapIcons/images/map icons/camera.svg");
//   icon->uid = uid;
//   icon->index = row;                 // the item reads and writes its own row through it
//   icon->setIconType("camera");
//   icon->setColor("#C2CD23");
//   scene->addItem(icon);              // the scene owns it
//
// A colour reaches the SVG text only as the name (#rrggbb) of a valid colour; any other text leaves the
// drawing as it is. UI thread only (the status notifications included).
#pragma once

#include "client/widgets/graphics/base_graphics_item.h"
#include "client/widgets/graphics/resize_handles.h"
#include "common/link_records/status/status_list.h"

#include <QGraphicsSvgItem>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <climits>
#include <memory>
#include <string>

class QSvgRenderer;

namespace maps::details {
class MapItemChangeHub;
}

class GraphicsSvgItem : public QGraphicsSvgItem,
                        public BaseGraphicsItem,
                        public vms_common::kova_core_client::status::StatusObserver {
    Q_OBJECT

public:
    static constexpr const char* kIconFolder = ":/mapIcons/images/map icons/";
    static constexpr int kMapItemConfigType = 11;
    // The drawing's outer circle (radius 665.896 in a view box of 1500) as a share of the item's size.
    static constexpr double kShapeFactor = 0.8878613333333333;
    static constexpr double kSceneMargin = 2;
    static constexpr double kNoPress = INT_MAX;

    explicit GraphicsSvgItem(const QString& fileName, QGraphicsItem* parent = nullptr);
    ~GraphicsSvgItem() override;

    // ---- BaseGraphicsItem
    // Setup mode: movable, selectable, handles when selected, no hover; otherwise selectable with hover.
    void applyEditMode() override;
    QPointF centerPoint() const override;
    // The closed rectangle (position, size) in scene coordinates: five points.
    QPolygonF scenePolygon() const override;
    void setTransparency(int percent) override;
    void setColor(const QString& colour) override;
    // "IconType", "Angle", "IdleColor", "Transparency" and "CurrentColor".
    void settingChanged(const QModelIndex& index) override;

    // ---- StatusObserver
    void onStatusChanged(const vms_common::kova_core_client::status::Status* status) override;

    // The angle in [0, 360), written into the SVG text; a change emits itemRotated.
    virtual void setAngle(double degrees);
    // The rotate handle's entry.
    void rotateTo(double degrees) { setAngle(degrees); }
    void setIconType(const QString& iconType);
    void setSize(QSize size);
    // Position and size in scene coordinates (the resize handles); emits itemMoved.
    void setGeometry(const QRectF& rect);
    // Follows its own row (by "Uid", as it is now) in the configuration type's model; nothing without the
    // type's controller. Each call adds one more delivery of every change.
    void connectSettings(int configType);

    double angle() const { return angle_; }
    QString iconType() const { return iconType_; }
    QString color() const { return color_; }
    QSizeF size() const { return size_; }
    QPointF pressPosition() const { return pressPosition_; }
    const std::string& serverState() const { return serverState_; }
    const std::string& deviceState() const { return deviceState_; }
    const std::string& bayState() const { return bayState_; }
    // The edited SVG text last loaded into the drawing; empty before the first successful load.
    const QString& svgText() const { return svgText_; }
    HandlesController& handles() { return handles_; }

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // The SVG resource of an icon type ("target" for an empty one).
    static QString iconFile(const QString& iconType);

signals:
    void itemDoubleClicked(QGraphicsSceneMouseEvent* event);
    void itemHoverEntered(QGraphicsSceneHoverEvent* event);
    void itemDragged();
    void itemRotated();
    void itemMoved();

public slots:
    void settingsChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight) override;

protected:
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    // What the handles drive: this icon's rectangle and angle.
    class HandlesOwner : public IHandlesOwner {
    public:
        explicit HandlesOwner(GraphicsSvgItem& item) : item_(item) {}
        QGraphicsItem* graphicsItem() override { return &item_; }
        double rotation() const override { return item_.angle(); }
        void setRotation(double degrees) override { item_.rotateTo(degrees); }
        void setGeometry(double x, double y, double width, double height) override
        {
            item_.setGeometry(QRectF(x, y, width, height));
        }

    private:
        GraphicsSvgItem& item_;
    };

    void reloadSvg();
    // A proposed position with Control held during a drag: only the larger of the two moves counts (a tie
    // keeps the press position's x).
    QPointF constrainToAxis(QPointF position) const;
    // The proposed position moved so that the item's rectangle lies 2 units inside the scene rectangle.
    QPointF keepInScene(QPointF position) const;
    // Reads the member of the own row and writes it into "CurrentColor".
    void showMember(const char* member);
    void deviceChanged(const std::string& state);
    void bayChanged(const std::string& state);
    bool hasNoPress() const;

    QSizeF size_{100, 100};
    double angle_ = 0;
    QString iconType_;
    QString color_ = QStringLiteral("white");
    // The last valid colour, as #rrggbb: what the SVG text gets.
    QString appliedColor_ = QStringLiteral("#ffffff");
    QPointF pressPosition_{kNoPress, kNoPress};
    // The modifiers of the drag in progress (a position change carries none).
    Qt::KeyboardModifiers dragModifiers_ = Qt::NoModifier;
    std::unique_ptr<QSvgRenderer> renderer_;
    QString svgText_;
    std::string serverState_ = "ServerConnectionLost";
    std::string deviceState_ = "ConnectionLost";
    std::string bayState_ = "BayOk";
    // Per item, so that two panels showing one map both turn when one of them turns.
    bool settingAngle_ = false;
    // The columns settingChanged looks at, for the model they were found in (not owned).
    struct Columns {
        const QAbstractItemModel* model = nullptr;
        int iconType = -1;
        int angle = -1;
        int idleColor = -1;
        int transparency = -1;
        int currentColor = -1;
    };
    Columns columns_;
    // Hands the row changes of the model to this icon; goes with the model.
    QPointer<maps::details::MapItemChangeHub> changeHub_;
    HandlesOwner handlesOwner_{*this};
    // Declared last: its Handles child goes before the rest of the item.
    HandlesController handles_{&handlesOwner_};
};
