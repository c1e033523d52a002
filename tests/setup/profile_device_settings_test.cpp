// One device's settings in the selected profile: loading into the form, changes kept until the save, which
// sends each changed record once as one enciphered 0x401100D4 (deciphered by the independent
// ryxenc_check.py), the revert that shows the server's values again, the dependent controls, the region
// editors, the frame-rate row and the "Thermal" tab.
#include "common/model/analytics/settings/process_settings.h"
#include "common/server_link/server/kova_server_lists.h"
#include "tests/setup/profiles_admin_fakes.h"

#include <QTest>

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace profiles_test;
using vms_common::kova_core::TProcessSettings;

// The value of a setting's line ("name=<name>;...;value=<value>") in a settings text; none when absent.
std::optional<std::string> profileTextValue(const std::string& text, const std::string& name)
{
    std::istringstream lines(text);
    std::string line;
    const std::string head = "name=" + name + ";";
    while (std::getline(lines, line)) {
        if (line.rfind(head, 0) == 0) {
            const size_t value = line.rfind(";value=");
            return value == std::string::npos ? std::string() : line.substr(value + 7);
        }
    }
    return std::nullopt;
}

std::shared_ptr<TProcessSettings> profileSettingsOf(int deviceId)
{
    auto settings = std::make_shared<TProcessSettings>();
    settings->setProcessId(static_cast<uint32_t>(deviceId));
    settings->findByName("MotionActive")->setBool(true);
    settings->findByName("StorageContinuous")->setBool(false);
    settings->findByName("StorageMotion")->setBool(true);
    return settings;
}

class ProfileDeviceSettings : public ProfilesCtrlFixture {
protected:
    ProfileDeviceSettings()
    {
        ctrl->modifiedChanged = [this](bool on) { modifiedCalls.push_back(on); };
    }
    std::vector<bool> modifiedCalls;
};

TEST_F(ProfileDeviceSettings, AProfileAndADeviceAskOnceForTheSettingsWhichFillTheForm)
{
    startWithDevice(1);
    selections.clear();
    form->pick(2);
    EXPECT_EQ(selections, (std::vector<std::pair<int, int>>{{6, 3}}));
    const int updates = form->settingsUpdates;
    ctrl->setDeviceSettings(profileSettingsOf(3));
    EXPECT_EQ(form->settingsUpdates, updates + 1);
    EXPECT_EQ(form->tabsEnabled.back(), true);
    EXPECT_TRUE(form->shownSettings.motionActive);
    EXPECT_EQ(form->shownSettings.storageMode, 1);
    EXPECT_EQ(form->shownSettings.processId, 3);
    // Loading sends nothing and leaves the page unmodified.
    EXPECT_TRUE(packets.empty());
    EXPECT_FALSE(ctrl->isModified());
    ctrl->setDeviceSettings(nullptr);
    EXPECT_EQ(form->tabsEnabled.back(), false);
}

TEST_F(ProfileDeviceSettings, MotionOffWithStorageOnMotionSendsBothChangesInOneCommandOnSave)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    startWithDevice(1);
    ctrl->setDeviceSettings(profileSettingsOf(3));
    form->formValues.motionActive = true;
    form->formValues.storageMotion = true;
    form->change(ProfileControl::motionActive, [](ProfileFormValues& v) { v.motionActive = false; });
    EXPECT_TRUE(packets.empty()) << "a change waits for the save";
    EXPECT_EQ(modifiedCalls, std::vector<bool>{true});
    ctrl->commitPendingEdits();
    ASSERT_EQ(packets.size(), 1u);
    const ProfilesSentPacket& sent = packets[0];
    EXPECT_EQ(sent.command, 0x401100D4u);
    EXPECT_EQ(sent.fieldIds, (std::vector<uint32_t>{0x40110001, 0x110003, 0x40110014}));
    EXPECT_EQ(sent.ints.at(0x40110001), 5);
    EXPECT_EQ(sent.ints.at(0x110003), 3);
    const std::string text = decipher(sent.text);
    EXPECT_EQ(profileTextValue(text, "MotionActive"), "0") << text;
    EXPECT_EQ(profileTextValue(text, "StorageContinuous"), "-1") << text;
    EXPECT_EQ(profileTextValue(text, "StorageMotion"), "0") << text;
    EXPECT_EQ(form->storageModes, std::vector<int>{0});
    EXPECT_EQ(ctrl->settingsModel().storageMode, 0);
    EXPECT_FALSE(ctrl->isModified());
    EXPECT_EQ(modifiedCalls, (std::vector<bool>{true, false}));
    // Saved: the same save again has nothing to send.
    ctrl->commitPendingEdits();
    EXPECT_EQ(packets.size(), 1u);
}

TEST_F(ProfileDeviceSettings, StorageOnMotionSwitchesMotionDetectionOn)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    startWithDevice(1);
    auto settings = profileSettingsOf(3);
    settings->findByName("MotionActive")->setBool(false);
    settings->findByName("StorageContinuous")->setBool(true);
    settings->findByName("StorageMotion")->setBool(false);
    ctrl->setDeviceSettings(settings);
    form->change(ProfileControl::storageMotion, [](ProfileFormValues& v) { v.storageMotion = true; });
    EXPECT_TRUE(form->formValues.motionActive);
    EXPECT_TRUE(ctrl->settingsModel().motionActive);
    ctrl->commitPendingEdits();
    ASSERT_EQ(packets.size(), 1u);
    const std::string text = decipher(packets[0].text);
    EXPECT_EQ(profileTextValue(text, "MotionActive"), "-1") << text;
    EXPECT_EQ(profileTextValue(text, "StorageMotion"), "-1") << text;
}

TEST_F(ProfileDeviceSettings, ChangesWithoutSettingsOrASiteKeySendNothingAndAreKept)
{
    startWithDevice(1);
    form->change(ProfileControl::osdBarOpacity, [](ProfileFormValues& v) { v.osdBarOpacity = 70; });
    EXPECT_EQ(ctrl->settingsModel().osdBarOpacity, 70);
    ctrl->commitPendingEdits();
    EXPECT_TRUE(packets.empty());
    EXPECT_FALSE(ctrl->isModified()) << "no settings were loaded to change";

    ctrl->setDeviceSettings(profileSettingsOf(3));
    // The list was reloaded without the selected profile: nothing to send it for.
    {
        kova::TWriteLocker writer(*server.Lists().profiles->lock);
        server.Lists().profiles->setActiveProfileId(99);
    }
    ctrl->setProfileList(server.Lists().profiles);
    form->change(ProfileControl::osdBarOpacity, [](ProfileFormValues& v) { v.osdBarOpacity = 60; });
    EXPECT_TRUE(packets.empty());

    form->pick(1);
    // The profile's own settings, as the server answers the page's request for them.
    ctrl->setDeviceSettings(profileSettingsOf(3));
    ctrl->revertEdits();
    modifiedCalls.clear();
    keys.reset();
    form->change(ProfileControl::osdBarOpacity, [](ProfileFormValues& v) { v.osdBarOpacity = 40; });
    ctrl->commitPendingEdits();
    EXPECT_TRUE(packets.empty());
    // Not sent: the change stays, and so does the save it needs.
    EXPECT_TRUE(ctrl->isModified());
    EXPECT_EQ(modifiedCalls, std::vector<bool>{true});
    EXPECT_EQ(ctrl->settingsModel().osdBarOpacity, 40);
    EXPECT_TRUE(sink->contains("no site key"));
}

TEST_F(ProfileDeviceSettings, ADraggedPerspectiveCornerOutlivesAnotherProfileAndGoesOutForItsOwnOnSave)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    startWithDevice(1);
    form->host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form->host));
    PlavikPerspectiveView& view = form->perspectiveView;
    view.setImage(QPixmap::fromImage(widgets_test::solidImage(640, 480, QColor(90, 90, 90))));
    view.setPerspective(QPolygonF({{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}, {0.1, 0.9}}));
    ctrl->setDeviceSettings(profileSettingsOf(3));

    const QPoint corner = view.mapFromScene(QPointF(576, 432));
    // A click inside selects the shape, whose corner handles then take the drag.
    const QPoint inside = view.mapFromScene(QPointF(320, 240));
    widgets_test::press(view.viewport(), inside);
    widgets_test::release(view.viewport(), inside);
    widgets_test::move(view.viewport(), corner);
    widgets_test::press(view.viewport(), corner);
    widgets_test::move(view.viewport(), corner + QPoint(-64, -48), Qt::LeftButton);
    widgets_test::release(view.viewport(), corner + QPoint(-64, -48));
    ASSERT_TRUE(ctrl->isPerspectiveEdited());
    EXPECT_TRUE(packets.empty());
    EXPECT_EQ(modifiedCalls.back(), true);
    // The bottom-right corner, stored after the bottom-left one.
    const float movedX = ctrl->settingsModel().perspective[3].x;
    EXPECT_LT(movedX, 0.85F);

    selections.clear();
    form->pick(2);
    EXPECT_TRUE(packets.empty()) << "another profile shown is no save";
    EXPECT_EQ(selections, (std::vector<std::pair<int, int>>{{6, 3}}));
    EXPECT_TRUE(ctrl->isModified()) << "the edit of profile 5 is kept";
    ctrl->setDeviceSettings(profileSettingsOf(3));
    ctrl->commitPendingEdits();
    ASSERT_EQ(packets.size(), 1u) << "only the changed record";
    EXPECT_EQ(packets[0].ints.at(0x40110001), 5);
    const std::string text = decipher(packets[0].text);
    ASSERT_TRUE(profileTextValue(text, "PlavikPerspectiveBottomRightX").has_value()) << text;
    EXPECT_NEAR(std::stof(*profileTextValue(text, "PlavikPerspectiveBottomRightX")), movedX, 1e-4);
    EXPECT_FALSE(ctrl->isPerspectiveEdited());
    EXPECT_FALSE(ctrl->isModified());
}

TEST_F(ProfileDeviceSettings, TheFrameRateRowAndTheThermalTabFollowTheDevice)
{
    struct Case {
        std::string type;
        std::string framerate;
        bool thermal;
        bool framerateRow;
    };
    // (A device's type is one of the catalogue's choices, spelt as the catalogue spells it.)
    for (const Case& c : std::vector<Case>{{"Pelmar", "", true, true},
                                           {"Axis", "15", false, false},
                                           {"Pelmar", "25", true, false},
                                           {"Axis", "", false, true}}) {
        serverDevices.clear();
        form->thermalTab.clear();
        form->framerateRow.clear();
        auto* device = profilesDevice(3, c.type);
        device->Stream1Framerate->setText(c.framerate);
        serverDevices.add(device);
        serverDevices.lock();
        server.Lists().devices->copyFrom(serverDevices);
        serverDevices.unlock();
        form->deviceUids = {"uid-3"};
        start({{1, "Default Profile"}, {5, "Day"}});
        ctrl->setDeviceList(&serverDevices);
        ctrl->setServer(&server);
        ASSERT_FALSE(form->thermalTab.empty()) << c.type;
        EXPECT_EQ(form->thermalTab.back(), c.thermal) << c.type;
        ctrl->setDeviceSettings(profileSettingsOf(3));
        ASSERT_FALSE(form->framerateRow.empty()) << c.type;
        EXPECT_EQ(form->framerateRow.back(), c.framerateRow) << c.type;
    }
}

TEST_F(ProfileDeviceSettings, SaveSendsEachChangedRecordOnceAndAnotherSelectionShowsItsUnsavedEdit)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    startWithDevice(1);
    ctrl->setDeviceSettings(profileSettingsOf(3));
    form->change(ProfileControl::alarmTimeout, [](ProfileFormValues& v) { v.alarmTimeout = 7000; });
    form->pick(2);
    ctrl->setDeviceSettings(profileSettingsOf(3));
    EXPECT_NE(form->shownSettings.alarmTimeout, 7000) << "profile 6 shows its own value";
    form->change(ProfileControl::alarmTimeout, [](ProfileFormValues& v) { v.alarmTimeout = 9000; });
    // Back in profile 5, whose settings the server sends again: the unsaved edit shows.
    form->pick(1);
    ctrl->setDeviceSettings(profileSettingsOf(3));
    EXPECT_EQ(form->shownSettings.alarmTimeout, 7000);
    EXPECT_TRUE(packets.empty());
    ctrl->commitPendingEdits();
    ASSERT_EQ(packets.size(), 2u);
    std::vector<std::pair<int, std::string>> sent;
    for (const ProfilesSentPacket& packet : packets) {
        sent.emplace_back(packet.ints.at(0x40110001),
                          profileTextValue(decipher(packet.text), "AlarmOutputTimeout").value_or("(none)"));
    }
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(sent, (std::vector<std::pair<int, std::string>>{{5, "7000"}, {6, "9000"}}));
    EXPECT_FALSE(ctrl->isModified());
    ctrl->commitPendingEdits();
    EXPECT_EQ(packets.size(), 2u) << "a second save sends nothing again";
}

TEST_F(ProfileDeviceSettings, AValueTypedBackIsNoChangeAndRevertShowsTheServersValuesSendingNothing)
{
    startWithDevice(1);
    auto settings = profileSettingsOf(3);
    settings->alarmOutputTimeout()->setInteger(5000);
    ctrl->setDeviceSettings(settings);
    ASSERT_EQ(form->shownSettings.alarmTimeout, 5000);
    // The field left without a change, then changed and typed back: never a change.
    form->change(ProfileControl::alarmTimeout, [](ProfileFormValues& v) { v.alarmTimeout = 5000; });
    EXPECT_FALSE(ctrl->isModified());
    EXPECT_TRUE(modifiedCalls.empty());
    form->change(ProfileControl::alarmTimeout, [](ProfileFormValues& v) { v.alarmTimeout = 7000; });
    form->change(ProfileControl::alarmTimeout, [](ProfileFormValues& v) { v.alarmTimeout = 5000; });
    EXPECT_FALSE(ctrl->isModified());
    EXPECT_EQ(modifiedCalls, (std::vector<bool>{true, false}));

    // Two records changed (one of them no longer shown), then reverted: the server's values on the form.
    form->change(ProfileControl::alarmTimeout, [](ProfileFormValues& v) { v.alarmTimeout = 7000; });
    form->pick(2);
    ctrl->setDeviceSettings(profileSettingsOf(3));
    form->change(ProfileControl::osdBarOpacity, [](ProfileFormValues& v) { v.osdBarOpacity = 30; });
    ctrl->regionChanged();
    ASSERT_TRUE(ctrl->isModified());
    ctrl->revertEdits();
    EXPECT_FALSE(ctrl->isModified());
    EXPECT_FALSE(ctrl->isRegionEdited());
    EXPECT_EQ(form->shownSettings.osdBarOpacity, 50) << "the server's value, on the form";
    EXPECT_EQ(ctrl->deviceSettings()->findByName("OsdBarOpacity")->getInteger(), 50);
    form->pick(1);
    ctrl->setDeviceSettings(settings);
    EXPECT_EQ(form->shownSettings.alarmTimeout, 5000) << "the reverted edit of the other record is gone";
    ctrl->commitPendingEdits();
    EXPECT_TRUE(packets.empty());
}

// The page edits its own copy: the record the server sent keeps the server's values.
TEST_F(ProfileDeviceSettings, TheServersRecordIsNotChangedByAnEdit)
{
    startWithDevice(1);
    auto settings = profileSettingsOf(3);
    settings->alarmOutputTimeout()->setInteger(5000);
    ctrl->setDeviceSettings(settings);
    form->change(ProfileControl::alarmTimeout, [](ProfileFormValues& v) { v.alarmTimeout = 7000; });
    EXPECT_EQ(settings->alarmOutputTimeout()->getInteger(), 5000);
    EXPECT_TRUE(ctrl->isModified());
}

TEST_F(ProfileDeviceSettings, TheCountriesComeFromTheOwnersChoice)
{
    startWithDevice(1);
    ctrl->setDeviceSettings(profileSettingsOf(3));
    std::vector<std::string> offered;
    ctrl->chooseCountries = [&offered](const std::string& countries) {
        offered.push_back(countries);
        return std::string("DE,NL");
    };
    form->onCountriesClicked();
    form->onCountriesClicked();
    EXPECT_EQ(offered, (std::vector<std::string>{"NL", "DE,NL"}));
    EXPECT_EQ(ctrl->settingsModel().plavikCountries, "DE,NL");
    EXPECT_TRUE(ctrl->isModified());
    EXPECT_TRUE(packets.empty()) << "sent with the save";
}

}  // namespace
