// The transparent view that lies behind a layout's panels while the layout is edited: the snapping grid as
// a pattern of dots, or, with grid snapping off, guide lines along the edges of the neighbouring panels a
// dragged panel is about to snap to. Every layout owns one in its container widget:
//
//   grid->setParent(container);
//   grid->mousePressCallback = [this](QMouseEvent* event) { backgroundPressed(event); };
//   grid->setDesignSize(QSize(width, height));
//   grid->setGridSize(10);
//   grid->setSnapToGrid(true);
//   grid->setEditMode(true);                 // visible only in edit mode
//
// Scene coordinates are the container's pixels: the scene starts at the view's top-left corner and covers
// the larger of 2560 x 1600 and the layout's design size (layouts reach 5120 x 3200).
//
// renderLayoutThumbnails draws the two preview pictures of a layout row that the live menu's layout list
// shows ("thumbnail" and "thumbnail_hover"), from the layout and panel configuration controllers.
//
// UI thread only.
#pragma once

#include <QGraphicsView>
#include <QSize>

#include <functional>

class QColor;
class QGraphicsScene;
class QModelIndex;

class LayoutGrid : public QGraphicsView {
    Q_OBJECT

public:
    explicit LayoutGrid(QWidget* parent = nullptr);
    ~LayoutGrid() override;

    // The view is visible exactly while edit mode is on.
    void setEditMode(bool on);
    // Dots with snapping on, guide lines with it off; the grid is redrawn in grey.
    void setSnapToGrid(bool on);
    void setGridSize(int size);
    // The layout's design size: the scene grows beyond 2560 x 1600 to cover it.
    void setDesignSize(QSize size);
    // Only while guide lines are shown: a line of the colour across the whole scene, vertical at x or
    // horizontal at y.
    void addGuideLine(Qt::Orientation orientation, int coordinate, const QColor& color);
    void clearGuideLines();
    // Drops the dot pattern and, while the grid is shown, draws it anew in the colour.
    void drawGrid(const QColor& color);

    bool editMode() const { return editMode_; }
    bool showGrid() const { return showGrid_; }
    bool showGuideLines() const { return showGuideLines_; }
    int gridSize() const { return gridSize_; }
    // The scene's area in pixels.
    QSize sceneSize() const { return sceneSize_; }

    // Called for every mouse press on the view when set.
    std::function<void(QMouseEvent*)> mousePressCallback;

protected slots:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void updateVisibility();

    QGraphicsScene* gridScene_;  // Owned.
    bool editMode_ = false;
    bool showGrid_ = false;
    bool showGuideLines_ = true;
    int gridSize_ = 20;
    QSize sceneSize_;
};

// Renders the layout row's preview at the picture size twice, outlined in "#BBBBBB" into its member
// "thumbnail" and in "#C2CD23" into "thumbnail_hover" (PNG bytes, written to the layout controller's record
// model). The layout is scaled into the picture keeping its aspect, flush left and centred vertically; its
// panels are the panel controller's records under the row's uid. Nothing is rendered or stored for a
// layout without a positive "Width" and "Height", for an empty picture size, or without a layout
// controller.
void renderLayoutThumbnails(const QModelIndex& layoutRow, const QSize& pictureSize);
