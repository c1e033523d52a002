// The POS page's controller: a reset's defaults, every page edit marking it modified (also an unchanged
// one), the status shown only with the next settings, the texts for the server (deciphered back; none
// without a site key), the pump dialog on a copy of the pumps, the relays to the owner, and a deleted
// camera taken out of the pumps that linked it.
#include "client/setup/pos/setup_pos_ctrl.h"

#include "client/setup/pos/add_pump_settings_dlg.h"
#include "client/setup/pos/pump_device_settings_view.h"
#include "client/setup/pos/pump_list_views.h"
#include "client/setup/pos/pump_over_view.h"
#include "common/macros/ftp/ftp_settings.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/pos/pos_settings.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/setup_pos/pos_test_support.h"
#include "tests/widgets/widgets_test_support.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

namespace {

// Stands in for the pump preview so the controller can be built without a device connection: the
// calls do nothing, there is no dome, and the home preset reads 0. The stub owns the widget it
// hands out, so that pointer is valid only as long as the stub lives.
class NoPreview : public IPumpPreview {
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

// Builds a pump with one link per device id, in the given order. Only the device id is set on a
// link; the tests below find presets 1 and 2 there, so they also depend on the starting values of
// TPumpDeviceSettings.
vms_common::pos::TPumpSettings* ctrlPump(int number, std::initializer_list<int> deviceIds)
{
    auto* pump = new vms_common::pos::TPumpSettings;
    pump->number = number;
    for (int id : deviceIds) {
        auto* link = new vms_common::pos::TPumpDeviceSettings;
        link->deviceId = id;
        pump->devices.Add(link);
    }
    return pump;
}

class SetupPosCtrlTest : public widgets_test::WithApp, public ::testing::Test {
protected:
    // Hooks onChanged up before init(), so a notice raised during set-up would land in changes
    // too. A test that expects changes to be empty therefore covers the wiring as well as its own
    // steps.
    SetupPosCtrlTest()
    {
        auto* gate = vexor::test::posCamera(5, 10, "Gate");
        // Two named presets give Gate a preset list to choose from; the relay test expects the
        // first of them, number 1.
        gate->DomePresetList->setText("Lane,Shop");
        devices.add(gate);
        devices.add(vexor::test::posCamera(5, 11, "Shop"));
        ctrl.onChanged = [this](bool value) { changes.push_back(value); };
        ctrl.init();
        ctrl.setServerId(5);
        ctrl.setDeviceSettingsList(&devices);
        // Port 7600 differs from the 7500 a reset shows, so a test can tell loaded settings from
        // defaults.
        settings.host = "pos.lan";
        settings.port = 7600;
        settings.active = true;
        settings.password = "p";
        // Camera 11 is linked by both pumps and camera 10 only by pump 1, so removing 10 has to
        // shorten one pump and leave the other as it was.
        settings.pumps.Add(ctrlPump(1, {10, 11}));
        settings.pumps.Add(ctrlPump(2, {11}));
    }

    // Loads both settings as a server reply would. The read lock spans only the POS call, because
    // the controller reads that object while loading; the FTP settings are passed without one.
    void loadServer()
    {
        settings.lockRead();
        ctrl.loadPosSettings(&settings);
        settings.unlockRead();
        ctrl.loadFtpSettings(&ftp);
    }

    // Finds a page's child by object name and class. A renamed widget or another class gives a
    // null pointer, so the names used here have to match the page.
    template <typename W>
    W* pageChild(const char* name)
    {
        return ctrl.page.findChild<W*>(name);
    }

    // The member order matters: the key file needs the folder, and ctrl comes after the device
    // list it is pointed at, so it is destroyed while that list still exists.
    vexor::test::TempDir folder;
    vexor::test::ScopedTestKeyFile keys{folder};
    vms_common::kova_core_client::TDeviceSettingsList devices{true, true};
    vms_common::pos::TPOSSettings settings;
    vms_common::kova_core::TFtpSettings ftp;
    SetupPosCtrl ctrl{std::make_unique<NoPreview>()};
    std::vector<bool> changes;
};

TEST_F(SetupPosCtrlTest, AResetShowsTheDefaultsWhateverWasShown)
{
    // Connect and load first, so that the defaults checked below replace real values and are not
    // just the state of a fresh page.
    ctrl.setPosConnected(true);
    loadServer();
    ctrl.setServerId(0);
    // The status has to be reset before the settings are loaded, since the label is repainted only
    // by that load.
    ctrl.setPosConnected(false);
    ctrl.setDeviceSettingsList(nullptr);
    ctrl.loadPosSettings(nullptr);
    ctrl.loadFtpSettings(nullptr);
    EXPECT_EQ(ctrl.page.getPosHost(), "");
    EXPECT_EQ(ctrl.page.getPosPassword(), "");
    EXPECT_FALSE(ctrl.page.isPosActive());
    EXPECT_FALSE(ctrl.page.isFtpActive());
    EXPECT_EQ(ctrl.page.getPosPort(), "7500");
    EXPECT_EQ(ctrl.page.getFtpPort(), "21");
    EXPECT_EQ(pageChild<QLabel>("laPOSConnected")->text(), "Disconnected");
    EXPECT_EQ(pageChild<QLabel>("laPOSConnected")->styleSheet(), "QLabel { color: red }");
    EXPECT_TRUE(ctrl.pumps.pumps.empty());
    // Loading and resetting are not edits: neither the callback nor the modified flag may react.
    EXPECT_TRUE(changes.empty());
    EXPECT_FALSE(ctrl.isModified());
}

TEST_F(SetupPosCtrlTest, AStatusReplyAloneDoesNotRepaintTheFollowingSettingsDo)
{
    loadServer();
    ctrl.setPosConnected(true);
    EXPECT_EQ(pageChild<QLabel>("laPOSConnected")->text(), "Disconnected");
    loadServer();
    EXPECT_EQ(pageChild<QLabel>("laPOSConnected")->text(), "Connected");
    EXPECT_EQ(ctrl.page.getPosPort(), "7600");
    ASSERT_EQ(ctrl.pumps.pumps.size(), 2u);
    // The links carry only device ids; the name comes from the device list. The second link of
    // pump 1 is device 11, hence "Shop".
    EXPECT_EQ(ctrl.pumps.pumps[0].devices.devices[1].deviceName, "Shop");
}

TEST_F(SetupPosCtrlTest, AnEditingFinishedWithoutANewValueIsNoChange)
{
    loadServer();
    // Emits the signal directly, without focus or key presses. The field still holds the loaded
    // "pos.lan", so the controller finds nothing new and neither sets the flag nor calls back.
    QMetaObject::invokeMethod(pageChild<QLineEdit>("edPOSHost"), "editingFinished");
    EXPECT_FALSE(ctrl.isModified());
    EXPECT_TRUE(changes.empty());
    // setText() alone does not emit editingFinished, so the signal has to follow before the model
    // takes over "/new".
    pageChild<QLineEdit>("edFTPPath")->setText("/new");
    QMetaObject::invokeMethod(pageChild<QLineEdit>("edFTPPath"), "editingFinished");
    EXPECT_EQ(ctrl.model.ftpPath, "/new");
    EXPECT_TRUE(ctrl.isModified());
    EXPECT_EQ(changes, (std::vector<bool>{true}));
    // Clearing the flag from outside is silent: changes keeps its single entry from the edit.
    ctrl.setModified(false);
    EXPECT_FALSE(ctrl.isModified());
    EXPECT_EQ(changes.size(), 1u);
}

TEST_F(SetupPosCtrlTest, TheTextsForTheServerHoldTheEditsAndNothingLeavesWithoutASiteKey)
{
    loadServer();
    pageChild<QLineEdit>("edPOSHost")->setText("kasse.lan");
    QMetaObject::invokeMethod(pageChild<QLineEdit>("edPOSHost"), "editingFinished");
    vms_common::pos::TPOSSettings back;
    // Reading the text back shows that it can be deciphered and that it carries the edited host
    // together with the untouched port and pumps.
    ASSERT_TRUE(vms_common::pos::readPosSettingsText(back, ctrl.getPosSettingsText()));
    EXPECT_EQ(back.host, "kasse.lan");
    EXPECT_EQ(back.port, 7600);
    EXPECT_EQ(back.pumps.Count(), 2);
    EXPECT_EQ(back.getPreset1(2, 11), 1);
    vms_common::kova_core::TFtpSettings ftpBack;
    ASSERT_TRUE(ftpBack.loadFromText(ctrl.getFtpSettingsText()));
    EXPECT_EQ(ftpBack.port, 21);

    // Takes over from the fixture's key file in the same folder. It has to come after the round
    // trip above, which needs the site key; from here on both texts are empty.
    vexor::test::ScopedTestKeyFile withoutSite(folder, true, false);
    EXPECT_EQ(ctrl.getPosSettingsText(), "");
    EXPECT_EQ(ctrl.getFtpSettingsText(), "");
}

TEST_F(SetupPosCtrlTest, ADeletedCameraLeavesOnlyThePumpsThatLinkedIt)
{
    loadServer();
    // No pump links device 12, so removing it must not mark the page modified.
    EXPECT_FALSE(ctrl.usesDevice(12));
    ctrl.removeDevice(12);
    EXPECT_FALSE(ctrl.isModified());
    ASSERT_TRUE(ctrl.usesDevice(10));
    ctrl.removeDevice(10);
    EXPECT_TRUE(ctrl.isModified());
    ASSERT_EQ(ctrl.pumps.pumps.size(), 2u);
    // Pump 1 goes from {10, 11} to {11}; pump 2 had only 11 and keeps it.
    ASSERT_EQ(ctrl.pumps.pumps[0].devices.devices.size(), 1u);
    EXPECT_EQ(ctrl.pumps.pumps[0].devices.devices[0].deviceId, 11);
    EXPECT_EQ(ctrl.pumps.pumps[1].devices.devices.size(), 1u);
    // The overview shows what is left.
    EXPECT_EQ(ctrl.pumpCtrl.view().findChild<QTableWidget*>("twPump")->rowCount(), 2);
}

TEST_F(SetupPosCtrlTest, ReadOnlyAndEnabledKeepTheConnectionBlocksDisabled)
{
    ctrl.setReadOnly(true);
    // Enabling the page after setting read-only must not lift the lock on the two connection
    // frames.
    ctrl.setPageEnabled(true);
    EXPECT_TRUE(ctrl.page.isEnabled());
    EXPECT_FALSE(pageChild<QFrame>("frPOS")->isEnabled());
    EXPECT_FALSE(pageChild<QFrame>("frFTP")->isEnabled());
    ctrl.setReadOnly(false);
    ctrl.setPageEnabled(false);
    EXPECT_FALSE(ctrl.pumpCtrl.view().isEnabled());
}

TEST_F(SetupPosCtrlTest, TheDialogWorksOnACopyAndOnlyAChangeInItCountsAsOne)
{
    ctrl.loadPosSettings(nullptr);
    ASSERT_TRUE(ctrl.pumps.pumps.empty());
    // The hint row: nothing is selected in the dialog.
    QTimer::singleShot(0, &ctrl.pumpDetailCtrl.dialog(), [this] {
        EXPECT_EQ(ctrl.pumpDetailCtrl.pumpList().selected, -1);
        QTest::keyClick(&ctrl.pumpDetailCtrl.dialog(), Qt::Key_Escape);
    });
    ctrl.editPumpSettings();
    // Leaving with Escape and no edit reports no change.
    EXPECT_TRUE(changes.empty());

    QTimer::singleShot(0, &ctrl.pumpDetailCtrl.dialog(), [this] {
        // The second round makes a real edit, so closing copies it back to the controller's pumps
        // and reports it exactly once. The first pump in an empty list gets number 1.
        ctrl.pumpDetailCtrl.pumpList().view().findChild<QPushButton*>("btAddPump")->click();
        ctrl.pumpDetailCtrl.dialog().findChild<QPushButton*>("btClose")->click();
    });
    ctrl.editPumpSettings();
    EXPECT_EQ(changes, (std::vector<bool>{true}));
    ASSERT_EQ(ctrl.pumps.pumps.size(), 1u);
    EXPECT_EQ(ctrl.pumps.pumps[0].number, 1);
    // A pump without domes: the overview still shows only its hint.
    EXPECT_EQ(ctrl.pumpCtrl.view().findChild<QTableWidget*>("twPump")->columnSpan(0, 0), 7);
}

TEST_F(SetupPosCtrlTest, RelaysNameTheShownLinksDeviceAndThePreviewSize)
{
    std::vector<std::tuple<int, int, int, int>> images;
    std::vector<std::tuple<int, int, int>> homes;
    std::vector<int> accepted;
    ctrl.onPresetImageRequested = [&](int d, int p, int w, int h) { images.emplace_back(d, p, w, h); };
    ctrl.onHomePresetSet = [&](int d, int p, int t) { homes.emplace_back(d, p, t); };
    ctrl.onAccepted = [&](int d) { accepted.push_back(d); };
    loadServer();
    // Assigning the pumps selects the first link, which requests its images at once; no click is
    // needed. Each tuple reads device, preset, width, height.
    ctrl.pumpDetailCtrl.assignFrom(ctrl.pumps);
    // Pump 1's first link, device 10, with presets 1 and 2.
    EXPECT_EQ(images,
              (std::vector<std::tuple<int, int, int, int>>{{10, 1, 180, 145}, {10, 2, 180, 145}, {10, 0, 180, 145}}));
    // Calls the dialog's own callbacks directly, so what is tested is the controller's relay and
    // the values it fills in, not the buttons.
    ctrl.pumpDetailCtrl.onHomePresetSet();
    ctrl.pumpDetailCtrl.onAccepted();
    // The first of the camera's presets is chosen, the timeout empty: 1 minute.
    EXPECT_EQ(homes, (std::vector<std::tuple<int, int, int>>{{10, 1, 1}}));
    EXPECT_EQ(accepted, (std::vector<int>{10}));
}

}  // namespace
