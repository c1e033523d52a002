// The video panel on real device viewers and display contexts (no engine chain): stream requests on show and
// hide, the status display's decision table, the digital zoom and pan, the wheel's PTZ zoom, drops, and the
// panel's ini keys; the kinds built on it (live, playback, event, target, dewarping and audio panels).
#include "client/viewer/panels/viewer_panel_video.h"

#include "client/viewer/panels/panel_area_selection.h"
#include "client/viewer/panels/panel_ptz_steering.h"
#include "client/viewer/panels/panel_status_display.h"
#include "client/viewer/panels/panel_video_zoom.h"
#include "client/viewer/panels/viewer_panel_audio.h"
#include "client/viewer/panels/viewer_panel_clock.h"
#include "client/viewer/panels/viewer_panel_device_list.h"
#include "client/viewer/panels/viewer_panel_dewarping.h"
#include "client/viewer/panels/viewer_panel_event_list.h"
#include "client/viewer/panels/viewer_panel_kinds.h"
#include "client/viewer/panels/viewer_panel_target.h"
#include "client/viewer/panels/viewer_panel_timeline.h"

#include "client/viewer/panels/panel_state_cache.h"
#include "client/widgets/video/video_widget.h"
#include "common/base/ini/ini_file.h"
#include "common/base/strings/state_names.h"
#include "common/base/threads/thread_locks.h"
#include "common/link_records/requests/stream_requests.h"
#include "common/link_records/status/status_list.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_engine/display_contexts.h"
#include "common/media_engine/osd_style.h"
#include "common/media_service/media_service.h"
#include "common/model/devices/device_settings.h"
#include "tests/common/post_recorder.h"
#include "tests/common/test_support.h"
#include "tests/viewer/layouts_test_support.h"
#include "tests/viewer/viewer_panels_test_support.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using namespace layouts_test;
using namespace panels_test;
namespace engine = vms_common::kova_core_client;
using engine::TDeviceViewer;

namespace {

// A media service that makes plain viewers (no chain) and hands one viewer to every request of the same
// camera, display type and viewer id, as the client's does; it notes the requests and releases.
class PanelMediaService : public engine::IMediaService {
public:
    // Serves both as a note of a stream request and of a release. A release carries only server,
    // device and display type, so its other fields stay at zero or false.
    struct Request {
        uint64_t serverId = 0;
        int32_t deviceId = 0;
        int32_t id = 0;
        int32_t width = 0;
        int32_t height = 0;
        int32_t displayType = 0;
        int32_t playbackStreamType = 0;
        bool statusOutput = false;
    };

    // Notes the request first, then refuses, reuses or makes a viewer, and last attaches the
    // caller's outputs. The outputs go onto a reused viewer as well as a new one, which is how two
    // panels on one camera end up with two display contexts and two status outputs on the same
    // viewer.
    std::shared_ptr<TDeviceViewer> start(vms_common::kova_core::StreamRequest& request) override
    {
        // Noted before the refusal check, so tests can count refused requests too, and before the
        // outputs are moved away below, since the flag has to tell whether the caller passed a
        // status output at all.
        requests.push_back({request.serverId, request.deviceId, request.id, request.width, request.height,
                            request.displayType, request.playbackStreamType, request.statusOutput != nullptr});
        if (refuse) {
            return {};
        }
        // The display type and id are part of the key, so a flashback (display type 12 with a
        // fresh id) gets its own viewer while the same camera's live viewer may still exist under
        // display type 1.
        const auto key = std::make_tuple(request.serverId, request.deviceId, request.displayType, request.id);
        // For an unknown key the map adds an empty weak pointer, and for a viewer that every panel
        // has let go the pointer is expired. Both lock to null, so both lead to a new viewer.
        std::shared_ptr<TDeviceViewer> viewer = viewers[key].lock();
        if (!viewer) {
            viewer = std::make_shared<TDeviceViewer>(request.displayType);
            viewer->serverId = request.serverId;
            viewer->setDeviceId(request.deviceId);
            viewer->setPlaybackGroup(request.id);
            viewer->settings->CameraName->setText(cameraName);
            viewer->settings->CameraAddress->setText(cameraAddress);
            // The uid follows from the device number, for example "uid-3" for device 3. Tests use
            // the same text as the key when they put a device or latency status in the status
            // lists, so changing the form here breaks that match.
            viewer->settings->CameraUid->setText("uid-" + std::to_string(request.deviceId));
            // The callback is installed only when a name is set, and it holds a copy of it, so a
            // later change of serverName does not reach a viewer already made. Without a name the
            // status text is expected to have no "Server name" part.
            if (!serverName.empty()) {
                const std::string name = serverName;
                viewer->setServerNameCallback([name](uint64_t) { return name; });
            }
            viewers[key] = viewer;
        }
        if (request.bitmapOutput) {
            viewer->addOutput(std::move(request.bitmapOutput), request.width, request.height);
        }
        if (request.statusOutput) {
            viewer->addStatusOutput(std::move(request.statusOutput));
        }
        return viewer;
    }
    // Only notes the call. The viewer itself ends when the last shared pointer to it goes, which
    // lets the tests tell the release message and the end of ownership apart.
    void releaseDevice(uint64_t serverId, int32_t deviceId, int32_t displayType) override
    {
        releases.push_back({serverId, deviceId, 0, 0, 0, displayType, 0, false});
    }
    void enableAudio(uint64_t, int32_t, int32_t, bool) override {}
    void selectAudioViewer(const std::shared_ptr<TDeviceViewer>&) override {}
    void setPlaybackAudio(bool) override {}
    engine::DateTimeRange getDateTimeRange() override { return {}; }
    bool loginFlag() override { return access; }

    std::vector<Request> requests;
    std::vector<Request> releases;
    // Weak pointers, so that the service never keeps a viewer alive: a test can then prove by an
    // expired pointer that the panel dropped its viewer.
    std::map<std::tuple<uint64_t, int32_t, int32_t, int32_t>, std::weak_ptr<TDeviceViewer>> viewers;
    // While set, start returns null after noting the request; tests switch it at any moment to
    // make the next request fail.
    bool refuse = false;
    bool access = true;
    std::string cameraName = "Gate";
    std::string cameraAddress = "10.0.0.7";
    std::string serverName;
};

// A panel kind of a given type code and display type, as the live and playback panels are.
class KindPanel : public TfoViewerPanelVideo {
public:
    // One code serves as panel type and as stream display type. KindPanel(parent, service, 17)
    // therefore reports type 17 and also requests its stream with display type 17, unlike some
    // real kinds, where the two differ.
    KindPanel(QWidget* parent, std::weak_ptr<engine::IMediaService> service, int type)
        : TfoViewerPanelVideo(parent, std::move(service)), type_(type)
    {
        streamDisplayType = type;
    }
    int getPanelType() const override { return type_; }

private:
    int type_;
};

// Knows the single uid "cam-uid" and answers server 77, device 5 for it. Any other uid fails and
// leaves the two output arguments untouched, and both outcomes are noted in the list of asked
// uids.
class RecordingLookup : public IDeviceConfigLookup {
public:
    bool findDevice(const std::string& uid, uint64_t& serverId, int32_t& deviceId) const override
    {
        asked.push_back(uid);
        if (uid != "cam-uid") {
            return false;
        }
        serverId = 77;
        deviceId = 5;
        return true;
    }
    // Mutable because findDevice is const in the interface and still has to note each question.
    mutable std::vector<std::string> asked;
};

// Builds one 400 x 300 video panel in a hidden 800 x 600 container. Nothing is shown or given a
// camera yet, so a test can set handlers, statuses or edit mode before the panel asks for its
// stream.
class VideoPanelTest : public ::testing::Test, public WithApp {
protected:
    VideoPanelTest()
    {
        // Server 12 is the default of showWithCamera, and it is entered as connected so that
        // panels on it start from a good server status. The list is reached through a static
        // getter and the fixture does not empty it, which is why tests that list device statuses
        // use device numbers of their own.
        engine::status::StatusList::get(engine::status::kServerConnectionStatusType).set("12", kova::kServerOk, 15);
        container.resize(800, 600);
        service = std::make_shared<PanelMediaService>();
        panel = new KindPanel(&container, service, 1);
        panel->setGeometry(0, 0, 400, 300);
    }
    // The panel is deleted before the container, its parent, is destroyed as a member; a deleted
    // child leaves its parent's list, so it is not deleted twice. A derived fixture may delete the
    // panel earlier if it sets the pointer to null. The override cursors and the state cache
    // outlive a panel, so they are cleared here for the next test.
    ~VideoPanelTest() override
    {
        delete panel;
        popAllOverrideCursors();
        PanelStateCache::instance().clear();
    }

    // Gives the camera first and shows the container after, so the stream request comes from the
    // show. The assertion leaves only this helper when it fails, and callers check the viewer
    // themselves where they depend on it.
    void showWithCamera(uint64_t server = 12, int32_t device = 3)
    {
        panel->setDeviceId(server, device);
        container.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&container));
    }

    // What the display task would have worked out for a frame of that size shown at the context's zoom.
    void setContext(int frameWidth, int frameHeight, double visibleWidth, double visibleHeight, double scale,
                    double fill = 1.0)
    {
        // Needs a panel that already has its viewer, hence a call to showWithCamera first. The
        // list's read lock is taken before the item's write lock, the order used wherever this
        // file touches a context, and it keeps the list from changing while the item is in use.
        ASSERT_TRUE(panel->viewer());
        engine::TDisplayContextList& list = panel->viewer()->displayContexts();
        kova::TReadLocker reader(*list.lock);
        engine::TDisplayContextItem* item = list.find(panel->getWinIdHandle());
        ASSERT_NE(item, nullptr);
        kova::TWriteLocker writer(*item->lock);
        item->sourceWidth = frameWidth;
        item->sourceHeight = frameHeight;
        item->visibleWidth = visibleWidth;
        item->visibleHeight = visibleHeight;
        item->outputScale = scale;
        item->fillZoom = fill;
        // The picture is set to cover the whole video widget, with no bars at the sides, so a
        // widget position converts to a frame position by plain proportion in the tests below.
        item->pictureLeft = 0;
        item->pictureTop = 0;
        item->pictureRight = panel->videoWidget()->width();
        item->pictureBottom = panel->videoWidget()->height();
    }

    // Runs the reader with both locks held and returns its result by value, so the comparison
    // happens after the locks are gone. The reader must not lock the list or the item again, and
    // the panel must have a viewer with a context, as neither is checked here.
    template <typename Read>
    auto contextField(Read read)
    {
        engine::TDisplayContextList& list = panel->viewer()->displayContexts();
        kova::TReadLocker reader(*list.lock);
        engine::TDisplayContextItem* item = list.find(panel->getWinIdHandle());
        kova::TWriteLocker writer(*item->lock);
        return read(*item);
    }

    // Sends the event directly and synchronously, so its effect can be checked on the next line. A
    // delta of 120 is one notch of a usual wheel, positive being away from the user, and the
    // position is in the panel's coordinates.
    void wheel(int delta, QPoint at)
    {
        QWheelEvent event(QPointF(at), QPointF(panel->mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(panel, &event);
    }

    QWidget container;
    std::shared_ptr<PanelMediaService> service;
    KindPanel* panel = nullptr;
};

TEST_F(VideoPanelTest, AsksForItsStreamAtTheFirstShowAndLetsItGoWhenHidden)
{
    panel->setDeviceId(12, 3);
    EXPECT_TRUE(service->requests.empty());  // Not visible yet.
    showWithCamera();
    ASSERT_EQ(service->requests.size(), 1U);
    const PanelMediaService::Request& asked = service->requests[0];
    EXPECT_EQ(asked.serverId, 12U);
    EXPECT_EQ(asked.deviceId, 3);
    EXPECT_EQ(asked.displayType, 1);
    EXPECT_EQ(asked.playbackStreamType, 0);
    EXPECT_TRUE(asked.statusOutput);
    EXPECT_EQ(asked.width, panel->outputWidth());
    EXPECT_EQ(asked.height, panel->outputHeight());
    ASSERT_TRUE(panel->viewer());
    EXPECT_EQ(panel->viewer()->displayContexts().Count(), 1);
    EXPECT_EQ(panel->viewer()->statusOutputCount(), 1U);
    EXPECT_EQ(panel->deviceCaption(), "Gate");

    // The same camera again: no new request.
    panel->setDeviceId(12, 3);
    EXPECT_EQ(service->requests.size(), 1U);

    // After the shared pointer is gone from the panel nothing else in the test holds the viewer,
    // because the service keeps a weak one. The pointer below can expire only if the panel and
    // everything it started let go.
    std::weak_ptr<TDeviceViewer> weak = panel->viewer();
    panel->hide();
    EXPECT_FALSE(panel->viewer());
    EXPECT_TRUE(weak.expired());
}

TEST_F(VideoPanelTest, TwoPanelsShareOneViewerAndEachHasItsOwnContext)
{
    showWithCamera();
    KindPanel second(&container, service, 1);
    second.setGeometry(400, 0, 400, 300);
    second.setDeviceId(12, 3);
    second.show();
    ASSERT_EQ(service->requests.size(), 2U);
    ASSERT_EQ(panel->viewer(), second.viewer());
    EXPECT_EQ(panel->viewer()->displayContexts().Count(), 2);
    EXPECT_EQ(panel->viewer()->statusOutputCount(), 2U);
    // Hiding one panel has to take away only that panel's context and status output; the viewer
    // must survive because the first panel still holds it.
    second.hide();
    ASSERT_TRUE(panel->viewer());
    EXPECT_EQ(panel->viewer()->displayContexts().Count(), 1);
    EXPECT_EQ(panel->viewer()->statusOutputCount(), 1U);
}

TEST_F(VideoPanelTest, PlaybackKindsAskForRecordedStreamTypeOne)
{
    container.show();
    // Pairs of display type and the recorded stream type expected for it: 2 and 6 ask for type 1,
    // 17 asks for type 6 and 4 asks for 0. None of the four passes a status output, display type 4
    // included.
    for (const auto& [displayType, streamType] : std::vector<std::pair<int, int>>{{2, 1}, {6, 1}, {17, 6}, {4, 0}}) {
        // A service of its own for each round keeps the request count at one and prevents an
        // earlier round's viewer from being handed out again.
        auto own = std::make_shared<PanelMediaService>();
        KindPanel kind(&container, own, displayType);
        kind.setDeviceId(12, 3);
        kind.show();
        ASSERT_EQ(own->requests.size(), 1U) << displayType;
        EXPECT_EQ(own->requests[0].playbackStreamType, streamType) << displayType;
        EXPECT_FALSE(own->requests[0].statusOutput) << displayType;
        kind.hide();
    }
}

// A recorded-video panel tracks no server or device status (its viewer reports none): it keeps showing its
// pictures when it leaves the edit mode, never the "Server connection lost" of a status it never heard,
// whatever the connection.
TEST_F(VideoPanelTest, APlaybackPanelShowsItsPicturesAgainAfterTheEditMode)
{
    {
        auto own = std::make_shared<PanelMediaService>();
        KindPanel kind(&container, own, 2);
        kind.setGeometry(0, 0, 400, 300);
        kind.setDeviceId(12, 3);
        container.show();
        kind.show();
        ASSERT_TRUE(kind.viewer());
        ASSERT_EQ(kind.viewer()->displayType(), 2);
        EXPECT_FALSE(kind.videoWidget()->isHidden());
        // Entering and leaving the edit mode makes the panel decide anew between picture and text.
        // This is the moment at which a status that was never reported could replace the picture.
        kind.setEditMode(true);
        kind.setEditMode(false);
        EXPECT_FALSE(kind.videoWidget()->isHidden());
        EXPECT_TRUE(kind.messageLabel()->isHidden()) << kind.messageLabel()->text().toStdString();
        EXPECT_EQ(kind.statusDisplay().getStatus(), kova::kCameraNormal);
        kind.hide();
    }
}

TEST_F(VideoPanelTest, APanelWithoutMediaServiceNeverGetsAViewer)
{
    container.show();
    // Built without the service argument, so the panel has nobody to ask: it is visible and has a
    // camera, yet its viewer stays null and nothing fails.
    TfoViewerPanelVideo bare(&container);
    bare.setDeviceId(12, 3);
    bare.show();
    EXPECT_FALSE(bare.viewer());
}

TEST_F(VideoPanelTest, ReplacingTheCameraResetsStatusesAndZoom)
{
    showWithCamera();
    panel->digitalZoom().setState({10, 20, 3.0});
    panel->statusDisplay().setDeviceStatus(kova::kCameraNormal);
    EXPECT_EQ(panel->statusDisplay().currentStatus(), kova::kCameraNormal);
    // A different device on the same server counts as a replacement: device 3 is released, a
    // viewer for device 4 is taken, and zoom 3 with pan 10, 20 falls back to zoom 1 with pan 0, as
    // they belonged to the old picture.
    panel->setDeviceId(12, 4);
    ASSERT_TRUE(panel->viewer());
    EXPECT_EQ(panel->viewer()->deviceId(), 4);
    EXPECT_EQ(panel->digitalZoom().state().zoom, 1.0);
    EXPECT_EQ(panel->digitalZoom().state().panX, 0.0);
    // Exactly one release, for the old camera. Giving the panel its first camera released nothing.
    ASSERT_EQ(service->releases.size(), 1U);
    EXPECT_EQ(service->releases[0].deviceId, 3);
    // The new viewer has not reported yet.
    EXPECT_EQ(panel->statusDisplay().deviceStatus(), kova::kConnectionLost);

    // The same viewer again keeps the zoom.
    panel->digitalZoom().setState({10, 20, 3.0});
    std::shared_ptr<TDeviceViewer> same = panel->viewer();
    panel->setDevice(same);
    EXPECT_EQ(panel->digitalZoom().state().zoom, 3.0);
}

// ---- The status display's decision table

struct StatusCase {
    // One row of the table: the server's status, whether the viewer receives multicast, whether
    // the stream was accepted and the panel's server id, with the outcome expected from them. The
    // device status is not a column because the test sets it to normal for all rows.
    const char* serverStatus;
    bool multicast;
    bool accepted;
    // Zero stands for a panel without a server. Such a panel would not get a viewer here, so the
    // test shows it with server 999 and puts the zero in afterwards.
    uint64_t serverId;
    // What laMessage shows (a translated status name, "" for the empty label, or none: the picture).
    const char* shown;
    // The untranslated status name kept after the update; "before" means that the update left the
    // earlier status alone.
    const char* reported;
};

class VideoPanelStatusTest : public VideoPanelTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(VideoPanelStatusTest, DecidesBetweenPictureAndText)
{
    const StatusCase& c = GetParam();
    const uint64_t server = c.serverId != 0 ? c.serverId : 999;
    showWithCamera(server, 3);
    ASSERT_TRUE(panel->viewer());
    if (c.multicast) {
        panel->viewer()->startMulticast(engine::MulticastReceiverSettings());
    }
    // The two fields are overwritten after the show, because the show and the stream's answer set
    // them by themselves. From here on the row alone decides the state.
    panel->serverId = c.serverId;
    panel->streamAccepted = c.accepted;
    PanelStatusDisplay& display = panel->statusDisplay();
    display.setDeviceStatus(kova::kCameraNormal);
    display.setServerStatus(c.serverStatus);
    // Planted last before the update, after the setters that may already have changed the status.
    // If it is still there at the end, update reported nothing, as expected for server id 0.
    display.setCurrentStatus("before");
    display.update();
    if (c.shown == nullptr) {
        EXPECT_TRUE(panel->messageLabel()->isHidden());
        EXPECT_FALSE(panel->videoWidget()->isHidden());
    } else {
        EXPECT_FALSE(panel->messageLabel()->isHidden());
        EXPECT_TRUE(panel->videoWidget()->isHidden());
        if (std::string(c.shown).empty()) {
            EXPECT_TRUE(panel->messageLabel()->text().isEmpty());
        } else {
            EXPECT_TRUE(panel->messageLabel()->text().contains(QString::fromUtf8(c.shown)))
                << panel->messageLabel()->text().toStdString();
        }
    }
    EXPECT_EQ(panel->statusDisplay().currentStatus(), c.reported);
    panel->viewer()->stopMulticast();
}

// Read as an order of precedence. Multicast shows the picture even with the server lost and the
// stream not accepted. Otherwise a stream that was not accepted gives "No access", also when the
// server is lost. Only then does a lost server count: with an id it shows the message, with id 0
// an empty label. The label has the translation "No access" while the status keeps the name "No
// Access".
INSTANTIATE_TEST_SUITE_P(Table, VideoPanelStatusTest,
                         ::testing::Values(StatusCase{"ServerConnectionLost", true, false, 12, nullptr, "CameraNormal"},
                                           StatusCase{"ServerConnectionLost", false, false, 12, "No access",
                                                      "No Access"},
                                           StatusCase{"ServerConnectionLost", false, true, 12, "Server connection lost",
                                                      "ServerConnectionLost"},
                                           StatusCase{"ServerConnectionLost", false, true, 0, "", "before"},
                                           StatusCase{"ServerOk", false, true, 12, nullptr, "CameraNormal"},
                                           StatusCase{"ServerOk", true, false, 12, nullptr, "CameraNormal"},
                                           StatusCase{"ServerOk", false, false, 12, "No access", "No Access"}));

// ---- The status message's look

// Yellow text on black, without a style sheet and under the program's (whose general rules colour every text
// grey and make labels transparent).
class VideoPanelMessageLookTest : public VideoPanelTest, public ::testing::WithParamInterface<bool> {};

TEST_P(VideoPanelMessageLookTest, StatusTextIsYellowOnBlack)
{
    // The sheet is put on the container before the panel is shown, so the label is styled through
    // its parent as in the program. A sheet that cannot be opened fails the test, since the run
    // would otherwise silently repeat the one without a sheet.
    if (GetParam()) {
        QFile css(QString::fromStdString(vexor::test::dataDir() + "/../../resources/kova.css"));
        ASSERT_TRUE(css.open(QIODevice::ReadOnly));
        container.setStyleSheet(QString::fromUtf8(css.readAll()));
    }
    showWithCamera(12, 3);
    panel->serverId = 12;
    panel->streamAccepted = true;
    panel->statusDisplay().setServerStatus("ServerConnectionLost");
    QLabel& message = *panel->messageLabel();
    ASSERT_FALSE(message.isHidden());
    ASSERT_TRUE(message.text().contains(QStringLiteral("Server connection lost"))) << message.text().toStdString();
    EXPECT_EQ(message.font().pointSize(), 36);
    // Renders the label itself and counts pixels, because a style sheet can override the palette
    // and the colours a label reports need not be those it paints.
    const QImage picture = message.grab().toImage();
    int yellow = 0;
    int black = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            // Each comparison adds 0 or 1. The limits leave a gap between the two colours, so the
            // blended pixels at the edges of the letters count as neither and do not disturb the
            // result.
            yellow += qRed(pixel) > 200 && qGreen(pixel) > 200 && qBlue(pixel) < 80;
            black += qRed(pixel) < 30 && qGreen(pixel) < 30 && qBlue(pixel) < 30;
        }
    }
    EXPECT_GT(yellow, 200);
    // Text covers a small part of the label, so a black background must fill more than half of it.
    // A transparent label, or one with another background, fails here even if its letters are
    // yellow.
    EXPECT_GT(black, picture.width() * picture.height() / 2);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutTheProgramsSheet, VideoPanelMessageLookTest, ::testing::Bool());

// ---- One status view a show

struct ShownStatusCase {
    const char* name;
    int32_t device;  // Its uid is "uid-<device>".
    const char* listed;  // The camera's status in the device status list (null: none listed).
    bool editMode;
    bool picture;  // The picture shown, else the label.
    const char* reported;
};

// googletest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of the struct. Without it a failing row would be printed as raw bytes.
void PrintTo(const ShownStatusCase& c, std::ostream* out)
{
    *out << c.name;
}

class VideoPanelShowTest : public VideoPanelTest, public ::testing::WithParamInterface<ShownStatusCase> {};

// The server's status, the stream's answer and the viewer's device status each change the panel's status during
// its show; the view is laid out once, and shows what the state says.
TEST_P(VideoPanelShowTest, AShowLaysOutTheStatusViewOnceWithWhatTheStateSays)
{
    const ShownStatusCase& c = GetParam();
    // Listed before the panel is shown, under the uid that the test service will give the viewer.
    // The status is thus already known when the viewer arrives, and the show has to take it up
    // without a second layout. The "not listed" row depends on no other test listing "uid-23".
    if (c.listed != nullptr) {
        engine::status::StatusList::get(engine::status::kDeviceStatusType)
            .set("uid-" + std::to_string(c.device), c.listed, engine::status::kDeviceStatusType);
    }
    // Set before the recorder and the handler exist, so that what they collect comes from the show
    // alone.
    panel->setEditMode(c.editMode);
    vexor::test::PostRecorder posts;
    std::vector<std::string> heard;
    panel->statusDisplay().onShownStatusChanged = [&](const std::string& status) { heard.push_back(status); };
    showWithCamera(12, c.device);
    EXPECT_EQ(panel->statusDisplay().layouts(), 1);
    EXPECT_EQ(panel->statusDisplay().currentStatus(), c.reported);
    // The shown status is reported once, when the show is over, as the view shows it: never a status the
    // show only passed through.
    const std::vector<std::string> once =
        std::string(c.reported).empty() ? std::vector<std::string>{} : std::vector<std::string>{c.reported};
    // An empty expected status stands for no report at all, so in edit mode both the list of heard
    // statuses and the number of posts must be zero. In the other rows both are one.
    EXPECT_EQ(heard, once);
    EXPECT_EQ(posts.count(53), once.size());
    if (c.editMode) {
        EXPECT_TRUE(panel->videoWidget()->isHidden());
        EXPECT_TRUE(panel->messageLabel()->isHidden());
        return;
    }
    EXPECT_EQ(panel->videoWidget()->isHidden(), !c.picture);
    EXPECT_EQ(panel->messageLabel()->isHidden(), c.picture);
    if (!c.picture) {
        // Copied before the label is filled again below. The two texts are equal only if the text
        // laid out during the show was already made from the final state, with the camera's name
        // in it, and not from a state on the way there.
        const QString shown = panel->messageLabel()->text();
        EXPECT_TRUE(shown.contains(QStringLiteral("Device name: Gate"))) << shown.toStdString();
        // What the panel's state says, built again now.
        panel->statusDisplay().showStatusText(panel->statusDisplay().deviceStatus());
        EXPECT_EQ(shown, panel->messageLabel()->text());
    }
}

INSTANTIATE_TEST_SUITE_P(Table, VideoPanelShowTest,
                         ::testing::Values(ShownStatusCase{"no video", 21, "NoVideo", false, false, "NoVideo"},
                                           ShownStatusCase{"working", 22, "CameraNormal", false, true, "CameraNormal"},
                                           ShownStatusCase{"not listed", 23, nullptr, false, false, "ConnectionLost"},
                                           ShownStatusCase{"edit mode", 24, "NoVideo", true, false, ""}));

TEST_F(VideoPanelTest, StatusChangesOffScreenAreReportedAtOnceAndLaidOutAtTheNextShow)
{
    showWithCamera(12, 25);
    // Taken as a base, because the first show has already counted. The checks below look at the
    // difference: no change while hidden, one more after the next show.
    const int laidOut = panel->statusDisplay().layouts();
    container.hide();
    ASSERT_FALSE(panel->viewer());
    // Three changes while hidden that end on "no video". The following show must lay out the view
    // once for all of them and show the last, not go through each.
    panel->statusDisplay().setDeviceStatus(kova::kNoVideo);
    panel->statusDisplay().setDeviceStatus(kova::kCameraNormal);
    panel->statusDisplay().setDeviceStatus(kova::kNoVideo);
    // Without its viewer the panel follows its server no more: it reports it lost, at once.
    EXPECT_EQ(panel->statusDisplay().currentStatus(), kova::kServerConnectionLost);
    EXPECT_EQ(panel->statusDisplay().layouts(), laidOut);
    container.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&container));
    ASSERT_TRUE(panel->viewer());
    EXPECT_EQ(panel->statusDisplay().layouts(), laidOut + 1);
    EXPECT_FALSE(panel->messageLabel()->isHidden());
    EXPECT_TRUE(panel->videoWidget()->isHidden());
    EXPECT_TRUE(panel->messageLabel()->text().contains(QStringLiteral("No video")))
        << panel->messageLabel()->text().toStdString();
}

// A panel whose layout was switched away and back shows and reports what a panel shown for the first time in the
// same state does, not what it showed or reported before the switch.
TEST_F(VideoPanelTest, AShowAfterASwitchShowsAndReportsWhatAFreshShowDoes)
{
    auto& devices = engine::status::StatusList::get(engine::status::kDeviceStatusType);
    devices.set("uid-26", kova::kCameraNormal, engine::status::kDeviceStatusType);
    std::vector<std::string> heard;
    panel->statusDisplay().onShownStatusChanged = [&](const std::string& status) { heard.push_back(status); };
    showWithCamera(12, 26);
    ASSERT_TRUE(panel->messageLabel()->isHidden());
    container.hide();
    // The status changes in the list while the panel is hidden and has no viewer, so the panel
    // cannot hear of it. It has to find the new value at its next show, not rely on the normal
    // status it showed before.
    devices.set("uid-26", kova::kNoVideo, engine::status::kDeviceStatusType);
    // Emptied, and the recorder made, only now, so that the first show's report does not count in
    // the comparison with the fresh panel.
    heard.clear();
    vexor::test::PostRecorder posts;
    container.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&container));

    QWidget freshContainer;
    freshContainer.resize(800, 600);
    // Made with the same service and camera as the switched panel but in a container of its own,
    // so it passes through a first show with exactly the state the other one returns to.
    auto* fresh = new KindPanel(&freshContainer, service, 1);
    fresh->setGeometry(0, 0, 400, 300);
    std::vector<std::string> freshHeard;
    fresh->statusDisplay().onShownStatusChanged = [&](const std::string& status) { freshHeard.push_back(status); };
    fresh->setDeviceId(12, 26);
    freshContainer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&freshContainer));

    EXPECT_EQ(fresh->statusDisplay().currentStatus(), kova::kNoVideo);
    EXPECT_EQ(panel->statusDisplay().currentStatus(), fresh->statusDisplay().currentStatus());
    EXPECT_EQ(heard, freshHeard);
    // The equality above would also hold if both lists were empty or both wrong. This pins them to
    // the single status "no video".
    EXPECT_EQ(heard, std::vector<std::string>{kova::kNoVideo});
    EXPECT_EQ(posts.count(53), 2U) << "one report for each panel's show";
    EXPECT_EQ(panel->messageLabel()->isHidden(), fresh->messageLabel()->isHidden());
    EXPECT_EQ(panel->videoWidget()->isHidden(), fresh->videoWidget()->isHidden());
    EXPECT_EQ(panel->messageLabel()->text(), fresh->messageLabel()->text());
    delete fresh;
}

TEST_F(VideoPanelTest, AStatusSetTwiceIsReportedOnce)
{
    showWithCamera();
    vexor::test::PostRecorder posts;
    std::vector<std::string> heard;
    panel->statusDisplay().onShownStatusChanged = [&](const std::string& status) { heard.push_back(status); };
    panel->statusDisplay().setDeviceStatus(kova::kNoVideo);
    // The same value again changes nothing, so neither a second post nor a second call of the
    // handler may follow.
    panel->statusDisplay().setDeviceStatus(kova::kNoVideo);
    EXPECT_EQ(posts.count(53), 1U);
    EXPECT_EQ(heard, std::vector<std::string>{kova::kNoVideo});
    // The translation, then the camera's details.
    const QString text = panel->messageLabel()->text();
    EXPECT_TRUE(text.contains(QStringLiteral("No video"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Device name: Gate"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Address: 10.0.0.7"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Server name"))) << text.toStdString();
}

TEST_F(VideoPanelTest, NamesFromServersAreShownAsTextNotMarkup)
{
    // The names must be set before the panel is shown, as the service copies them into the viewer
    // when it makes it. A change after showWithCamera would not appear in the text.
    service->serverName = "<b>x";
    service->cameraName = "Gate & <i>yard</i>";
    showWithCamera();
    panel->statusDisplay().setDeviceStatus(kova::kNoVideo);
    const QString text = panel->messageLabel()->text();
    // The label's text is rich text, so a name must arrive escaped. "<b>x" becomes "&lt;b&gt;x";
    // left as it is, it would turn the rest of the message bold and the brackets would vanish from
    // the name.
    EXPECT_TRUE(text.contains(QStringLiteral("Server name: &lt;b&gt;x"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Gate &amp; &lt;i&gt;yard&lt;/i&gt;"))) << text.toStdString();
    // What the label draws: the brackets themselves.
    QTextDocument document;
    // Turns the markup back into what a reader sees, which also shows that the name was escaped
    // once only: escaped twice, it would come out as "&lt;b&gt;x".
    document.setHtml(text);
    EXPECT_TRUE(document.toPlainText().contains(QStringLiteral("Server name: <b>x"))) << text.toStdString();
}

TEST_F(VideoPanelTest, EditModeHidesPictureAndText)
{
    showWithCamera();
    panel->statusDisplay().setDeviceStatus(kova::kNoVideo);
    panel->setEditMode(true);
    EXPECT_TRUE(panel->messageLabel()->isHidden());
    EXPECT_TRUE(panel->videoWidget()->isHidden());
}

TEST_F(VideoPanelTest, StatusFontStaysBetweenTenAndForty)
{
    // The size is fitted to the panel and then held between the limits: on 20 x 20 pixels even an
    // empty text gives 10, on 4000 x 3000 a short word gives 40. The panel is never shown, so the
    // calculation must work from its size alone.
    panel->resize(20, 20);
    EXPECT_EQ(panel->statusDisplay().fontSize("Server connection lost"), 10);
    EXPECT_EQ(panel->statusDisplay().fontSize(""), 10);
    panel->resize(4000, 3000);
    EXPECT_EQ(panel->statusDisplay().fontSize("Lost"), 40);
    // As large as a widget can be (a layout from outside): still the largest font, no number out of range.
    panel->resize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    EXPECT_EQ(panel->statusDisplay().fontSize("Lost"), 40);
    EXPECT_EQ(panel->statusDisplay().fontSize("Server connection lost"), 40);
}

TEST_F(VideoPanelTest, LatencyShowsOnlyWithItsIndicator)
{
    showWithCamera();
    panel->statusDisplay().setDeviceStatus(kova::kCameraNormal);
    // Listed under "uid-3", the uid of the default camera, so the delay is known to the panel's
    // state in both checks. What changes between them is the style: its latency indicator is off
    // by default and hides the delay until it is switched on.
    engine::status::StatusList::get(engine::status::kLatencyStatusType).set("uid-3", kova::kLatencyDelayed, 14);
    EXPECT_EQ(panel->statusDisplay().getStatus(), kova::kCameraNormal);
    engine::osd::Style style;
    style.indicators[engine::osd::BorderLatencyWarning] = true;
    panel->setOsdStyle(style);
    EXPECT_EQ(panel->statusDisplay().getStatus(), kova::kLatencyDelayed);
}

TEST_F(VideoPanelTest, OsdStyleAndFlagsReachTheDisplayContext)
{
    showWithCamera();
    engine::osd::Style style;
    style.id = 4;
    style.backgroundColor = 0xFF0000;
    panel->setOsdStyle(style);
    EXPECT_EQ(panel->osdStyleId, 4);
    EXPECT_EQ(contextField([](engine::TDisplayContextItem& c) { return c.style->backgroundColor; }), 0xFF0000);
    // The call returns the flags as they were, 63, and the context then holds 63 without 32, which
    // is 31. A caller can use the returned value to put the flags back.
    EXPECT_EQ(panel->setViewerFlag(32, false), 63);
    EXPECT_EQ(contextField([](engine::TDisplayContextItem& c) { return c.viewerFlags; }), 31);
    panel->regionNumbers = {1, 2};
    // The numbers are first set on the panel and then carried to the display context by this call,
    // where the check below reads them.
    panel->applyRegions();
    EXPECT_EQ(contextField([](engine::TDisplayContextItem& c) { return c.regions; }), (std::vector<uint32_t>{1, 2}));
}

// ---- Zoom, pan, wheel

TEST_F(VideoPanelTest, WheelStepsZoomByOnePointOneUpToTwentyFive)
{
    showWithCamera();
    setContext(1280, 720, 1280, 720, 0.3);
    int zoomChanges = 0;
    panel->digitalZoom().onZoomChanged = [&] { ++zoomChanges; };
    // Follows the expected zoom step by step beside the real one, including the cap.
    double expected = 1.0;
    for (int step = 0; step < 40; ++step) {
        wheel(120, QPoint(0, 0));
        // The step is the float 1.1 widened to double, about 1.1000000238. With the double 1.1 the
        // first step would already be off by about 2.4e-8, more than the tolerance of 1e-9. The
        // cap is reached at step 34, as 1.1 to the power of 33 is about 23.2 and one more step
        // passes 25.
        expected = std::min(expected * static_cast<double>(1.1F), 25.0);
        ASSERT_NEAR(panel->digitalZoom().state().zoom, expected, 1e-9) << step;
    }
    EXPECT_EQ(panel->digitalZoom().state().zoom, 25.0);
    // All 40 steps are announced, also those after the cap, where the zoom stays at 25. A listener
    // must therefore not take the call as proof that the value differs.
    EXPECT_EQ(zoomChanges, 40);
    // At the top-left corner the pan stays.
    EXPECT_EQ(panel->digitalZoom().state().panX, 0.0);
    // More steps than the 34 needed to come down from 25, so the surplus ones press against the
    // lower limit. The result is exactly 1.0 and not a rounded neighbour, because the limit itself
    // is stored.
    for (int step = 0; step < 60; ++step) {
        wheel(-120, QPoint(0, 0));
    }
    EXPECT_EQ(panel->digitalZoom().state().zoom, 1.0);
}

TEST_F(VideoPanelTest, WheelDownStopsAtTheFillZoom)
{
    showWithCamera();
    // The last argument is the context's fill zoom, used as the lower limit in place of 1. From
    // zoom 1 a step down would give about 0.91, and the limit lifts it to 1.5, so here a step down
    // even raises the zoom.
    setContext(1280, 720, 1280, 720, 0.3, 1.5);
    wheel(-120, QPoint(10, 10));
    EXPECT_EQ(panel->digitalZoom().state().zoom, 1.5);
}

TEST_F(VideoPanelTest, WheelAtTheCentreKeepsThePointUnderThePointer)
{
    showWithCamera();
    const QSize video = panel->videoWidget()->size();
    setContext(1280, 720, 1280, 720, 0.3);
    const QPoint centre(video.width() / 2, video.height() / 2);
    wheel(120, centre);
    const double r = 1.0 / static_cast<double>(1.1F);
    // Zooming by 1.1 leaves 1 / 1.1 of the frame visible, so the width shrinks by about 0.0909 *
    // 1280 = 116.4 pixels. With the pointer in the middle half of that goes to the left, a pan of
    // about 58.2, and by the same rule about 32.7 from the top. The fractions come from the
    // widget's real size, so an odd width is covered as well.
    EXPECT_NEAR(panel->digitalZoom().state().panX, static_cast<double>(centre.x()) / video.width() * (1 - r) * 1280,
                1e-9);
    EXPECT_NEAR(panel->digitalZoom().state().panY, static_cast<double>(centre.y()) / video.height() * (1 - r) * 720,
                1e-9);
}

TEST_F(VideoPanelTest, ZoomRegionPicksASquareOfTheFrame)
{
    showWithCamera();
    setContext(1280, 720, 1280, 720, 0.3);
    // The corners are in thousandths of the frame. The longer side is 500, so the zoom is 1000 /
    // 500 = 2, and the pan is the top-left corner in frame pixels: 0.25 * 1280 = 320 and 0.25 *
    // 720 = 180. The height of 250 has no effect, as the picked area is a square.
    panel->digitalZoom().setRegion(250, 250, 750, 500);
    EXPECT_EQ(panel->digitalZoom().state().zoom, 2.0);
    EXPECT_EQ(panel->digitalZoom().state().panX, 320.0);
    EXPECT_EQ(panel->digitalZoom().state().panY, 180.0);
    EXPECT_EQ(contextField([](engine::TDisplayContextItem& c) { return c.zoom; }), 2.0);
    // Past the frame's edge the square is shortened.
    panel->digitalZoom().setRegion(800, 0, 1200, 300);
    // The side of 400 would run from 800 to 1200, but the frame ends at 1000, so 200 are left and
    // the zoom is 5.
    EXPECT_EQ(panel->digitalZoom().state().zoom, 1000.0 / 200);
    // Nothing without a viewer.
    panel->clearDevice();
    // With a viewer this region would give zoom 10. Keeping 5 shows that the call returns before
    // it touches the state.
    panel->digitalZoom().setRegion(0, 0, 100, 100);
    EXPECT_EQ(panel->digitalZoom().state().zoom, 1000.0 / 200);
}

TEST_F(VideoPanelTest, DigitalPanFollowsTheDrag)
{
    showWithCamera();
    setContext(1280, 720, 640, 360, 0.5);
    {
        engine::TDisplayContextList& list = panel->viewer()->displayContexts();
        kova::TReadLocker reader(*list.lock);
        engine::TDisplayContextItem* item = list.find(panel->getWinIdHandle());
        kova::TWriteLocker writer(*item->lock);
        // Pan and zoom are written only to the context, not to the panel's own zoom state, which
        // is still at its start values. The results below can be right only if the drag starts
        // from what the context shows.
        item->panX = 100;
        item->panY = 50;
        item->zoom = 2;
    }
    sendMouse(*panel, QEvent::MouseButtonPress, QPoint(100, 100), Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(panel->digitalZoom().digitalPanActive());
    sendMouse(*panel, QEvent::MouseMove, QPoint(110, 90), Qt::NoButton, Qt::LeftButton);
    // A widget distance is divided by the output scale to get frame pixels: 10 to the right is 10
    // / 0.5 = 20, so the pan goes from 100 to 80, and 10 upwards takes it from 50 to 70. The signs
    // are opposite to the drag because the picture follows the pointer.
    EXPECT_EQ(panel->digitalZoom().state().panX, 100 - 10 / 0.5);
    EXPECT_EQ(panel->digitalZoom().state().panY, 50 + 10 / 0.5);
    sendMouse(*panel, QEvent::MouseButtonRelease, QPoint(110, 90), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(panel->digitalZoom().digitalPanActive());
}

TEST_F(VideoPanelTest, ThreeWheelStepsOnADomeKeepItZoomingThenStopOnce)
{
    showWithCamera();
    // This text gives the settings a dome type other than 0, which turns the wheel from the
    // digital zoom to the camera's own.
    panel->viewer()->settings->MatrixType->setText("Pelco");
    ASSERT_NE(panel->viewer()->settings->getDomeType(), 0);
    int64_t now = 10000;
    // The deadlines are worked out from this hand-set clock, so their values are exact and do not
    // depend on how fast the test runs.
    panel->ptz().clock = [&] { return now; };
    std::vector<std::tuple<int, int, int>> moves;
    panel->ptz().onPtzMove = [&](int pan, int tilt, int zoomCode) { moves.emplace_back(pan, tilt, zoomCode); };
    wheel(120, QPoint(10, 10));
    // The first step allows 500 ms from now, and each further one adds 250 to the deadline rather
    // than to the current time: 10500, 10750, 11000, 11250. The camera thus keeps moving evenly
    // while the wheel turns.
    EXPECT_EQ(panel->ptz().zoomStopDeadline(), 10500);
    now = 10100;
    wheel(120, QPoint(10, 10));
    EXPECT_EQ(panel->ptz().zoomStopDeadline(), 10750);
    now = 10200;
    wheel(120, QPoint(10, 10));
    EXPECT_EQ(panel->ptz().zoomStopDeadline(), 11000);
    now = 10300;
    wheel(120, QPoint(10, 10));
    EXPECT_EQ(panel->ptz().zoomStopDeadline(), 11250);
    now = 10310;
    wheel(-120, QPoint(10, 10));
    // Another 250 would make 11500, but the limit of 1000 ms from the current 10310 cuts it to
    // 11310.
    EXPECT_EQ(panel->ptz().zoomStopDeadline(), 11310);  // Never more than a second ahead.
    EXPECT_EQ(moves.back(), std::make_tuple(0, 0, 2));
    EXPECT_EQ(panel->digitalZoom().state().zoom, 1.0);  // The dome zooms, not the picture.
    // The stop, zoom code 4, arrives through the event loop in real time, while the test's clock
    // stands still at 10310. The generous timeout only matters when no stop comes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::get<2>(moves.back()) == 4; }, 10000));
    // Leaves the event loop running a little longer, so that a second stop from a timer left over
    // from an earlier wheel step would be counted below.
    QTest::qWait(50);
    const auto stops = std::count_if(moves.begin(), moves.end(), [](const auto& m) { return std::get<2>(m) == 4; });
    EXPECT_EQ(stops, 1);
    // Five wheel steps, each reported at once, and one stop.
    EXPECT_EQ(moves.size(), 6U);
}

// Outside the layout editor a click selects a video panel by itself (no layout asked): the live menu's
// cameras, the keyboard's camera numbers and a PTZ drag then act on it.
TEST_F(VideoPanelTest, AClickOutsideEditModeSelectsTheVideoPanelAndReportsIt)
{
    showWithCamera();
    panel->canSelect = [] { return false; };  // the layout editor is closed
    std::vector<TfoViewerPanel*> reported;
    panel->onSelected = [&reported](TfoViewerPanel* selected) { reported.push_back(selected); };
    sendMouse(*panel, QEvent::MouseButtonPress, QPoint(100, 100), Qt::LeftButton, Qt::LeftButton);
    sendMouse(*panel, QEvent::MouseButtonRelease, QPoint(100, 100), Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(panel->selected);
    EXPECT_EQ(reported, std::vector<TfoViewerPanel*>{panel});
    EXPECT_EQ(panel->property("border").toString(), QStringLiteral("true"));
}

TEST_F(VideoPanelTest, PtzDragSpeedsFollowTheDistance)
{
    showWithCamera();
    panel->viewer()->settings->MatrixType->setText("Pelco");
    // The panel is selected and its camera has a dome type before the press; with both, the drag
    // steers the camera and not the digital pan.
    panel->setSelected(true);
    // Half of 254 is 127, the highest speed, so with this width a pixel of distance equals a step
    // of speed and the expected values can be read from the mouse positions.
    panel->videoWidget()->resize(254, 200);
    std::vector<std::tuple<int, int, int>> moves;
    panel->ptz().onPtzMove = [&](int pan, int tilt, int zoomCode) { moves.emplace_back(pan, tilt, zoomCode); };
    sendMouse(*panel, QEvent::MouseButtonPress, QPoint(100, 100), Qt::LeftButton, Qt::LeftButton);
    ASSERT_TRUE(panel->ptz().dragActive());
    sendMouse(*panel, QEvent::MouseMove, QPoint(150, 100), Qt::NoButton, Qt::LeftButton);
    sendMouse(*panel, QEvent::MouseMove, QPoint(300, 100), Qt::NoButton, Qt::LeftButton);
    sendMouse(*panel, QEvent::MouseMove, QPoint(-300, 100), Qt::NoButton, Qt::LeftButton);
    sendMouse(*panel, QEvent::MouseButtonRelease, QPoint(-300, 100), Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(moves.size(), 4U);
    // Distances are measured from the press at x = 100, not from the last move. 150 gives 50; 300
    // gives 200, held at 127; -300 gives -400, held at -127. The press itself sends nothing, and
    // the release sends speed 0 to stop the camera.
    EXPECT_EQ(moves[0], std::make_tuple(50, 0, 4));
    EXPECT_EQ(moves[1], std::make_tuple(127, 0, 4));
    EXPECT_EQ(moves[2], std::make_tuple(-127, 0, 4));
    EXPECT_EQ(moves[3], std::make_tuple(0, 0, 4));
    EXPECT_FALSE(panel->ptz().dragActive());
    // Qt keeps override cursors on a stack for the whole application, so each one set during the
    // drag has to be taken off again at its end.
    EXPECT_EQ(overrideCursorDepth(), 0);
}

TEST_F(VideoPanelTest, AreaSelectionReportsCornersAsPressedAndReleased)
{
    showWithCamera();
    setContext(1280, 720, 1280, 720, 0.3);
    panel->areaSelection().setActive(true);
    std::vector<int> seen;
    panel->areaSelection().onAreaSelected = [&](int l, int t, int r, int b, int w, int h) {
        seen = {l, t, r, b, w, h};
    };
    sendMouse(*panel, QEvent::MouseButtonPress, QPoint(200, 150), Qt::LeftButton, Qt::LeftButton);
    // While the button is down, the rectangle is drawn as one overlay object in the context. It
    // must be gone after the release, or the frame would remain on the picture.
    EXPECT_EQ(contextField([](engine::TDisplayContextItem& c) { return c.overlayObjects.Count(); }), 1);
    sendMouse(*panel, QEvent::MouseMove, QPoint(50, 40), Qt::NoButton, Qt::LeftButton);
    // The rectangle used for drawing is put in order, left 50 and right 200, although the drag
    // went up and to the left.
    EXPECT_EQ(panel->areaSelection().rectangle().left(), 50);
    EXPECT_EQ(panel->areaSelection().rectangle().right(), 200);
    sendMouse(*panel, QEvent::MouseButtonRelease, QPoint(50, 40), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(contextField([](engine::TDisplayContextItem& c) { return c.overlayObjects.Count(); }), 0);
    const QSize video = panel->videoWidget()->size();
    // The handler gets the raw corners, pressed point first: left 200 is greater than right 50. It
    // must put them in order itself, or read the direction of the drag from them. The size of the
    // video widget comes along so that the corners can be scaled.
    EXPECT_EQ(seen, (std::vector<int>{200, 150, 50, 40, video.width(), video.height()}));
}

// ---- Drag and drop

struct DropCase {
    // Entry and drop are judged by different rules, so each text carries two answers and a text
    // may pass one check and fail the other.
    const char* text;
    bool enters;
    bool accepted;
};

class VideoPanelDropTest : public VideoPanelTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(VideoPanelDropTest, TakesDevicesAndGroupsByTheirText)
{
    const DropCase& c = GetParam();
    const PanelDropText text{QString::fromUtf8(c.text)};
    EXPECT_EQ(text.acceptsEnter(), c.enters);
    EXPECT_EQ(text.acceptsDrop(), c.accepted);
}

// The entry check compares the first field with its exact letters, "Device" or "devicegroup", and
// does not ask for more. The drop check ignores case but needs three fields. So "Device;uid" may
// enter and is then not accepted, while "device;uid;x" would be accepted as a drop but is stopped
// at the entry.
INSTANTIATE_TEST_SUITE_P(Texts, VideoPanelDropTest,
                         ::testing::Values(DropCase{"Device;uid", true, false}, DropCase{"Device;uid;x", true, true},
                                           DropCase{"devicegroup;;g1", true, true}, DropCase{"", false, false},
                                           DropCase{"device;uid;x", false, true}, DropCase{"Device", true, false},
                                           DropCase{"DeviceGroup;a;b", false, true}));

TEST_F(VideoPanelTest, ADroppedDeviceIsLookedUpAndHandedToTheLayout)
{
    container.show();
    RecordingLookup lookup;
    // The lookup is shared by all video panels through a static setter and here points to a local
    // object.
    TfoViewerPanelVideo::setDeviceConfigLookup(&lookup);
    panel->layoutId = "Lobby";
    panel->id = 9;
    std::vector<std::tuple<std::string, int, uint64_t, int>> dropped;
    std::vector<QString> groups;
    panel->onDeviceDropped = [&](const std::string& layout, int id, uint64_t server, int device) {
        dropped.emplace_back(layout, id, server, device);
    };
    panel->onDeviceGroupDropped = [&](const std::string&, int, const QString& group) { groups.push_back(group); };
    // Plays a whole drop, entry first, and returns whether the drop itself was accepted. Each text
    // must pass the entry check, which is asserted on the way.
    auto dropText = [&](const QString& text) {
        QMimeData data;
        data.setText(text);
        // Qt hands a drop to the widget that took the drag's entry.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(panel, &enter);
        EXPECT_TRUE(enter.isAccepted()) << text.toStdString();
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(panel, &event);
        return event.isAccepted();
    };
    EXPECT_FALSE(dropText(QStringLiteral("Device;cam-uid")));
    EXPECT_TRUE(dropText(QStringLiteral("Device;cam-uid;Gate")));
    // An unknown uid is still an accepted drop, as the text has the right form. It only ends after
    // the lookup, so the layout hears of one device and not of two.
    EXPECT_TRUE(dropText(QStringLiteral("Device;unknown;Gate")));
    EXPECT_TRUE(dropText(QStringLiteral("devicegroup;Yard;g-7")));
    // Reset before the local lookup goes out of scope; the static pointer would otherwise point to
    // a destroyed object in later tests.
    TfoViewerPanelVideo::setDeviceConfigLookup(nullptr);
    ASSERT_EQ(dropped.size(), 1U);
    EXPECT_EQ(dropped[0], std::make_tuple(std::string("Lobby"), 9, uint64_t{77}, 5));
    EXPECT_EQ(groups, std::vector<QString>{QStringLiteral("g-7")});
    EXPECT_EQ(lookup.asked, (std::vector<std::string>{"cam-uid", "unknown"}));
    // The panel never changes its own camera on a drop.
    EXPECT_EQ(panel->deviceId, 0);
}

// ---- Ini and state cache

TEST_F(VideoPanelTest, IniKeysRoundTripAndDeviceMinusOneIsZero)
{
    kova::TIniFile ini(nullptr, false);
    // With a version in the section the server id is taken as written. Without one it is treated
    // as an old number and goes through the legacy mapping, as the next test shows.
    ini.writeInteger("Lobby", "Version", 2);
    // The largest unsigned 64-bit value, which no signed integer can hold, with spaces around it.
    // It shows that the id is kept as text, trimmed and read over its full range.
    ini.writeString("Lobby", "Panel.1.ServerId", " 18446744073709551615 ");
    ini.writeInteger("Lobby", "Panel.1.DeviceId", -1);
    ini.writeInteger("Lobby", "Panel.1.FitToWindow", 1);
    ini.writeFloat("Lobby", "Panel.1.zoom", 2.5);
    ini.writeFloat("Lobby", "Panel.1.pan", 12.25);
    ini.writeString("Lobby", "Panel.1.osmid", "osm-1");
    panel->loadFromIni(ini, "Lobby", 1);
    EXPECT_EQ(panel->serverId, 18446744073709551615ULL);
    EXPECT_EQ(panel->deviceId, 0);
    EXPECT_EQ(panel->fitToWindow, 1);
    EXPECT_EQ(panel->digitalZoom().state().zoom, 2.5);
    EXPECT_EQ(panel->digitalZoom().state().panX, 12.25);
    EXPECT_EQ(panel->osmId, "osm-1");
    // The other direction: -1 set in memory is written as 0 too. The default of 7 in the read
    // below shows that the key was really written.
    panel->deviceId = -1;
    kova::TIniFile out(nullptr, false);
    panel->saveToIni(out, "Lobby", 2);
    EXPECT_EQ(out.readInteger("Lobby", "Panel.2.DeviceId", 7), 0);
    EXPECT_EQ(out.readString("Lobby", "Panel.2.ServerId", ""), "18446744073709551615");
    EXPECT_EQ(out.readFloat("Lobby", "Panel.2.zoom", 0), 2.5);
}

TEST_F(VideoPanelTest, LayoutsWithoutVersionMapTheirOldServerNumbers)
{
    kova::TIniFile ini(nullptr, false);
    ini.writeString("Old", "Panel.1.ServerId", "3");
    panel->loadFromIni(ini, "Old", 1);
    // Without a mapping function an old number cannot be resolved, and the panel gets no server
    // rather than server 3. With one, 3 is passed in and the answer 5003 is taken as it is.
    EXPECT_EQ(panel->serverId, 0U);
    std::vector<int> asked;
    panel->serverIdFromLegacy = [&](int old) {
        asked.push_back(old);
        return uint64_t{5000} + old;
    };
    panel->loadFromIni(ini, "Old", 1);
    EXPECT_EQ(panel->serverId, 5003U);
    EXPECT_EQ(asked, std::vector<int>{3});
}

// Layouts travel between clients of any language: under a locale that writes decimal commas (the ctest
// entry "viewer_numbers_de_DE" sets LC_ALL=de_DE.UTF-8) the digital pan and zoom keep their points.
class VideoPanelIni_numbers : public VideoPanelTest {};

TEST_F(VideoPanelIni_numbers, PanTiltAndZoomArePointDecimalsInAnyLocale)
{
    // Copied into a string because the text returned by setlocale may be overwritten by the next
    // call, and it is needed at the end to restore the locale.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    // The empty name takes the locale from the environment, so the same test runs under whatever
    // language the test run sets.
    ASSERT_NE(std::setlocale(LC_ALL, ""), nullptr);
    const char* wanted = std::getenv("LC_ALL");
    // Under the German entry this first proves that the C library really prints "2,5". If the
    // locale had no effect, the checks after it would pass without testing anything.
    if (wanted != nullptr && std::string(wanted) == "de_DE.UTF-8") {
        char printed[16];
        std::snprintf(printed, sizeof printed, "%g", 2.5);
        ASSERT_STREQ(printed, "2,5");
    }
    kova::TIniFile ini(nullptr, false);
    ini.writeInteger("Lobby", "Version", 2);
    ini.writeString("Lobby", "Panel.1.pan", "12.25");
    ini.writeString("Lobby", "Panel.1.tilt", "-0.5");
    ini.writeString("Lobby", "Panel.1.zoom", "2.5");
    panel->loadFromIni(ini, "Lobby", 1);
    EXPECT_EQ(panel->digitalZoom().state().panX, 12.25);
    EXPECT_EQ(panel->digitalZoom().state().panY, -0.5);
    EXPECT_EQ(panel->digitalZoom().state().zoom, 2.5);

    // These values are exact in binary, so after writing and reading they can be compared for
    // equality without a tolerance.
    panel->digitalZoom().keep({0.125, -7.75, 1.5});
    kova::TIniFile out(nullptr, false);
    panel->saveToIni(out, "Lobby", 2);
    // The ini's own number form (fixed decimals), with a point and no comma; read back exactly.
    const std::vector<std::pair<const char*, const char*>> written = {
        {"Panel.2.pan", "0.125"}, {"Panel.2.tilt", "-7.75"}, {"Panel.2.zoom", "1.5"}};
    for (const auto& [key, start] : written) {
        const std::string text = out.readString("Lobby", key, "");
        // rfind with position 0 finds the text only at the very start, so this is a prefix test.
        // It lets the ini write zeros after the digits, "0.125000" for example, while the comma
        // check below covers the rest.
        EXPECT_EQ(text.rfind(start, 0), 0U) << key << "=" << text;
        EXPECT_EQ(text.find(','), std::string::npos) << key << "=" << text;
    }
    panel->loadFromIni(out, "Lobby", 2);
    EXPECT_EQ(panel->digitalZoom().state().panX, 0.125);
    EXPECT_EQ(panel->digitalZoom().state().panY, -7.75);
    EXPECT_EQ(panel->digitalZoom().state().zoom, 1.5);
    // The locale belongs to the whole process, so the old one is put back for the tests that
    // follow.
    std::setlocale(LC_ALL, before.c_str());
}

TEST(PanelServerIdText, LeadingDigitsOnly)
{
    EXPECT_EQ(parsePanelServerId(""), 0U);
    EXPECT_EQ(parsePanelServerId("  42"), 42U);
    EXPECT_EQ(parsePanelServerId("42abc"), 42U);
    EXPECT_EQ(parsePanelServerId("abc"), 0U);
    EXPECT_EQ(parsePanelServerId("-5"), 0U);
    // A number too large for 64 bits gives 0, meaning no server; it is neither wrapped round nor
    // cut to the largest value, either of which could name a server that exists.
    EXPECT_EQ(parsePanelServerId("99999999999999999999999"), 0U);
}

TEST_F(VideoPanelTest, TheStateCacheKeepsCameraAndZoomByTag)
{
    showWithCamera();
    setContext(1280, 720, 1280, 720, 0.3);
    // A region of half the frame gives zoom 1000 / 500 = 2. It is written to the cache at once,
    // under the panel's tag, without the panel being hidden or saved first.
    panel->digitalZoom().setRegion(0, 0, 500, 500);
    const PanelStateCache::VideoRecord& record = PanelStateCache::instance().videoPanels[panel->tag];
    EXPECT_EQ(record.serverId, 12U);
    EXPECT_EQ(record.deviceId, 3);
    EXPECT_EQ(record.streamNumber, 1);
    // The array has the order of the zoom state: pan x, pan y, zoom.
    EXPECT_EQ(record.zoom[2], 2.0);
}

TEST_F(VideoPanelTest, DoubleClickSendsTheTargetAction)
{
    showWithCamera();
    panel->osdStyleId = 3;
    panel->id = 8;
    std::vector<TfoViewerPanelVideo::TargetActionInfo> sent;
    panel->onTargetAction = [&](TfoViewerPanelVideo::TargetActionInfo& info) { sent.push_back(info); };
    sendMouse(*panel, QEvent::MouseButtonDblClick, QPoint(20, 20), Qt::LeftButton, Qt::LeftButton);
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(sent[0].panelType, 1);
    EXPECT_EQ(sent[0].serverId, 12U);
    EXPECT_EQ(sent[0].deviceId, 3);
    EXPECT_EQ(sent[0].streamDisplayType, 1);
    EXPECT_EQ(sent[0].osdStyleId, 3);
    EXPECT_EQ(sent[0].panelId, 8);
    // In edit mode a double click must not send the action, so the count stays at one.
    panel->setEditMode(true);
    sendMouse(*panel, QEvent::MouseButtonDblClick, QPoint(20, 20), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(sent.size(), 1U);
}

}  // namespace

// ---- The panel kinds

namespace {

class PanelKindsTest : public VideoPanelTest {};

// Panel type and stream display type are separate codes: type 5 asks for live streams (1) and type
// 6 for playback (2). Whether drops are taken cannot be derived from either, as type 5 refuses
// them and type 6 accepts them.
TEST_F(PanelKindsTest, EachKindHasItsCodes)
{
    auto own = std::make_shared<PanelMediaService>();
    TfoViewerPanelLive live(&container, own);
    TfoViewerPanelPlayback playback(&container, own);
    TfoViewerPanelEventLive eventLive(&container, own);
    TfoViewerPanelEventPlayback eventPlayback(&container, own);
    TfoViewerPanelEventFound found(&container, own);
    const std::vector<std::tuple<TfoViewerPanelVideo*, int, int, bool>> kinds = {{&live, 1, 1, true},
                                                                                 {&playback, 2, 2, true},
                                                                                 {&eventLive, 5, 1, false},
                                                                                 {&eventPlayback, 6, 2, true},
                                                                                 {&found, 17, 17, false}};
    for (const auto& [kind, type, display, drops] : kinds) {
        EXPECT_EQ(kind->getPanelType(), type);
        EXPECT_EQ(kind->getStreamDisplayType(), display) << type;
        EXPECT_EQ(kind->acceptDrops(), drops) << type;
    }
    EXPECT_TRUE(playback.digitalZoom().digitalZoomOnDomes);
    EXPECT_FALSE(live.digitalZoom().digitalZoomOnDomes);
    // An event live panel is stored as type 5 and asks for live streams.
    kova::TIniFile ini(nullptr, false);
    eventLive.saveToIni(ini, "Lobby", 1);
    EXPECT_EQ(ini.readInteger("Lobby", "Panel.1.Type", 0), 5);
    container.show();
    // The panel became visible together with its container, so setting the camera asks for the
    // stream at once. The other four kinds have no camera and make no request, which leaves
    // exactly one.
    eventLive.setDeviceId(12, 3);
    ASSERT_EQ(own->requests.size(), 1U);
    EXPECT_EQ(own->requests[0].displayType, 1);
}

// Replaces the base fixture's panel with a real live panel, and a derived destructor runs before
// the base's, so the live panel is also gone before its container.
class LivePanelTest : public VideoPanelTest {
protected:
    LivePanelTest()
    {
        delete panel;
        // Set to null because the base destructor deletes this pointer as well, and deleting null
        // does nothing.
        panel = nullptr;
        live = new TfoViewerPanelLive(&container, service);
        // The panel keeps one pixel on each side, so 402 x 302 leaves a video widget of 400 x 300,
        // the size on which the click positions are worked out.
        live->setGeometry(0, 0, 402, 302);
        live->name = "Gate";
    }
    ~LivePanelTest() override { delete live; }

    void showLive()
    {
        live->setDeviceId(12, 3);
        container.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&container));
        ASSERT_TRUE(live->viewer());
        // A 640 x 480 frame filling the 400 x 300 widget at zoom 1.
        engine::TDisplayContextList& list = live->viewer()->displayContexts();
        kova::TReadLocker reader(*list.lock);
        engine::TDisplayContextItem* item = list.find(live->getWinIdHandle());
        ASSERT_NE(item, nullptr);
        kova::TWriteLocker writer(*item->lock);
        item->sourceWidth = 640;
        item->sourceHeight = 480;
        item->pictureLeft = 0;
        item->pictureTop = 0;
        item->pictureRight = live->videoWidget()->width();
        item->pictureBottom = live->videoWidget()->height();
        item->zoom = 1;
    }

    TfoViewerPanelLive* live = nullptr;
};

// Region numbers start at 1 while the settings' array starts at 0, so number 2 is Region[1].
// Corners are given as pairs of fractions of the frame, which makes (480, 360) in a 640 x 480
// frame the point (0.75, 0.75).
TEST_F(LivePanelTest, AClickInAHighlightedRegionNamesIt)
{
    showLive();
    ASSERT_EQ(live->videoWidget()->size(), QSize(400, 300));
    vms_common::kova_core::TDeviceSettings& settings = *live->viewer()->settings;
    settings.RegionCount->setText("3");
    settings.Region[0]->setText("0,0,1,0,1,1,0,1");  // the whole frame
    settings.Region[1]->setText("0.5,0.5,1,0.5,1,1,0.5,1");  // the bottom-right quarter
    settings.Region[2]->setText("0,0,0.1,0,0.1,0.1");  // the top-left corner only
    std::vector<std::string> clicked;
    live->regionClickHandler = [&](const std::string& region) { clicked.push_back(region); };
    live->regionNumbers = {2, 3};
    // (300, 225) in the widget is (480, 360) in the frame.
    sendMouse(*live, QEvent::MouseButtonPress, QPoint(300, 225), Qt::LeftButton, Qt::LeftButton);
    sendMouse(*live, QEvent::MouseButtonRelease, QPoint(300, 225), Qt::LeftButton, Qt::NoButton);
    // Region 1 also contains the point but is not among the highlighted numbers, and region 3 is
    // highlighted but ends at 0.1. Both conditions must hold, which leaves region 2.
    EXPECT_EQ(clicked, std::vector<std::string>{"Gate.2"});
    live->regionNumbers = {1, 2};
    clicked.clear();
    sendMouse(*live, QEvent::MouseButtonPress, QPoint(300, 225), Qt::LeftButton, Qt::LeftButton);
    sendMouse(*live, QEvent::MouseButtonRelease, QPoint(300, 225), Qt::LeftButton, Qt::NoButton);
    // With regions 1 and 2 highlighted both contain the point, so the handler is called once for
    // each, in the order of their numbers.
    EXPECT_EQ(clicked, (std::vector<std::string>{"Gate.1", "Gate.2"}));
    // On the picture's edge: no region is tested.
    clicked.clear();
    sendMouse(*live, QEvent::MouseButtonPress, QPoint(0, 100), Qt::LeftButton, Qt::LeftButton);
    sendMouse(*live, QEvent::MouseButtonRelease, QPoint(0, 100), Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(clicked.empty());
    // In edit mode nothing.
    live->setEditMode(true);
    sendMouse(*live, QEvent::MouseButtonRelease, QPoint(300, 225), Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(clicked.empty());
}

TEST_F(LivePanelTest, ARightClickStartsAFlashbackOnlyWhenEnabled)
{
    showLive();
    const size_t before = service->requests.size();
    sendMouse(*live, QEvent::MouseButtonRelease, QPoint(100, 100), Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(service->requests.size(), before);

    live->flashbackEnabled = true;
    live->digitalZoom().setState({5, 6, 2.0});
    // Read before the click, because the counter is static and shared by all live panels, so its
    // value depends on the tests that ran earlier. The new request has to use the next number,
    // which gives each flashback a viewer of its own.
    const int32_t counter = TfoViewerPanelLive::flashbackCounter;
    sendMouse(*live, QEvent::MouseButtonRelease, QPoint(100, 100), Qt::RightButton, Qt::NoButton);
    ASSERT_EQ(service->requests.size(), before + 1);
    const PanelMediaService::Request& asked = service->requests.back();
    EXPECT_EQ(asked.displayType, 12);
    EXPECT_EQ(asked.playbackStreamType, 1);
    EXPECT_EQ(asked.id, counter + 1);
    EXPECT_FALSE(asked.statusOutput);
    ASSERT_TRUE(live->viewer());
    EXPECT_EQ(live->viewer()->displayType(), 12);
    EXPECT_EQ(live->viewer()->statusOutputCount(), 0U);
    // The replay starts with the whole picture; zoom 2 belonged to the live one.
    EXPECT_EQ(live->digitalZoom().state().zoom, 1.0);
    // Back to live: the layout sets the camera again on the flashback's end.
    live->setDeviceId(12, 3);
    ASSERT_TRUE(live->viewer());
    EXPECT_EQ(live->viewer()->displayType(), 1);

    // A refused flashback keeps the live viewer.
    service->refuse = true;
    std::shared_ptr<TDeviceViewer> liveViewer = live->viewer();
    sendMouse(*live, QEvent::MouseButtonRelease, QPoint(100, 100), Qt::RightButton, Qt::NoButton);
    // The new viewer has to be obtained before the old one is let go; done the other way round, a
    // refused request would leave the panel empty.
    EXPECT_EQ(live->viewer(), liveViewer);

    // In edit mode a live panel starts none; an event live panel does.
    service->refuse = false;
    live->setEditMode(true);
    const size_t inEdit = service->requests.size();
    sendMouse(*live, QEvent::MouseButtonRelease, QPoint(100, 100), Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(service->requests.size(), inEdit);
}

TEST_F(LivePanelTest, AnEventLivePanelReplaysAlsoInEditMode)
{
    container.show();
    TfoViewerPanelEventLive eventLive(&container, service);
    eventLive.setDeviceId(12, 3);
    eventLive.show();
    ASSERT_TRUE(eventLive.viewer());
    eventLive.flashbackEnabled = true;
    // Edit mode stops the flashback on a plain live panel, and this kind has to start it all the
    // same.
    eventLive.setEditMode(true);
    const int32_t counter = TfoViewerPanelEventLive::flashbackCounter;
    sendMouse(eventLive, QEvent::MouseButtonRelease, QPoint(100, 100), Qt::RightButton, Qt::NoButton);
    ASSERT_TRUE(eventLive.viewer());
    EXPECT_EQ(eventLive.viewer()->displayType(), 12);
    EXPECT_EQ(service->requests.back().id, counter + 1);
}

}  // namespace

// ---- The target panel

namespace {

class TargetPanelTest : public VideoPanelTest {};

TEST_F(TargetPanelTest, SourcesDefaultToEveryMonitorAndFollowTheButtons)
{
    TfoViewerPanelTarget target(&container, service);
    EXPECT_EQ(target.getPanelType(), 4);
    EXPECT_EQ(target.getStreamDisplayType(), 1);
    kova::TIniFile ini(nullptr, false);
    ini.writeInteger("Lobby", "Version", 2);
    // Only the second source is written. The others are missing from the section and must come out
    // as enabled, so layouts without these keys use all four.
    ini.writeBool("Lobby", "Panel.1.Monitor2", false);
    target.loadFromIni(ini, "Lobby", 1);
    EXPECT_TRUE(target.isSourceEnabled(1));
    EXPECT_FALSE(target.isSourceEnabled(2));
    EXPECT_TRUE(target.isSourceEnabled(3));
    EXPECT_TRUE(target.isSourceEnabled(4));
    // Sources are numbered 1 to 4, and a number outside that range is answered with false.
    EXPECT_FALSE(target.isSourceEnabled(0));
    EXPECT_FALSE(target.isSourceEnabled(5));

    // Two local monitors: buttons 3 and 4 hide and still count.
    container.show();
    target.show();
    target.setEditMode(true);
    // The number of monitors affects which buttons are visible and not what is stored. A layout
    // made for four monitors can thus be opened and saved on a computer with two without losing
    // its settings for 3 and 4.
    target.setMonitorCount(2);
    QPushButton* one = target.findChild<QPushButton*>(QStringLiteral("imMonitor1"));
    QPushButton* three = target.findChild<QPushButton*>(QStringLiteral("imMonitor3"));
    ASSERT_NE(one, nullptr);
    ASSERT_NE(three, nullptr);
    EXPECT_TRUE(one->isVisible());
    EXPECT_FALSE(three->isVisible());
    EXPECT_TRUE(target.isSourceEnabled(3));

    int changes = 0;
    target.onSettingsChanged = [&](TfoViewerPanel* panel) {
        EXPECT_EQ(panel, &target);
        ++changes;
    };
    QTest::mouseClick(one, Qt::LeftButton);
    // A click on a button flips its source and reports one change, so the owner can mark the
    // layout as changed.
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(target.isSourceEnabled(1));

    kova::TIniFile out(nullptr, false);
    target.saveToIni(out, "Lobby", 3);
    EXPECT_EQ(out.readString("Lobby", "Panel.3.Monitor1", ""), "0");
    // The third button was hidden all the time, and its source is still saved as enabled.
    EXPECT_EQ(out.readString("Lobby", "Panel.3.Monitor3", ""), "1");
    EXPECT_EQ(out.readInteger("Lobby", "Panel.3.Type", 0), 4);

    // The source buttons cover the whole panel in edit mode only.
    QWidget* sources = target.findChild<QWidget*>(QStringLiteral("paMonitor"));
    ASSERT_NE(sources, nullptr);
    target.resize(360, 240);
    EXPECT_EQ(sources->geometry(), QRect(0, 0, 360, 240));
    EXPECT_TRUE(sources->isVisible());
    target.setEditMode(false);
    EXPECT_FALSE(sources->isVisible());
}

}  // namespace

// ---- The dewarping panel

namespace {

struct SteerCase {
    const char* type;
    const char* mounting;
    QSize video;
    QPoint at;
    // Pan and tilt sent, or none (-1, -1).
    int pan;
    int tilt;
};

class DewarpingPanelTest : public VideoPanelTest, public ::testing::WithParamInterface<SteerCase> {};

TEST_P(DewarpingPanelTest, TurnsThePointIntoAngles)
{
    const SteerCase& c = GetParam();
    TfoViewerPanelDewarping overview(&container, service);
    // Two pixels more than the wanted picture, for the panel's one-pixel edge on each side. The
    // exact size is asserted below because all expected angles depend on it.
    overview.resize(c.video.width() + 2, c.video.height() + 2);
    overview.setDeviceId(12, 3);
    container.show();
    overview.show();
    ASSERT_TRUE(overview.viewer());
    ASSERT_EQ(overview.videoWidget()->size(), c.video);
    overview.viewer()->settings->DewarpingLocation->setText(c.mounting);
    overview.dewarpType = c.type;
    overview.dewarpVisualization = true;
    std::vector<std::tuple<int, int, int>> sent;
    overview.ptz().onAbsolutePosition = [&](int& pan, int& tilt, int& zoomValue) {
        sent.emplace_back(pan, tilt, zoomValue);
    };
    if (std::string(c.type) == "Fisheye") {
        overview.steerFisheye(c.at.x(), c.at.y());
    } else {
        overview.steerPanorama(c.at.x(), c.at.y());
    }
    if (c.pan == -1) {
        EXPECT_TRUE(sent.empty());
    } else {
        ASSERT_EQ(sent.size(), 1U);
        // The third value is the same in all rows: steering sends the largest 32-bit number as
        // zoom whatever point was clicked.
        EXPECT_EQ(sent[0], std::make_tuple(c.pan, c.tilt, 2147483647));
    }
}

// In the panorama a full width is a full turn of 3600: with a ceiling mounting x = 0 gives 900,
// and x = 750 adds 2700, reaching 3600, which wraps to 0. On a wall the fisheye's centre is 0, 0,
// and (400, 100) gives 80 * 900 / 320 = 225 and -140 * 900 / 240 = -525. Nothing is sent for a
// point outside the fisheye's circle (310 pixels from the centre against a radius of 240), on a
// wall panorama's edge, or for an unknown mounting.
INSTANTIATE_TEST_SUITE_P(Examples, DewarpingPanelTest,
                         ::testing::Values(SteerCase{"Fisheye", "Ceiling", {640, 480}, {320, 240}, 900, 895},
                                           SteerCase{"Fisheye", "Ceiling", {640, 480}, {320, 50}, 2700, 14},
                                           SteerCase{"Fisheye", "Ceiling", {640, 480}, {10, 240}, -1, -1},
                                           SteerCase{"Fisheye", "Floor", {640, 480}, {320, 50}, 900, 885},
                                           SteerCase{"Fisheye", "Floor", {640, 480}, {320, 240}, 2700, 4},
                                           SteerCase{"Fisheye", "Wall", {640, 480}, {320, 240}, 0, 0},
                                           SteerCase{"Fisheye", "Wall", {640, 480}, {400, 100}, 225, -525},
                                           SteerCase{"Fisheye", "Side", {640, 480}, {320, 240}, -1, -1},
                                           SteerCase{"Panorama", "Ceiling", {1000, 200}, {0, 100}, 900, 360},
                                           SteerCase{"Panorama", "Ceiling", {1000, 200}, {750, 0}, 0, 0},
                                           SteerCase{"Panorama", "Floor", {1000, 200}, {0, 100}, 2700, 540},
                                           SteerCase{"Panorama", "Wall", {1000, 200}, {0, 100}, -1, -1},
                                           SteerCase{"Panorama", "Wall", {1000, 200}, {500, 0}, -1, -1},
                                           SteerCase{"Panorama", "Wall", {1000, 200}, {1000, 100}, -1, -1},
                                           SteerCase{"Panorama", "Wall", {1000, 200}, {500, 100}, 0, 0}));

TEST_F(VideoPanelTest, DewarpingSettingsIniAndContext)
{
    TfoViewerPanelDewarping overview(&container, service);
    EXPECT_EQ(overview.getPanelType(), 25);
    EXPECT_EQ(overview.getStreamDisplayType(), 1);
    kova::TIniFile ini(nullptr, false);
    ini.writeInteger("Lobby", "Version", 2);
    ini.writeString("Lobby", "Panel.1.dewarpvisualization", "yes");
    ini.writeString("Lobby", "Panel.2.dewarpvisualization", "0");
    ini.writeString("Lobby", "Panel.2.dewarptype", "Odd");
    overview.loadFromIni(ini, "Lobby", 1);
    // Section 1 has no type, so "Fisheye" is the default. In section 2 the unknown type "Odd" is
    // kept as it is, so saving the layout later does not lose it. "yes" counts as true, while
    // saving writes the number form.
    EXPECT_EQ(overview.dewarpType, "Fisheye");
    EXPECT_TRUE(overview.dewarpVisualization);
    overview.loadFromIni(ini, "Lobby", 2);
    EXPECT_EQ(overview.dewarpType, "Odd");
    EXPECT_FALSE(overview.dewarpVisualization);
    kova::TIniFile out(nullptr, false);
    overview.saveToIni(out, "Lobby", 1);
    EXPECT_EQ(out.readString("Lobby", "Panel.1.dewarptype", ""), "Odd");
    EXPECT_EQ(out.readString("Lobby", "Panel.1.dewarpvisualization", ""), "0");

    // Assigning from a live panel leaves the overview's own settings.
    overview.dewarpType = "Panorama";
    TfoViewerPanelLive live(&container, service);
    // A live panel has no dewarping settings to give, so the assignment must not reset the type to
    // its default.
    overview.assignFrom(live);
    EXPECT_EQ(overview.dewarpType, "Panorama");

    // The mode reaches the engine when the panel gets its viewer.
    overview.dewarpVisualization = true;
    container.show();
    overview.setDeviceId(12, 3);
    overview.show();
    ASSERT_TRUE(overview.viewer());
    engine::TDisplayContextList& list = overview.viewer()->displayContexts();
    // The locks stay until the end of the test. Locals are destroyed in reverse order, so both are
    // released before the panel, declared first, goes and gives up its context.
    kova::TReadLocker reader(*list.lock);
    engine::TDisplayContextItem* item = list.find(overview.getWinIdHandle());
    ASSERT_NE(item, nullptr);
    kova::TWriteLocker writer(*item->lock);
    EXPECT_EQ(item->dewarpType, "Panorama");
    EXPECT_TRUE(item->dewarpVisualization);
    // The context carries the panel type 25, while the stream was requested with display type 1
    // like any live picture.
    EXPECT_EQ(item->displayType, 25);
}

}  // namespace

// ---- The audio panels

namespace {

// Declared but not defined, so using a panel type without a specialization below fails to compile
// instead of running with wrong codes.
template <typename Panel>
struct AudioKind;

template <>
struct AudioKind<TfoViewerPanelAudioLive> {
    static constexpr int type = 21;
    static constexpr int displayType = 1;
};

template <>
struct AudioKind<TfoViewerPanelAudioPlayback> {
    static constexpr int type = 22;
    static constexpr int displayType = 2;
};

// One call of the audio handler, kept by value; the comparison lets a test check a whole sequence
// of calls at once.
struct AudioToggle {
    uint64_t serverId = 0;
    int deviceId = 0;
    int panelType = 0;
    bool enable = false;

    bool operator==(const AudioToggle& other) const
    {
        return serverId == other.serverId && deviceId == other.deviceId && panelType == other.panelType &&
               enable == other.enable;
    }
};

void PrintTo(const AudioToggle& toggle, std::ostream* out)
{
    *out << "{" << toggle.serverId << ", " << toggle.deviceId << ", " << toggle.panelType << ", "
         << (toggle.enable ? "on" : "off") << "}";
}

// Adds an audio panel beside the video panel of the base fixture, both using the same service, so
// that they can share a viewer. As the base class belongs to a template, the typed tests have to
// reach its members through "this->".
template <typename Panel>
class AudioPanelTest : public VideoPanelTest {
protected:
    AudioPanelTest()
    {
        audio = new Panel(&container, service);
        audio->setGeometry(400, 300, 200, 150);
    }
    ~AudioPanelTest() override { delete audio; }

    void click()
    {
        sendMouse(*audio, QEvent::MouseButtonPress, QPoint(20, 20), Qt::LeftButton, Qt::LeftButton);
        sendMouse(*audio, QEvent::MouseButtonRelease, QPoint(20, 20), Qt::LeftButton, Qt::NoButton);
    }

    // Installed on demand and not in the constructor, so a test can also click while no handler
    // exists.
    void record()
    {
        audio->onAudioToggled = [this](const uint64_t& server, const int& device, const int& type, const bool& on) {
            toggles.push_back({server, device, type, on});
        };
    }

    // Whether the engine draws the audio state in the panel's window; nullopt without a context.
    static std::optional<bool> audioOnlyOf(TfoViewerPanelVideo& shown)
    {
        engine::TDisplayContextList& list = shown.viewer()->displayContexts();
        kova::TReadLocker reader(*list.lock);
        engine::TDisplayContextItem* item = list.find(shown.getWinIdHandle());
        if (item == nullptr) {
            return std::nullopt;
        }
        kova::TWriteLocker writer(*item->lock);
        return item->audioOnly;
    }

    Panel* audio = nullptr;
    std::vector<AudioToggle> toggles;
};

using AudioPanels = ::testing::Types<TfoViewerPanelAudioLive, TfoViewerPanelAudioPlayback>;
TYPED_TEST_SUITE(AudioPanelTest, AudioPanels);

TYPED_TEST(AudioPanelTest, HasItsCodesAndPlacementRules)
{
    constexpr int type = AudioKind<TypeParam>::type;
    EXPECT_EQ(this->audio->getPanelType(), type);
    EXPECT_EQ(this->audio->getStreamDisplayType(), AudioKind<TypeParam>::displayType);
    EXPECT_EQ(this->audio->positioning.minimumSize, QSize(50, 50));
    EXPECT_TRUE(this->audio->alwaysSelectable);
    EXPECT_TRUE(this->audio->allowsMultiple);
    EXPECT_FALSE(this->audio->audioOn);
    kova::TIniFile ini(nullptr, false);
    this->audio->saveToIni(ini, "Lobby", 1);
    EXPECT_EQ(ini.readInteger("Lobby", "Panel.1.Type", 0), type);
    // Neither kind's icon is a panel icon: the edit frame shows none.
    this->audio->setEditMode(true);
    // The keyword "template" is needed because the panel's type depends on the test's parameter;
    // without it the "<" would be read as a comparison.
    const QLabel* icon = this->audio->template findChild<QLabel*>("laPanelIcon");
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(icon->pixmap(Qt::ReturnByValue).isNull());
}

TYPED_TEST(AudioPanelTest, MarksItsViewerAndOnlyItsOwnContextAsAudio)
{
    // A video panel of the same camera shows it first, with the camera's audio on.
    delete this->panel;
    // The display type is part of the service's key, so the video panel must be of the audio
    // kind's display type, 1 or 2, for both panels to get one viewer. The fixture's own panel has
    // type 1 and would not match the playback kind.
    this->panel = new KindPanel(&this->container, this->service, AudioKind<TypeParam>::displayType);
    this->panel->setGeometry(0, 0, 400, 300);
    this->showWithCamera(12, 3);
    const std::shared_ptr<TDeviceViewer> viewer = this->panel->viewer();
    ASSERT_TRUE(viewer);
    viewer->setAudioEnabled(true);
    ASSERT_FALSE(viewer->isAudioPanel());

    this->audio->setDeviceId(12, 3);
    ASSERT_EQ(this->audio->viewer(), viewer);
    EXPECT_EQ(this->service->requests.back().displayType, AudioKind<TypeParam>::displayType);
    EXPECT_TRUE(viewer->isAudioPanel());
    // Giving the camera to the audio panel switches off the audio that the video panel had on, so
    // sound starts only with a click on the panel.
    EXPECT_FALSE(viewer->audioEnabled());
    EXPECT_EQ(this->audioOnlyOf(*this->audio), std::optional<bool>(true));
    // The mark on the viewer is shared, the one on the context is not: the video panel must go on
    // drawing its picture.
    EXPECT_EQ(this->audioOnlyOf(*this->panel), std::optional<bool>(false));

    // Cleared, the panel has no viewer to mark and nothing fails.
    this->audio->deactivate();
    EXPECT_FALSE(this->audio->viewer());
}

TYPED_TEST(AudioPanelTest, ClicksSendOnThenOffAndZeroIdsAfterDeactivate)
{
    constexpr int type = AudioKind<TypeParam>::type;
    this->container.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&this->container));
    this->audio->setDeviceId(12, 3);
    ASSERT_TRUE(this->audio->viewer());
    this->record();
    this->click();
    this->click();
    EXPECT_EQ(this->toggles, (std::vector<AudioToggle>{{12, 3, type, true}, {12, 3, type, false}}));
    EXPECT_FALSE(this->audio->audioOn);

    this->audio->deactivate();
    this->toggles.clear();
    this->click();
    // After deactivation a click still flips the state and calls the handler, but with server 0
    // and device 0. The handler has to expect these ids.
    EXPECT_EQ(this->toggles, (std::vector<AudioToggle>{{0, 0, type, true}}));
    EXPECT_TRUE(this->audio->audioOn);
}

TYPED_TEST(AudioPanelTest, ClicksWithoutAHandlerStillFlipTheState)
{
    constexpr int type = AudioKind<TypeParam>::type;
    // The container is not shown here, so the panel has its camera's numbers but no viewer. The
    // state and the ids in the handler's call must not depend on one.
    this->audio->setDeviceId(12, 3);
    this->click();
    EXPECT_TRUE(this->audio->audioOn);
    // Installed later, the handler starts from the flipped state.
    this->record();
    this->click();
    EXPECT_EQ(this->toggles, (std::vector<AudioToggle>{{12, 3, type, false}}));
    EXPECT_FALSE(this->audio->audioOn);
}

}  // namespace

namespace {

// The kinds that take a click's selection by themselves, and one that asks its layout.
template <typename Panel>
struct PanelSelectability : public ::testing::Test, public WithApp {
};

// Pairs a panel class with its expected answer in one type, because a typed test suite takes types
// as parameters and cannot take a value beside them.
template <typename Kind, bool Selectable>
struct SelectableKind {
    using Panel = Kind;
    static constexpr bool selectable = Selectable;
};

using SelectabilityKinds =
    ::testing::Types<SelectableKind<TfoViewerPanelLive, true>, SelectableKind<TfoViewerPanelPlayback, true>,
                     SelectableKind<TfoViewerPanelEventLive, true>, SelectableKind<TfoViewerPanelTarget, true>,
                     SelectableKind<TfoViewerPanelDewarping, true>, SelectableKind<TfoViewerPanelEventList, true>,
                     SelectableKind<TfoViewerPanelDeviceList, true>, SelectableKind<TfoViewerPanelTimeline, true>,
                     SelectableKind<TfoViewerPanelClock, false>>;
TYPED_TEST_SUITE(PanelSelectability, SelectabilityKinds);

TYPED_TEST(PanelSelectability, OutsideTheEditorOnlyTheSelectableKindsReportTheirSelection)
{
    // Made without a parent and without a media service, so the check covers the selection rules
    // alone and no stream is involved.
    typename TypeParam::Panel panel;
    panel.canSelect = [] { return false; };
    int reported = 0;
    panel.onSelected = [&reported](TfoViewerPanel*) { ++reported; };
    panel.setSelected(true);
    EXPECT_EQ(panel.alwaysSelectable, TypeParam::selectable);
    // With canSelect answering false, the report comes only from kinds that are always selectable:
    // once for those, and not at all for the clock.
    EXPECT_EQ(reported, TypeParam::selectable ? 1 : 0);
}

}  // namespace
