// The "Profiles" page against the recording-server stand-in over a real session: the page's four commands
// as the server receives them (names with their zero byte, ids of 4 bytes), each followed by the server's
// new list that the page takes as the setup root does; the activation the root sends for a selected row; a
// device's settings stored by the server deciphered.
#include "common/model/analytics/settings/process_settings.h"
#include "common/network/auth/auth_server_authenticator.h"
#include "common/network/client/nv_message_client.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/server_link/server/kova_server_posts.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/common/post_recorder.h"
#include "tests/common/scoped_env.h"
#include "tests/peers/recording_profiles.h"
#include "tests/peers/recording_server_link.h"
#include "tests/setup/profiles_admin_fakes.h"

#include <chrono>

namespace {

using namespace std::chrono_literals;
using namespace profiles_test;
using vexor::test::NvRecordingServer;
using vexor::test::RecordingProfiles;
using vms_common::kova_core_client::KovaServerCommands;
using vms_common::kova_core_client::TKovaServer;

// One account, whose name "op" and id "uid-1" are the ones SetUp() logs in with.
NvRecordingServer::Options profilesRoadOptions()
{
    NvRecordingServer::Options options;
    options.accounts = {{"op", crypto::hashPassword("secret"), "", "uid-1", true}};
    return options;
}

// Reuses the base fixture's form, controller and dialog script, but binds them to a live session
// instead of the base's server. start() is not used here.
class ProfilesRoad_peer : public ProfilesCtrlFixture {
protected:
    void SetUp() override
    {
        // Equal to the serverId 42 that profilesDevice() writes into its devices.
        link.state.uniqueId = "42";
        // Arranged before the session connects, so the startup requests sent further down find an
        // answer.
        link.answerStartupRequests();
        // Row 0 is profile 1, the active one, and row 1 is profile 5. The tests below count on
        // these ids.
        standin = std::make_unique<RecordingProfiles>(
            recorder, std::vector<RecordingProfiles::Profile>{{1, "Default Profile", true}, {5, "Day", false}});
        session = std::make_unique<TKovaServer>();
        session->SetHost("127.0.0.1");
        session->SetPorts(recorder.commandPort(), recorder.streamPort());
        session->SetClientIdentity(77, "Test desk");
        session->Connection().Client().setConnectTimeoutMs(15000);
        // A failed assertion here ends SetUp(), and GoogleTest then skips the test body but still
        // runs TearDown().
        ASSERT_TRUE(
            session->Connection().Connect(std::make_unique<vms_common::network::FederatedAuthenticator>("uid-1", "op"),
                                          vms_common::network::NVMessageClient::LoggedIn));
        session->Commands().SendStartupRequest(KovaServerCommands::StartupServerSettings);
        ASSERT_TRUE(posts.waitFor(vms_common::kova_core_client::kPostServerSettings, 1, 15s));
        session->Commands().SendStartupRequest(KovaServerCommands::StartupProfileList);
        // Waiting makes sure the profile list is filled before the controller is bound to it. This
        // is the first list post, the one that lists starts from.
        ASSERT_TRUE(posts.waitFor(vms_common::kova_core_client::kPostProfileList, 1, 15s));
        // Replaces the recording lambda of the base, so packets, pictureRequests and events stay
        // empty in these tests; what was sent is read from standin.
        ctrl->sendPacket = [this](vms_common::network::TNVPacket* packet) { session->Connection().SendPacket(packet); };
        // The root's part: the selected row's profile activated on the server.
        ctrl->profileActivated = [this](int index) {
            int32_t id = 0;
            {
                // The lock covers only the lookup of the id and is released before the packet goes
                // out. The index is a row and the server wants an id: row 1 becomes 5.
                kova::TReadLocker reader(*session->Lists().profiles->lock);
                id = session->Lists().profiles->profileIdAt(index);
            }
            vms_common::network::TNVPacket activate(0x401100DA);
            activate.addField(0x40010009, &id, 4, vms_common::network::NVKind::Field);
            session->Connection().SendPacket(&activate);
        };
        // The callbacks are set before this point, so whatever the controller sends or activates
        // while it is being bound already reaches the session.
        ctrl->init();
        ctrl->setServer(session.get());
        ctrl->setProfileList(session->Lists().profiles);
    }
    void TearDown() override
    {
        if (session) {
            session->Connection().Stop();
        }
    }

    // The server's next list has reached the session: the page takes it, as the setup root does.
    void takeNextList()
    {
        // The wait uses the total number of list posts, not new ones since the call. The first
        // call waits for the second post, and a list that arrived early still counts.
        ++lists;
        ASSERT_TRUE(posts.waitFor(vms_common::kova_core_client::kPostProfileList, lists, 15s));
        ctrl->setProfileList(session->Lists().profiles);
    }

    // The first member of this class, so the variable is set before the server and the session are
    // made and is restored after they are gone.
    vexor::test::ScopedEnv plain{"VEXOR_DISABLE_TLS", "true"};
    vexor::test::PostRecorder posts;
    NvRecordingServer recorder{profilesRoadOptions()};
    vexor::test::RecordingServerLink link{recorder};
    std::unique_ptr<RecordingProfiles> standin;
    std::unique_ptr<TKovaServer> session;
    // Starts at 1 for the list already received in SetUp().
    size_t lists = 1;
};

// Each step sends one command and takes the resulting list before the next step, so rows and ids
// are current. The order is add, activate 6, rename, activate 5, copy, activate 7, delete, which
// makes seven commands.
TEST_F(ProfilesRoad_peer, TheFourOperationsReachTheServerAndItsNewListsComeBack)
{
    ASSERT_EQ(form->rows, (std::vector<std::string>{"Default Profile", "Day"}));
    EXPECT_EQ(form->row, 0);

    dialog.names = {"Night"};
    ctrl->list().addProfile();
    ASSERT_TRUE(standin->waitForCommands(1, 15s));
    takeNextList();
    EXPECT_EQ(form->rows, (std::vector<std::string>{"Default Profile", "Day", "Night"}));

    form->pick(2);
    ASSERT_TRUE(standin->waitForCommands(2, 15s));
    takeNextList();
    // The script would offer "Night" again, so the name is replaced before the rename.
    dialog.names = {"Dusk"};
    ctrl->list().renameProfile();
    ASSERT_TRUE(standin->waitForCommands(3, 15s));
    takeNextList();
    form->pick(1);
    ASSERT_TRUE(standin->waitForCommands(4, 15s));
    takeNextList();
    ctrl->list().copyProfile();
    ASSERT_TRUE(standin->waitForCommands(5, 15s));
    takeNextList();
    // The copy of "Day" was added at the end, as row 3 with id 7.
    form->pick(3);
    ASSERT_TRUE(standin->waitForCommands(6, 15s));
    takeNextList();
    // Queued first, because deleteProfile() blocks in the confirmation box until it is answered.
    boxes.answerNext(QMessageBox::Yes);
    ctrl->list().deleteProfile();
    ASSERT_TRUE(standin->waitForCommands(7, 15s));
    takeNextList();

    const std::vector<RecordingProfiles::Command> commands = standin->commands();
    // Four operations and three activations. An exact count also shows that taking a new list does
    // not make the page activate a profile again.
    ASSERT_EQ(commands.size(), 7u);
    EXPECT_EQ(commands[0].command, 0x401100D0u);
    EXPECT_EQ(commands[0].name, "Night");
    EXPECT_TRUE(commands[0].nameEndsWithZero);
    EXPECT_EQ(commands[1].command, 0x401100DAu);
    EXPECT_EQ(commands[1].profileId, 6);
    EXPECT_EQ(commands[2].command, 0x401100D1u);
    EXPECT_EQ(commands[2].profileId, 6);
    EXPECT_EQ(commands[2].name, "Dusk");
    EXPECT_TRUE(commands[2].nameEndsWithZero);
    EXPECT_EQ(commands[4].command, 0x401100D3u);
    // The copy command carries the id of the source profile, 5; the id 7 of the copy is assigned
    // on the server's side.
    EXPECT_EQ(commands[4].profileId, 5);
    EXPECT_EQ(commands[6].command, 0x401100D2u);
    EXPECT_EQ(commands[6].profileId, 7);
    std::vector<std::string> kept;
    for (const RecordingProfiles::Profile& profile : standin->profiles()) {
        kept.push_back(std::to_string(profile.id) + " " + profile.name);
    }
    // The copy with id 7 is gone, while the rename of profile 6 remains.
    EXPECT_EQ(kept, (std::vector<std::string>{"1 Default Profile", "5 Day", "6 Dusk"}));
    EXPECT_EQ(form->rows, (std::vector<std::string>{"Default Profile", "Day", "Dusk"}));
}

TEST_F(ProfilesRoad_peer, ADevicesSettingsAreStoredByTheServerForTheProfileAndDevice)
{
    serverDevices.add(profilesDevice(3));
    form->deviceUids = {"uid-3"};
    ctrl->setDeviceList(&serverDevices);
    // SetUp() bound the session before there was a device list, so it is bound again now that
    // device 3 is known.
    ctrl->setServer(session.get());
    form->pick(1);
    // The root's activation of the picked row arrives first; the device list that came before it selected the
    // server's active profile, which is not activated again.
    ASSERT_TRUE(standin->waitForCommands(1, 15s));
    EXPECT_EQ(standin->commands()[0].command, 0x401100DAu);
    EXPECT_EQ(standin->commands()[0].profileId, 5);
    auto settings = std::make_shared<vms_common::kova_core::TProcessSettings>();
    // The process id equals the id of device 3, the device the form reported.
    settings->setProcessId(3);
    ctrl->setDeviceSettings(settings);
    // Changes the control and reports it; the command is expected only after commitPendingEdits().
    form->change(ProfileControl::osdBarOpacity, [](ProfileFormValues& v) { v.osdBarOpacity = 70; });
    // Stored with the owner's save.
    ctrl->commitPendingEdits();
    ASSERT_TRUE(standin->waitForCommands(2, 15s));
    EXPECT_EQ(standin->commands()[1].command, 0x401100D4u);
    // Looked up by profile id 5 and device id 3, not by row.
    const std::optional<std::string> stored = standin->settings(5, 3);
    // Must be fatal, since the next lines dereference the optional.
    ASSERT_TRUE(stored.has_value());
    EXPECT_NE(stored->find("name=OsdBarOpacity;"), std::string::npos) << *stored;
    // The line break belongs to the pattern: without it a value of 700 would match as well.
    EXPECT_NE(stored->find(";value=70\n"), std::string::npos) << *stored;
}

}  // namespace
