// What the timeline views' tests stand the views on: a small panel that implements the three handler
// interfaces as the timeline panel does (values clamped into the range, the views repainted, a pixel table of
// W + 401 columns around the playback moment, the zoom steps, the shared vertical scroll bar) and records
// what the views asked of it; and the views' pixels as the window system holds them.
//
//   TimelineTestPanel panel;
//   panel.state.rangeStart = ...;
//   auto& ribbon = panel.makeRibbon(600, 56);   // a top-level window of that size, shown and exposed
//   QImage pixels = panel.grab(ribbon.findChild<QWidget*>("timeRibbon"));
//   EXPECT_EQ(probe(pixels, 300, 5), QColor(0x9A, 0x12, 0x0B));   // logical pixel, any scale factor
#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "client/viewer/timeline/timeline_camera_detail_view.h"
#include "client/viewer/timeline/timeline_camera_list_view.h"
#include "client/viewer/timeline/timeline_date_time_ribbon_view.h"
#include "client/viewer/timeline/timeline_time_axis.h"
#include "client/viewer/timeline/timeline_view_handlers.h"
#include "client/viewer/timeline/timeline_view_state.h"
#include "client/views/timeline/timeline_picture_cache.h"
#include "common/server_link/timeline/timeline_cache_client.h"
#include "common/server_link/timeline/timeline_preprocessed_cache.h"
#include "tests/common/test_support.h"
#include "tests/fakes/fake_server_request_service.h"

// Colours named in failure messages.
inline void PrintTo(const QColor& colour, std::ostream* out)
{
    *out << colour.name().toStdString();
}

namespace timeline_test {

constexpr double kSecond = 1.0 / 86400.0;
// 2026-01-15 00:00 UTC.
constexpr double kJan15 = 46037.0;

class TimelineTestPanel : public IRibbonViewHandler, public ICameraListViewHandler, public ICameraDetailViewHandler {
public:
    // The zoom slider's scales, coarsest first.
    static constexpr int kScales[15] = {10800, 7200, 3600, 1800, 900, 600, 300, 120, 60, 30, 20, 10, 5, 2, 1};

    struct ExportCall {
        int active = 0;
        double start = 0;
        double end = 0;
    };

    TimelineTestPanel();
    ~TimelineTestPanel() override;

    // Each view alone in a top-level window of that size, shown and exposed.
    TimelineDateTimeRibbonView& makeRibbon(int width, int height);
    TimelineCameraListView& makeList(int width, int height);
    TimelineCameraDetailView& makeDetail(int width, int height);

    // A row of the timeline, lower-case search texts made from the name.
    TimelineCameraRow& addCamera(uint64_t serverId, int32_t deviceId, const std::string& name, double firstRecording);
    // Sets the zoom by the scale's slider index.
    void setScale(int scale);

    // The widget (a view's drawing surface) painted anew and its pixels as the window holds them (device pixels).
    QImage grab(QWidget* widget);

    // IRibbonViewHandler, ICameraDetailViewHandler
    void stepScale(Qt::KeyboardModifiers modifiers, int delta, QPoint position, bool& handled) override;
    void setCurrentDateTime(double utcDays) override;
    void setExportRange(int active, double start, double end) override;
    void determinePixelDateTimes() override;
    // ICameraListViewHandler
    void paintCameraList(QPaintEvent* event) override;
    void pressCameraList(int x, int y) override;
    void scrollCameraList(Qt::KeyboardModifiers modifiers, int delta, QPoint position, bool& handled) override;
    void refreshViews() override;
    void selectCamera(uint64_t serverId, int deviceId) override;
    void cameraDisplayChanged() override;
    // ICameraDetailViewHandler
    void paintCameraDetailView(QPaintEvent* event) override;
    void startCameraDetailDrag(int x, int y) override;
    void setVerticalScrollValue(int value) override;
    void setVerticalScrollRange(int maximum, int pageStep) override;
    void dragFinished() override;

    TimelineViewState state;
    TimelinePictureCache images;
    std::unique_ptr<TimelineDateTimeRibbonView> ribbon;
    std::unique_ptr<TimelineCameraListView> list;
    std::unique_ptr<TimelineCameraDetailView> detail;

    int zoomIndex = 4;  // scale 900
    int scrollValue = 0;
    int scrollMaximum = 0;
    int scrollPageStep = 0;
    bool playing = false;

    // What the views asked for.
    std::vector<double> positionsAsked;
    std::vector<ExportCall> exportsAsked;
    std::vector<std::pair<uint64_t, int>> camerasSelected;
    int refreshes = 0;
    int displayChanges = 0;
    int dragsStarted = 0;
    int dragsFinished = 0;
    int tableFills = 0;
    int paints = 0;  // paint notices of any view
    int pictureRefreshes = 0;

private:
    int axisWidth() const;
    void repaintViews();
};

// The day data the recording server sends, held by the real timeline cache client in a private folder; the
// detail view's data cache reads it from there.
struct TimelineDataFeed {
    TimelineDataFeed();
    // The server's answer for the camera's day of that kind, as the network thread hands it over.
    void deliver(uint64_t serverId, int32_t deviceId, const std::string& kind, int32_t day, const std::string& data);

    vexor::test::TempDir dir;
    vexor::fakes::RecordingRequestService service;
    vms_common::kova_core_client::TimelineCacheClient client;
};

// A "Motion" or "Audio" day: one byte per second, level for the seconds of each run [from, to).
struct LevelRun {
    int from = 0;
    int to = 0;
    int level = 0;
};
std::string levelDay(const std::vector<LevelRun>& runs);
// An "Event" day: the count, then per event its time and zero-terminated text.
std::string eventDay(const std::vector<std::pair<double, std::string>>& events);
// A "videotag" day: the count, then per tag its id, start, time, end, title and comment.
std::string videoTagDay(const std::vector<vms_common::kova_core_client::TimelineVideoTag>& tags);

// The colour of logical pixel (x, y) of a grab, at the grab's scale factor.
QColor probe(const QImage& pixels, const QWidget* widget, int x, int y);
// Saves a grab under <build>/screenshots/vexor_viewer/<name>.png; the path, "" when it failed.
std::string saveViewerScreenshot(const QImage& pixels, const std::string& name);
// The JPEG bytes of a picture.
std::string jpegBytes(const QImage& image);

}  // namespace timeline_test
