// The left column of the timeline panel: one row per camera, level with the camera's bar in the detail
// view. A row shows an expander, the camera's name, four display toggles (motion, event, audio, video tags)
// and an information icon telling from which day on a kind of data exists, or a loader while the camera's
// timeline data loads. Clicking a row opens it (and closes every other) and tells the layout which camera
// the operator looks at; clicking a toggle shows or hides that kind for the camera.
//
// Rows come from the panel's TimelineViewState; the vertical scroll offset is the panel's scroll bar, shared
// with the detail view. Everything else goes through ICameraListViewHandler. Rows are painted into a back
// buffer 160 pixels taller than the label at each end; clicks and hovering use the regions of the last
// paint. UI thread only.
#pragma once

#include <QIcon>
#include <QImage>
#include <QPaintEvent>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ICameraListViewHandler;
class QMovie;
struct TimelineCameraRow;
struct TimelineViewState;
class Ui_TimelineCameraListView;

class TimelineCameraListView : public QWidget {
    Q_OBJECT

public:
    // Where an information icon was drawn, with its tooltip (label coordinates, bounds included).
    struct InfoRegion {
        int x1 = 0;
        int y1 = 0;
        int x2 = 0;
        int y2 = 0;
        QString text;
    };
    // Where a display toggle was drawn, and for which camera and kind.
    struct ToggleRegion {
        int x1 = 0;
        int y1 = 0;
        int x2 = 0;
        int y2 = 0;
        uint64_t serverId = 0;
        int32_t deviceId = 0;
        std::string kind;
    };

    // The handler and state are the panel's, not owned, and outlive the view.
    TimelineCameraListView(ICameraListViewHandler* handler, TimelineViewState* state, QWidget* parent = nullptr);
    ~TimelineCameraListView() override;

    // Paints the rows at the panel's vertical scroll value (from within the label's paint).
    void paintList(int scroll);
    // Opens the row at (x, y) and closes the others, or closes it when it was open; a toggle is left to
    // the click.
    void rowClicked(int x, int y, int scroll);
    // The loader animation runs while any row loads.
    void setLoading(bool anyLoading);
    bool loaderRunning() const;

    const std::vector<InfoRegion>& infoRegions() const { return infoRegions_; }
    const std::vector<ToggleRegion>& toggleRegions() const { return toggleRegions_; }

public slots:
    void cameraListPaint(QPaintEvent* event);
    void cameraListMouseDown(Qt::MouseButton button, int x, int y);
    void cameraListMouseWheel(Qt::KeyboardModifiers modifiers, int delta, QPoint position, bool& handled);
    void cameraListMouseMove(Qt::MouseButton button, int x, int y);
    void cameraListClicked();
    void repaintView();

private:
    // Lines for the kinds shown whose data begins after the camera's first recording.
    QString noDataText(TimelineCameraRow& row) const;
    void paintRow(QPainter& painter, TimelineCameraRow& row, int index, int y, int width, const QString& noData);

    ICameraListViewHandler* handler_;  // Not owned.
    TimelineViewState* state_;  // Not owned.
    std::unique_ptr<Ui_TimelineCameraListView> ui_;
    QPixmap backBuffer_;
    std::unique_ptr<QMovie> loadingAnimation_;
    std::vector<InfoRegion> infoRegions_;
    std::vector<ToggleRegion> toggleRegions_;
    QImage infoImage_;
    QImage motionOnImage_;
    QImage motionOffImage_;
    QImage eventOnImage_;
    QImage eventOffImage_;
    QImage audioOnImage_;
    QImage audioOffImage_;
    QIcon videoTagOnIcon_;
    QIcon videoTagOffIcon_;
};
