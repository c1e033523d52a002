// The link column of the pump dialog: presets chosen from the camera's names, the delays, what a refresh
// does without a camera or a device list, the accepted delay texts, and the pad's and zoom buttons'
// reports.
#include "client/setup/pos/pump_device_settings_view.h"

#include "client/setup/pos/pump_models.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "tests/setup_pos/pos_test_support.h"
#include "tests/widgets/widgets_test_support.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace {

using TZoom = vms_common::dome::TZoom;
using PtzCall = std::tuple<int, int, int>;

// Drives the view alone, without controllers: a test changes link, calls update() and reads the
// widgets, the update count and the recorded ptz calls.
class PumpDeviceSettingsViewTest : public widgets_test::WithApp, public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* dome = vexor::test::posCamera(3, 20, "Dome 1");
        // Five names, so presets 1 to 5 exist and a link's preset 7 has no entry.
        dome->DomePresetList->setText("Gate,Lane 1,Lane 2,Shop,Road");
        devices.add(dome);
        // The view is given the address of devices, which is declared before it and so outlives
        // it.
        view.setDeviceSettingsList(&devices);
        view.setServerId(3);
        view.onUpdated = [this] { ++updates; };
        view.onPtz = [this](int x, int y, TZoom code) { ptz.emplace_back(x, y, static_cast<int>(code)); };
        link.deviceId = 20;
        link.grabImageTime = 4;
        link.timeToPreset2 = 5;
        link.timeToHomePreset = 60;
    }

    // Reports a missing widget by its name, which a crash on a null pointer would not tell.
    template <typename W>
    W* child(const char* name)
    {
        W* w = view.findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    vms_common::kova_core_client::TDeviceSettingsList devices{true, true};
    PumpDeviceSettingsView view;
    PumpDeviceModel link;
    int updates = 0;
    std::vector<PtzCall> ptz;
};

// A preset is matched by number: 3 selects the third name, "Lane 2", while 7 is beyond the five
// names and leaves the first, so getPreset2() returns 1.
TEST_F(PumpDeviceSettingsViewTest, ShowsTheLinksPresetsAmongTheCamerasNamesAndItsDelays)
{
    link.preset1 = 3;
    link.preset2 = 7;  // more than the camera has: the first name stays
    // Disabled on purpose, so that the next check proves that update() enables the view.
    view.setEnabled(false);
    view.update(&link);
    EXPECT_TRUE(view.isEnabled());
    for (const char* name : {"cbPresets", "cbPreset1", "cbPreset2"}) {
        EXPECT_EQ(child<QComboBox>(name)->count(), 5) << name;
    }
    EXPECT_EQ(child<QComboBox>("cbPreset1")->currentText(), "Lane 2");
    EXPECT_EQ(view.getPreset1(), 3);
    EXPECT_EQ(view.getPreset2(), 1);
    EXPECT_EQ(view.getSelectedPreset(), 1);
    EXPECT_EQ(view.getGrabImageWaitTime(), 4);
    EXPECT_EQ(view.getPreset2Time(), 5);
    EXPECT_EQ(view.getPresetHomeTime(), 60);
    EXPECT_EQ(updates, 1);
}

// The camera is looked up by server as well as by id, so device 20 of server 3 is not found under
// server 4. Presets then read 0, while the delays come from the link and are still shown.
TEST_F(PumpDeviceSettingsViewTest, ACameraOfAnotherServerLeavesThePresetsEmptyButShowsTheDelays)
{
    view.setServerId(4);
    view.update(&link);
    EXPECT_EQ(child<QComboBox>("cbPresets")->count(), 0);
    EXPECT_EQ(view.getPreset1(), 0);
    EXPECT_EQ(view.getSelectedPreset(), 0);
    EXPECT_EQ(view.getPresetHomeTime(), 60);
    EXPECT_EQ(updates, 1);
}

// The first update fills the view, so the second one has something to clear. Without a list it
// neither enables the view nor calls onUpdated, which is why updates stays at 1.
TEST_F(PumpDeviceSettingsViewTest, WithoutADeviceListARefreshOnlyClears)
{
    view.update(&link);
    child<QLineEdit>("edHomePresetTimeout")->setText("15");
    view.setDeviceSettingsList(nullptr);
    view.setEnabled(false);
    view.update(&link);
    EXPECT_FALSE(view.isEnabled());
    EXPECT_EQ(child<QComboBox>("cbPreset1")->count(), 0);
    EXPECT_EQ(view.getGrabImageWaitTime(), 0);
    EXPECT_EQ(child<QLineEdit>("edGrabImageWaitTime")->text(), "");
    // The home timeout is the administrator's, not the link's.
    EXPECT_EQ(view.getHomePresetTimeout(), 15);
    EXPECT_EQ(updates, 1);
    child<QLineEdit>("edHomePresetTimeout")->setText("");
    // An empty home timeout reads as 1, whereas the emptied link delays read as 0.
    EXPECT_EQ(view.getHomePresetTimeout(), 1);
}

// Return reports the end of editing only for acceptable text, so "0" and an empty field stay
// silent.
TEST_F(PumpDeviceSettingsViewTest, OnlyWholeDelaysFromOneToSevenDigitsReportEditingFinished)
{
    int finished = 0;
    view.onGrabImageWaitTimeChanged = [&] { ++finished; };
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    auto* edit = child<QLineEdit>("edGrabImageWaitTime");
    edit->setFocus();
    QTest::keyClicks(edit, "0");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(finished, 0);
    edit->clear();
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(finished, 0);
    // Nine digits are typed and the last two are refused, which leaves 1234567.
    QTest::keyClicks(edit, "123456789");
    EXPECT_EQ(edit->text(), "1234567");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(view.getGrabImageWaitTime(), 1234567);
}

// Moves count only between press and release. Code 5 marks a pad position and 4 a stop, which the
// release sends with 0,0 wherever the mouse is.
TEST_F(PumpDeviceSettingsViewTest, ThePadReportsPositionsWhilePressedAndStopOnRelease)
{
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    auto* pad = child<QLabel>("imPanTilt");
    widgets_test::move(pad, {30, 30});
    EXPECT_TRUE(ptz.empty());
    widgets_test::press(pad, {10, 20});
    widgets_test::move(pad, {35, 40}, Qt::LeftButton);
    // Outside the pad on both axes, yet passed on unchanged: the view does not clip, and
    // moveDome() drops such positions.
    widgets_test::move(pad, {-5, 130}, Qt::LeftButton);
    widgets_test::release(pad, {-5, 130});
    widgets_test::move(pad, {50, 50});
    EXPECT_EQ(ptz, (std::vector<PtzCall>{{10, 20, 5}, {35, 40, 5}, {-5, 130, 5}, {0, 0, 4}}));
    EXPECT_GE(view.getPanTiltWidth(), 120);
    EXPECT_GE(view.getPanTiltHeight(), 120);
}

TEST_F(PumpDeviceSettingsViewTest, ZoomButtonsSendZoomAndStop)
{
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    for (const char* name : {"btZoomIn", "btZoomOut"}) {
        auto* button = child<QPushButton>(name);
        widgets_test::press(button, {5, 5});
        widgets_test::release(button, {5, 5});
    }
    // Each button sends its zoom on press, 0 for in and 2 for out, and the stop, 4, on release, so
    // the zoom lasts as long as the button is held.
    EXPECT_EQ(ptz, (std::vector<PtzCall>{{0, 0, 0}, {0, 0, 4}, {0, 0, 2}, {0, 0, 4}}));
}

TEST_F(PumpDeviceSettingsViewTest, PresetChoicesAndDomeButtonsReachTheirCallbacks)
{
    view.update(&link);
    std::vector<std::string> calls;
    view.onPreset1Changed = [&] { calls.push_back("preset1"); };
    view.onPreset2Changed = [&] { calls.push_back("preset2"); };
    view.onGoToPreset = [&] { calls.push_back("go"); };
    view.onSetPreset = [&] { calls.push_back("set"); };
    view.onGoToHomePreset = [&] { calls.push_back("goHome"); };
    view.onSetHomePreset = [&] { calls.push_back("setHome"); };
    // Raised by hand, since a change of index from code does not emit activated.
    QMetaObject::invokeMethod(child<QComboBox>("cbPreset1"), "activated", Q_ARG(int, 1));
    QMetaObject::invokeMethod(child<QComboBox>("cbPreset2"), "activated", Q_ARG(int, 1));
    for (const char* name : {"btGoToPreset", "btSetPreset", "btGoToHomePreset", "btSetHomePreset"}) {
        child<QPushButton>(name)->click();
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"preset1", "preset2", "go", "set", "goHome", "setHome"}));
    // Hiding the placeholder is what uncovers an image, so the label itself is checked.
    view.setNoPreset1ImageVisible(false);
    EXPECT_TRUE(child<QLabel>("laNoPreset1")->isHidden());
    EXPECT_EQ(view.preset1ImageWidget()->objectName(), "paPreset1Image");
    EXPECT_NE(view.previewLayout(), nullptr);
}

}  // namespace
