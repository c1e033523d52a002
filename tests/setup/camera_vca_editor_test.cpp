// The camera tab's analytics rule-set editor over the real rule-set editor controller and a real session
// to the recording-server stand-in, whose camera keeps its analytics documents: showing the camera loads
// them, a reply counts only from the camera's own server, the privacy-mask exemption lifts the preview's
// mask, and storing writes the rule sets and then the settings back to the camera.
#include "client/setup/analytics/vca/pelmar_vca_ctrl.h"
#include "client/setup/analytics/vca/pelmar_vca_view.h"
#include "client/setup/camera/camera_vca_editor.h"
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
#include "tests/widgets/widgets_test_support.h"

#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

namespace {

using namespace std::chrono_literals;
using vms_common::kova_core_client::KovaServerCommands;
using vms_common::kova_core_client::RestPacketObject;
using vms_common::kova_core_client::TDeviceViewer;
using vms_common::kova_core_client::TKovaServer;
using vms_common::kova_core_client::TKovaServerList;

constexpr uint64_t kVcaEditorServer = 9;
// Appears as the literal 12 in the resource paths checked below, so the two change together.
constexpr int32_t kVcaEditorCamera = 12;

// Bases are built before members and destroyed after them, so WithApp surrounds the lifetime of
// the page widget and the controller.
class CameraVcaEditor_peer : public ::testing::Test, protected widgets_test::WithApp {
protected:
    void SetUp() override
    {
        link.state.uniqueId = std::to_string(kVcaEditorServer);
        link.answerStartupRequests();
        session = vexor::test::makeLinkSession(server);
        ASSERT_TRUE(vexor::test::loginLinkSession(*session));
        session->Commands().SendStartupRequest(KovaServerCommands::StartupServerSettings);
        // The answer comes asynchronously, so the id is read after the post and not straight after
        // the request.
        ASSERT_TRUE(posts.waitFor(24));
        ASSERT_EQ(session->ServerId(), kVcaEditorServer);
        {
            // The block ends the write lock as soon as the session is listed. The list gets a bare
            // pointer; the unique_ptr stays the owner.
            kova::TWriteLocker writer(*servers.lock);
            servers.AddServer(session.get());
        }
        viewer = std::make_shared<TDeviceViewer>(1);
        // The server id is put on both the viewer and its settings, so the two name the same
        // server.
        viewer->serverId = kVcaEditorServer;
        viewer->settings->serverId = kVcaEditorServer;
        viewer->settings->id->setInteger(kVcaEditorCamera);
        page.setLayout(new QVBoxLayout);
        // Given before init(), so the sender has a list to find the camera's server in when it
        // stores.
        ctrl.sender.serverList = &servers;
        ctrl.init(&page, false);
        ctrl.view()->previewPanel()->setDevice(viewer);
    }
    void TearDown() override
    {
        // TearDown also runs after a fatal failure in SetUp, when the view or the session may not
        // exist yet.
        if (ctrl.view() != nullptr) {
            ctrl.view()->previewPanel()->setDevice(nullptr);
        }
        if (session) {
            session->Connection().Stop();
        }
        // The connection is stopped first, then the list drops its bare pointer while the session
        // is still alive.
        kova::TWriteLocker writer(*servers.lock);
        servers.clear();
    }

    vexor::test::PostRecorder posts;
    vexor::test::NvRecordingServer server{vexor::test::linkServerOptions()};
    vexor::test::RecordingServerLink link{server};
    vexor::test::CameraAnalytics camera{server, kVcaEditorCamera};
    std::unique_ptr<TKovaServer> session;
    TKovaServerList servers{false};
    std::shared_ptr<TDeviceViewer> viewer;
    QWidget page;
    PelmarVcaCtrl ctrl;
};

TEST_F(CameraVcaEditor_peer, TheCamerasDocumentsAreLoadedFromItsOwnServerAndStoredBack)
{
    vms_common::kova_core::PelmarVcaModel hall;
    hall.name = "Hall";
    hall.fileName = "hall.xml";
    hall.ruleSetType = "zone";
    ryx::mvc::Model<vms_common::kova_core::PelmarVcaModel> list;
    list.items = {hall};
    vms_common::kova_core::PelmarVcaSettings settings;
    settings.enabled = true;
    // Refers to the rule set by its file name, not by its display name "Hall".
    settings.activeRuleSet = "hall.xml";
    vms_common::kova_core::VcaXmlConverter converter;
    camera.store("vca", "rulesets", converter.writeRuleSets(list));
    camera.store("vca", "settings", converter.writeVcaSettings(settings));

    CameraVcaEditor editor(ctrl);
    EXPECT_FALSE(editor.isVcaActive());
    editor.show(kVcaEditorServer, kVcaEditorCamera);
    // Two replies are expected, one for each document. They are collected here and handed to the
    // editor by hand below.
    ASSERT_TRUE(posts.waitFor(vms_common::kova_core_client::kObjectHttpReply, 2, 10s));
    const auto replies = posts.posts(vms_common::kova_core_client::kObjectHttpReply);
    // As the tab routes them: first as if from another server (ignored), then from the camera's own.
    for (uint64_t bound : {kVcaEditorServer + 1, kVcaEditorServer}) {
        for (const auto& reply : replies) {
            // The same replies are delivered under both ids, 10 and then 9, so the server id is
            // the one thing that can explain the different outcome.
            editor.handleReply(*std::static_pointer_cast<RestPacketObject>(reply.object)->payload, bound);
        }
        if (bound != kVcaEditorServer) {
            EXPECT_FALSE(editor.isVcaActive());
            EXPECT_TRUE(ctrl.ruleSets().items.empty());
        }
    }
    EXPECT_TRUE(editor.isVcaActive());
    ASSERT_EQ(ctrl.ruleSets().items.size(), 1u);
    EXPECT_EQ(ctrl.ruleSets().items[0].name, "Hall");

    // A reply whose path is not the server's device resource is no reply of the editor's.
    vms_common::network::HttpRequestPayload stray(0, "other/devices/12/vca/object/settings");
    // Sent under the right server id, so the path alone has to rule it out. Were it taken as
    // settings, the active state could be lost.
    editor.handleReply(stray, kVcaEditorServer);
    EXPECT_TRUE(editor.isVcaActive());

    TfoViewerPanelVca* panel = ctrl.view()->previewPanel();
    editor.setLiftPrivacyMask(true);
    // Lifting the mask clears bit 0x20 and ending the exemption sets it again; the other flags are
    // masked out of the comparison.
    EXPECT_EQ(panel->viewerFlags & 0x20, 0);
    editor.setLiftPrivacyMask(false);
    EXPECT_EQ(panel->viewerFlags & 0x20, 0x20);

    // Loading has already made requests, so the count marks where storing begins. If it is 2, the
    // new ones are at indexes 2 and 3, and checking by index also fixes their order.
    const size_t before = camera.requests().size();
    editor.storeRuleSets();
    ASSERT_TRUE(camera.waitForRequests(before + 2, 10s));
    EXPECT_EQ(camera.requests()[before].path, "server/devices/12/vca/object/rulesets");
    EXPECT_EQ(camera.requests()[before + 1].path, "server/devices/12/vca/object/settings");
}

}  // namespace
