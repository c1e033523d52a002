// The object-counting controller: its shape operations and their limits, binding to cameras, and a road
// over a real session to the recording-server stand-in whose camera keeps the counting documents: a zone
// and a line saved (rule sets, then settings) and read back by a new editor; a reply of another server's
// camera with the same device id is not taken.
#include "client/setup/analytics/dorsk/dorsk_ctrl.h"
#include "client/setup/analytics/dorsk/dorsk_view.h"
#include "client/setup/camera/camera_object_counting_editor.h"
#include "client/viewer/panels/viewer_panel_vca.h"
#include "common/base/threads/thread_locks.h"
#include "common/media_engine/device_viewer.h"
#include "common/model/analytics/vca/xml/vca_xml_converter.h"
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

#include "ui_dorsk_view.h"

#include <QSpinBox>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace dorsk_ctrl_test {

using namespace std::chrono_literals;
using namespace vca_editor_test;
using vms_common::kova_core::VcaCounter;
using vms_common::kova_core::VcaPoints;
using vms_common::kova_core_client::KovaServerCommands;
using vms_common::kova_core_client::RestPacketObject;
using vms_common::kova_core_client::TDeviceViewer;
using vms_common::kova_core_client::TKovaServer;
using vms_common::kova_core_client::TKovaServerList;
using vms_common::network::HttpRequestPayload;

constexpr uint64_t kDorskServer = 9;
constexpr int32_t kDorskCamera = 12;

// Drives the controller with no server behind it. Two counters watch it: changes rises when the
// controller calls changedCallback, refreshes.updates when the objects model notifies its views.
// The tests compare them because selecting a counter should refresh views without reporting a
// change.
class DorskCtrlTest : public ::testing::Test, protected widgets_test::WithApp {
protected:
    void SetUp() override
    {
        page.setLayout(new QVBoxLayout);
        // Set before init, so a change reported during init would be counted too. Tests that call
        // give() start from zero again.
        ctrl.changedCallback = [this] { ++changes; };
        ctrl.init(&page, false);
        ctrl.objectsModel()->addView(&refreshes);
    }
    // refreshes is declared after ctrl and so is destroyed first; without this removal the model
    // would still list a view that is gone.
    void TearDown() override { ctrl.objectsModel()->removeView(&refreshes); }
    // One "dorsk" rule set with the counters, current, the first selected.
    void give(std::vector<VcaCounter> counters)
    {
        PelmarVcaModel ruleSet = namedRuleSet("default", "dorsk");
        ruleSet.counters = std::move(counters);
        // An empty list has no index 0 to select, so the selection then stays as namedRuleSet left
        // it.
        if (!ruleSet.counters.empty()) {
            ruleSet.setSelection(0, "dorsk");
        }
        // Writes the model directly instead of going through the controller, and replaces the
        // earlier rule sets. References taken from current() before a give() are therefore no
        // longer valid.
        ctrl.ruleSets().items = {ruleSet};
        ctrl.ruleSets().current = 0;
        // Zeroed after the list is in place, so a test counts only what happens after give().
        changes = 0;
        refreshes.updates = 0;
    }
    // With no current rule set the index is -1, which becomes a huge size_t, and at() throws
    // instead of reading outside the vector.
    PelmarVcaModel& current() { return ctrl.ruleSets().items.at(size_t(ctrl.ruleSets().current)); }

    // Declared before ctrl, so the page outlives the controller that was initialised with it.
    QWidget page;
    DorskCtrl ctrl;
    VcaRefreshCounter refreshes;
    int changes = 0;
};

// Starting from 64 counters, one more is accepted at index 64 and the next is refused, so the
// limit is 65. The single change at the end shows that the refused add reports nothing; the
// refusal before give() is not in that count.
TEST_F(DorskCtrlTest, NamedCountersStopAfterTheSixtyFifth)
{
    EXPECT_FALSE(ctrl.addNamedObject("Zone"));  // no rule set
    give(std::vector<VcaCounter>(64));
    ASSERT_TRUE(ctrl.addNamedObject("Line"));
    EXPECT_EQ(current().counters.size(), 65u);
    EXPECT_EQ(current().counters[64].shapeType, "Line");
    EXPECT_EQ(current().selectedIndex, 64);
    EXPECT_EQ(current().selectedKind, "dorsk");
    EXPECT_FALSE(ctrl.addNamedObject("Zone"));
    EXPECT_EQ(current().counters.size(), 65u);
    EXPECT_EQ(changes, 1);
}

// Both points move by (100, 500). Downwards there is room for the 500, from 100 to 600 and from
// 200 to 700. To the right the second point stops at 10000, and the first moves by the same 100,
// so the line keeps its length and slope instead of being squeezed at the edge.
TEST_F(DorskCtrlTest, ACopyIsPulledBackIntoThePicture)
{
    VcaCounter counter;
    counter.shapeType = "Line";
    counter.eventText = "Gate";
    counter.points = {{9800, 100}, {9900, 200}};
    give({counter});
    ASSERT_TRUE(ctrl.duplicateSelectedObject());
    ASSERT_EQ(current().counters.size(), 2u);
    EXPECT_EQ(current().counters[1].points, (VcaPoints{{9900, 600}, {10000, 700}}));
    EXPECT_EQ(current().counters[1].eventText, "Gate");
    // The copy becomes the selection, so the next operation on the selected object acts on it and
    // not on the source.
    EXPECT_EQ(current().selectedIndex, 1);
    EXPECT_EQ(changes, 1);
    // Without a selection of the counting kind nothing is copied.
    current().selectedKind = "zone";
    EXPECT_FALSE(ctrl.duplicateSelectedObject());
    EXPECT_FALSE(ctrl.updateSelectedObject());
}

TEST_F(DorskCtrlTest, PointsSelectionAndTypeRules)
{
    VcaCounter counter;
    counter.eventText = "Hall";
    counter.points = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    give({counter, counter});
    // A single point is too few for a shape, while two are accepted further down.
    EXPECT_FALSE(ctrl.setObjectPoints("dorsk", 0, {{5, 5}}));
    // Index 2 is one past the end of the two counters.
    EXPECT_FALSE(ctrl.setObjectPoints("dorsk", 2, {{5, 5}, {6, 6}}));
    EXPECT_EQ(current().counters[0].points.size(), 4u);
    // The kind argument does not decide here; index and point count do. The four old points are
    // replaced as a whole, and the event text of the counter stays.
    ASSERT_TRUE(ctrl.setObjectPoints("anything", 0, {{5, 5}, {6, 6}}));
    EXPECT_EQ(current().counters[0].points, (VcaPoints{{5, 5}, {6, 6}}));
    EXPECT_EQ(current().counters[0].eventText, "Hall");
    EXPECT_EQ(changes, 1);

    // Selecting the selected counter again notifies nobody; another one does, without a change call.
    refreshes.updates = 0;
    // give() already selected index 0 with this kind, so this call repeats the selection.
    ctrl.selectObject("dorsk", 0);
    EXPECT_EQ(refreshes.updates, 0);
    ctrl.selectObject("dorsk", 1);
    EXPECT_EQ(refreshes.updates, 1);
    // Still the one change from setObjectPoints.
    EXPECT_EQ(changes, 1);

    // Another rule-set type takes deletion away, even with a counter selected.
    ASSERT_TRUE(ctrl.setRuleSetType("line"));
    ctrl.selectObject("dorsk", 1);
    EXPECT_FALSE(ctrl.removeSelectedObject());
    ASSERT_TRUE(ctrl.setRuleSetType("dorsk"));
    // Selected again after the type change, so the removal does not depend on whether changing the
    // type keeps the selection.
    ctrl.selectObject("dorsk", 1);
    ASSERT_TRUE(ctrl.removeSelectedObject());
    EXPECT_EQ(current().counters.size(), 1u);
}

TEST_F(DorskCtrlTest, TheFirstSettingMakesTheDefaultRuleSetOnce)
{
    // QSpinBox signals only when the value really changes, so 46 must differ from what the box
    // shows at the start.
    ctrl.view()->form().sbThreshold->setValue(46);  // the view's own call makes it
    ASSERT_EQ(ctrl.ruleSets().items.size(), 1u);
    EXPECT_EQ(ctrl.ruleSets().items[0].name, "default");
    EXPECT_EQ(ctrl.ruleSets().items[0].ruleSetType, "dorsk");
    EXPECT_FALSE(ctrl.ruleSets().items[0].fileName.empty());
    EXPECT_EQ(ctrl.ruleSets().current, 0);
    // The model holds the threshold in percent; the saved document carries the same value as 0.46.
    EXPECT_EQ(ctrl.objectSettings().threshold, 46.0f);
    ctrl.applyViewSettings();
    EXPECT_EQ(ctrl.ruleSets().items.size(), 1u);
    // Counted from SetUp on, as this test never calls give(). Applying the settings again reports
    // a change but must not add a second rule set.
    EXPECT_EQ(changes, 2);
}

TEST_F(DorskCtrlTest, BindingKeepsOrEmptiesTheModels)
{
    // Bound before the models are filled, so the next setDevice repeats the same pair of ids and
    // has to leave them alone.
    ctrl.setDevice(kDorskServer, kDorskCamera, false);
    give({VcaCounter()});
    ctrl.objectSettings().algorithm = "mine";
    ctrl.setDevice(kDorskServer, kDorskCamera, false);
    EXPECT_EQ(ctrl.ruleSets().items.size(), 1u);
    EXPECT_EQ(ctrl.objectSettings().algorithm, "mine");
    // Only the camera differs, and that is enough to empty the list, set current back to -1 and
    // restore the default algorithm.
    ctrl.setDevice(kDorskServer, 13, false);
    EXPECT_TRUE(ctrl.ruleSets().items.empty());
    EXPECT_EQ(ctrl.ruleSets().current, -1);
    EXPECT_EQ(ctrl.objectSettings().algorithm, "yolo");
    ctrl.clearDevice();
    EXPECT_EQ(ctrl.serverId(), 0u);
    EXPECT_EQ(ctrl.deviceId(), 0);
}

class DorskCtrl_peer : public ::testing::Test, protected widgets_test::WithApp {
protected:
    void SetUp() override
    {
        // Set before the login, since the session's ServerId() is checked against it below.
        link.state.uniqueId = std::to_string(kDorskServer);
        link.answerStartupRequests();
        session = vexor::test::makeLinkSession(server);
        ASSERT_TRUE(vexor::test::loginLinkSession(*session));
        session->Commands().SendStartupRequest(KovaServerCommands::StartupServerSettings);
        ASSERT_TRUE(posts.waitFor(24));
        ASSERT_EQ(session->ServerId(), kDorskServer);
        kova::TWriteLocker writer(*servers.lock);
        // The list receives a raw pointer under its write lock, while the unique_ptr goes on
        // owning the session.
        servers.AddServer(session.get());
        viewer = std::make_shared<TDeviceViewer>(1);
        viewer->serverId = kDorskServer;
        viewer->settings->serverId = kDorskServer;
        viewer->settings->id->setInteger(kDorskCamera);
    }
    void TearDown() override
    {
        // The previews let go of the shared viewer before their editors are destroyed, and the
        // connection stops only after the editors are gone.
        for (auto& editor : editors) {
            editor->ctrl.view()->previewPanel()->setDevice(nullptr);
        }
        editors.clear();
        // googletest runs TearDown even after a failed assertion in SetUp, so the session may not
        // exist yet.
        if (session) {
            session->Connection().Stop();
        }
    }
    struct Editor {
        QWidget page;
        DorskCtrl ctrl;
    };
    Editor& openEditor()
    {
        // Each editor lives on the heap, so a reference returned earlier stays valid when a second
        // editor makes the vector grow.
        editors.push_back(std::make_unique<Editor>());
        Editor& editor = *editors.back();
        editor.page.setLayout(new QVBoxLayout);
        // The sender finds the session through this list, so it is set before init and before any
        // request.
        editor.ctrl.sender.serverList = &servers;
        editor.ctrl.init(&editor.page, false);
        editor.ctrl.view()->previewPanel()->setDevice(viewer);
        return editor;
    }
    // Hands every reply that came since the last call to the editor, as the owners route them; returns how
    // many it took.
    int deliver(DorskCtrl& ctrl, size_t wanted, uint64_t asServer = kDorskServer)
    {
        // The recorder keeps earlier replies, so the wait is for the running total: with 2 handed
        // and 2 wanted it waits for 4. EXPECT is used because ASSERT cannot return from a function
        // with a result.
        EXPECT_TRUE(posts.waitFor(vms_common::kova_core_client::kObjectHttpReply, handed + wanted, 10s));
        const auto replies = posts.posts(vms_common::kova_core_client::kObjectHttpReply);
        int taken = 0;
        for (; handed < replies.size(); ++handed) {
            HttpRequestPayload& payload = *std::static_pointer_cast<RestPacketObject>(replies[handed].object)->payload;
            // The payload object is shared with the recorder and may have been read before, so it
            // is rewound. The first two path segments are then consumed, as the controller reads
            // on from there.
            payload.setReadIndex(0);
            payload.nextPathSegment();
            payload.nextPathSegment();
            taken += ctrl.handleRestMessage(asServer, payload) ? 1 : 0;
        }
        return taken;
    }

    vexor::test::PostRecorder posts;
    vexor::test::NvRecordingServer server{vexor::test::linkServerOptions()};
    vexor::test::RecordingServerLink link{server};
    vexor::test::CameraAnalytics camera{server, kDorskCamera};
    std::unique_ptr<TKovaServer> session;
    TKovaServerList servers{false};
    std::shared_ptr<TDeviceViewer> viewer;
    std::vector<std::unique_ptr<Editor>> editors;
    // Index of the first reply not yet handed out, shared by the editors of one test.
    size_t handed = 0;
};

TEST_F(DorskCtrl_peer, AZoneAndALineAreSavedAndReadBackByANewEditor)
{
    Editor& first = openEditor();
    DorskCtrl& ctrl = first.ctrl;
    ctrl.setDevice(kDorskServer, kDorskCamera, false);
    ctrl.view()->setDorskSupported(true);
    // Must come before the shapes: this setting creates the default rule set, and addNamedObject
    // refuses without one.
    ctrl.view()->form().sbThreshold->setValue(46);
    ASSERT_TRUE(ctrl.addNamedObject("Zone"));
    ASSERT_TRUE(ctrl.addNamedObject("Line"));
    // One call sends both documents. The checks below fix the order, rule sets first and settings
    // second.
    ctrl.saveRuleSets();
    ASSERT_TRUE(camera.waitForRequests(2, 10s));
    const auto sent = camera.requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].method, "PUT");
    EXPECT_EQ(sent[0].path, "server/devices/12/dorsk/object/rulesets");
    EXPECT_EQ(sent[1].method, "PUT");
    EXPECT_EQ(sent[1].path, "server/devices/12/dorsk/object/settings");
    EXPECT_NE(camera.stored("dorsk", "settings").find("<threshold>0.46</threshold>"), std::string::npos)
        << camera.stored("dorsk", "settings");
    // The stored list holds one rule set of two rules.
    ryx::mvc::Model<PelmarVcaModel> stored;
    vms_common::kova_core::VcaXmlConverter().parseRuleSets(camera.stored("dorsk", "rulesets"), stored);
    ASSERT_EQ(stored.items.size(), 1u);
    ASSERT_EQ(stored.items[0].counters.size(), 2u);

    // A new editor asks for both and shows what was saved.
    Editor& second = openEditor();
    second.ctrl.setDevice(kDorskServer, kDorskCamera, true);
    EXPECT_EQ(deliver(second.ctrl, 2), 2);
    ASSERT_EQ(second.ctrl.ruleSets().items.size(), 1u);
    const PelmarVcaModel& back = second.ctrl.ruleSets().items[0];
    ASSERT_EQ(back.counters.size(), 2u);
    EXPECT_EQ(back.counters[0].shapeType, "Zone");
    EXPECT_EQ(back.counters[1].shapeType, "Line");
    EXPECT_EQ(back.counters[0].points, ctrl.ruleSets().items[0].counters[0].points);
    // The value went to text as 0.46 and back to percent, so it is compared with a tolerance.
    EXPECT_NEAR(second.ctrl.objectSettings().threshold, 46.0f, 0.01f);
    EXPECT_EQ(second.ctrl.view()->form().sbThreshold->value(), 46);
}

TEST_F(DorskCtrl_peer, AReplyOfAnotherServersCameraChangesNothing)
{
    // Stored with values that differ from a fresh controller's, so a reply taken by mistake would
    // show in enabled and algorithm.
    camera.store("dorsk", "settings", vms_common::kova_core::VcaXmlConverter().writeDorskSettings([] {
        vms_common::kova_core::DorskSettings settings;
        settings.enabled = true;
        settings.algorithm = "elsewhere";
        return settings;
    }()));
    Editor& editor = openEditor();
    editor.ctrl.setDevice(kDorskServer, kDorskCamera, false);
    editor.ctrl.requestConfiguration(kDorskServer, kDorskCamera);
    // Device 12 of server 10 is another camera than device 12 of server 9.
    EXPECT_EQ(deliver(editor.ctrl, 2, kDorskServer + 1), 0);
    EXPECT_FALSE(editor.ctrl.objectSettings().enabled);
    EXPECT_NE(editor.ctrl.objectSettings().algorithm, "elsewhere");
    // Nothing leaves for a camera without ids.
    const size_t before = camera.requests().size();
    // Passing true asks for the configuration at once, but device id 0 must stop the request.
    editor.ctrl.setDevice(kDorskServer, 0, true);
    // Works as a marker: once its two GETs have arrived, a request sent earlier for device 0 would
    // show as an extra entry in the exact count.
    editor.ctrl.requestConfiguration(kDorskServer, kDorskCamera);
    ASSERT_TRUE(camera.waitForRequests(before + 2, 10s));
    const auto sent = camera.requests();
    EXPECT_EQ(sent.size(), before + 2);  // only the last two GETs
}

TEST_F(DorskCtrl_peer, TheSetupTabsEditorBindsLoadsStoresAndLifts)
{
    ryx::mvc::Model<PelmarVcaModel> list;
    list.add(namedRuleSet("Hall", "dorsk"));
    list.items[0].addCounterShape("Zone", false);
    vms_common::kova_core::DorskSettings settings;
    settings.enabled = true;
    vms_common::kova_core::VcaXmlConverter converter;
    camera.store("dorsk", "rulesets", converter.writeRuleSets(list));
    camera.store("dorsk", "settings", converter.writeDorskSettings(settings));
    Editor& page = openEditor();
    // Wraps the controller of the page, so what the editor loads is visible through page.ctrl.
    CameraObjectCountingEditor editor(page.ctrl);
    EXPECT_FALSE(editor.holdsConfigurationOf(kDorskServer, kDorskCamera));

    editor.show(kDorskServer, kDorskCamera);
    ASSERT_TRUE(posts.waitFor(vms_common::kova_core_client::kObjectHttpReply, 2, 10s));
    const auto replies = posts.posts(vms_common::kova_core_client::kObjectHttpReply);
    // As the tab routes them: first as if from another server (ignored), then from the camera's own.
    for (uint64_t bound : {kDorskServer + 1, kDorskServer}) {
        // The same two replies go through twice. The first pass must leave the models empty, and
        // the second must still be able to read the payloads, which are not rewound here.
        for (const auto& reply : replies) {
            editor.handleReply(*std::static_pointer_cast<RestPacketObject>(reply.object)->payload, bound);
        }
        if (bound != kDorskServer) {
            EXPECT_FALSE(editor.isDorskActive());
            EXPECT_TRUE(page.ctrl.ruleSets().items.empty());
        }
    }
    EXPECT_TRUE(editor.isDorskActive());
    ASSERT_EQ(page.ctrl.ruleSets().items.size(), 1u);
    EXPECT_EQ(page.ctrl.ruleSets().items[0].name, "Hall");
    EXPECT_TRUE(editor.holdsConfigurationOf(kDorskServer, kDorskCamera));
    EXPECT_FALSE(editor.holdsConfigurationOf(kDorskServer, kDorskCamera + 1));

    // The exemption from privacy masks lifts the preview's mask and puts it back.
    TfoViewerPanelVca* panel = page.ctrl.view()->previewPanel();
    // Lifting clears bit 0x20 of the panel's viewerFlags, and ending the lift sets it again.
    editor.setLiftPrivacyMask(true);
    EXPECT_EQ(panel->viewerFlags & 0x20, 0);
    editor.setLiftPrivacyMask(false);
    EXPECT_EQ(panel->viewerFlags & 0x20, 0x20);

    // The GETs sent by show() are already recorded, so the two PUTs of store() are looked up from
    // this index on.
    const size_t before = camera.requests().size();
    editor.store();
    ASSERT_TRUE(camera.waitForRequests(before + 2, 10s));
    EXPECT_EQ(camera.requests()[before].path, "server/devices/12/dorsk/object/rulesets");
    EXPECT_EQ(camera.requests()[before + 1].path, "server/devices/12/dorsk/object/settings");
}

}  // namespace dorsk_ctrl_test
