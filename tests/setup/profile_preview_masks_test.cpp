// The device half of the "Profiles" page: the preview picture requested per device and shown only for the
// current one, the editors put over the real preview panel's display context by the "Show masks:" choice,
// the masks sent at once on Clear, the exposure window stored without being sent.
#include "client/search/search_bitmap_mask.h"
#include "client/setup/profiles/exposure_window_editor.h"
#include "client/viewer/panels/viewer_panel_kinds.h"
#include "client/widgets/video/video_widget.h"
#include "common/link_records/requests/stream_requests.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_engine/device_viewer_engine.h"
#include "common/media_engine/display_contexts.h"
#include "common/media_service/media_service.h"
#include "common/model/analytics/settings/process_settings.h"
#include "tests/setup/profiles_admin_fakes.h"

#include <QBuffer>
#include <QImage>
#include <QTest>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>
#include <tuple>

namespace {

using namespace profiles_test;
namespace preview_engine = vms_common::kova_core_client;
using vms_common::kova_core::TProcessSettings;

// A media service that makes plain viewers (no chain) of a 640 x 480 picture, one per camera, each with a
// display context per panel output, as the client's does.
class ProfilesMediaService : public preview_engine::IMediaService {
public:
    // Gives one viewer per server and device: a second request for the same pair finds the first
    // viewer again and only adds its output to it. Indexing the map creates an empty weak pointer
    // for a new pair, whose lock yields null and so leads into the creating branch.
    std::shared_ptr<preview_engine::TDeviceViewer> start(vms_common::kova_core::StreamRequest& request) override
    {
        const auto key = std::make_tuple(request.serverId, request.deviceId);
        std::shared_ptr<preview_engine::TDeviceViewer> viewer = viewers[key].lock();
        if (!viewer) {
            viewer = std::make_shared<preview_engine::TDeviceViewer>(request.displayType);
            viewer->serverId = request.serverId;
            viewer->setDeviceId(request.deviceId);
            // No chain delivers frames here, so the picture size is told to the engine by hand.
            viewer->engine()->onVideoSize(640, 480);
            viewers[key] = viewer;
            kept.push_back(viewer);
        }
        // The output is moved out of the caller's request, which is why the request is taken by
        // non-const reference. A request without an output still gets its viewer.
        if (request.bitmapOutput) {
            viewer->addOutput(std::move(request.bitmapOutput), request.width, request.height);
        }
        return viewer;
    }
    void releaseDevice(uint64_t, int32_t, int32_t) override {}
    void enableAudio(uint64_t, int32_t, int32_t, bool) override {}
    void selectAudioViewer(const std::shared_ptr<preview_engine::TDeviceViewer>&) override {}
    void setPlaybackAudio(bool) override {}
    preview_engine::DateTimeRange getDateTimeRange() override { return {}; }

    std::map<std::tuple<uint64_t, int32_t>, std::weak_ptr<preview_engine::TDeviceViewer>> viewers;
    // Holds the strong references. The map has only weak ones, so without this list a viewer would
    // end with its last outside user and the next start would make a new one.
    std::vector<std::shared_ptr<preview_engine::TDeviceViewer>> kept;
};

// Encodes a plain one-colour picture in memory. The string is built from pointer and length
// because JPEG data contains zero bytes, at which a plain C string would end.
std::string previewJpeg(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// The device's number travels as the process id. Mode 1 is the default because the exposure window
// is drawn in that mode; the drag test passes 0 to see it disappear.
std::shared_ptr<TProcessSettings> previewSettingsOf(int deviceId, int exposureMode = 1)
{
    auto settings = std::make_shared<TProcessSettings>();
    settings->setProcessId(static_cast<uint32_t>(deviceId));
    settings->cameraExposureMode()->setInteger(exposureMode);
    return settings;
}

class ProfilePreviewMasks : public ProfilesCtrlFixture {
protected:
    // Device 3 of the given type on the preview (a viewer of the fake service), profile row 1.
    void startPreview(const std::string& type = "Arecont")
    {
        // The service has to be in place before a device is chosen, because choosing one is what
        // makes the panel ask for its viewer.
        ctrl->preview().previewPanel().mediaService = service;
        startWithDevice(1, type);
        form->previewHost.resize(402, 302);
        form->previewHost.show();
        // The overlay is looked up by the panel's window handle, so the host is on screen before
        // the device is chosen for the checks.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form->previewHost));
        ctrl->deviceChosen("uid-3");
        ASSERT_TRUE(ctrl->preview().previewPanel().viewer());
    }

    // The objects of the preview's display context (-1: no context).
    int overlayCount()
    {
        TfoViewerPanelLive& panel = ctrl->preview().previewPanel();
        const std::shared_ptr<preview_engine::TDeviceViewer> viewer = panel.viewer();
        if (!viewer || panel.getWinIdHandle() == nullptr) {
            return -1;
        }
        // The list's lock is taken first and the context's object lock second, and the first is
        // held to the end, since the context found belongs to the list. The drawing thread in the
        // last test takes them in the same order.
        preview_engine::TDisplayContextList& contexts = viewer->displayContexts();
        kova::TReadLocker reader(*contexts.lock);
        preview_engine::TDisplayContextItem* context = contexts.find(panel.getWinIdHandle());
        if (context == nullptr) {
            return -1;
        }
        kova::TReadLocker objects(*context->overlayObjects.lock);
        return context->overlayObjects.Count();
    }

    std::shared_ptr<ProfilesMediaService> service = std::make_shared<ProfilesMediaService>();
};

TEST_F(ProfilePreviewMasks, ChoosingADeviceAsksForOnePreviewPictureAndOneSettingsRequest)
{
    startWithDevice(1);
    // Starting with a device already asks for pictures and settings, so both records are emptied
    // to count only what the one choice below causes.
    pictureRequests.clear();
    selections.clear();
    ctrl->deviceChosen("uid-4");
    ASSERT_EQ(pictureRequests.size(), 1u);
    const ProfilesSentPacket& request = pictureRequests[0];
    EXPECT_EQ(request.fieldIds, (std::vector<uint32_t>{0x110003, 0x40010029, 0x401100F2, 0x401100F3}));
    // The chosen device's number goes in 0x110003. The 381 and 215 further down are also the width
    // and height of the picture handed to the views in the next test.
    EXPECT_EQ(request.ints.at(0x110003), 4);
    EXPECT_EQ(request.ints.at(0x40010029), 0);
    EXPECT_EQ(request.ints.at(0x401100F2), 381);
    EXPECT_EQ(request.ints.at(0x401100F3), 215);
    // The pair is profile id, then device id: row 1 is profile 5, and the device just chosen is 4.
    EXPECT_EQ(selections, (std::vector<std::pair<int, int>>{{5, 4}}));
    // Without a server the request is built but goes nowhere.
    ctrl->setServer(nullptr);
    ctrl->deviceChosen("uid-3");
    EXPECT_EQ(pictureRequests.size(), 1u);
}

TEST_F(ProfilePreviewMasks, APreviewPictureReachesTheRegionViewsOnlyForTheCurrentDevice)
{
    startWithDevice(1);
    PlavikPerspectiveView& perspective = form->perspectiveView;
    PlavikPerspectiveView& region = form->regionView;
    const QRectF before = perspective.sceneRect();
    // Device 3 is the current one, so a picture for device 4 must leave both scenes at their old
    // size.
    ctrl->preview().showPreviewImage(4, previewJpeg(381, 215));
    EXPECT_EQ(perspective.sceneRect(), before);
    EXPECT_EQ(region.sceneRect(), before);

    // Corners are fractions of the picture, not pixels, so a picture of another size should not
    // move them.
    perspective.setPerspective(QPolygonF({{0.2, 0.2}, {0.8, 0.2}, {0.8, 0.7}, {0.2, 0.7}}));
    ctrl->preview().showPreviewImage(3, previewJpeg(381, 215));
    EXPECT_EQ(perspective.sceneRect().size(), QSizeF(381, 215));
    EXPECT_EQ(region.sceneRect().size(), QSizeF(381, 215));
    // The shape keeps its place on the new picture.
    const QPolygonF kept = perspective.getPerspective();
    ASSERT_EQ(kept.size(), 4);
    // The tolerance leaves room for a trip through pixels: 0.01 is about 3.8 pixels of the 381
    // wide and 2.15 of the 215 high.
    EXPECT_NEAR(kept[2].x(), 0.8, 1e-2);
    EXPECT_NEAR(kept[2].y(), 0.7, 1e-2);
}

TEST_F(ProfilePreviewMasks, TheExposureWindowIsShownOnlyForArecontCamerasButTheMasksAreAlwaysLoaded)
{
    startPreview("Axis");
    auto settings = previewSettingsOf(3);
    std::vector<uint8_t> marked(1200, 0);
    // A single marked cell away from the start makes a shifted, lost or inverted mask show up in
    // the comparison below.
    marked[41] = 1;
    {
        TRyxMemoryStream bytes;
        bytes.write(marked.data(), static_cast<int>(marked.size()));
        // The lookup returns the general parameter type, and assignMask belongs to the mask type,
        // hence the cast.
        dynamic_cast<vms_common::param::TKVParamMask*>(settings->findByName("MotionMask"))->assignMask(&bytes);
    }
    // Set before the settings arrive, so that loading them has to decide about the exposure
    // window. The settings carry mode 1, which leaves the camera type as the reason for not
    // showing it.
    form->shownMask = ProfileMaskView::exposureWindow;
    ctrl->setDeviceSettings(settings);
    EXPECT_EQ(ctrl->preview().previewPanel().mouseEvents, nullptr);
    // Zero and not -1: the display context exists, its list is just empty.
    EXPECT_EQ(overlayCount(), 0);
    EXPECT_EQ(ctrl->preview().motionMask().mask, marked);

    form->showMask(ProfileMaskView::motionMask);
    EXPECT_EQ(ctrl->preview().previewPanel().mouseEvents, &ctrl->preview().motionMask());
    // One overlay object per mask cell, whether marked or not: only cell 41 is set, yet all 1200
    // are in the list.
    EXPECT_EQ(overlayCount(), 1200);
    EXPECT_TRUE(ctrl->preview().motionMask().active());
    form->showMask(ProfileMaskView::none);
    EXPECT_EQ(overlayCount(), 0);
    EXPECT_EQ(ctrl->preview().previewPanel().mouseEvents, nullptr);
}

TEST_F(ProfilePreviewMasks, AnArecontExposureWindowIsDraggedAndStoredButNotSent)
{
    startPreview("Arecont");
    form->shownMask = ProfileMaskView::exposureWindow;
    ctrl->setDeviceSettings(previewSettingsOf(3));
    TCtrlExposureWindow& window = ctrl->preview().exposureWindow();
    ASSERT_EQ(ctrl->preview().previewPanel().mouseEvents, &window);
    ASSERT_TRUE(window.active());
    EXPECT_EQ(overlayCount(), 1);
    const vms_common::graphics::TRyxBitmapRectangle& rect = window.rectangle();
    // Turns picture coordinates into whole panel pixels through the editor's own scaling, because
    // mouse events are given in the panel's coordinates.
    const auto at = [&window](int32_t x, int32_t y) {
        return QPoint(static_cast<int>(std::lround(window.panelX(x))), static_cast<int>(std::lround(window.panelY(y))));
    };
    // The middle of the rectangle, far from its edges, so the press takes hold of the window
    // itself.
    const QPoint inside = at((rect.left() + rect.right()) / 2, (rect.top() + rect.bottom()) / 2);
    TfoViewerPanelLive& panel = ctrl->preview().previewPanel();
    QTest::mousePress(&panel, Qt::LeftButton, Qt::NoModifier, inside);
    // Built by hand so that the move reports the left button as held, which is what makes it a
    // drag.
    QMouseEvent drag(QEvent::MouseMove, QPointF(inside + QPoint(40, 30)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&panel, &drag);
    QTest::mouseRelease(&panel, Qt::LeftButton, Qt::NoModifier, inside + QPoint(40, 30));
    // The margin of 1e-3 keeps rounding from passing as a move: 0.1 stored as a float is already
    // slightly more than 0.1.
    EXPECT_GT(window.left, 0.1 + 1e-3);
    EXPECT_FLOAT_EQ(ctrl->settingsModel().exposureWindow[0], static_cast<float>(window.left));
    EXPECT_TRUE(packets.empty());
    // It goes out with the save.
    form->change(ProfileControl::osdBarOpacity, [](ProfileFormValues& v) { v.osdBarOpacity = 40; });
    EXPECT_TRUE(packets.empty());
    // The opacity edit and the dragged window leave together, so one packet is expected and not
    // two.
    ctrl->commitPendingEdits();
    ASSERT_EQ(packets.size(), 1u);

    // Another brand's window is never drawn; an exposure mode other than 1 draws none either.
    ctrl->setDeviceSettings(previewSettingsOf(3, 0));
    EXPECT_EQ(overlayCount(), 0);
    // Mode 0 removes only the drawn rectangle. The editor stays the receiver of the panel's mouse
    // events.
    EXPECT_EQ(ctrl->preview().previewPanel().mouseEvents, &window);
}

TEST_F(ProfilePreviewMasks, ClearSendsTheClearedMaskOnSaveAndNothingWithoutAVisibleMask)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    startPreview("Axis");
    auto settings = previewSettingsOf(3);
    std::vector<uint8_t> marked(1200, 1);
    {
        TRyxMemoryStream bytes;
        bytes.write(marked.data(), static_cast<int>(marked.size()));
        dynamic_cast<vms_common::param::TKVParamMask*>(settings->findByName("MotionMask"))->assignMask(&bytes);
    }
    ctrl->setDeviceSettings(settings);
    // No mask is shown yet, so there is nothing for Clear to act on: the loaded cells stay marked
    // and no packet goes out.
    ctrl->preview().clearVisibleMask();
    EXPECT_TRUE(packets.empty());
    EXPECT_EQ(ctrl->preview().motionMask().mask, marked);

    form->showMask(ProfileMaskView::motionMask);
    form->onClearClicked();
    // Clearing only marks the page as modified; the packet waits for the commit.
    EXPECT_TRUE(ctrl->isModified());
    EXPECT_TRUE(packets.empty());
    ctrl->commitPendingEdits();
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].command, 0x401100D4u);
    EXPECT_EQ(packets[0].ints.at(0x110003), 3);
    const std::string text = decipher(packets[0].text);
    const std::string cleared = "name=MotionMask;";
    const size_t line = text.find(cleared);
    ASSERT_NE(line, std::string::npos) << text;
    // Cuts out the one line of the mask. If it is the last line and has no line break, the huge
    // length is cut by substr to the end of the text.
    const std::string maskLine = text.substr(line, text.find('\n', line) - line);
    // Skips the 7 characters of ";value=". Searching from the end finds the last such field of the
    // line.
    const std::string value = maskLine.substr(maskLine.rfind(";value=") + 7);
    // Each cell is written as two characters, so 1200 cleared cells give 2400 zeros.
    EXPECT_EQ(value, std::string(2400, '0')) << maskLine;

    // A mask change without a current device has no device to go to.
    ctrl->setDeviceList(nullptr);
    ASSERT_EQ(ctrl->selectedDeviceId(), -1);
    ctrl->preview().motionMask().clear();
    EXPECT_EQ(packets.size(), 1u);
}

// The engine draws the overlay list on its own thread under the list's shared lock while the page rebuilds
// the editors and paints cells: every change of the list and of its rectangles happens under the write lock,
// and nothing the list holds is freed (run under the thread sanitizer by the developer).
TEST_F(ProfilePreviewMasks, TheOverlayChangesWhileTheEngineDrawsIt)
{
    startPreview("Arecont");
    ctrl->setDeviceSettings(previewSettingsOf(3));
    const std::shared_ptr<preview_engine::TDeviceViewer> viewer = ctrl->preview().previewPanel().viewer();
    // A handle of its own, made on this thread before the other one starts, so the drawing thread
    // never touches the widget. It still finds the context, so the lookup goes by the window and
    // not by the address of the handle object.
    const WinIdHandle window(ctrl->preview().previewPanel().getWinIdHandle()->window());
    std::atomic<bool> drawing{true};
    std::atomic<int64_t> drawn{0};
    std::atomic<int64_t> passes{0};
    std::thread engine([&] {
        while (drawing.load()) {
            preview_engine::TDisplayContextList& contexts = viewer->displayContexts();
            // Both locks are released at the end of each pass, also on continue, which gives the
            // page its chance to take the write lock.
            kova::TReadLocker reader(*contexts.lock);
            preview_engine::TDisplayContextItem* context = contexts.find(&window);
            if (context == nullptr) {
                continue;
            }
            kova::TReadLocker objects(*context->overlayObjects.lock);
            for (vms_common::graphics::TRyxBitmapObject* object : context->overlayObjects) {
                const auto* rectangle = dynamic_cast<const vms_common::graphics::TRyxBitmapRectangle*>(object);
                // Reads the rectangle's fields as drawing would, so that an unlocked change to
                // them is a race the thread sanitizer can report.
                drawn += rectangle != nullptr ? rectangle->right() - rectangle->left() + rectangle->transparency() : 1;
            }
            ++passes;
        }
    });
    // Until the engine has drawn a whole pass that began after this call (its thread may start late on a busy
    // machine): the second pass to end from now; with a bound.
    const auto drawnAgain = [&passes] {
        // One pass is not enough, as it may have been under way already. With 7 passes counted,
        // the 8th may have begun before this call, but the 9th began after it.
        const int64_t before = passes.load();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (passes.load() < before + 2 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
        }
        return passes.load() >= before + 2;
    };
    // An expectation and not an assertion: returning from the test here would destroy a thread
    // that was not joined, which ends the program.
    EXPECT_TRUE(drawnAgain()) << "the engine never drew before the changes";
    for (int i = 0; i < 40; ++i) {
        // Goes round motion mask, exposure window and pavroMask, so nearly every step replaces the
        // objects the other thread walks over.
        form->showMask(i % 3 == 0 ? ProfileMaskView::motionMask
                                  : (i % 3 == 1 ? ProfileMaskView::exposureWindow : ProfileMaskView::pavroMask));
        if (form->shownMask == ProfileMaskView::motionMask) {
            ctrl->preview().motionMask().clear();
        }
    }
    form->showMask(ProfileMaskView::motionMask);
    EXPECT_TRUE(drawnAgain()) << "the engine never drew after the changes";
    drawing = false;
    // Joined before the locals it captured by reference go out of scope.
    engine.join();
    EXPECT_EQ(overlayCount(), 1200);
    EXPECT_GT(drawn.load(), 0);
}

}  // namespace
