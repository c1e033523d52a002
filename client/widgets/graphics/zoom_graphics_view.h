// QCustomGraphicsViewWithZoom: the graphics view of the map editor, the map panels and the plate camera's
// perspective editor. It owns its scene, fits it to the view, zooms in wheel steps on a logarithmic scale
// (factor 2 ^ (level / 50), 6 levels a step, levels 0 to 1000), pans with the right mouse button, keeps one
// item selected and drawn above all others, and converts regions between scene coordinates and coordinates
// relative to the scene size (the stored form). UI thread only.
#pragma once

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPoint>
#include <QPolygonF>

class QGraphicsItem;

class QCustomGraphicsViewWithZoom : public QGraphicsView {
    Q_OBJECT

public:
    static constexpr int kWheelStep = 6;
    static constexpr double kRaisedZ = 2147483647.0;

    explicit QCustomGraphicsViewWithZoom(QWidget* parent = nullptr);
    ~QCustomGraphicsViewWithZoom() override;

    // Only while visible: the scale at which the whole scene fits, then the transform; no signal.
    void fitToView();
    // Only while visible: the level bounded to the view's range; a change applies and emits zoomFactorChanged.
    void setZoom(int level);
    // The transform for the current fit and zoom, without checks or signals.
    void applyZoom();
    void setPan(int horizontal, int vertical);

    QGraphicsItem* itemByUid(const QString& uid) const;
    QGraphicsItem* selectedItem() const;
    // The selected map item's uid; "-" when nothing or no map item is selected.
    QString selectedItemUid() const;
    // Deselects everything without running the selection handling.
    void deselectAll();
    void selectItem(const QString& uid);

    QPolygonF toRelative(const QPolygonF& polygon) const;
    QPolygonF toAbsolute(const QPolygonF& polygon) const;
    // Moved (not cut) into the view's scene rectangle; a polygon larger than the scene ends at 0.
    QPolygonF clampToScene(const QPolygonF& polygon) const;
    // A new rectangular region of pixelSize view pixels, as four corners relative to the scene size: around
    // position in scene coordinates, or from position as a point of the view (its top-left corner).
    QPolygonF makeRegion(QPointF position, QSizeF pixelSize, bool viewPosition) const;

    double fitScale() const { return fitScale_; }
    int zoomLevel() const { return zoomLevel_; }
    double zoomFactor() const { return zoomFactor_; }
    void setZoomRange(int minimum, int maximum);
    void setWheelZoom(bool on) { wheelZoom_ = on; }
    bool isPanning() const { return panning_; }

    // The item the selection handling raised last, shared by every view of the process; null once that
    // item is destroyed.
    static QGraphicsItem* raisedItem();

signals:
    void zoomFactorChanged(int level);
    void panChanged(int horizontal, int vertical);
    void mouseEntered(QEvent* event);
    void mouseLeaved(QEvent* event);
    void mouseMoved(QMouseEvent* event);
    void mousePressed(QMouseEvent* event);
    void mouseReleased(QMouseEvent* event);

protected slots:
    void selectionChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    double scale() const { return fitScale_ * zoomFactor_; }

    bool panning_ = false;
    QPoint lastPanPos_;
    double fitScale_ = 0.0;
    int zoomLevel_ = 0;
    double zoomFactor_ = 1.0;
    int minZoomLevel_ = 0;
    int maxZoomLevel_ = 1000;
    bool wheelZoom_ = true;
    QGraphicsScene scene_;
};
