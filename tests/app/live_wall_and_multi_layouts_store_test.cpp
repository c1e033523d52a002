// The video wall and the multi-layouts of the program's own controllers, edited in their real dialogs and
// saved through the settings bar: the stand-in playing the user server receives the grid under 0x4011011E and
// the multi-layouts under 0x40110100, each enciphered with the site key set, and reads back as edited; a
// revert through the bar takes the grid back to the stored one. A stored multi-layout chosen by name is
// shown by the layout controller on a local and on another client's monitor.
#include "client/app/live_multi_layout_ctrl.h"
#include "client/app/live_video_wall_ctrl.h"
#include "client/app/setup/setup_settings_bar_ctrl.h"
#include "client/monitors/kova_monitor.h"
#include "client/monitors/monitors_ctrl.h"
#include "client/viewer/controllers/layout_controller.h"
#include "client/viewer/controllers/playback_controller.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/layouts/layout_model.h"
#include "client/widgets/controls/custom_spin_box.h"
#include "client/widgets/dialogs/modal_runner.h"
#include "common/base/ini/ini_file.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/userserver/user_server_connection.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/app/live_mode_fakes.h"
#include "tests/app/setup/setup_fakes.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/peers/nvpacket_recording_server.h"
#include "tests/server_link/standin_session_support.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <array>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "ui_multi_layouts_dialog.h"
#include "ui_name_entry_dialog.h"

namespace {

using vexor::test::NvRecordingServer;

class WallAndMultiLayoutsStore_peer : public ::testing::Test {
protected:
    WallAndMultiLayoutsStore_peer()
    {
        userLink.connection().setReconnectPause(50);
        userLink.clientId = 77;
        userLink.clientName = "VexorClient";

        monitors.init({});
        client = new TKovaMonitor(TKovaMonitor::MediaServiceRef(), TKovaMonitor::ThumbnailRef());
        client->setNotify(false);
        client->setName("Client 1");
        client->setAddress("10.0.0.2");
        client->setId("c1");
        client->setType(ILayoutMonitorView::kRemoteClient);
        client->setActive(true);
        monitors.model().monitors.Add(client);
        wall.setMonitors(&monitors);
        wall.init();
        wall.setSetupMode(true);
        wall.loadSettingsText("");

        layouts.addView(multi.layoutRecordsView());
        for (const char* name : {"Lobby", "Gate"}) {
            LayoutInfo layout;
            layout.name = name;
            layouts.addLayout(layout);
        }
        multi.init();
        multi.loadFromText("");

        bar.pages.videoWall = &wall;
        bar.pages.multiLayouts = &multi;
        bar.userServer = &userLink;
        bar.init();
    }
    ~WallAndMultiLayoutsStore_peer() override
    {
        layouts.removeView(multi.layoutRecordsView());
        userLink.stop();
    }

    void login()
    {
        userLink.connection().setHost("127.0.0.1", "");
        userLink.connection().setPort(userStandIn.commandPort());
        vms_common::network::AuthorizationRequest request;
        request.userId = "uid-1";
        request.username = "op";
        ASSERT_TRUE(userLink.authorize("127.0.0.1", userStandIn.commandPort(), request));
        ASSERT_TRUE(userStandIn.waitForPacket(0x400200DF, std::chrono::seconds(20)).has_value());
    }
    // The deciphered text of the first packet of the command the stand-in received.
    std::string storedText(uint32_t command) const
    {
        const auto packet = userStandIn.waitForPacket(command, std::chrono::seconds(20));
        if (!packet) {
            return "nothing received";
        }
        return crypto::decrypt(setup_test::countedText(packet->packet()), crypto::KeySet::site);
    }
    // The wall's setup dialog as the operator uses it: 2 x 3, the client monitor in the centre of the second
    // row, OK.
    void editWall()
    {
        VideoWallView& view = wall.view();
        QTimer::singleShot(0, &view, [&view] {
            view.form()->seRow->setValue(2);
            view.form()->seColumn->setValue(3);
            // What the cell's menu entry for the monitor reports.
            view.onRemoteMonitorSelected(1, 1, "c1");
            QTest::mouseClick(view.form()->btOk, Qt::LeftButton);
        });
        static_cast<IVideoWallCtrl&>(wall).editVideoWall();
    }

    // Before the user-server link is made: the link reads whether to speak TLS when it is built.
    struct App {
        App()
        {
            setenv("VEXOR_DISABLE_TLS", "true", 1);
            setup_test::setupTestApp();
        }
    } app;
    vexor::test::TempDir folder;
    vexor::test::ScopedTestKeyFile keys{folder};
    NvRecordingServer userStandIn{vexor::test::linkServerOptions()};
    vms_common::kova_core_client::TCtrlUserServerConnection userLink;
    MonitorsCtrl monitors{std::string()};
    TKovaMonitor* client = nullptr;  // Owned by the monitors' model.
    LiveVideoWallCtrl wall;
    LayoutModel layouts;
    LiveMultiLayoutCtrl multi;
    SettingsBarCtrl bar;
};

TEST_F(WallAndMultiLayoutsStore_peer, TheVideoWallIsStoredEncipheredAndRevertedThroughTheBar)
{
    login();
    editWall();
    ASSERT_TRUE(bar.isModified()) << "the wall's change reached the bar";
    bar.save();
    EXPECT_FALSE(bar.isModified());
    EXPECT_FALSE(static_cast<IVideoWallCtrl&>(wall).isChanged());

    const std::string text = storedText(0x4011011E);
    ASSERT_NE(text.find("[Videowall]"), std::string::npos) << text;
    kova::TIniFile ini(nullptr, false);
    ini.setText(text);
    EXPECT_EQ(ini.readInteger("Videowall", "Rows", 0), 2);
    EXPECT_EQ(ini.readInteger("Videowall", "Columns", 0), 3);
    // Cell 4 is row 1, column 1.
    EXPECT_EQ(ini.readString("Videowall", "Monitor.4.Id", ""), "c1");
    EXPECT_EQ(ini.readString("Videowall", "Monitor.4.Name", ""), "Client 1");
    EXPECT_EQ(ini.readString("Videowall", "Monitor.4.Address", ""), "10.0.0.2");
    EXPECT_EQ(ini.readString("Videowall", "Monitor.0.Name", ""), "No monitor");
    EXPECT_GE(ini.readInteger("Videowall", "DlgWidth", 0), 500);
    EXPECT_GE(ini.readInteger("Videowall", "DlgHeight", 0), 400);

    // Shrunk to one column (the monitor leaves the wall), then reverted through the bar: the stored grid.
    VideoWallView& view = wall.view();
    QTimer::singleShot(0, &view, [&view] {
        view.form()->seColumn->setValue(1);
        QTest::mouseClick(view.form()->btOk, Qt::LeftButton);
    });
    static_cast<IVideoWallCtrl&>(wall).editVideoWall();
    ASSERT_TRUE(bar.isModified());
    EXPECT_FALSE(wall.isMonitorInVideoWall("c1"));
    EXPECT_FALSE(client->isInVideoWall());
    bar.revert(false);
    EXPECT_FALSE(bar.isModified());
    EXPECT_EQ(wall.controller().model().columnCount(), 3);
    EXPECT_TRUE(wall.isMonitorInVideoWall("c1"));
    EXPECT_TRUE(client->isInVideoWall());
}

// The editor through its buttons: a multi-layout added in the name dialog (an empty name and a duplicate
// keep OK disabled), a second view, "Gate" chosen for it; saved through the bar and read back by a second
// controller with the same views.
TEST_F(WallAndMultiLayoutsStore_peer, MultiLayoutsEditedInTheEditorAreStoredEncipheredThroughTheBar)
{
    login();
    std::vector<bool> okStates;
    modal_dialogs::ScopedModalRunner runner([&](QDialog& dialog) {
        if (auto* name = dynamic_cast<TfoAddItemDialog*>(&dialog)) {
            name->show();
            for (const char* typed : {"", "Night"}) {
                name->form().nameField->clear();
                QTest::keyClicks(name->form().nameField, typed);
                okStates.push_back(name->form().btOk->isEnabled());
            }
            name->form().btOk->click();
            return dialog.result();
        }
        auto* editor = dynamic_cast<TfoEditMultiLayoutsDlg*>(&dialog);
        if (editor == nullptr) {
            ADD_FAILURE() << "an unexpected dialog";
            return 0;
        }
        editor->show();
        editor->form().btAddMultiLayout->click();
        editor->form().btAddView->click();
        auto* combo = qobject_cast<QComboBox*>(editor->form().twLayout->cellWidget(1, 1));
        if (combo == nullptr || combo->findText("Gate") < 0) {
            ADD_FAILURE() << "no second view row offering the layout";
        } else {
            combo->setCurrentIndex(combo->findText("Gate"));
        }
        editor->form().btClose->click();
        return dialog.result();
    });
    multi.controller().openEditor();
    EXPECT_EQ(okStates, (std::vector<bool>{false, true}));
    ASSERT_TRUE(bar.isModified()) << "the editor's change reached the bar";
    bar.save();
    EXPECT_FALSE(bar.isModified());
    EXPECT_FALSE(multi.isChanged());

    const std::string text = storedText(0x40110100);
    kova::TIniFile ini(nullptr, false);
    ini.setText(text);
    EXPECT_EQ(ini.readString("Night", "id", "").size(), 32u) << text;
    EXPECT_EQ(ini.readString("Night", "view.1.LayoutName", "?"), "");
    EXPECT_EQ(ini.readString("Night", "view.2.LayoutName", ""), "Gate");

    LiveMultiLayoutCtrl reader;
    reader.loadFromText(setup_test::countedText(userStandIn.received(0x40110100).front().packet()));
    const MultiLayout* night = reader.controller().model().findByName("Night");
    ASSERT_NE(night, nullptr);
    ASSERT_EQ(night->views.size(), 2u);
    EXPECT_EQ(night->views[0].name, "");
    EXPECT_EQ(night->views[1].name, "Gate");
}

// Another client's monitor that counts what is sent to it.
class CountingRemoteMonitor : public live_test::LiveTestMonitor {
public:
    CountingRemoteMonitor() : LiveTestMonitor("Monitor 2", ILayoutMonitorView::kRemoteClient, "192.168.77.2") {}
    bool send(vms_common::network::TNVPacket&) override
    {
        ++sent;
        return true;
    }
    int sent = 0;
};

TEST(LiveMultiLayouts, AStoredMultiLayoutIsShownOnALocalAndAnotherClientsMonitor)
{
    setup_test::setupTestApp();
    vexor::test::TempDir folder;
    vexor::test::ScopedTestKeyFile keys{folder};
    std::array<TCtrlPlayback, 2> playbacks;
    TCtrlLayout layouts{playbacks};
    layouts.layoutsStore().setText("[Desk]\r\nid=d1\r\nVersion=2\r\nWidth=1280\r\nHeight=1024\r\nPanelCount=0\r\n\r\n"
                                   "[Side]\r\nid=s1\r\nVersion=2\r\nWidth=1280\r\nHeight=1024\r\nPanelCount=0\r\n\r\n");
    TLayout* desk = layouts.hooks().layouts.findByName("Desk");
    TLayout* side = layouts.hooks().layouts.findByName("Side");
    ASSERT_NE(desk, nullptr);
    ASSERT_NE(side, nullptr);
    live_test::LiveTestMonitor local("Monitor 1", ILayoutMonitorView::kLocalScreen, "", true);
    CountingRemoteMonitor remote;
    layouts.setLayoutMonitors({&local, &remote});

    LiveMultiLayoutCtrl multi;
    multi.multiLayoutShown = [&layouts](const std::vector<std::string>& names) {
        layouts.placement().applyMultiLayout(names);
    };
    multi.init();
    multi.loadFromText(crypto::encrypt("[Night]\r\nid=0123456789abcdef0123456789abcdef\r\nview.2.LayoutName=Side\r\n"
                                       "view.1.LayoutName=Desk\r\n\r\n",
                                       crypto::KeySet::site)
                           .value_or(""));
    multi.showMultiLayoutByName("night");
    EXPECT_EQ(local.layout(), nullptr) << "names are matched exactly";
    multi.showMultiLayoutByName("Night");
    EXPECT_EQ(local.layout(), desk);
    EXPECT_EQ(remote.layout(), side);
    EXPECT_GE(remote.sent, 1) << "the other client was told";

    for (ILayoutMonitorView* monitor : layouts.hooks().monitors) {
        if (monitor->layout() != nullptr) {
            monitor->layout()->setContainer(nullptr);
            monitor->setLayout(nullptr);
        }
    }
    layouts.hooks().monitors.clear();
    layouts.clearLayouts();
}

}  // namespace
