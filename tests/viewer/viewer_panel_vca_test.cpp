// The analytics panel on real device viewers and display contexts: it reports itself as live, gives the
// picture's mouse to the shapes drawing until the dome mode takes it, registers the drawing's view with the
// controller's models, paints the shapes through its draw hook and resizes the drawing from the picture
// rectangle on the UI thread only. The last test feeds real pictures through the media service's engine
// threads while the UI thread resizes, hides and destroys the panels (meant for the thread sanitizer too).
#include "client/viewer/panels/viewer_panel_vca.h"

#include "client/viewer/layouts/panel_kinds.h"
#include "client/viewer/panels/panel_types.h"
#include "client/viewer/panels/panel_video_zoom.h"
#include "client/widgets/video/video_widget.h"
#include "common/base/models/generic_model.h"
#include "common/base/strings/state_names.h"
#include "common/base/threads/thread_locks.h"
#include "common/link_records/requests/stream_requests.h"
#include "common/link_records/status/status_list.h"
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/overlay/overlay_painter.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_engine/display_contexts.h"
#include "common/media_service/client_engine.h"
#include "common/media_service/media_service.h"
#include "common/media_service/media_service_client.h"
#include "common/model/analytics/messages/main_thread_calls.h"
#include "common/system/messages/message_poster.h"
#include "tests/common/test_support.h"
#include "tests/fakes/fake_bitmap_drawing.h"
#include "tests/fakes/fake_server_request_service.h"
#include "tests/media/media_test_streams.h"
#include "tests/media_engine/picture_message_support.h"
#include "tests/viewer/layouts_test_support.h"
#include "tests/viewer/viewer_panels_test_support.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

using namespace layouts_test;
using namespace panels_test;
namespace engine = vms_common::kova_core_client;
using engine::TDeviceViewer;

namespace {

// The UI thread's side of invokeInMainThread for these tests: the keys wait in a queue of our own (a
// std::mutex the thread sanitizer sees; Qt's event queue is not instrumented) until the test's thread runs
// them. Other posts are taken and dropped.
class VcaUiCalls : public MessagePoster {
public:
    VcaUiCalls()
    {
        setMessagePoster(this);
        vms_common::kova_core::initPendingCalls();
    }
    ~VcaUiCalls() override
    {
        vms_common::kova_core::shutdownPendingCalls();
        setMessagePoster(nullptr);
    }
    bool postMessage(int code, uint64_t first, uint64_t, bool) override
    {
        if (code == vms_common::kova_core::kMainThreadCallMessage) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                keys_.push_back(first);
                ++posted_;
            }
            arrived_.notify_all();
        }
        return true;
    }
    bool postObject(int, const std::shared_ptr<void>&, bool) override { return true; }

    // Runs the calls queued so far on this thread; returns how many.
    int runQueued()
    {
        std::deque<uint64_t> keys;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            keys.swap(keys_);
        }
        for (uint64_t key : keys) {
            vms_common::kova_core::runPendingCall(key);
        }
        return static_cast<int>(keys.size());
    }
    // Runs queued calls and Qt's events until the condition holds; false after 20 s.
    bool runUntil(const std::function<bool()>& condition)
    {
        // Generous: a busy machine may take long to decode and paint; the wait ends with the condition.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            {
                std::unique_lock<std::mutex> lock(mutex_);
                arrived_.wait_for(lock, std::chrono::milliseconds(20), [&] { return !keys_.empty(); });
            }
            runQueued();
            QCoreApplication::processEvents();
        }
        return true;
    }
    int posted() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return posted_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<uint64_t> keys_;
    int posted_ = 0;
};

// The fake drawing with the calls the panel makes counted, and a model view that counts its updates.
class VcaDrawing : public vexor::fakes::FakeBitmapDrawing {
public:
    struct View : GenericView {
        void update(const GenericModel*) override { ++updates; }
        int updates = 0;
    };
    void setSize(int w, int h, double ratio) override
    {
        ++resizes;
        FakeBitmapDrawing::setSize(w, h, ratio);
    }
    GenericView* modelView() override { return &view; }

    int resizes = 0;
    View view;
};

// A shape controller with three models.
class VcaController : public IVcaObjects {
public:
    GenericModel* objectsModel() override { return &models[0]; }
    GenericModel* settingsModel() override { return &models[1]; }
    GenericModel* objectSettingsModel() override { return &models[2]; }
    std::array<GenericModel, 3> models;
};

// Makes plain viewers (no chain), one per camera and display type, and notes the requests.
class VcaMediaService : public engine::IMediaService {
public:
    std::shared_ptr<TDeviceViewer> start(vms_common::kova_core::StreamRequest& request) override
    {
        requests.emplace_back(request.displayType, request.statusOutput != nullptr);
        std::shared_ptr<TDeviceViewer> viewer = viewers[{request.deviceId, request.displayType}].lock();
        if (!viewer) {
            viewer = std::make_shared<TDeviceViewer>(request.displayType);
            viewer->serverId = request.serverId;
            viewer->setDeviceId(request.deviceId);
            viewers[{request.deviceId, request.displayType}] = viewer;
        }
        if (request.bitmapOutput) {
            viewer->addOutput(std::move(request.bitmapOutput), request.width, request.height);
        }
        if (request.statusOutput) {
            viewer->addStatusOutput(std::move(request.statusOutput));
        }
        return viewer;
    }
    void releaseDevice(uint64_t, int32_t, int32_t) override {}
    void enableAudio(uint64_t, int32_t, int32_t, bool) override {}
    void selectAudioViewer(const std::shared_ptr<TDeviceViewer>&) override {}
    void setPlaybackAudio(bool) override {}
    engine::DateTimeRange getDateTimeRange() override { return {}; }
    bool loginFlag() override { return true; }

    // Display type and whether a status output came along, per request.
    std::vector<std::pair<int, bool>> requests;
    std::map<std::pair<int32_t, int32_t>, std::weak_ptr<TDeviceViewer>> viewers;
};

class VcaPanelTest : public ::testing::Test, public WithApp {
protected:
    VcaPanelTest()
    {
        engine::status::StatusList::get(engine::status::kServerConnectionStatusType).set("12", kova::kServerOk, 15);
        container.resize(800, 600);
        service = std::make_shared<VcaMediaService>();
        drawing = std::make_shared<VcaDrawing>();
        panel = new TfoViewerPanelVca(&container, service, drawing);
        panel->setGeometry(0, 0, 400, 300);
    }
    ~VcaPanelTest() override
    {
        delete panel;
        popAllOverrideCursors();
    }

    void showWithCamera()
    {
        panel->setDeviceId(12, 3);
        container.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&container));
        ASSERT_TRUE(panel->viewer());
    }

    // What the render does for one frame: sets the picture rectangle it worked out and, holding the list's
    // shared lock and the context's own lock, calls the context's draw hook with the picture.
    bool renderFrame(vms_common::graphics::RyxBitmap& picture, int left, int top, int right, int bottom)
    {
        engine::TDisplayContextList& list = panel->viewer()->displayContexts();
        kova::TReadLocker reader(*list.lock);
        engine::TDisplayContextItem* item = list.find(panel->getWinIdHandle());
        if (item == nullptr) {
            return false;
        }
        kova::TWriteLocker writer(*item->lock);
        item->pictureLeft = left;
        item->pictureTop = top;
        item->pictureRight = right;
        item->pictureBottom = bottom;
        if (!item->drawCallback) {
            return false;
        }
        item->drawCallback(item, &picture);
        return true;
    }

    static void blackPicture(vms_common::graphics::RyxBitmap& picture, int width, int height)
    {
        picture.setFormat(vms_common::graphics::BGR24);
        picture.resize(width, height, false);
        picture.clear();
    }

    void wheel(int delta, QPoint at)
    {
        QWheelEvent event(QPointF(at), QPointF(panel->mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(panel, &event);
    }

    VcaUiCalls calls;
    // Outlives the panel, as the panel asks of a controller it is given.
    VcaController controller;
    QWidget container;
    std::shared_ptr<VcaMediaService> service;
    std::shared_ptr<VcaDrawing> drawing;
    TfoViewerPanelVca* panel = nullptr;
};

TEST_F(VcaPanelTest, ReportsItselfAsALivePanelAndAsksForLiveVideo)
{
    EXPECT_EQ(panelTypeMadeFor(30), 1);
    EXPECT_EQ(panel->getPanelType(), 1);
    EXPECT_EQ(panel->getStreamDisplayType(), 1);
    const TfoViewerPanelVideo& asVideo = *panel;
    EXPECT_EQ(asVideo.getStreamDisplayType(), 1);
    showWithCamera();
    ASSERT_EQ(service->requests.size(), 1U);
    EXPECT_EQ(service->requests[0], std::make_pair(1, true));
}

TEST_F(VcaPanelTest, TheShapesTakeThePictureMouseUntilTheDomeModeDoes)
{
    showWithCamera();
    VideoWidget* video = panel->videoWidget();
    const QPoint at(video->width() / 2, video->height() / 2);
    const double zoomBefore = panel->digitalZoom().state().zoom;

    // A new panel: the press on the picture reaches the shapes, the wheel zooms nothing.
    sendMouse(*video, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    sendMouse(*video, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(drawing->mouse.seen.size(), 2U);
    EXPECT_EQ(drawing->mouse.seen[0].type, QEvent::MouseButtonPress);
    EXPECT_EQ(drawing->mouse.seen[0].position, QPointF(at));
    wheel(120, video->geometry().center());
    EXPECT_DOUBLE_EQ(panel->digitalZoom().state().zoom, zoomBefore);

    // The dome mode: the panel's wheel works and the shapes see nothing.
    panel->setPtzMode(true);
    EXPECT_TRUE(panel->mouseEnabled);
    EXPECT_TRUE(panel->mouseInEditMode);
    sendMouse(*video, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    sendMouse(*video, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(drawing->mouse.seen.size(), 2U);
    wheel(120, video->geometry().center());
    EXPECT_NEAR(panel->digitalZoom().state().zoom, 1.1, 1e-6);

    // And back to the shapes.
    panel->setPtzMode(false);
    EXPECT_FALSE(panel->mouseEnabled);
    sendMouse(*video, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(drawing->mouse.seen.size(), 3U);
    const double zoomNow = panel->digitalZoom().state().zoom;
    wheel(120, video->geometry().center());
    EXPECT_DOUBLE_EQ(panel->digitalZoom().state().zoom, zoomNow);
}

TEST_F(VcaPanelTest, TheControllerModelsObserveTheDrawing)
{
    VcaController first;
    panel->setVcaObjects(&first);
    EXPECT_EQ(panel->model, &first.models[0]);
    EXPECT_EQ(drawing->source, &first);
    for (const GenericModel& model : first.models) {
        ASSERT_EQ(model.registeredViews().size(), 1U);
        EXPECT_EQ(model.registeredViews()[0], &drawing->view);
    }
    // Set again: still one registration per model.
    panel->setVcaObjects(&first);
    EXPECT_EQ(first.models[1].registeredViews().size(), 1U);

    // Another controller takes over: the first one's models let the view go.
    VcaController second;
    panel->setVcaObjects(&second);
    EXPECT_EQ(panel->model, &second.models[0]);
    EXPECT_EQ(drawing->source, &second);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(first.models[i].registeredViews().empty());
        EXPECT_EQ(second.models[i].registeredViews().size(), 1U);
    }
    panel->setVcaObjects(nullptr);
    EXPECT_EQ(panel->model, nullptr);
    EXPECT_EQ(drawing->source, nullptr);
    EXPECT_TRUE(second.models[0].registeredViews().empty());

    // A panel that goes takes the view out of the models it registered it with.
    panel->setVcaObjects(&second);
    delete panel;
    panel = nullptr;
    for (const GenericModel& model : second.models) {
        EXPECT_TRUE(model.registeredViews().empty());
    }
}

TEST_F(VcaPanelTest, EditableReachesTheDrawing)
{
    panel->setEditable(false);
    EXPECT_FALSE(drawing->editable);
    panel->setEditable(true);
    EXPECT_TRUE(drawing->editable);
}

TEST_F(VcaPanelTest, TheHookPaintsTheShapesAndQueuesOneRectangleCheckPerFrame)
{
    showWithCamera();
    panel->setVcaObjects(&controller);  // after the camera: the order does not matter
    calls.runQueued();
    const int postedBefore = calls.posted();

    vms_common::graphics::RyxBitmap picture;
    blackPicture(picture, 64, 40);
    ASSERT_TRUE(renderFrame(picture, 8, 6, 328, 246));
    EXPECT_EQ(drawing->draws, 1);
    // The fake's box, in red (the painter's fill blends 1 % of the black below), painted by the painter the
    // hook made on the frame.
    EXPECT_EQ(picture.pixel(20, 20) & 0x00FFFFU, 0U);
    EXPECT_GE(picture.pixel(20, 20) >> 16, 0xF0U);
    EXPECT_EQ(picture.pixel(60, 2), 0U);
    // Nothing reaches the drawing's size from the engine thread's side.
    EXPECT_EQ(drawing->resizes, 0);
    EXPECT_EQ(calls.posted(), postedBefore + 1);

    EXPECT_EQ(calls.runQueued(), 1);
    EXPECT_EQ(drawing->resizes, 1);
    EXPECT_EQ(drawing->width, 320);
    EXPECT_EQ(drawing->height, 240);
    EXPECT_EQ(drawing->devicePixelRatio, panel->screen()->devicePixelRatio());
    EXPECT_EQ(drawing->originLeft, 8);
    EXPECT_EQ(drawing->originTop, 6);
    EXPECT_EQ(panel->drawingSize(), QSize(320, 240));
    EXPECT_EQ(panel->drawingOrigin(), QPoint(8, 6));
    EXPECT_EQ(drawing->view.updates, 1);

    // Frames with the same rectangle queue checks that change nothing.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(renderFrame(picture, 8, 6, 328, 246));
    }
    EXPECT_EQ(calls.runQueued(), 3);
    EXPECT_EQ(drawing->resizes, 1);
    EXPECT_EQ(drawing->view.updates, 1);
    EXPECT_EQ(drawing->draws, 4);

    // A new origin with the same size counts as a change too; so does a new size.
    struct Step {
        QRect rect;
        QSize size;
        QPoint origin;
    };
    const std::vector<Step> steps = {{QRect(QPoint(0, 6), QPoint(319, 245)), {320, 240}, {0, 6}},
                                     {QRect(QPoint(0, 6), QPoint(199, 155)), {200, 150}, {0, 6}}};
    int expected = 1;
    for (const Step& step : steps) {
        ASSERT_TRUE(
            renderFrame(picture, step.rect.left(), step.rect.top(), step.rect.right() + 1, step.rect.bottom() + 1));
        calls.runQueued();
        ++expected;
        EXPECT_EQ(drawing->resizes, expected);
        EXPECT_EQ(QSize(drawing->width, drawing->height), step.size);
        EXPECT_EQ(QPoint(drawing->originLeft, drawing->originTop), step.origin);
        EXPECT_EQ(drawing->view.updates, expected);
    }
}

TEST_F(VcaPanelTest, WithoutAControllerTheDrawingIsResizedAndNoViewIsTold)
{
    showWithCamera();
    vms_common::graphics::RyxBitmap picture;
    blackPicture(picture, 32, 32);
    ASSERT_TRUE(renderFrame(picture, 0, 0, 400, 300));
    calls.runQueued();
    EXPECT_EQ(drawing->resizes, 1);
    EXPECT_EQ(drawing->view.updates, 0);
}

TEST_F(VcaPanelTest, ACheckThatArrivesAfterThePanelWentDoesNothing)
{
    showWithCamera();
    vms_common::graphics::RyxBitmap picture;
    blackPicture(picture, 32, 32);
    ASSERT_TRUE(renderFrame(picture, 0, 0, 200, 100));
    delete panel;
    panel = nullptr;
    // The hook left with the panel's display context; the drawing is still the test's.
    EXPECT_EQ(drawing.use_count(), 1);
    EXPECT_EQ(calls.runQueued(), 1);
    EXPECT_EQ(drawing->resizes, 0);
}

TEST_F(VcaPanelTest, EachCameraAndDrawingGetsAFreshHook)
{
    showWithCamera();
    std::weak_ptr<VcaDrawing> old = drawing;
    auto replacement = std::make_shared<VcaDrawing>();
    panel->setDrawing(replacement);
    drawing.reset();
    // The previous hook went, and with it the last reference to the old drawing.
    EXPECT_TRUE(old.expired());
    vms_common::graphics::RyxBitmap picture;
    blackPicture(picture, 64, 40);
    ASSERT_TRUE(renderFrame(picture, 0, 0, 100, 100));
    EXPECT_EQ(replacement->draws, 1);
    // The mouse follows the drawing.
    sendMouse(*panel->videoWidget(), QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(replacement->mouse.seen.size(), 1U);

    // Another camera: the hook of the new display context paints too.
    panel->setDeviceId(12, 4);
    ASSERT_TRUE(panel->viewer());
    EXPECT_EQ(panel->viewer()->deviceId(), 4);
    ASSERT_TRUE(renderFrame(picture, 0, 0, 100, 100));
    EXPECT_EQ(replacement->draws, 2);

    // No drawing: frames are left as they are.
    panel->setDrawing(nullptr);
    vms_common::graphics::RyxBitmap untouched;
    blackPicture(untouched, 64, 40);
    ASSERT_TRUE(renderFrame(untouched, 0, 0, 100, 100));
    EXPECT_EQ(untouched.pixel(20, 20), 0U);
    EXPECT_EQ(replacement->draws, 2);
}

// ---- Engine threads

// A drawing guarded by its own lock, as a shapes drawing is: painted on engine threads, resized on the UI
// thread.
class LockedVcaDrawing : public IBitmapDrawing {
public:
    void setSize(int w, int h, double) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        width = w;
        height = h;
    }
    void draw(vms_common::graphics::RyxBitmap&, vms_common::graphics::IPainter& painter) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++draws;
        painter.setPenColor(0xFF00FF);
        painter.setFillColor(0xFF00FF);
        // Opaque, so the screen shows the colour exactly.
        painter.setFillTransparency(0);
        painter.drawRect(2, 2, 12, 8, true);
    }
    void setObjects(IVcaObjects*) override {}
    void setEditable(bool) override {}
    void setOrigin(int, int) override {}
    void mousePressEvent(QMouseEvent*) override {}
    void mouseMoveEvent(QMouseEvent*) override {}
    void mouseReleaseEvent(QMouseEvent*) override {}
    void mouseDoubleClickEvent(QMouseEvent*) override {}

    int drawCount()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return draws;
    }
    QSize size()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return {width, height};
    }

    std::mutex mutex;
    int draws = 0;
    int width = 0;
    int height = 0;
};

// Real pictures of two cameras through the media service's engine: a 320 x 240 clip decoded, scaled and
// drawn by the engine's threads, the picture's queued calls run on this thread.
class VcaPanelThreads : public ::testing::Test, public WithApp {
protected:
    static constexpr int kCameras = 2;

    void SetUp() override
    {
        VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
        const std::string clip = vexor::test::media::ffmpegFile(ffmpeg, "vca_threads_320x240.h264",
                                                                {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25",
                                                                 "-frames:v", "30", "-c:v", "libx264", "-g", "10",
                                                                 "-bf", "0", "-pix_fmt", "yuv420p", "-f", "h264"});
        ASSERT_FALSE(clip.empty());
        frames = vexor::test::media::splitH264(vexor::test::readFile(clip));
        ASSERT_EQ(frames.size(), 30U);
        namespace status = vms_common::kova_core_client::status;
        status::StatusList::get(status::kServerConnectionStatusType).set("6", kova::kServerOk, 15);
        for (int camera = 1; camera <= kCameras; ++camera) {
            const std::string uid = "vca-threads-" + std::to_string(camera);
            requests.addDevice(6, camera, uid);
            status::StatusList::get(status::kDeviceStatusType).set(uid, kova::kCameraNormal, status::kDeviceStatusType);
        }
        service = std::make_shared<engine::ClientMediaService>(clientEngine, 0, requests);
    }

    // The clip's pictures, rounds times, for every camera (any thread).
    void feed(int rounds)
    {
        using namespace vexor::test::pictures;
        for (int round = 0; round < rounds; ++round) {
            for (const auto& frame : frames) {
                const std::string raw(frame->rawData(), frame->rawSize());
                for (int camera = 1; camera <= kCameras; ++camera) {
                    service->processImage(6, parsedMessage({int32Field(0x110003, camera), WireField{0x40010046, raw}}),
                                          1);
                }
            }
        }
    }

    VcaUiCalls calls;
    vexor::test::media::Frames frames;
    vexor::fakes::RecordingRequestService requests;
    engine::ClientEngine clientEngine{3};
    std::shared_ptr<engine::ClientMediaService> service;
};

TEST_F(VcaPanelThreads, TheShapesReachTheScreenOverThePicture)
{
    QWidget window;
    window.resize(820, 220);
    auto shapes = std::make_shared<LockedVcaDrawing>();
    TfoViewerPanelVca withShapes(&window, service, shapes);
    TfoViewerPanelVca without(&window, service);
    withShapes.setGeometry(0, 0, 400, 200);
    without.setGeometry(410, 0, 400, 200);
    withShapes.setDeviceId(6, 1);
    without.setDeviceId(6, 1);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(withShapes.viewer());
    ASSERT_EQ(withShapes.viewer(), without.viewer());

    std::thread feeder([&] { feed(1); });
    const bool drawn = calls.runUntil([&] {
        return shapes->drawCount() > 0 && !withShapes.drawingSize().isEmpty() &&
               withShapes.videoWidget()->framePaintCount() > 0 && without.videoWidget()->framePaintCount() > 0;
    });
    feeder.join();
    calls.runQueued();
    QCoreApplication::processEvents();
    ASSERT_TRUE(drawn);

    // A 4:3 picture in a 400 x 200 area: 267 x 200 (or 266), centred; the drawing was given that rectangle.
    const QSize size = withShapes.drawingSize();
    const QPoint origin = withShapes.drawingOrigin();
    EXPECT_EQ(size.height(), withShapes.outputHeight());
    EXPECT_NEAR(size.width(), withShapes.outputHeight() * 4.0 / 3.0, 1.0);
    EXPECT_NEAR(origin.x(), (withShapes.outputWidth() - size.width()) / 2.0, 1.0);
    EXPECT_EQ(shapes->size(), size);

    // The box lies 2 to 14 and 2 to 10 picture pixels from the picture's corner; the panel without shapes
    // shows the same camera's picture there.
    const QImage shown = withShapes.videoWidget()->grab().toImage();
    const QImage plain = without.videoWidget()->grab().toImage();
    // Frame pixels are device pixels; the pictures are read at logical points.
    const double ratio = withShapes.videoWidget()->devicePixelRatioF();
    const int x = static_cast<int>((origin.x() + 8) / ratio);
    const int y = static_cast<int>((origin.y() + 6) / ratio);
    EXPECT_FALSE(saveScreenshot(shown, "vca_panel_shapes").empty());
    EXPECT_FALSE(saveScreenshot(plain, "vca_panel_plain").empty());
    EXPECT_EQ(pixelAt(shown, x, y).name(), QStringLiteral("#ff00ff")) << x << "," << y;
    EXPECT_NE(pixelAt(plain, x, y).name(), QStringLiteral("#ff00ff"));
}

TEST_F(VcaPanelThreads, HooksOnEngineThreadsWhilePanelsChange)
{
    constexpr int kPanels = 4;
    QWidget window;
    window.resize(800, 400);
    std::vector<TfoViewerPanelVca*> panels(kPanels, nullptr);
    std::vector<std::shared_ptr<LockedVcaDrawing>> drawings(kPanels);
    VcaController controller;
    auto makePanel = [&](int index) {
        drawings[static_cast<size_t>(index)] = std::make_shared<LockedVcaDrawing>();
        auto* panel = new TfoViewerPanelVca(&window, service, drawings[static_cast<size_t>(index)]);
        panel->setGeometry((index % 2) * 400, (index / 2) * 200, 400, 200);
        panel->setVcaObjects(&controller);
        panel->setDeviceId(6, index % kCameras + 1);
        panel->show();
        panels[static_cast<size_t>(index)] = panel;
    };
    for (int i = 0; i < kPanels; ++i) {
        makePanel(i);
    }
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    std::atomic<bool> fed{false};
    std::thread feeder([&] {
        feed(12);
        fed.store(true);
    });
    int step = 0;
    while (!fed.load()) {
        const int index = step % kPanels;
        TfoViewerPanelVca* panel = panels[static_cast<size_t>(index)];
        switch (step % 5) {
        case 0:
            panel->resize(120 + step % 280, 90 + step % 110);
            break;
        case 1:
            panel->hide();
            break;
        case 2:
            panel->show();
            break;
        case 3:
            delete panel;
            makePanel(index);
            break;
        default:
            panel->setPtzMode(step % 2 == 0);
            break;
        }
        calls.runQueued();
        QCoreApplication::processEvents();
        ++step;
    }
    feeder.join();
    EXPECT_GT(step, 0);

    // Settled panels of one size: more pictures are painted with the shapes, and the queued checks size
    // every drawing to its picture.
    for (TfoViewerPanelVca* panel : panels) {
        panel->resize(400, 200);
        panel->show();
        panel->setDeviceId(6, panel->deviceId);
    }
    calls.runQueued();
    std::vector<int> before;
    for (const auto& drawing : drawings) {
        before.push_back(drawing->drawCount());
    }
    // Pictures keep coming until every panel has drawn again: a live step that is full drops pictures, so
    // one round alone may not reach every panel on a busy machine.
    std::atomic<bool> settled{false};
    std::thread last([&] {
        while (!settled.load()) {
            feed(1);
        }
    });
    const bool drawn = calls.runUntil([&] {
        for (size_t i = 0; i < drawings.size(); ++i) {
            if (drawings[i]->drawCount() <= before[i] || drawings[i]->size().isEmpty()) {
                return false;
            }
        }
        return true;
    });
    settled.store(true);
    last.join();
    calls.runQueued();
    EXPECT_TRUE(drawn);
    for (size_t i = 0; i < panels.size(); ++i) {
        // The picture keeps 4:3 inside the panel's video area.
        EXPECT_EQ(drawings[i]->size(), panels[i]->drawingSize());
        EXPECT_LE(panels[i]->drawingSize().width(), panels[i]->outputWidth());
        EXPECT_LE(panels[i]->drawingSize().height(), panels[i]->outputHeight());
    }
    for (TfoViewerPanelVca* panel : panels) {
        delete panel;
    }
}

}  // namespace
