// How viewer panels move and resize inside their layout: every change of a panel's place or size goes
// through its handler, which keeps the panel inside its parent (the layout's container), applies a minimum
// size, snaps to the layout grid or to the edges of the neighbouring panels, and records in which
// directions the panel moved or grew, so the layout can scroll after it.
//
//   PanelPositioningHandler handler;          // a panel holds one by value
//   handler.widget = panel;
//   handler.minimumSize = QSize(120, 120);
//   handler.adjust = [layout](const QRect& proposed) { return layout->sizing().snapTargets(proposed); };
//   handler.gridSize = 10;
//   handler.setSnapToGrid(true);
//   handler.move(QPoint(23, 47), Qt::Key_unknown);   // a mouse drag: placed at (20, 50)
//
// Mouse drags pass Qt::Key_unknown, keyboard nudges (Shift resizes, Ctrl moves, with an arrow key) pass the
// arrow key. A handler compares with the position and size it applied last, not with the widget's present
// geometry, so the first change always applies. The direction flags are set here and cleared by the
// layout after it has read them.
//
// UI thread only.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>

class QKeyEvent;
class QWidget;

class PositioningHandler {
public:
    PositioningHandler() = default;
    PositioningHandler(const PositioningHandler&) = default;
    PositioningHandler& operator=(const PositioningHandler&) = default;
    // Not virtual: the handler is embedded by value and never deleted through this base.
    ~PositioningHandler() = default;

    // Width, then height, through the setters; false without a widget or a parent. True when either
    // changed.
    virtual bool resize(QSize size, int key);
    // x, then y, through the setters; false without a widget or a parent.
    virtual bool move(QPoint position, int key);
    // Shift with an arrow key resizes by one pixel, Ctrl with an arrow key moves by one pixel (Shift is
    // tested first); anything else is refused (false).
    virtual bool handleKeyEvent(QKeyEvent* event);

    // Each keeps the widget inside its parent and returns whether it changed the widget. They need a widget
    // with a parent (false otherwise).
    bool setX(int value);
    bool setY(int value);
    // At least minimumSize, at most the room from the widget's place to the parent's far edge (the room
    // wins).
    bool setWidth(int value);
    bool setHeight(int value);
    bool setPosition(QPoint position);
    bool setSize(QSize size);
    // Inclusive corners: width = right - left + 1.
    bool setGeometry(QRect geometry);

    QWidget* widget = nullptr;  // Not owned.
    QSize minimumSize{0, 0};
    // What the handler applied last.
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool movedUp = false;
    bool movedDown = false;
    bool movedLeft = false;
    bool movedRight = false;
    bool grewWider = false;
    bool grewNarrower = false;
    bool grewTaller = false;
    bool grewShorter = false;

protected:
    // The keyboard nudge with the given step in pixels.
    bool handleKeyStep(QKeyEvent* event, int step);
    bool hasParent() const;
};

// The edges a neighbouring panel offers to a proposed rectangle; 0 means that edge does not snap. Bottom
// and right are exclusive (the first row and column past the edge), so a panel snapped to the top of its
// neighbour ends right above it.
struct SnapEdges {
    int top = 0;
    int bottom = 0;
    int left = 0;
    int right = 0;
};

class PanelPositioningHandler : public PositioningHandler {
public:
    using Adjust = std::function<SnapEdges(const QRect& proposed)>;

    // Mouse moves and resizes snap to the neighbours' edges (through adjust), or, with grid snapping, both
    // mouse and keys snap to the grid: the nearest line, a value halfway going to the lower one. Keys never
    // snap to neighbours.
    bool resize(QSize size, int key) override;
    bool move(QPoint position, int key) override;
    // As the base, with a step of gridSize while grid snapping is on (nothing, false, with a grid of 0).
    bool handleKeyEvent(QKeyEvent* event) override;

    // Grid snapping on turns neighbour snapping off, and the other way round.
    void setSnapToGrid(bool on);

    bool snapToNeighbours = true;
    bool snapToGrid = false;
    int gridSize = 0;  // pixels; grid snapping needs a value above 0
    // The layout's neighbour snapping; without one nothing snaps to neighbours.
    Adjust adjust;

private:
    SnapEdges neighbourEdges(const QRect& proposed) const;
};
