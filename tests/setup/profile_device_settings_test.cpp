// One device's settings in the selected profile: loading into the form, every change sent at once as one
// enciphered 0x401100D4 (deciphered by the independent ryxenc_check.py), the dependent controls, the region
// editors that wait for another profile, the frame-rate row and the "Thermal" tab.
#include "common/model/analytics/settings/process_settings.h"
#include "common/server_link/server/kova_server_lists.h"
#include "tests/setup/profiles_admin_fakes.h"

#include <QTest>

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

TEST_F(ProfileDeviceSettings, MotionOffWithStorageOnMotionSendsBothChangesInOneCommand)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    startWithDevice(1);
    ctrl->setDeviceSettings(profileSettingsOf(3));
    form->formValues.motionActive = true;
    form->formValues.storageMotion = true;
    form->change(ProfileControl::motionActive, [](ProfileFormValues& v) { v.motionActive = false; });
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
    EXPECT_TRUE(ctrl->isModified());
    EXPECT_EQ(modifiedCalls, std::vector<bool>{true});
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
    ASSERT_EQ(packets.size(), 1u);
    const std::string text = decipher(packets[0].text);
    EXPECT_EQ(profileTextValue(text, "MotionActive"), "-1") << text;
    EXPECT_EQ(profileTextValue(text, "StorageMotion"), "-1") << text;
}

TEST_F(ProfileDeviceSettings, ChangesWithoutSettingsARowOrASiteKeySendNothing)
{
    startWithDevice(1);
    form->change(ProfileControl::osdBarOpacity, [](ProfileFormValues& v) { v.osdBarOpacity = 70; });
    EXPECT_EQ(ctrl->settingsModel().osdBarOpacity, 70);
    EXPECT_TRUE(packets.empty());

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
    keys.reset();
    form->change(ProfileControl::osdBarOpacity, [](ProfileFormValues& v) { v.osdBarOpacity = 40; });
    EXPECT_TRUE(packets.empty());
    EXPECT_FALSE(ctrl->isModified());
    EXPECT_TRUE(modifiedCalls.empty());
    EXPECT_TRUE(sink->contains("no site key"));
}

TEST_F(ProfileDeviceSettings, ADraggedPerspectiveCornerWaitsForTheNextProfileAndGoesOutForTheOldOne)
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

    events.clear();
    selections.clear();
    form->pick(2);
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].ints.at(0x40110001), 5);
    EXPECT_EQ(events.front(), "send " + std::to_string(0x401100D4));
    EXPECT_EQ(selections, (std::vector<std::pair<int, int>>{{6, 3}}));
    const std::string text = decipher(packets[0].text);
    ASSERT_TRUE(profileTextValue(text, "PlavikPerspectiveBottomRightX").has_value()) << text;
    EXPECT_NEAR(std::stof(*profileTextValue(text, "PlavikPerspectiveBottomRightX")), movedX, 1e-4);
    EXPECT_FALSE(ctrl->isPerspectiveEdited());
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

TEST_F(ProfileDeviceSettings, SaveSendsPendingEditsAndRevertEndsTheModifiedState)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    startWithDevice(1);
    ctrl->setDeviceSettings(profileSettingsOf(3));
    ctrl->setPerspectiveCoordinate(9, 0.5F);
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(profileTextValue(decipher(packets[0].text), "PlavikPerspectiveBottomRightY"), "0.500000");
    ctrl->regionChanged();
    EXPECT_TRUE(ctrl->isRegionEdited());
    ctrl->commitPendingEdits();
    EXPECT_EQ(packets.size(), 2u);
    EXPECT_FALSE(ctrl->isModified());
    EXPECT_FALSE(ctrl->isRegionEdited());
    EXPECT_EQ(modifiedCalls.back(), false);
    ctrl->regionChanged();
    const size_t calls = modifiedCalls.size();
    ctrl->clearModified(false);
    EXPECT_EQ(modifiedCalls.size(), calls);
    EXPECT_FALSE(ctrl->isRegionEdited());
    EXPECT_EQ(packets.size(), 2u);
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
    // The same answer again changes nothing and sends nothing more.
    EXPECT_EQ(packets.size(), 1u);
}

}  // namespace
