// GraphicsMapView: the graphics view a floor-plan map is drawn in. One map image is the scene's background
// (its rectangle is the scene rectangle, in image pixels) and one scene item stands above it for each map
// item row the owner adds: device icons and targets, polygons and texts, made by MapItemFactory. Rows keep
// their outline ("Points") relative to the image (x / width, y / height); the view hands everything out in
// that form. It turns its items' signals into signals that carry the map item's uid.
//
//   view->setBackgroundImage(image);          // clears the scene: the owner adds the rows again
//   for (const QModelIndex& row : rows) view->addItem(row, true);
//   connect(view, &GraphicsMapView::handleItemMoved, editor, &Editor::storePoints);
//
// Rows still in the old view-pixel form ("HasConversion") are converted once, when added with convertLegacy,
// and their new points are reported with handleItemMoved before the item exists. UI thread only.
#pragma once

#include "client/widgets/graphics/zoom_graphics_view.h"

#include <QImage>
#include <QModelIndex>
#include <QPolygonF>
#include <QString>

class QGraphicsPixmapItem;
class QGraphicsSceneHoverEvent;
class QGraphicsSceneMouseEvent;
class QDragEnterEvent;

class GraphicsMapView : public QCustomGraphicsViewWithZoom {
    Q_OBJECT

public:
    static constexpr int kMapItemConfigType = 11;

    explicit GraphicsMapView(QWidget* parent = nullptr);
    ~GraphicsMapView() override;

    // Clears the scene, then shows the image (nothing for a null image) and fits it to the view.
    void setBackgroundImage(const QImage& image);
    // Clears the scene and goes back to zoom step 0 and pan (0, 0) (the zoom only while visible).
    void clearMap();
    void setZoomAndPan(int panX, int panY, int zoomStep);
    // The scene item of the row; "SubType" 1 to 4, anything else makes none.
    void addItem(const QModelIndex& index, bool convertLegacy);
    // The scene item of the row's "Uid" goes; nothing when there is none.
    void removeItem(const QModelIndex& index);

    QGraphicsPixmapItem* background() const { return background_; }
    // The row's outline in scene coordinates, inside the scene (converted first, see above).
    QPolygonF itemPolygon(const QModelIndex& index, bool convertLegacy);

signals:
    void iconHoverEntered(const QString& uid);
    void targetHoverEntered(const QString& uid);
    void iconDoubleClicked(const QString& uid);
    void targetDoubleClicked(const QString& uid);
    void polygonDoubleClicked(const QString& uid);
    void handleItemDragged(const QString& uid);
    void handleItemRotated(const QString& uid, qreal angle);
    // The outline relative to the image.
    void handleItemMoved(const QString& uid, const QPolygonF& outline);

public slots:
    void iconHoverEntered(QGraphicsSceneHoverEvent* event);
    void targetHoverEntered(QGraphicsSceneHoverEvent* event);
    void iconDoubleClicked(QGraphicsSceneMouseEvent* event);
    void targetDoubleClicked(QGraphicsSceneMouseEvent* event);
    void polygonDoubleClicked(QGraphicsSceneMouseEvent* event);
    void handleItemDragged();
    void handleItemRotated();
    void handleItemMoved();

protected:
    // Drags never reach the scene.
    void dragEnterEvent(QDragEnterEvent* event) override;

private:
    // Points stored in pixels of the view as it was once shown become relative points; the row's
    // "HasConversion" is cleared and handleItemMoved reports them.
    void convertLegacyPoints(const QModelIndex& index, QPolygonF& points);

    QGraphicsPixmapItem* background_ = nullptr;  // Owned by the scene.
};
