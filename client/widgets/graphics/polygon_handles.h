// The handles of a selected map polygon in setup mode, both child items of the polygon at (0, 0):
// PolygonNodes puts a square on every vertex (drag moves it, Control locks the axis, the scene keeps it 2
// units inside; double-click deletes it, a triangle keeps its points), PolygonLines an invisible band 4
// units wide along every edge (double-click inserts a vertex at the foot of the perpendicular). They change
// the polygon only through its replacePoint, insertPoint and removePoint. UI thread only.
#pragma once

#include <QGraphicsItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsRectItem>
#include <QList>

class GraphicsPolygonItem;

class PolygonNodes : public QGraphicsItem {
public:
    class Node : public QGraphicsRectItem {
    public:
        Node(PolygonNodes* container, int index, QPointF position);

        void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

        PolygonNodes* container;  // Not owned.
        int index;
        bool hidden = false;
        QPointF pressPos;

    protected:
        void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
        void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
        void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
        void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
        QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

    private:
        Qt::KeyboardModifiers dragModifiers_ = Qt::NoModifier;
    };

    explicit PolygonNodes(GraphicsPolygonItem* owner);
    ~PolygonNodes() override;

    void followPolygon(const QPolygonF& polygon);
    void syncFromOwner();
    void setNodesHidden(bool hidden);
    void movePoint(int index, QPointF point);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    const QList<Node*>& nodes() const { return nodes_; }
    GraphicsPolygonItem* owner() const { return owner_; }

private:
    QList<Node*> nodes_;
    bool updating_ = false;
    GraphicsPolygonItem* owner_;  // Not owned.
};

class PolygonLines : public QGraphicsItem {
public:
    class PolygonLine : public QGraphicsPolygonItem {
    public:
        PolygonLine(PolygonLines* container, int index, QPointF start, QPointF end);

        void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

        PolygonLines* container;  // Not owned.
        int index;
        QPointF start;
        QPointF end;

    protected:
        void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
        void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
        void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    };

    explicit PolygonLines(GraphicsPolygonItem* owner);
    ~PolygonLines() override;

    void rebuild(const QPolygonF& polygon);
    void syncFromOwner();

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    const QList<PolygonLine*>& lines() const { return lines_; }
    GraphicsPolygonItem* owner() const { return owner_; }

private:
    QList<PolygonLine*> lines_;
    GraphicsPolygonItem* owner_;  // Not owned.
};
