// The motion tab: the mask grid painted with the mouse on the preview panel (cells, blocks, rotations, the
// picture's place in the panel), the request as the recording server reads it (typed in from the message:
// the camera's id, two day counts, 1200 cell bytes), the cells in the overlay list of the preview's display
// context, drawn over a frame at half transparency, and taken out of it again when the camera changes and
// when the tab goes.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QMouseEvent>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "client/search/search_bitmap_mask.h"
#include "client/search/search_motion_tab.h"
#include "client/viewer/panels/viewer_panel_video.h"
#include "client/widgets/video/video_widget.h"
#include "common/base/threads/thread_locks.h"
#include "common/link_records/requests/stream_requests.h"
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_engine/device_viewer_engine.h"
#include "common/media_engine/display_contexts.h"
#include "common/media_service/media_service.h"
#include "common/model/devices/device_settings.h"
#include "tests/search/search_test_support.h"
#include "tests/widgets/widgets_test_support.h"

#include "ui_search_motion_form.h"

namespace {

using namespace search_test;
namespace motion_engine = vms_common::kova_core_client;

// A media service that makes plain viewers (no chain) of a given picture size and camera angle, one per
// camera, each with a display context per panel output, as the client's does.
class MotionMediaService : public motion_engine::IMediaService {
public:
    std::shared_ptr<motion_engine::TDeviceViewer> start(vms_common::kova_core::StreamRequest& request) override
    {
        const auto key = std::make_tuple(request.serverId, request.deviceId);
        std::shared_ptr<motion_engine::TDeviceViewer> viewer = viewers[key].lock();
        if (!viewer) {
            viewer = std::make_shared<motion_engine::TDeviceViewer>(request.displayType);
            viewer->serverId = request.serverId;
            viewer->setDeviceId(request.deviceId);
            viewer->settings->CameraAngle->setInteger(angle);
            viewer->engine()->onVideoSize(pictureWidth, pictureHeight);
            viewers[key] = viewer;
            kept.push_back(viewer);
        }
        if (request.bitmapOutput) {
            viewer->addOutput(std::move(request.bitmapOutput), request.width, request.height);
        }
        return viewer;
    }
    void releaseDevice(uint64_t, int32_t, int32_t) override {}
    void enableAudio(uint64_t, int32_t, int32_t, bool) override {}
    void selectAudioViewer(const std::shared_ptr<motion_engine::TDeviceViewer>&) override {}
    void setPlaybackAudio(bool) override {}
    motion_engine::DateTimeRange getDateTimeRange() override { return {}; }

    std::map<std::tuple<uint64_t, int32_t>, std::weak_ptr<motion_engine::TDeviceViewer>> viewers;
    // Every viewer made stays alive here, so its contexts can be looked at after a panel let it go.
    std::vector<std::shared_ptr<motion_engine::TDeviceViewer>> kept;
    int32_t pictureWidth = 640;
    int32_t pictureHeight = 480;
    int32_t angle = 0;
};

// The panel position (logical pixels) at the middle of a cell as the mask lays it out on screen.
QPoint motionCellPoint(const TCtrlBitmapMask& mask, int column, int row, double ratio = 1.0)
{
    const vms_common::graphics::TRyxBitmapRectangle& cell = mask.cell(column, row);
    const double frame = std::round(ratio);
    const double x = (mask.areaLeft() + frame + (cell.left() + cell.right()) / 2.0) / ratio;
    const double y = (mask.areaTop() + frame + (cell.top() + cell.bottom()) / 2.0) / ratio;
    return QPoint(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
}

std::vector<size_t> motionMarked(const std::vector<uint8_t>& bytes)
{
    std::vector<size_t> marked;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != 0) {
            marked.push_back(i);
        }
    }
    return marked;
}

// A video panel without a media service, of a given size, with the mask attached and active.
class SearchMotionMask : public ::testing::Test, public widgets_test::WithApp {
protected:
    SearchMotionMask()
    {
        panel.resize(402, 302);
        mask.setPanel(&panel);
    }

    void drag(QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton)
    {
        widgets_test::press(&panel, from, button);
        widgets_test::move(&panel, to, button);
        widgets_test::release(&panel, to, button);
    }

    TfoViewerPanelVideo panel;
    TCtrlBitmapMask mask{40, 30};
};

TEST_F(SearchMotionMask, PressBeforeThePictureSizeCallsTheInactiveFunctionAndPaintsNothing)
{
    int inactive = 0;
    mask.onInactivePress = [&](TCtrlBitmapMask&) { ++inactive; };
    mask.setPicture(0, 480, 0);
    widgets_test::press(&panel, QPoint(100, 100));
    widgets_test::release(&panel, QPoint(100, 100));
    EXPECT_EQ(inactive, 1);
    EXPECT_TRUE(motionMarked(mask.mask).empty());
    EXPECT_FALSE(mask.active());
}

// The size of the picture often comes after the first frame: the press that lets the owner learn it (and
// so makes the editor active) paints already, and the drag that follows marks its block.
TEST_F(SearchMotionMask, TheFirstDragPaintsWhenItsPressMadeTheEditorActive)
{
    int inactive = 0;
    mask.onInactivePress = [&](TCtrlBitmapMask& self) {
        ++inactive;
        self.setPicture(400, 300, 0);
    };
    mask.setPicture(0, 0, 0);
    ASSERT_FALSE(mask.active());
    mask.setPicture(400, 300, 0);
    const QPoint from = motionCellPoint(mask, 3, 2);
    const QPoint to = motionCellPoint(mask, 5, 3);
    mask.setPicture(0, 0, 0);
    drag(from, to);
    EXPECT_EQ(inactive, 1);
    EXPECT_TRUE(mask.active());
    std::vector<size_t> expected;
    for (int r = 2; r <= 3; ++r) {
        for (int c = 3; c <= 5; ++c) {
            expected.push_back(static_cast<size_t>(r * 40 + c));
        }
    }
    EXPECT_EQ(motionMarked(mask.mask), expected);
}

TEST_F(SearchMotionMask, LeftDragMarksTheBlockAndDraggingBackShrinksIt)
{
    int changed = 0;
    mask.onChanged = [&](TCtrlBitmapMask&) { ++changed; };
    mask.setPicture(400, 300, 0);
    ASSERT_TRUE(mask.active());
    EXPECT_EQ(mask.areaWidth(), 400);
    EXPECT_EQ(mask.areaHeight(), 300);

    widgets_test::press(&panel, motionCellPoint(mask, 3, 2));
    widgets_test::move(&panel, motionCellPoint(mask, 1, 5), Qt::LeftButton);
    std::vector<size_t> expected;
    for (int r = 2; r <= 5; ++r) {
        for (int c = 1; c <= 3; ++c) {
            expected.push_back(static_cast<size_t>(r * 40 + c));
        }
    }
    EXPECT_EQ(motionMarked(mask.mask), expected);
    EXPECT_EQ(mask.cell(1, 5).transparency(), 50);
    EXPECT_EQ(mask.cell(4, 5).transparency(), 100);
    widgets_test::move(&panel, motionCellPoint(mask, 3, 2), Qt::LeftButton);
    widgets_test::release(&panel, motionCellPoint(mask, 3, 2));
    EXPECT_EQ(motionMarked(mask.mask), std::vector<size_t>{2 * 40 + 3});
    EXPECT_EQ(mask.cell(1, 5).transparency(), 100);
    EXPECT_EQ(changed, 1);
}

TEST_F(SearchMotionMask, RightDragFreesOnlyTheBlock)
{
    mask.setPicture(400, 300, 0);
    std::vector<uint8_t> all(1200, 1);
    mask.setMask(all);
    drag(motionCellPoint(mask, 10, 10), motionCellPoint(mask, 11, 12), Qt::RightButton);
    const std::vector<size_t> marked = motionMarked(mask.mask);
    EXPECT_EQ(marked.size(), 1200u - 6u);
    EXPECT_EQ(mask.mask[10 * 40 + 10], 0);
    EXPECT_EQ(mask.mask[12 * 40 + 11], 0);
    EXPECT_EQ(mask.mask[12 * 40 + 12], 1);
    EXPECT_EQ(mask.cell(11, 12).transparency(), 100);
}

TEST_F(SearchMotionMask, ReadOnlyIgnoresTheMouseButClearStillEmptiesIt)
{
    int changed = 0;
    mask.onChanged = [&](TCtrlBitmapMask&) { ++changed; };
    mask.setPicture(400, 300, 0);
    mask.setMask(std::vector<uint8_t>{1, 1});
    mask.readOnly = true;
    drag(motionCellPoint(mask, 20, 20), motionCellPoint(mask, 25, 25));
    EXPECT_EQ(motionMarked(mask.mask), (std::vector<size_t>{0, 1}));
    EXPECT_EQ(changed, 0);
    mask.clear();
    EXPECT_TRUE(motionMarked(mask.mask).empty());
    EXPECT_EQ(changed, 1);
}

TEST_F(SearchMotionMask, PointerOutsideThePicturePaintsTheBorderCells)
{
    // A picture wider than the panel's shape: bands above and below the area.
    mask.setPicture(800, 300, 0);
    EXPECT_EQ(mask.areaWidth(), 400);
    EXPECT_EQ(mask.areaHeight(), 150);
    EXPECT_EQ(mask.areaLeft(), 0);
    EXPECT_EQ(mask.areaTop(), 75);
    drag(QPoint(0, 0), QPoint(0, 0));
    EXPECT_EQ(motionMarked(mask.mask), std::vector<size_t>{0});
    drag(QPoint(401, 301), QPoint(401, 301));
    EXPECT_EQ(motionMarked(mask.mask), (std::vector<size_t>{0, 1199}));
}

TEST_F(SearchMotionMask, TallPictureLeavesBandsLeftAndRight)
{
    mask.setPicture(300, 600, 0);
    EXPECT_EQ(mask.areaWidth(), 150);
    EXPECT_EQ(mask.areaHeight(), 300);
    EXPECT_EQ(mask.areaLeft(), 125);
    EXPECT_EQ(mask.areaTop(), 0);
}

struct MotionRotationCase {
    int rotation;
    // The cell a press just inside the picture's top-left corner changes.
    int cornerColumn;
    int cornerRow;
};

class SearchMotionMaskRotation : public SearchMotionMask, public ::testing::WithParamInterface<MotionRotationCase> {};

TEST_P(SearchMotionMaskRotation, GridTurnsWithThePictureWhileTheBytesKeepTheCameraOrientation)
{
    const MotionRotationCase& param = GetParam();
    mask.setPicture(400, 300, param.rotation);
    drag(QPoint(2, 2), QPoint(2, 2));
    EXPECT_EQ(motionMarked(mask.mask),
              std::vector<size_t>{static_cast<size_t>(param.cornerRow * 40 + param.cornerColumn)});
    // Every cell, found at the middle of its own rectangle on screen, is the same cell: the layout and the
    // mouse agree for this rotation.
    for (int r = 0; r < 30; ++r) {
        for (int c = 0; c < 40; ++c) {
            int32_t column = -1;
            int32_t row = -1;
            const QPoint at = motionCellPoint(mask, c, r);
            ASSERT_TRUE(mask.cellAt(at.x(), at.y(), column, row));
            ASSERT_EQ(column, c) << "row " << r;
            ASSERT_EQ(row, r) << "column " << c;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rotations, SearchMotionMaskRotation,
                         ::testing::Values(MotionRotationCase{0, 0, 0}, MotionRotationCase{90, 39, 0},
                                           MotionRotationCase{180, 39, 29}, MotionRotationCase{270, 0, 29}));

// ---------------------------------------------------------------------------------------------------------
// The tab

const kova::TDateTime kMotionEarly("2024-05-01 09:00:00");
const kova::TDateTime kMotionLate("2024-05-01 10:00:00");

class SearchMotionTab : public ::testing::Test, public widgets_test::WithApp {
protected:
    SearchMotionTab()
    {
        service = std::make_shared<MotionMediaService>();
        cameras = cameraList({{7, 12, "Gate", "North"}, {9, 4, "Yard", "North"}});
    }

    // The tab shown with the cameras, the first one on the preview.
    void showTab(CtrlSearchMotion& tab)
    {
        tab.setMediaService(service);
        tab.setRequestSender(capture.sender());
        tab.form()->resize(800, 560);
        tab.form()->show();
        tab.form()->setDeviceList(cameras.get());
        tab.showSelectedDevice();
    }

    TfoViewerPanelVideo* preview(CtrlSearchMotion& tab) { return dynamic_cast<TfoViewerPanelVideo*>(tab.panel()); }

    // The overlay objects of the viewer's context for the panel's window (-1: no such context).
    static int overlayCount(const std::shared_ptr<motion_engine::TDeviceViewer>& viewer, WId window)
    {
        motion_engine::TDisplayContextList& contexts = viewer->displayContexts();
        kova::TReadLocker reader(*contexts.lock);
        const WinIdHandle handle(window);
        motion_engine::TDisplayContextItem* context = contexts.find(&handle);
        if (context == nullptr) {
            return -1;
        }
        kova::TReadLocker overlays(*context->overlayObjects.lock);
        return context->overlayObjects.Count();
    }

    void paintCells(CtrlSearchMotion& tab, const std::vector<std::pair<int, int>>& cells)
    {
        TfoViewerPanelVideo* panel = preview(tab);
        for (const auto& [column, row] : cells) {
            const QPoint at = motionCellPoint(tab.mask(), column, row, panel->devicePixelRatioF());
            widgets_test::press(panel, at);
            widgets_test::move(panel, at, Qt::LeftButton);
            widgets_test::release(panel, at);
        }
    }

    std::shared_ptr<MotionMediaService> service;
    std::unique_ptr<TDeviceSettingsList> cameras;
    RequestCapture capture;
    widgets_test::ScopedTimeZone zone{"Europe/Amsterdam"};
};

TEST_F(SearchMotionTab, AcceptsOnlyMotionSignals)
{
    CtrlSearchMotion tab;
    tab.setSearchedSpanUnbounded();
    EXPECT_TRUE(tab.acceptsSignal(serverSignal("Motion", 45000.5, 7, 12)));
    EXPECT_FALSE(tab.acceptsSignal(serverSignal("motion", 45000.5, 7, 12)));
    EXPECT_FALSE(tab.acceptsSignal(serverSignal("MotionStart", 45000.5, 7, 12)));
    // Every accepted signal is listed, whether or not it answers this search.
    tab.addSignal(serverSignal("Motion", 45000.5, 3, 99));
    kova::TReadLocker reader(tab.results()->rwLock);
    EXPECT_EQ(tab.results()->value.size(), 1u);
}

TEST_F(SearchMotionTab, RequestWithoutCameraOrSenderSendsNothing)
{
    CtrlSearchMotion tab;
    tab.setRequestSender(capture.sender());
    EXPECT_FALSE(tab.buildAndSendSearch());
    EXPECT_TRUE(capture.requests.empty());
    tab.form()->setDeviceList(cameras.get());
    tab.mask().setMask({1});
    tab.setRequestSender({});
    EXPECT_FALSE(tab.buildAndSendSearch());
    EXPECT_TRUE(capture.requests.empty());
}

// An area without a marked cell finds nothing: the tab says so and sends nothing, and the layout stops its
// running state at once.
TEST_F(SearchMotionTab, ASearchWithoutAMarkedAreaWarnsAndSendsNothing)
{
    CtrlSearchMotion tab;
    tab.setRequestSender(capture.sender());
    tab.form()->setDeviceList(cameras.get());
    BoxWatcher boxes;
    EXPECT_FALSE(tab.buildAndSendSearch());
    EXPECT_TRUE(capture.requests.empty());
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "Warning: No area is marked for this search. Drag over the camera's picture to mark it.");
    EXPECT_EQ(boxes.icons[0], QMessageBox::Warning);
    EXPECT_TRUE(boxes.frameless[0]);
}

TEST_F(SearchMotionTab, RequestHoldsTheCameraTheEarlierTimeFirstAndTwelveHundredCells)
{
    CtrlSearchMotion tab;
    tab.setRequestSender(capture.sender());
    tab.form()->setDeviceList(cameras.get());
    std::vector<uint8_t> marked(1200, 0);
    marked[41] = 1;
    tab.mask().setMask(marked);
    tab.form()->widgets()->cbDeviceList->setCurrentIndex(1);
    // The later time in the start field: the earlier still goes first.
    tab.setDateTimeRange(kMotionLate, kMotionEarly);
    ASSERT_TRUE(tab.buildAndSendSearch());
    ASSERT_EQ(capture.requests.size(), 1u);
    const SentRequest& sent = capture.requests[0];
    EXPECT_EQ(sent.serverId, 9u);
    EXPECT_EQ(sent.command, 0x400300E5u);
    const auto& items = sent.parsed->items();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(hex(fieldBytes(*sent.parsed, 0x110003)), "04000000");
    // 2024-05-01 09:00 UTC is day 45413.375: 0x40E62CAC00000000; 10:00 is 45413.41666...
    std::vector<double> times;
    for (const auto& item : items) {
        if (item.id == 0x40010002) {
            ASSERT_EQ(item.size, 8);
            double value = 0;
            std::memcpy(&value, item.data, 8);
            times.push_back(value);
        }
    }
    ASSERT_EQ(times.size(), 2u);
    EXPECT_DOUBLE_EQ(times[0], 45413.375);
    EXPECT_NEAR(times[1], 45413.0 + 10.0 / 24.0, 1e-9);
    const std::vector<uint8_t> cells = fieldBytes(*sent.parsed, 0x40030006);
    EXPECT_EQ(cells, marked);
    EXPECT_EQ(items[0].id, 0x110003u);
    EXPECT_EQ(items[3].id, 0x40030006u);
}

class SearchMotionTabAngle : public SearchMotionTab, public ::testing::WithParamInterface<int> {};

TEST_P(SearchMotionTabAngle, CellsPaintedOnThePreviewReachTheRequestInCameraOrder)
{
    service->angle = GetParam();
    CtrlSearchMotion tab;
    showTab(tab);
    ASSERT_TRUE(tab.mask().active());
    paintCells(tab, {{0, 0}, {1, 1}, {39, 29}});
    ASSERT_TRUE(tab.buildAndSendSearch());
    ASSERT_EQ(capture.requests.size(), 1u);
    EXPECT_EQ(capture.requests[0].serverId, 7u);
    const std::vector<uint8_t> cells = fieldBytes(*capture.requests[0].parsed, 0x40030006);
    ASSERT_EQ(cells.size(), 1200u);
    EXPECT_EQ(motionMarked(cells), (std::vector<size_t>{0, 41, 1199}));
}

INSTANTIATE_TEST_SUITE_P(Angles, SearchMotionTabAngle, ::testing::Values(0, 90));

TEST_F(SearchMotionTab, CellsAreDrawnOverTheFrameAtHalfTransparency)
{
    CtrlSearchMotion tab;
    showTab(tab);
    TfoViewerPanelVideo* panel = preview(tab);
    const std::shared_ptr<motion_engine::TDeviceViewer> viewer = panel->viewer();
    ASSERT_TRUE(viewer);
    const WId window = panel->getWinIdHandle()->window();
    ASSERT_EQ(overlayCount(viewer, window), 1200);
    paintCells(tab, {{5, 5}});

    // The picture area as the engine draws the context's overlay list into it: grey, then the cells.
    const int width = tab.mask().areaWidth();
    const int height = tab.mask().areaHeight();
    ASSERT_GT(width, 40);
    ASSERT_GT(height, 30);
    const int stride = width * 3;
    std::vector<uint8_t> pixels(static_cast<size_t>(stride * height), 100);
    vms_common::graphics::RyxBitmap frame(pixels.data(), width, height, stride, vms_common::graphics::BGR24);
    {
        motion_engine::TDisplayContextList& contexts = viewer->displayContexts();
        kova::TReadLocker reader(*contexts.lock);
        motion_engine::TDisplayContextItem* context = contexts.find(panel->getWinIdHandle());
        ASSERT_NE(context, nullptr);
        kova::TReadLocker overlays(*context->overlayObjects.lock);
        for (vms_common::graphics::TRyxBitmapObject* object : context->overlayObjects) {
            object->draw(frame);
        }
    }
    QImage shot(pixels.data(), width, height, stride, QImage::Format_BGR888);
    widgets_test::saveScreenshot(
        shot.copy(), panel->devicePixelRatioF() > 1 ? "motion_mask_cells_x2" : "motion_mask_cells_x1", "search");

    const auto pixelAt = [&](const vms_common::graphics::TRyxBitmapRectangle& cell) {
        const int x = (cell.left() + cell.right()) / 2;
        const int y = (cell.top() + cell.bottom()) / 2;
        const uint8_t* p = pixels.data() + static_cast<size_t>(y * stride + x * 3);
        return std::vector<int>{p[0], p[1], p[2]};
    };
    // Marked: red over grey at 50 % (blue and green halved, red half way to 255).
    const std::vector<int> marked = pixelAt(tab.mask().cell(5, 5));
    EXPECT_NEAR(marked[0], 50, 2);
    EXPECT_NEAR(marked[1], 50, 2);
    EXPECT_NEAR(marked[2], 177, 2);
    EXPECT_EQ(pixelAt(tab.mask().cell(6, 5)), (std::vector<int>{100, 100, 100}));
    EXPECT_EQ(pixelAt(tab.mask().cell(39, 29)), (std::vector<int>{100, 100, 100}));
}

// Counts the hide events of the widget it watches.
class MotionHideCounter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        hides += event->type() == QEvent::Hide ? 1 : 0;
        return QObject::eventFilter(watched, event);
    }
    int hides = 0;
};

// The camera's picture size comes after the tab showed it (the first frame): the operator's first drag finds
// it at its press and marks the block, and the picture under the pointer stays shown throughout (hiding it
// in the middle of the press would take the rest of the drag from the editor).
TEST_F(SearchMotionTab, TheFirstDragAfterThePictureSizeCameMarksItsBlockWithThePictureShown)
{
    service->pictureWidth = 0;
    service->pictureHeight = 0;
    CtrlSearchMotion tab;
    showTab(tab);
    TfoViewerPanelVideo* panel = preview(tab);
    const std::shared_ptr<motion_engine::TDeviceViewer> viewer = panel->viewer();
    ASSERT_TRUE(viewer);
    ASSERT_FALSE(tab.mask().active());
    viewer->engine()->onVideoSize(640, 480);
    // The picture shows, as once the stream's first frame came (the stand-in's viewer sends none).
    panel->videoWidget()->show();
    ASSERT_TRUE(panel->videoWidget()->isVisible());
    MotionHideCounter counter;
    panel->videoWidget()->installEventFilter(&counter);
    // Where cells (3, 2) and (5, 3) will lie: the same picture size laid out on a mask of its own.
    TCtrlBitmapMask layout(40, 30);
    layout.setPanel(panel);
    layout.setPicture(640, 480, 0);
    const qreal ratio = panel->devicePixelRatioF();
    const QPoint from = motionCellPoint(layout, 3, 2, ratio);
    const QPoint to = motionCellPoint(layout, 5, 3, ratio);
    layout.setPanel(nullptr);
    tab.mask().setPanel(panel);
    widgets_test::press(panel, from);
    widgets_test::move(panel, to, Qt::LeftButton);
    widgets_test::release(panel, to);
    panel->videoWidget()->removeEventFilter(&counter);
    EXPECT_TRUE(tab.mask().active());
    EXPECT_EQ(counter.hides, 0) << "the picture stays shown under the drag";
    std::vector<size_t> expected;
    for (int r = 2; r <= 3; ++r) {
        for (int c = 3; c <= 5; ++c) {
            expected.push_back(static_cast<size_t>(r * 40 + c));
        }
    }
    EXPECT_EQ(motionMarked(tab.mask().mask), expected);
    EXPECT_EQ(overlayCount(viewer, panel->getWinIdHandle()->window()), 1200) << "the cells are drawn";
}

TEST_F(SearchMotionTab, CameraChangeMovesTheCellsAndKeepsTheMask)
{
    CtrlSearchMotion tab;
    showTab(tab);
    TfoViewerPanelVideo* panel = preview(tab);
    const WId window = panel->getWinIdHandle()->window();
    const std::shared_ptr<motion_engine::TDeviceViewer> first = panel->viewer();
    ASSERT_TRUE(first);
    paintCells(tab, {{2, 3}});
    tab.form()->widgets()->cbDeviceList->setCurrentIndex(1);
    const std::shared_ptr<motion_engine::TDeviceViewer> second = panel->viewer();
    ASSERT_TRUE(second);
    ASSERT_NE(first, second);
    EXPECT_LE(overlayCount(first, window), 0);
    EXPECT_EQ(overlayCount(second, window), 1200);
    EXPECT_EQ(motionMarked(tab.mask().mask), std::vector<size_t>{3 * 40 + 2});
}

TEST_F(SearchMotionTab, TabGoingTakesItsCellsOutOfTheContextThatStays)
{
    // The form stays with its host (as with the host form's tab widget), so the panel keeps its viewer and
    // context after the tab is gone: the list must not point at the cells any more.
    QWidget host;
    std::shared_ptr<motion_engine::TDeviceViewer> viewer;
    WId window = 0;
    {
        CtrlSearchMotion tab;
        tab.form()->setParent(&host);
        host.resize(800, 560);
        host.show();
        showTab(tab);
        viewer = preview(tab)->viewer();
        ASSERT_TRUE(viewer);
        window = preview(tab)->getWinIdHandle()->window();
        ASSERT_EQ(overlayCount(viewer, window), 1200);
    }
    EXPECT_EQ(overlayCount(viewer, window), 0);
}

TEST_F(SearchMotionTab, PressWhileTheSizeIsUnknownAttachesTheMaskAgain)
{
    service->pictureWidth = 0;
    CtrlSearchMotion tab;
    showTab(tab);
    TfoViewerPanelVideo* panel = preview(tab);
    const std::shared_ptr<motion_engine::TDeviceViewer> viewer = panel->viewer();
    ASSERT_TRUE(viewer);
    EXPECT_FALSE(tab.mask().active());
    viewer->engine()->onVideoSize(640, 480);
    // The press that attaches the mask paints the cell under it.
    const QPoint middle(panel->width() / 2, panel->height() / 2);
    widgets_test::press(panel, middle);
    widgets_test::release(panel, middle);
    ASSERT_TRUE(tab.mask().active());
    int32_t column = -1;
    int32_t row = -1;
    ASSERT_TRUE(tab.mask().cellAt(middle.x(), middle.y(), column, row));
    EXPECT_EQ(motionMarked(tab.mask().mask),
              std::vector<size_t>{static_cast<size_t>(row) * 40 + static_cast<size_t>(column)});
    paintCells(tab, {{0, 0}});
    EXPECT_EQ(motionMarked(tab.mask().mask),
              (std::vector<size_t>{0, static_cast<size_t>(row) * 40 + static_cast<size_t>(column)}));
}

}  // namespace
