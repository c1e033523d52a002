// GraphicsPolygonItem: a filled, labelled polygon of a floor-plan map, built from a row of the map-item
// configuration model and following that row's later changes. In setup mode it can be dragged (Control locks
// the drag to one axis; the item stays 2 units inside the scene), and while it is selected there its vertices
// and edges carry handles (PolygonEditController) that move, delete and insert points. UI thread only.
#pragma once

#include "client/widgets/graphics/base_graphics_item.h"

#include <QGraphicsPolygonItem>
#include <QObject>
#include <QPointF>

#include <climits>

class GraphicsPolygonItem;
class PolygonLines;
class PolygonNodes;
class QGraphicsTextItem;
class QGraphicsSceneMouseEvent;

// The "no press" mark of press positions.
constexpr double kNoPressCoordinate = INT_MAX;
bool isNoPress(QPointF position);

// Creates and removes the vertex and edge handles of its polygon: they exist while the polygon is enabled,
// selected and editable, and are hidden while the whole polygon is dragged.
class PolygonEditController {
public:
    explicit PolygonEditController(GraphicsPolygonItem* owner);
    ~PolygonEditController();
    PolygonEditController(const PolygonEditController&) = delete;
    PolygonEditController& operator=(const PolygonEditController&) = delete;

    void setEnabled(bool enabled);
    void setSelected(bool selected);
    void setHidden(bool hidden);
    void setEditable(bool editable);
    void update();
    // A copy of the polygon (item terms); the nodes follow it and the lines are rebuilt.
    void setPolygon(const QPolygonF& polygon);

    PolygonNodes* nodes() const { return nodes_; }
    PolygonLines* lines() const { return lines_; }

private:
    QPolygonF polygon_;
    GraphicsPolygonItem* owner_;  // Not owned.
    PolygonLines* lines_ = nullptr;  // Owned (a child item of the polygon).
    PolygonNodes* nodes_ = nullptr;  // Owned (a child item of the polygon).
    bool enabled_ = true;
    bool selected_ = false;
    bool hidden_ = false;
    bool editable_ = false;
};

class GraphicsPolygonItem : public QObject, public QGraphicsPolygonItem, public BaseGraphicsItem {
    Q_OBJECT

public:
    static constexpr int kMapItemConfigType = 11;

    explicit GraphicsPolygonItem(QGraphicsItem* parent = nullptr);
    ~GraphicsPolygonItem() override;

    void applyEditMode() override;
    QPointF centerPoint() const override;
    QPolygonF scenePolygon() const override;
    void setTransparency(int percent) override;
    void setColor(const QString& colour) override;

    void setPolygonFromScene(const QPolygonF& polygon);
    void applyPolygon(const QPolygonF& polygon);
    // Out-of-range indexes change nothing.
    void replacePoint(int index, QPointF point);
    void insertPoint(int index, QPointF point);
    // A polygon of three points keeps them.
    void removePoint(int index);
    void setLabelFontFamily(const QString& family);
    // Hexadecimal rrggbb, with or without one leading "#".
    void setLabelColor(const QString& colour);
    void setLabelFontSize(int points);
    // Follows the rows of the configuration type's model.
    void connectSettings(int configType);

    QString colour() const { return colour_; }
    double paintOpacity() const { return opacity_; }
    QGraphicsTextItem* label() const { return label_; }
    PolygonEditController& editController() { return editController_; }
    QPointF pressPos() const { return pressPos_; }

    // Keeps a handle alive until the event that removed it has been delivered, then deletes it.
    void deleteHandleLater(QGraphicsItem* handle);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

signals:
    void itemDoubleClicked(QGraphicsSceneMouseEvent* event);
    void itemRotated();
    void itemMoved();

public slots:
    void settingChanged(const QModelIndex& index) override;
    void settingsChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight) override;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    void deleteRemovedHandles();

    QString colour_ = QStringLiteral("#00FF00");
    double opacity_ = 1.0;
    PolygonEditController editController_;
    QGraphicsTextItem* label_;  // Child item.
    QPointF pressPos_{kNoPressCoordinate, kNoPressCoordinate};
    // The modifiers of the drag in progress (the position change itself carries none).
    Qt::KeyboardModifiers dragModifiers_ = Qt::NoModifier;
    QList<QGraphicsItem*> removedHandles_;  // Hidden children waiting for deleteRemovedHandles.
};
