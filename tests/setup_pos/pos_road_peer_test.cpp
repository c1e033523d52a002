// The POS page's road against the recording-server stand-in: a real session logged in asks for the POS
// status, settings and FTP settings in that order, its replies (enciphered with the site set) fill the
// records and, copied as the setup root does, the page; the texts the page then makes for a save reach the
// stand-in and decipher to the edited settings.
#include "client/setup/pos/setup_pos_ctrl.h"

#include "client/setup/pos/add_pump_settings_dlg.h"
#include "client/setup/pos/pump_list_views.h"
#include "client/setup/pos/pump_over_view.h"

#include "common/macros/ftp/ftp_settings.h"
#include "common/model/pos/pos_settings.h"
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
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/peers/nvpacket_recording_server.h"
#include "tests/peers/recording_pos.h"
#include "tests/peers/recording_server_link.h"
#include "tests/widgets/widgets_test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vexor::test::NvRecordingServer;
using vms_common::kova_core_client::KovaServerCommands;
using vms_common::kova_core_client::TKovaServer;

class RoadPreview : public IPumpPreview {
public:
    QWidget* widget() override { return &widget_; }
    void deactivate() override {}
    void showDevice(uint64_t, int32_t) override {}
    void clearDevice(const QString&) override {}
    void closePreview() override {}
    std::shared_ptr<vms_common::dome::TDomeBase> dome() override { return nullptr; }
    bool reverseControls() override { return false; }
    int32_t homePreset() override { return 0; }

private:
    QWidget widget_;
};

// The one account matches the user id and name the fixture logs in with; if either is changed on
// one side only, the login in SetUp can fail.
NvRecordingServer::Options posRoadOptions()
{
    NvRecordingServer::Options options;
    options.accounts = {{"op", crypto::hashPassword("secret"), "", "uid-1", true}};
    return options;
}

const char* kServerPosIni =
    "[POSConnection]\r\nActive=1\r\nHost=kasse.lan\r\nPort=7600\r\nUsername=till\r\nPassword=p@ss\r\n\r\n"
    "[PumpSetting4]\r\nDeviceId.0=1\r\nPreset1.0=3\r\nPreset2.0=4\r\nGrabImageTime.0=5\r\nTimeToPreset2.0=6\r\n"
    "TimeToHomePreset.0=7\r\n\r\n";
const char* kServerFtpIni =
    "[FTP]\r\nFTPActive=1\r\nFTPHost=ftp.lan\r\nFTPPort=2121\r\nFTPUserName=up\r\nFTPPassword=f\r\nFTPPath=/p\r\n\r\n";

class PosRoad_peer : public widgets_test::WithApp, public ::testing::Test {
protected:
    void SetUp() override
    {
        link.state.uniqueId = "42";
        link.state.cameras = {{1, "Einfahrt", "10.0.0.1"}, {2, "Zapfsäule 4", "10.0.0.2"}};
        link.answerStartupRequests();
        session = std::make_unique<TKovaServer>();
        session->SetHost("127.0.0.1");
        session->SetPorts(server.commandPort(), server.streamPort());
        session->SetClientIdentity(77, "Test desk");
        session->Connection().Client().setConnectTimeoutMs(15000);
        ASSERT_TRUE(
            session->Connection().Connect(std::make_unique<vms_common::network::FederatedAuthenticator>("uid-1", "op"),
                                          vms_common::network::NVMessageClient::LoggedIn));
        session->Commands().SendStartupRequest(KovaServerCommands::StartupServerSettings);
        ASSERT_TRUE(posts.waitFor(vms_common::kova_core_client::kPostServerSettings, 1, 15s));
        session->Commands().SendStartupRequest(KovaServerCommands::StartupDeviceList);
        ASSERT_TRUE(posts.waitFor(vms_common::kova_core_client::kPostDeviceList, 1, 15s));
        ctrl.init();
        ctrl.setServerId(session->ServerId());
        ctrl.setDeviceSettingsList(session->Lists().devices.get());
    }
    void TearDown() override
    {
        // SetUp can stop at a failed assertion before the session exists, and TearDown still runs
        // then. Otherwise the connection is stopped while the members it works with are still
        // alive.
        if (session) {
            session->Connection().Stop();
        }
    }

    // The three requests as the setup root sends them when the page is shown, and their replies taken in.
    void showPage()
    {
        session->Commands().requestCommandF5();
        session->Commands().requestCommandF3();
        session->Commands().requestCommandF4();
        ASSERT_TRUE(posts.waitFor(vms_common::kova_core_client::kPostServerFlag, 1, 15s));
        ASSERT_TRUE(posts.waitFor(35, 1, 15s));
        ASSERT_TRUE(posts.waitFor(vms_common::kova_core_client::kPostFtpSettings, 1, 15s));
        // The flag arrives as a number; a value other than zero counts as connected.
        ctrl.setPosConnected(session->serverFlag.load() != 0);
        // The records belong to the session and may be replaced by its receiving side, so the read
        // lock is held for as long as the controller reads them.
        session->Lists().posSettings->lockRead();
        ctrl.loadPosSettings(session->Lists().posSettings.get());
        session->Lists().posSettings->unlockRead();
        session->Lists().ftpSettings->lockRead();
        ctrl.loadFtpSettings(session->Lists().ftpSettings.get());
        session->Lists().ftpSettings->unlockRead();
    }

    void sendText(uint32_t command, const std::string& text)
    {
        vms_common::network::TNVPacket packet(command);
        vms_common::network::NVPacketTextWriter(packet).write(text);
        packet.finish();
        session->Connection().SendPacket(&packet);
    }

    // Declaration order matters here: the key file lives in the folder, the environment is set
    // before the server and the session start, and members are destroyed in reverse. The
    // controller thus goes before the session whose device list it was handed as a raw pointer.
    vexor::test::TempDir folder;
    vexor::test::ScopedTestKeyFile keys{folder};
    vexor::test::PostRecorder posts;
    // The stand-in speaks plain NVPacket, as the other roads against it.
    vexor::test::ScopedEnv plain{"VEXOR_DISABLE_TLS", "true"};
    NvRecordingServer server{posRoadOptions()};
    vexor::test::RecordingServerLink link{server};
    vexor::test::RecordingPos pos{server, 1, kServerPosIni, kServerFtpIni};
    std::unique_ptr<TKovaServer> session;
    SetupPosCtrl ctrl{std::make_unique<RoadPreview>()};
};

TEST_F(PosRoad_peer, ShowingThePageAsksInOrderAndItsRepliesFillThePage)
{
    showPage();
    EXPECT_EQ(pos.requests(), (std::vector<uint32_t>{0x400300F5, 0x400300F3, 0x400300F4}));
    EXPECT_EQ(ctrl.page.findChild<QLabel*>("laPOSConnected")->text(), "Connected");
    EXPECT_EQ(ctrl.page.getPosHost(), "kasse.lan");
    EXPECT_EQ(ctrl.page.getPosPort(), "7600");
    EXPECT_EQ(ctrl.page.getPosPassword(), "p@ss");
    EXPECT_EQ(ctrl.page.getFtpPort(), "2121");
    EXPECT_EQ(ctrl.page.getFtpPath(), "/p");
    ASSERT_EQ(ctrl.pumps.pumps.size(), 1u);
    // The number comes from the section name, PumpSetting4, not from a key.
    EXPECT_EQ(ctrl.pumps.pumps[0].number, 4);
    ASSERT_EQ(ctrl.pumps.pumps[0].devices.devices.size(), 1u);
    EXPECT_EQ(ctrl.pumps.pumps[0].devices.devices[0].timeToHomePreset, 7);
    // Filling the page from the server must not count as an edit, or showing it would already ask
    // for a save.
    EXPECT_FALSE(ctrl.isModified());
}

TEST_F(PosRoad_peer, TheSavedTextsDecipherAtTheServerToTheEditedSettings)
{
    showPage();
    auto* host = ctrl.page.findChild<QLineEdit*>("edPOSHost");
    host->setText("kasse-2.lan");
    // QLineEdit sends editingFinished on Return or loss of focus, not on setText, so the test
    // raises it by hand to make the page take the new host.
    QMetaObject::invokeMethod(host, "editingFinished");
    ASSERT_TRUE(ctrl.isModified());
    const std::string posText = ctrl.getPosSettingsText();
    const std::string ftpText = ctrl.getFtpSettingsText();
    ASSERT_FALSE(posText.empty());
    ASSERT_FALSE(ftpText.empty());
    sendText(0x401100FE, posText);
    sendText(0x401100FD, ftpText);
    ASSERT_TRUE(pos.waitForSaves(2, 15s));
    const std::vector<vexor::test::RecordingPos::Save> saves = pos.saves();
    EXPECT_EQ(saves[0].command, 0x401100FEu);
    EXPECT_EQ(saves[1].command, 0x401100FDu);
    ASSERT_TRUE(saves[0].deciphered);
    ASSERT_TRUE(saves[1].deciphered);
    // Keys come back in alphabetical order, unlike the text served: GrabImageTime now stands
    // before Preset1. Apart from the order only Host differs, so an edit to one field leaves the
    // pump link and the other connection values as they were.
    EXPECT_EQ(saves[0].plainText,
              "[PumpSetting4]\r\nDeviceId.0=1\r\nGrabImageTime.0=5\r\nPreset1.0=3\r\nPreset2.0=4\r\n"
              "TimeToHomePreset.0=7\r\nTimeToPreset2.0=6\r\n\r\n[POSConnection]\r\nActive=1\r\nHost=kasse-2.lan\r\n"
              "Password=p@ss\r\nPort=7600\r\nUsername=till\r\n\r\n");
    // Nothing in this block was edited, yet the text holds all its settings and not just changes.
    EXPECT_EQ(saves[1].plainText, "[FTP]\r\nFTPActive=1\r\nFTPHost=ftp.lan\r\nFTPPassword=f\r\nFTPPath=/p\r\n"
                                  "FTPPort=2121\r\nFTPUserName=up\r\n\r\n");
}

TEST_F(PosRoad_peer, ADomeLinkedInThePumpDialogReachesTheServer)
{
    showPage();
    // The ini carries only device id 1; the name is looked up in the session's device list.
    EXPECT_EQ(ctrl.pumps.pumps[0].devices.devices[0].deviceName, "Einfahrt");
    int changed = 0;
    ctrl.onChanged = [&](bool) { ++changed; };
    // The overview's only row: pump 4 with device 1; the dialog offers device 2 to link as well.
    auto* table = ctrl.pumpCtrl.view().findChild<QTableWidget*>("twPump");
    // The current row tells editPumpSettings which pump to open.
    table->setCurrentCell(0, 0);
    // Queued before the dialog opens, because editPumpSettings returns only once it is closed. The
    // lambda runs from the dialog's event loop, adds the link and clicks the close button; without
    // that click the test would hang.
    QTimer::singleShot(0, &ctrl.pumpDetailCtrl.dialog(), [this] {
        PumpDeviceListCtrl& links = ctrl.pumpDetailCtrl.pumpList().devices();
        EXPECT_EQ(links.selected, 0);
        links.view().findChild<QPushButton*>("btAddDevice")->click();
        ctrl.pumpDetailCtrl.dialog().findChild<QPushButton*>("btClose")->click();
    });
    ctrl.editPumpSettings();
    // Adding a link and closing the dialog are reported as one change, not one per step.
    EXPECT_EQ(changed, 1);
    ASSERT_EQ(ctrl.pumps.pumps[0].devices.devices.size(), 2u);
    EXPECT_EQ(ctrl.pumps.pumps[0].devices.devices[1].deviceName, "Zapfsäule 4");
    sendText(0x401100FE, ctrl.getPosSettingsText());
    ASSERT_TRUE(pos.waitForSaves(1, 15s));
    const std::string saved = pos.saves()[0].plainText;
    // The new link is the pump's second, so its keys end in .1, and DeviceId.1 names camera 2.
    // TimeToHomePreset.1 was not entered in the dialog, so the 2 is the value a new link starts
    // with.
    EXPECT_NE(saved.find("DeviceId.1=2\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("TimeToHomePreset.1=2\r\n"), std::string::npos) << saved;
}

}  // namespace
