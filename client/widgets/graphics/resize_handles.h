// The resize and rotate handles of a map device icon in setup mode: Handles is a child item of the icon
// with seven squares on its corners and side midpoints and a rotate handle in the middle of its top edge;
// HandlesController, a member of the icon, creates and deletes it as the icon's state changes. A resize
// keeps the icon inside the scene (2 units from its edges) and, unless Control is held, its proportions; a
// size below 10 is raised to 10 first. Rotation snaps to 15 degrees with Control. UI thread only.
#pragma once

#include <QGraphicsItem>
#include <QGraphicsRectItem>
#include <QList>
#include <QPointF>
#include <QRectF>

// What the handles use of the icon they drive (the map's device icon implements it).
class IHandlesOwner {
public:
    virtual ~IHandlesOwner() = default;
    // The icon itself: its bounding rectangle, position, scene bounding rectangle and movable flag.
    virtual QGraphicsItem* graphicsItem() = 0;
    // The angle in [0, 360) last applied, in degrees.
    virtual double rotation() const = 0;
    virtual void setRotation(double degrees) = 0;
    // Position in the parent's coordinates and size.
    virtual void setGeometry(double x, double y, double width, double height) = 0;
};

class Handles : public QGraphicsItem {
public:
    enum HandleType {
        Top = 1,
        Bottom = 2,
        Left = 4,
        Right = 8,
        Rotate = 16,
    };
    static constexpr double kMinimumSize = 10;
    static constexpr double kSceneMargin = 2;

    class HandleItem : public QGraphicsRectItem {
    public:
        HandleItem(Handles* container, int type);

        void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

        bool hidden = false;
        int type;
        Handles* container;  // Not owned.

    protected:
        void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
        void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
        void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    };

    explicit Handles(IHandlesOwner* owner);
    ~Handles() override;

    // Lays the handles out on the icon's bounding rectangle and takes the icon's position and size.
    void reposition();

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    const QList<HandleItem*>& handles() const { return handles_; }
    // x, y the icon's position in its parent, width and height its size.
    QRectF geometry() const { return geometry_; }
    QRectF startGeometry() const { return startGeometry_; }

private:
    friend class HandleItem;
    void pressed(QGraphicsSceneMouseEvent* event);
    void released();
    void resize(int type, QPointF handlePos, Qt::KeyboardModifiers modifiers);
    void rotate(QPointF scenePos, Qt::KeyboardModifiers modifiers);
    void setHandlesHidden(bool hidden);

    QList<HandleItem*> handles_;
    QRectF geometry_;
    QRectF startGeometry_;
    bool updating_ = false;
    IHandlesOwner* owner_;  // Not owned.
    QPointF pressScenePos_;
    QPointF rotationCenter_;
    double startRotation_ = 0;
};

class HandlesController {
public:
    explicit HandlesController(IHandlesOwner* owner);
    ~HandlesController();
    HandlesController(const HandlesController&) = delete;
    HandlesController& operator=(const HandlesController&) = delete;

    void setEnabled(bool enabled);
    void setSelected(bool selected);
    void setEditable(bool editable);
    // Hidden while the icon itself is dragged; laid out again when it is shown.
    void setHidden(bool hidden);
    // After the icon's size changed.
    void refresh();
    void update();

    Handles* handles() const { return handles_; }

private:
    IHandlesOwner* owner_;  // Not owned.
    Handles* handles_ = nullptr;  // Owned (a child item of the icon).
    bool enabled_ = true;
    bool selected_ = false;
    bool hidden_ = false;
    bool editable_ = false;
};
