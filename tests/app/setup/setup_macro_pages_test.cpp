// The real server macros page in its place behind the setup mode's page interface: a macro added through
// the "Macro Rules" dialog (answered by the modal runner) reports a change, and Save sends it through a
// session logged in to the recording-server stand-in as an HTTP request inside an NVPacket, followed by
// the request for the stored list. The viewer macros page takes the list the user server sends.
#include "client/app/setup/setup_macro_pages.h"
#include "client/app/setup/setup_main_admin.h"
#include "client/app/setup/setup_server_event_router.h"
#include "client/macros/editors/rows/macro_plugin_api.h"
#include "client/macros/pages/macro_detail_form.h"
#include "client/macros/pages/macro_detail_view.h"
#include "client/macros/pages/server_macros_config_ctrl.h"
#include "client/macros/pages/viewer_macros_config_ctrl.h"
#include "client/widgets/controls/custom_line_edit.h"
#include "client/widgets/controls/custom_push_button.h"
#include "client/widgets/dialogs/modal_runner.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/http/http_request_payload.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/server_link/server/kova_server_posts.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/app/setup/setup_fakes.h"
#include "tests/common/post_recorder.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/server_link/standin_session_support.h"

#include <gtest/gtest.h>

#include <QDialog>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using vexor::test::NvRecordingServer;

// A plug-in manager that never answers: the rows offer no plug-ins.
class SilentPluginApi : public kova::IPluginApi {
public:
    void getPluginList(ListCallback /*onList*/) override {}
    void getPluginSettings(const std::string& /*path*/, SettingsCallback /*onSettings*/) override {}
};

std::unique_ptr<kova::IPluginApi> noPluginsHere()
{
    return std::make_unique<SilentPluginApi>();
}

// Types the name into the dialog and presses OK.
modal_dialogs::ModalRunner nameAndOk(const QString& name)
{
    return [name](QDialog& dialog) {
        auto* view = dynamic_cast<MacroDetailView*>(&dialog);
        if (view == nullptr) {
            return int(QDialog::Rejected);
        }
        view->form().edName->setText(name);
        view->form().btOk->click();
        return dialog.result();
    };
}

class SetupMacroPages_peer : public ::testing::Test {
protected:
    SetupMacroPages_peer() { setenv("VEXOR_DISABLE_TLS", "true", 1); }
    ~SetupMacroPages_peer() override
    {
        if (recording.session) {
            recording.session->Connection().Stop();
        }
    }

    // Method and path of each HTTP request the stand-in received, and each body decrypted.
    void readRequests(std::vector<std::string>& resources, std::vector<std::string>& bodies) const
    {
        for (const NvRecordingServer::ReceivedPacket& received :
             recording.server.received(vms_common::network::kCmdHttpRequest)) {
            vms_common::network::HttpRequestPayload request;
            const vms_common::network::TNVPacket packet = received.packet();
            if (!request.readFrom(packet)) {
                resources.emplace_back("unreadable");
                continue;
            }
            const char* method = request.method == vms_common::network::HttpMessage::Get    ? "GET "
                                 : request.method == vms_common::network::HttpMessage::Post ? "POST "
                                 : request.method == vms_common::network::HttpMessage::Put  ? "PUT "
                                                                                            : "DELETE ";
            resources.push_back(method + request.pathText());
            bodies.push_back(crypto::decrypt(request.rawBody(), crypto::KeySet::site));
        }
    }

    vexor::test::TempDir dir;
    vexor::test::ScopedTestKeyFile keys{dir};
    vexor::test::PostRecorder posts;
    vexor::test::StandInSession recording{"4242"};
};

TEST_F(SetupMacroPages_peer, AnAddedMacroIsPostedThroughTheSessionAndTheListAskedAgain)
{
    setup_test::setupTestApp();
    ASSERT_TRUE(recording.start(posts, 1));
    SetupServerMacrosPage page(noPluginsHere());
    IServerMacrosConfigCtrl& setupPage = page;
    std::vector<bool> changes;
    setupPage.setChangeCallback([&](bool changed) { changes.push_back(changed); });
    setupPage.init();
    setupPage.setMacroList(recording.session.get(), 4242, recording.session->Lists().macros.get());
    ASSERT_NE(setupPage.pageWidget(), nullptr);
    EXPECT_TRUE(setupPage.pageWidget()->isHidden());

    {
        modal_dialogs::ScopedModalRunner runner(nameAndOk(QStringLiteral("Gate alarm")));
        setupPage.editing().createMacro();
    }
    EXPECT_EQ(setupPage.editing().macroCount(), 1);
    ASSERT_FALSE(changes.empty());
    EXPECT_TRUE(changes.back()) << "Save and Cancel are enabled";
    ASSERT_TRUE(setupPage.isChanged());
    setupPage.save();
    EXPECT_FALSE(setupPage.isChanged());

    // The session sends requests of its own too: only the macro store's are the page's.
    std::vector<std::string> resources;
    std::vector<std::string> bodies;
    for (int attempt = 0; attempt < 20 && resources.size() < 2; ++attempt) {
        const size_t seen = recording.server.received(vms_common::network::kCmdHttpRequest).size();
        std::vector<std::string> all;
        std::vector<std::string> allBodies;
        readRequests(all, allBodies);
        resources.clear();
        bodies.clear();
        for (size_t i = 0; i < all.size(); ++i) {
            if (all[i].find(" server/macros") != std::string::npos) {
                resources.push_back(all[i]);
                bodies.push_back(allBodies[i]);
            }
        }
        if (resources.size() < 2) {
            recording.server.waitForPacketCount(vms_common::network::kCmdHttpRequest, seen + 1,
                                                std::chrono::seconds(5));
        }
    }
    ASSERT_EQ(resources, (std::vector<std::string>{"POST server/macros", "GET server/macros"}));
    EXPECT_NE(bodies[0].find("[macro]"), std::string::npos) << bodies[0];
    EXPECT_NE(bodies[0].find("Gate alarm"), std::string::npos) << bodies[0];
    const std::string uid = page.page().listModel.macros[0].uidText();
    EXPECT_NE(bodies[0].find(uid), std::string::npos) << "the tag is the row's uid";
}

// The recording server refuses the page's POST: its reply (object 100, read by the session) reaches the
// page through the setup mode, which marks the row changed again, so Save and Cancel stay offered.
TEST_F(SetupMacroPages_peer, ARefusedSaveComesBackThroughTheSetupModeAndTheRowIsChangedAgain)
{
    setup_test::setupTestApp();
    recording.server.respond(vms_common::network::kCmdHttpRequest, [](const NvRecordingServer::ReceivedPacket& in) {
        vms_common::network::HttpRequestPayload request;
        std::vector<NvRecordingServer::Answer> answers;
        if (request.readFrom(in.packet()) && request.method == vms_common::network::HttpMessage::Post &&
            request.pathText() == "server/macros") {
            vms_common::network::HttpRequestPayload reply(vms_common::network::HttpMessage::Post, std::string());
            reply.setPathSegments("server", "macros");
            reply.status = 507;
            vms_common::network::TNVPacket packet(0);
            reply.writeTo(packet);
            answers.push_back({NvRecordingServer::Channel::Command, NvRecordingServer::packetBytes(packet)});
        }
        return answers;
    });
    ASSERT_TRUE(recording.start(posts, 1));
    SetupServerMacrosPage* page = nullptr;
    SetupPageFactories factories;
    factories.set<IServerMacrosConfigCtrl>([&page](const SetupPageContext&) {
        auto made = std::make_unique<SetupServerMacrosPage>(noPluginsHere());
        page = made.get();
        return made;
    });
    TCtrlMainAdmin admin({}, {}, std::move(factories));
    ASSERT_NE(page, nullptr);
    std::vector<bool> changes;
    page->setChangeCallback([&](bool changed) { changes.push_back(changed); });
    std::vector<QString> statuses;
    page->page().showStatus = [&statuses](const QString& text) { statuses.push_back(text); };
    page->init();
    admin.selectServer(recording.session.get());
    page->setMacroList(recording.session.get(), 4242, recording.session->Lists().macros.get());
    {
        modal_dialogs::ScopedModalRunner runner(nameAndOk(QStringLiteral("Gate alarm")));
        page->editing().createMacro();
    }
    const size_t replies = posts.count(vms_common::kova_core_client::kObjectHttpReply);
    page->save();
    ASSERT_FALSE(page->isChanged());
    ASSERT_TRUE(posts.waitFor(vms_common::kova_core_client::kObjectHttpReply, replies + 1, std::chrono::seconds(20)));

    // As the main controller hands the reply on: past its "server" segment, to the setup mode.
    const auto all = posts.posts(vms_common::kova_core_client::kObjectHttpReply);
    const auto reply = std::static_pointer_cast<vms_common::kova_core_client::RestPacketObject>(all.back().object);
    ASSERT_TRUE(reply && reply->payload);
    reply->payload->setReadIndex(0);
    ASSERT_EQ(reply->payload->nextPathSegment(), "server");
    changes.clear();
    admin.events().serverNotification(reply->server, reply->payload);
    EXPECT_TRUE(page->isChanged()) << "the refused macro is to be saved again";
    ASSERT_EQ(page->page().listModel.macros.size(), 1u);
    EXPECT_TRUE(page->page().listModel.macros[0].modified);
    EXPECT_EQ(changes, std::vector<bool>{true});
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_TRUE(statuses[0].contains(QStringLiteral("507"))) << statuses[0].toStdString();

    // The same answer again matches no request still waiting: nothing changes.
    page->page().listModel.macros[0].modified = false;
    admin.events().serverNotification(reply->server, reply->payload);
    EXPECT_FALSE(page->page().listModel.macros[0].modified);
}

TEST(SetupMacroPages, TheViewerPageTakesTheUsersListAndCancelEmptiesIt)
{
    setup_test::setupTestApp();
    SetupViewerMacrosPage page(nullptr, noPluginsHere());
    client_macros::ViewerMacroListTarget& target = page.page();
    vms_common::kova_core_client::MacroViewer macro;
    macro.id = 2;
    macro.name = "Lobby.Door";
    target.setMacros({macro});
    EXPECT_EQ(page.editing().macroCount(), 1);
    EXPECT_FALSE(page.isChanged());
    page.revert();
    EXPECT_EQ(page.editing().macroCount(), 0);
}

}  // namespace
