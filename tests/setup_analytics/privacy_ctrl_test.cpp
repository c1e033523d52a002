// The privacy-mask controller over a real session to the recording-server stand-in, whose camera keeps the
// privacy documents: adding, deleting and copying regions with what reaches the camera, the change marks
// (kept when nothing could be sent), the selection across a reply, replies of another camera, the retry of
// a reply that came before the first picture, and the refusals outside the rules.
#include "client/setup/analytics/privacy/privacy_mask_ctrl.h"
#include "client/setup/analytics/privacy/privacy_mask_document.h"
#include "client/setup/analytics/privacy/privacy_mask_view.h"
#include "client/setup/camera/camera_detail_handler.h"
#include "client/setup/camera/camera_privacy_mask_editor.h"
#include "client/viewer/panels/panel_ptz_steering.h"
#include "client/viewer/panels/viewer_panel_vca.h"
#include "client/widgets/video/video_widget.h"
#include "common/base/threads/thread_locks.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_engine/display_contexts.h"
#include "common/model/devices/device_settings.h"
#include "common/server_link/http/http_request_payload.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_posts.h"
#include "tests/common/post_recorder.h"
#include "tests/peers/recording_server_camera_analytics.h"
#include "tests/peers/recording_server_link.h"
#include "tests/server_link/client_test_support.h"
#include "tests/setup_analytics/vca_editor_test_support.h"
#include "tests/widgets/widgets_test_support.h"

#include <QSignalSpy>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace privacy_ctrl_test {

using namespace std::chrono_literals;
using vexor::test::CameraAnalytics;
using vexor::test::NvRecordingServer;
using vexor::test::RecordingServerLink;
using vms_common::kova_core::PelmarVcaModel;
using vms_common::kova_core::VcaPoints;
using vms_common::kova_core::VcaShapeRecord;
using vms_common::kova_core_client::KovaServerCommands;
using vms_common::kova_core_client::TDeviceViewer;
using vms_common::kova_core_client::TKovaServer;
using vms_common::kova_core_client::TKovaServerList;
using vms_common::network::HttpMessage;
using vms_common::network::HttpRequestPayload;

constexpr uint64_t kPrivacyServer = 7;
constexpr int32_t kPrivacyCamera = 12;

// The status stays empty, so a mark found later in a written document was set by the controller
// and not by the test data. The default is a square on the editor's 10000 x 10000 scale.
VcaShapeRecord privacyCtrlRegion(int32_t id,
                                 VcaPoints points = {{1000, 1000}, {3000, 1000}, {3000, 3000}, {1000, 3000}})
{
    VcaShapeRecord region;
    region.points = std::move(points);
    region.id = id;
    region.name = "Region " + std::to_string(id);
    region.maskType = "blue";
    region.zoomLimit = "1";
    return region;
}

// The settings document of a camera with the regions, its most regions and its masking type.
std::string privacyCtrlDocument(const std::vector<VcaShapeRecord>& regions, int32_t maxRegions, const std::string& type,
                                int32_t width = 10000, int32_t height = 10000)
{
    vms_common::kova_core::PelmarVcaSettings settings;
    settings.enabled = true;
    settings.privacyMaskType = type;
    PelmarVcaModel rules;
    rules.ruleSetType = "privacymask";
    rules.privacyMasks = regions;
    // The last two numbers are the picture's right and bottom, the same 640 x 480 that SetUp puts
    // into the display context. A camera document passes through the picture's pixels, and the
    // writer refuses one without a picture.
    return PrivacyMaskDocument::write(settings, {rules}, {width, height, 640, 480}, maxRegions).text;
}

// The reply is made with the request builder because its path carries the device number and the
// operation. Passing another device number is therefore enough to get a reply that belongs to
// another camera.
HttpRequestPayload privacyCtrlReply(const std::string& body, int32_t device = kPrivacyCamera,
                                    const std::string& operation = "settings")
{
    HttpRequestPayload reply = PrivacyMaskDocument::request(HttpMessage::Put, device, operation);
    reply.setBody(body, "text/xml");
    return reply;
}

class PrivacyMaskCtrl_peer : public ::testing::Test, protected widgets_test::WithApp {
protected:
    void SetUp() override
    {
        // Set before the login, so that the answers to the startup requests already carry the id
        // which the session is checked for below.
        link.state.uniqueId = std::to_string(kPrivacyServer);
        link.answerStartupRequests();
        session = vexor::test::makeLinkSession(server);
        ASSERT_TRUE(vexor::test::loginLinkSession(*session));
        session->Commands().SendStartupRequest(KovaServerCommands::StartupServerSettings);
        ASSERT_TRUE(posts.waitFor(24));
        ASSERT_EQ(session->ServerId(), kPrivacyServer);
        {
            // The inner scope gives the write lock back before the controller uses the list. The
            // list gets a bare pointer while the fixture keeps the ownership; it is declared after
            // the session and so is destroyed first.
            kova::TWriteLocker writer(*servers.lock);
            servers.AddServer(session.get());
        }
        page.setLayout(new QVBoxLayout);
        ctrl.serverList = &servers;
        ctrl.onChanged = [this] { ++changes; };
        ctrl.init(&page, false);
        viewer = std::make_shared<TDeviceViewer>(1);
        viewer->serverId = kPrivacyServer;
        viewer->settings->serverId = kPrivacyServer;
        viewer->settings->id->setInteger(kPrivacyCamera);
        viewer->settings->CameraType->setText("Hikvision");
        ctrl.view()->previewPanel()->setDevice(viewer);
        // Has to follow setDevice(): setPicture() looks up the display context by the preview's
        // window handle and fails when the viewer has none for it.
        setPicture(0, 0, 640, 480);
    }
    void TearDown() override
    {
        // The panel lets go of the viewer while both still exist, since the viewer member is
        // destroyed before the controller.
        ctrl.view()->previewPanel()->setDevice(nullptr);
        if (session) {
            session->Connection().Stop();
        }
    }

    // The picture the preview's display context last showed.
    void setPicture(int left, int top, int right, int bottom, PrivacyMaskCtrl* of = nullptr)
    {
        // The list is locked for reading just to find the item; the item has its own lock for the
        // change of its rectangle. Two controllers can show the same viewer, each with its own
        // item, and `of` picks whose panel is meant.
        auto& contexts = viewer->displayContexts();
        kova::TReadLocker reader(*contexts.lock);
        auto* item = contexts.find((of != nullptr ? of : &ctrl)->view()->previewPanel()->getWinIdHandle());
        ASSERT_NE(item, nullptr);
        kova::TWriteLocker writer(*item->lock);
        item->pictureLeft = left;
        item->pictureTop = top;
        item->pictureRight = right;
        item->pictureBottom = bottom;
    }
    // The camera's regions read into the controller as its server's answer.
    void load(const std::vector<VcaShapeRecord>& regions, int32_t maxRegions, const std::string& type)
    {
        // A true result means the document was parsed now and not put off for want of a picture.
        // The change count restarts afterwards, so tests count their own edits and not the
        // loading.
        ASSERT_TRUE(ctrl.handleReply(privacyCtrlReply(privacyCtrlDocument(regions, maxRegions, type))));
        changes = 0;
    }
    // With no current rule set the index is -1, which becomes a huge size_t and makes at() throw.
    // A test that expects -1 asks ruleSets() directly.
    PelmarVcaModel& current() { return ctrl.ruleSets().items.at(size_t(ctrl.ruleSets().current)); }
    // The settings documents the camera received after the first `after` requests, once `count` came.
    std::vector<std::string> settingsWritten(size_t count)
    {
        // Every call goes through all requests since the start, so the result also holds documents
        // from earlier steps. A count of 0 is met at once and gives what has arrived so far, which
        // serves as a baseline. The list is cleared in the condition because that runs once per
        // wake-up.
        std::vector<std::string> written;
        const bool arrived = waitForRequests([&] {
            written.clear();
            for (const auto& request : camera.requests()) {
                // "/settings" has 9 characters and is compared with the end of the path, so other
                // operations such as "select" are left out. The length test comes first because
                // size() - 9 would wrap around on a shorter path.
                if (request.method == "PUT" && request.path.size() > 9 &&
                    request.path.compare(request.path.size() - 9, 9, "/settings") == 0) {
                    written.push_back(request.body);
                }
            }
            return written.size() >= count;
        });
        EXPECT_TRUE(arrived) << written.size() << " of " << count;
        return written;
    }
    bool waitForRequests(const std::function<bool()>& enough)
    {
        // Each round waits for one request more than are held now, then asks again, since the new
        // one may be of another kind. The check after a timeout still catches a request that came
        // between the condition and the count. The limit of 64 rounds ends the loop if unrelated
        // requests keep coming.
        for (size_t seen = 0; seen < 64; ++seen) {
            if (enough()) {
                return true;
            }
            if (!camera.waitForRequests(camera.requests().size() + 1, 10s)) {
                return enough();
            }
        }
        return enough();
    }
    // The regions of a written document.
    std::vector<VcaShapeRecord> regionsOf(const std::string& document, std::vector<std::string>* statuses = nullptr)
    {
        vms_common::kova_core::PelmarVcaSettings settings;
        PrivacyMaskGeometry geometry;
        int32_t maxRegions = 0;
        PelmarVcaModel rules;
        EXPECT_TRUE(PrivacyMaskDocument::read(document, settings, geometry, maxRegions, rules));
        if (statuses != nullptr) {
            // The reader drops the marks: read them as they were written.
            statuses->clear();
            // "<status>" is 8 characters long, so the text starts at `at` + 8 and runs to the
            // closing tag. The list lines up with the regions because the writer gives an unmarked
            // region an empty status element too.
            for (size_t at = document.find("<status>"); at != std::string::npos;
                 at = document.find("<status>", at + 1)) {
                statuses->push_back(document.substr(at + 8, document.find("</status>", at) - at - 8));
            }
        }
        return rules.privacyMasks;
    }

    vexor::test::PostRecorder posts;
    NvRecordingServer server{vexor::test::linkServerOptions()};
    RecordingServerLink link{server};
    CameraAnalytics camera{server, kPrivacyCamera};
    std::unique_ptr<TKovaServer> session;
    TKovaServerList servers{false};
    QWidget page;
    PrivacyMaskCtrl ctrl;
    std::shared_ptr<TDeviceViewer> viewer;
    int changes = 0;
};

TEST_F(PrivacyMaskCtrl_peer, AddingWritesTheNewRegionOnceAndStopsAtTheMaximum)
{
    // Three regions with a maximum of four leave room for exactly one, so the first add succeeds
    // and the second is refused.
    load({privacyCtrlRegion(1), privacyCtrlRegion(2), privacyCtrlRegion(3)}, 4, "server");
    ASSERT_TRUE(ctrl.addObject());
    EXPECT_EQ(current().selectedIndex, 3);
    EXPECT_EQ(current().selectedKind, "privacymask");
    EXPECT_FALSE(ctrl.addObject());
    const auto written = settingsWritten(1);
    ASSERT_EQ(written.size(), 1u);
    std::vector<std::string> statuses;
    const auto regions = regionsOf(written[0], &statuses);
    ASSERT_EQ(regions.size(), 4u);
    // The whole list is written, not just the new region; the mark tells the camera which entry is
    // new.
    EXPECT_EQ(statuses, (std::vector<std::string>{"", "", "", "added"}));
    EXPECT_EQ(regions[3].id, 4);
    EXPECT_EQ(regions[3].name, "Privacy Mask 4");
    // Handed to the server: the marks are gone.
    EXPECT_EQ(current().privacyMasks[3].status, "");
}

TEST_F(PrivacyMaskCtrl_peer, DeletingSelectsThePreviousRegionAndWritesPerType)
{
    // The masking type decides how many documents a deletion takes. Both begin with one that still
    // lists the region, marked "removed"; for "server" a second follows with the remaining regions
    // alone.
    for (const auto& [type, documents] : std::vector<std::pair<std::string, size_t>>{{"camera", 1}, {"server", 2}}) {
        SCOPED_TRACE(type);
        // Both rounds share one camera, so its documents add up. The first round starts at 0 and
        // waits for 1; the second starts at 1, waits for 3 and reads entries 1 and 2.
        const size_t before = settingsWritten(0).size();
        load({privacyCtrlRegion(1), privacyCtrlRegion(2), privacyCtrlRegion(3)}, 8, type);
        ASSERT_EQ(current().selectedIndex, 0);
        ASSERT_TRUE(ctrl.removeSelectedObject());
        const auto written = settingsWritten(before + documents);
        ASSERT_EQ(written.size(), before + documents);
        std::vector<std::string> statuses;
        EXPECT_EQ(regionsOf(written[before], &statuses).size(), 3u);
        EXPECT_EQ(statuses, (std::vector<std::string>{"removed", "", ""}));
        if (documents == 2) {
            EXPECT_EQ(regionsOf(written[before + 1]).size(), 2u);
        }
        ASSERT_EQ(current().privacyMasks.size(), 2u);
        // Index 0 has no region before it, so the selection stays at 0, where the region with id 2
        // has moved up.
        EXPECT_EQ(current().privacyMasks[0].id, 2);  // the former region 1
        EXPECT_TRUE(current().privacyMasks[0].selected);
        EXPECT_EQ(current().selectedIndex, 0);
        // Its selection reached the camera.
        EXPECT_TRUE(
            waitForRequests([&] { return camera.stored("privacymask", "select").find(">2<") != std::string::npos; }));
    }
}

TEST_F(PrivacyMaskCtrl_peer, CopyShiftsInsideThePictureAndTakesAFreeId)
{
    load({privacyCtrlRegion(1, {{9000, 1000}, {9800, 1000}, {9800, 2000}, {9000, 2000}}), privacyCtrlRegion(3)}, 8,
         "server");
    ASSERT_TRUE(ctrl.duplicateSelectedObject());
    ASSERT_EQ(current().privacyMasks.size(), 3u);
    const VcaShapeRecord& copy = current().privacyMasks[2];
    // The step is 500 on each axis but stops at the picture's edge: x has just 10000 - 9800 = 200
    // left, while y moves the full 500. All points move by the same amount, so the shape is kept.
    EXPECT_EQ(copy.points, (VcaPoints{{9200, 1500}, {10000, 1500}, {10000, 2500}, {9200, 2500}}));
    EXPECT_EQ(copy.name, "Region 1 copy");
    // Ids 1 and 3 are taken, so the copy fills the gap at 2 instead of counting on to 4.
    EXPECT_EQ(copy.id, 2);
    EXPECT_EQ(current().selectedIndex, 2);
    EXPECT_EQ(changes, 1);
    // Nothing went to the camera: the copy waits for the save.
    EXPECT_TRUE(settingsWritten(0).empty());
}

TEST_F(PrivacyMaskCtrl_peer, TheSelectionIsKeptByRuleSetNameAcrossAReply)
{
    load({privacyCtrlRegion(1), privacyCtrlRegion(2), privacyCtrlRegion(3)}, 8, "server");
    ctrl.selectObject("privacymask", 2);
    ASSERT_EQ(current().selectedIndex, 2);
    // The reader names its rule set as the first one was named; the same name comes back.
    current().name = "";
    load({privacyCtrlRegion(1), privacyCtrlRegion(2), privacyCtrlRegion(3)}, 8, "server");
    EXPECT_EQ(current().selectedIndex, 2);
    // The reader returns its regions unselected, so this flag shows that the controller put the
    // selection back after replacing the rule set.
    EXPECT_TRUE(current().privacyMasks[2].selected);
    // Fewer regions than the index: region 0.
    load({privacyCtrlRegion(1)}, 8, "server");
    EXPECT_EQ(current().selectedIndex, 0);
    // Another rule-set name: none is current.
    current().name = "other";
    load({privacyCtrlRegion(1)}, 8, "server");
    EXPECT_EQ(ctrl.ruleSets().current, -1);
}

TEST_F(PrivacyMaskCtrl_peer, MarksStayWhenNothingCouldBeSent)
{
    load({privacyCtrlRegion(1)}, 8, "server");
    ASSERT_TRUE(ctrl.setObjectPoints("privacymask", 0, {{0, 0}, {500, 0}, {500, 500}, {0, 500}}));
    EXPECT_EQ(current().privacyMasks[0].status, "changed");
    EXPECT_EQ(changes, 1);
    // No session to the camera's server: the change stays pending.
    TKovaServerList none{false};
    // An empty list stands for a lost connection. The write must report failure and leave the
    // mark, because the mark is what lets a later write tell the camera about the edit.
    ctrl.serverList = &none;
    EXPECT_FALSE(ctrl.writeSettings());
    EXPECT_EQ(current().privacyMasks[0].status, "changed");
    ctrl.serverList = &servers;
    ASSERT_TRUE(ctrl.writeSettings());
    EXPECT_EQ(current().privacyMasks[0].status, "");
    const auto written = settingsWritten(1);
    ASSERT_EQ(written.size(), 1u);
    // A server document flips y on the height of 10000, so 500 is written as 9500 and read back as
    // 500 without loss.
    EXPECT_EQ(regionsOf(written[0]).at(0).points, (VcaPoints{{0, 0}, {500, 0}, {500, 500}, {0, 500}}));

    // A server document without the screen height is not written at all.
    const std::string noSize =
        "<PrivacyMask><privacymasktype>server</privacymasktype><PrivacyMaskRegionList size=\"4\">"
        "<PrivacyMaskRegion><RegionCoordinatesList/><status>added</status></PrivacyMaskRegion>"
        "</PrivacyMaskRegionList></PrivacyMask>";
    // The reader leaves the screen size alone when a document lacks it, so the case needs a
    // controller that has not read a size before.
    PrivacyMaskCtrl fresh;
    fresh.serverList = &servers;
    QWidget freshPage;
    freshPage.setLayout(new QVBoxLayout);
    fresh.init(&freshPage, false);
    fresh.view()->previewPanel()->setDevice(viewer);
    // This panel has its own display context. Without a picture there, handleReply() would put the
    // reply off instead of parsing it.
    setPicture(0, 0, 640, 480, &fresh);
    ASSERT_TRUE(fresh.handleReply(privacyCtrlReply(noSize)));
    ASSERT_TRUE(fresh.setObjectPoints("privacymask", 0, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    EXPECT_FALSE(fresh.writeSettings());
    // The document said "added", but marks are not taken over on reading, so the edit finds an
    // unmarked region and sets "changed".
    EXPECT_EQ(fresh.ruleSets().items[0].privacyMasks[0].status, "changed");
    // Dropping the changes drops the marks.
    fresh.discardChangeMarks();
    EXPECT_EQ(fresh.ruleSets().items[0].privacyMasks[0].status, "");
    fresh.view()->previewPanel()->setDevice(nullptr);
}

TEST_F(PrivacyMaskCtrl_peer, RefusalsOutsideTheRules)
{
    // Before any document: nothing to add to, nothing to copy.
    EXPECT_FALSE(ctrl.addObject());
    EXPECT_FALSE(ctrl.duplicateSelectedObject());
    // A maximum of 0 blocks adding and copying.
    load({privacyCtrlRegion(1)}, 0, "server");
    EXPECT_FALSE(ctrl.addObject());
    EXPECT_FALSE(ctrl.duplicateSelectedObject());
    // One refusal for each rule: three points instead of four, a kind other than the privacy mask,
    // and an index past the single region. None may touch the points or call onChanged.
    EXPECT_FALSE(ctrl.setObjectPoints("privacymask", 0, {{0, 0}, {1, 0}, {1, 1}}));
    EXPECT_FALSE(ctrl.setObjectPoints("zone", 0, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    EXPECT_FALSE(ctrl.setObjectPoints("privacymask", 1, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    EXPECT_EQ(current().privacyMasks[0].points, privacyCtrlRegion(1).points);
    EXPECT_EQ(changes, 0);
    // A reply of another camera changes nothing.
    EXPECT_TRUE(ctrl.handleReply(privacyCtrlReply(privacyCtrlDocument({}, 4, "camera"), 13)));
    // The foreign reply has no regions and the type "camera", so taking it over would show in this
    // count or in the type below. Its true result means that it needs no retry.
    EXPECT_EQ(current().privacyMasks.size(), 1u);
    EXPECT_EQ(ctrl.settings().privacyMaskType, "server");
    // The first change of a setting before any document makes the "default" rule set.
    PrivacyMaskCtrl fresh;
    // Called twice because the second call has to find the rule set made by the first and not add
    // another.
    fresh.applyViewSettings();
    fresh.applyViewSettings();
    ASSERT_EQ(fresh.ruleSets().items.size(), 1u);
    EXPECT_EQ(fresh.ruleSets().items[0].name, "default");
    EXPECT_EQ(fresh.ruleSets().items[0].ruleSetType, "privacymask");
}

TEST_F(PrivacyMaskCtrl_peer, AReplyBeforeTheFirstPictureIsParsedAgainLater)
{
    // An empty rectangle is what the context holds before a frame is shown. The reply is then kept
    // and counted as try 1, and the timer parses it again.
    setPicture(0, 0, 0, 0);
    EXPECT_FALSE(ctrl.handleReply(privacyCtrlReply(privacyCtrlDocument({privacyCtrlRegion(1)}, 4, "server"))));
    EXPECT_TRUE(ctrl.ruleSets().items.empty());
    EXPECT_EQ(ctrl.retryCount(), 1);
    EXPECT_TRUE(ctrl.retryTimer().isActive());
    EXPECT_EQ(ctrl.retryTimer().interval(), 1000);
    QSignalSpy retried(&ctrl.retryTimer(), &QTimer::timeout);
    // Still no picture: the second try waits again.
    ASSERT_TRUE(retried.wait(10000));
    EXPECT_EQ(ctrl.retryCount(), 2);
    setPicture(0, 0, 640, 480);
    ASSERT_TRUE(retried.wait(10000));
    ASSERT_EQ(ctrl.ruleSets().items.size(), 1u);
    EXPECT_EQ(current().privacyMasks.size(), 1u);
    EXPECT_FALSE(ctrl.retryTimer().isActive());

    // Three more tries at most, then the reply is dropped; clearPreview stops a pending one at once.
    setPicture(0, 0, 0, 0);
    EXPECT_FALSE(ctrl.handleReply(privacyCtrlReply(privacyCtrlDocument({}, 4, "server"))));
    // A new reply starts counting at 1 again. The first two timeouts raise the count to 2 and 3;
    // the third finds the limit reached, leaves it at 3 and stops the timer.
    for (int tries = 2; tries <= 3; ++tries) {
        ASSERT_TRUE(retried.wait(10000));
        EXPECT_EQ(ctrl.retryCount(), tries);
    }
    ASSERT_TRUE(retried.wait(10000));
    EXPECT_EQ(ctrl.retryCount(), 3);
    EXPECT_FALSE(ctrl.retryTimer().isActive());
    // A dropped reply does not block the next one: this starts a fresh wait, which gives
    // clearPreview() something to stop.
    EXPECT_FALSE(ctrl.handleReply(privacyCtrlReply(privacyCtrlDocument({}, 4, "server"))));
    EXPECT_TRUE(ctrl.retryTimer().isActive());
    ctrl.clearPreview();
    EXPECT_FALSE(ctrl.retryTimer().isActive());
}

// The camera setup controller's side of the editor: only the steering is recorded.
class PrivacySteering : public ICameraDetailHandler {
public:
    void settingsEdited() override {}
    void requestThumbnail() override {}
    void ptzCommand(int) override {}
    void ptzMove(int x, int y, int mode) override { moves.push_back({x, y, mode}); }
    void gotoPreset() override {}
    void storePreset() override {}
    void homePresetChanged() override {}
    void presetTypeChanged() override {}
    void timeoutActionChanged() override {}
    void openDeviceSettings() override {}
    void tabChanged(int) override {}
    void showVcaDevice() override {}
    void requestDewarpSnapshot(int) override {}
    void clearDewarpSnapshot() override {}
    void detectDewarpCircle() override {}
    void nameOrLocationEdited() override {}
    void addressEditing() override {}
    void setDuplicateAddressCheck(bool) override {}

    // Each entry holds x, y and mode in the order they came.
    std::vector<std::array<int, 3>> moves;
};

TEST_F(PrivacyMaskCtrl_peer, TheSetupTabsEditorLoadsStoresRevertsAndSteers)
{
    // Stored before the editor is shown, because show() sends the request that this document
    // answers.
    camera.store("privacymask", "settings", privacyCtrlDocument({privacyCtrlRegion(5)}, 4, "server"));
    PrivacySteering steering;
    IPrivacyMaskEditor* editor = nullptr;
    auto owned = std::make_unique<CameraPrivacyMaskEditor>(ctrl, steering);
    editor = owned.get();

    // Showing the camera asks it for its settings; its answer, handed on, fills the page.
    editor->show(kPrivacyServer, kPrivacyCamera);
    ASSERT_TRUE(posts.waitFor(vms_common::kova_core_client::kObjectHttpReply, 1, 10s));
    const auto replies = posts.posts(vms_common::kova_core_client::kObjectHttpReply);
    // The cast is not checked at run time; it relies on posts of this kind carrying a
    // RestPacketObject. The test then does the forwarding to the editor itself.
    const auto object = std::static_pointer_cast<vms_common::kova_core_client::RestPacketObject>(replies.back().object);
    editor->handleReply(*object->payload);
    ASSERT_EQ(ctrl.ruleSets().items.size(), 1u);
    ASSERT_EQ(current().privacyMasks.size(), 1u);
    EXPECT_EQ(current().privacyMasks[0].id, 5);

    // Reverting drops the marks of an edit; storing writes the document.
    ASSERT_TRUE(ctrl.setObjectPoints("privacymask", 0, {{0, 0}, {100, 0}, {100, 100}, {0, 100}}));
    // Only the mark goes. The edited points stay in the model, which is why the document stored
    // next holds the 100 x 100 square and not the region first loaded.
    editor->revert();
    EXPECT_EQ(current().privacyMasks[0].status, "");
    editor->store();
    const auto written = settingsWritten(1);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(regionsOf(written[0]).at(0).points, (VcaPoints{{0, 0}, {100, 0}, {100, 100}, {0, 100}}));

    // The preview's steering reaches the setup controller until the editor goes.
    ctrl.view()->previewPanel()->ptz().onPtzMove(3, -2, 1);
    EXPECT_EQ(steering.moves, (std::vector<std::array<int, 3>>{{3, -2, 1}}));
    // The panel belongs to the controller and outlives the editor, so the editor has to unhook its
    // steering when it is destroyed. The raw pointer must not be used from here on.
    owned.reset();
    ctrl.view()->previewPanel()->ptz().onPtzMove(1, 1, 0);
    EXPECT_EQ(steering.moves.size(), 1u);
}

}  // namespace privacy_ctrl_test
