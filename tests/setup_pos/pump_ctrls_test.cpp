// The pump setup controllers with a recording live preview and dome and an injected clock: the pad's
// speeds and throttle, presets and the home preset on the dome, the preset images asked for and shown,
// pumps and links added, removed and selected, and what the dialog reports.
#include "client/setup/pos/pump_ctrls.h"

#include "client/setup/pos/add_pump_settings_dlg.h"
#include "client/setup/pos/pump_device_settings_view.h"
#include "client/setup/pos/pump_list_views.h"
#include "client/setup/pos/pump_over_view.h"
#include "common/model/analytics/images/database_image.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "tests/setup_pos/pos_test_support.h"
#include "tests/widgets/widgets_test_support.h"

#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using vms_common::dome::TZoom;

// One recorded dome call. Numbers that are not given stay 0, so {"goto", 2} in an expected list
// equals a recorded goto of preset 2.
struct DomeCall {
    std::string what;
    int a = 0, b = 0, c = 0;
    bool operator==(const DomeCall& o) const { return what == o.what && a == o.a && b == o.b && c == o.c; }
};

// GoogleTest finds this operator when call lists differ, so a failure reads move(0,0,4) instead of
// raw bytes.
std::ostream& operator<<(std::ostream& out, const DomeCall& call)
{
    return out << call.what << "(" << call.a << "," << call.b << "," << call.c << ")";
}

// Appends each command to calls in the order it arrives. Tests compare the whole list, so a
// superfluous command fails them as much as a missing one.
class RecordingDome : public vms_common::dome::TDomeBase {
public:
    RecordingDome() : TDomeBase(0) {}
    int32_t initCapabilities() override { return 0; }
    void moveToPreset(int32_t preset) override { calls.push_back({"goto", preset}); }
    int32_t storePreset(int32_t preset) override
    {
        calls.push_back({"store", preset});
        return 0;
    }
    // The zoom is kept as a plain int, so an expected move ends in 0 for ZoomIn and in 4 for
    // ZoomStop.
    int32_t move(int32_t pan, int32_t tilt, TZoom zoom) override
    {
        calls.push_back({"move", pan, tilt, static_cast<int>(zoom)});
        return 0;
    }
    int32_t setHomePreset(int32_t preset, int32_t timeout) override
    {
        calls.push_back({"home", preset, timeout});
        return 0;
    }
    int32_t startHomeReturn() override
    {
        calls.push_back({"startHome"});
        return 0;
    }
    int32_t stopHomeReturn() override
    {
        calls.push_back({"stopHome"});
        return 0;
    }
    std::vector<DomeCall> calls;
};

// What a test can still reach once the controller owns the preview. Both sides hold it by
// shared_ptr, so a test can change reverse or homePreset and read calls later.
struct PreviewState {
    std::shared_ptr<RecordingDome> dome = std::make_shared<RecordingDome>();
    bool reverse = false;
    int homePreset = 4;
    std::vector<std::string> calls;
};

// Logs each request as a short text, such as "show 9/20" for server 9 and device 20, and answers
// from the shared state at the time of the call, so changes made after construction count.
class RecordingPreview : public IPumpPreview {
public:
    explicit RecordingPreview(std::shared_ptr<PreviewState> state) : state_(std::move(state)) {}
    QWidget* widget() override { return &widget_; }
    void deactivate() override { state_->calls.push_back("deactivate"); }
    void showDevice(uint64_t serverId, int32_t deviceId) override
    {
        state_->calls.push_back("show " + std::to_string(serverId) + "/" + std::to_string(deviceId));
    }
    void clearDevice(const QString& text) override { state_->calls.push_back("clear " + text.toStdString()); }
    void closePreview() override { state_->calls.push_back("close"); }
    std::shared_ptr<vms_common::dome::TDomeBase> dome() override { return state_->dome; }
    bool reverseControls() override { return state_->reverse; }
    int32_t homePreset() override { return state_->homePreset; }

private:
    std::shared_ptr<PreviewState> state_;
    QWidget widget_;
};

// Builds the real chain of controllers and views below PumpDetailCtrl; only the preview, its dome
// and the clock are replaced. WithApp is the first base because bases are constructed before
// members, and Qt needs its application object before detail creates widgets.
class PumpControllers : public widgets_test::WithApp, public ::testing::Test {
protected:
    PumpControllers()
    {
        auto* dome = vexor::test::posCamera(9, 20, "Dome Süd");
        // Presets count from 1 by their place in this list: Gate is 1, Lane 1 is 2, Lane 2 is 3,
        // Shop is 4. A combo index is therefore one less than its preset.
        dome->DomePresetList->setText("Gate,Lane 1,Lane 2,Shop");
        devices.add(dome);
        devices.add(vexor::test::posCamera(9, 21, "Dome Nord"));
        // Must be the server of the two cameras above: a link whose camera belongs to another
        // server gets no preset names.
        detail.setServerId(9);
        detail.setDeviceSettingsList(&devices);
        detail.onPresetImageRequested = [this](int preset) { imageRequests.push_back(preset); };
        detail.onHomePresetSet = [this] { ++homeSets; };
        // Most tests never show the view, so it is sized and its layout run by hand. The pad then
        // has the 120 by 120 size on which the expected speeds rest.
        settings().view().resize(622, 574);
        settings().view().layout()->activate();
    }

    PumpDeviceSettingsCtrl& settings() { return detail.pumpList().devices().settings(); }

    // One pump numbered 3 linked to dome 20 (preset 1 = 2, preset 2 = 3), selected down to the link.
    void openOnePump()
    {
        PumpsModel pumps;
        // The fields are id, number and links. The id is the key used for selection, the number is
        // what the list shows.
        pumps.pumps.push_back({0, 3, {}});
        PumpDeviceModel link;
        link.deviceId = 20;
        link.deviceName = "Dome Süd";
        link.preset1 = 2;
        link.preset2 = 3;
        pumps.pumps[0].devices.devices.push_back(link);
        detail.assignFrom(pumps);
    }

    template <typename W>
    W* settingsChild(const char* name)
    {
        return settings().view().findChild<W*>(name);
    }

    // Declared before detail, which is given its address: members are destroyed in reverse order,
    // so the list outlives the controllers.
    vms_common::kova_core_client::TDeviceSettingsList devices{true, true};
    std::shared_ptr<PreviewState> preview = std::make_shared<PreviewState>();
    // The clock callback reads this field at each call, so a test moves time on by adding to it.
    int64_t now = 1000;
    // Uses preview in its initialiser, so it has to stay below that member.
    PumpDetailCtrl detail{std::make_unique<RecordingPreview>(preview), [this] { return now; }};
    std::vector<int> imageRequests;
    int homeSets = 0;
};

// A pad position and the calls it must cause. An empty list means that nothing may reach the dome.
struct PadCase {
    int x, y;
    bool reverse;
    std::vector<DomeCall> expected;
};

void PrintTo(const PadCase& c, std::ostream* out)
{
    *out << "(" << c.x << "," << c.y << ")" << (c.reverse ? " reversed" : "");
}

class PumpControllersPad : public PumpControllers, public ::testing::WithParamInterface<PadCase> {};

// moveDome() turns each axis into a speed around the pad's centre and sends it with zoom 4, the
// value of ZoomStop. The pad's size is asserted first because the expected speeds hold for 120 by
// 120 only.
TEST_P(PumpControllersPad, APadPositionBecomesPanAndTiltSpeeds)
{
    const PadCase& c = GetParam();
    ASSERT_EQ(settings().view().getPanTiltWidth(), 120);
    ASSERT_EQ(settings().view().getPanTiltHeight(), 120);
    // The direction is asked for through the preview, so it is set before the move.
    preview->reverse = c.reverse;
    settings().moveDome(c.x, c.y, PumpDeviceSettingsView::kPadPosition);
    EXPECT_EQ(preview->dome->calls, c.expected);
}

// The centre, 60, gives 0 and the edge at 0 gives -127. Position 119 is 59 past the centre: 59 *
// 127 / 60 = 124.9, cut to 124. Positions run from 0 to 119, so 120 and -1 send nothing. Reversed
// controls flip both signs.
INSTANTIATE_TEST_SUITE_P(Pad120, PumpControllersPad,
                         ::testing::Values(PadCase{60, 60, false, {{"move", 0, 0, 4}}},
                                           PadCase{0, 0, false, {{"move", -127, -127, 4}}},
                                           PadCase{119, 119, false, {{"move", 124, 124, 4}}},
                                           PadCase{120, 60, false, {}}, PadCase{60, -1, false, {}},
                                           PadCase{0, 0, true, {{"move", 127, 127, 4}}}));

// The first position goes out at 1000, the one at 1030 is dropped, and the one at 1060 passes.
// That last one comes only 30 after the stop and the zoom, a gap that was too short before, so
// neither they nor the dropped position restart the interval.
TEST_F(PumpControllers, PadMovesAreThrottledButZoomAndStopAreNot)
{
    settings().moveDome(60, 60, PumpDeviceSettingsView::kPadPosition);
    now += 30;
    settings().moveDome(0, 0, PumpDeviceSettingsView::kPadPosition);
    // A stop may not be held back, or the dome would go on moving after the pad is released.
    settings().moveDome(0, 0, TZoom::ZoomStop);
    settings().moveDome(0, 0, TZoom::ZoomIn);
    now += 30;
    settings().moveDome(0, 0, PumpDeviceSettingsView::kPadPosition);
    EXPECT_EQ(
        preview->dome->calls,
        (std::vector<DomeCall>{{"move", 0, 0, 4}, {"move", 0, 0, 4}, {"move", 0, 0, 0}, {"move", -127, -127, 4}}));
}

TEST_F(PumpControllers, NoPresetChosenSendsNothingToTheDomeAndDisablesSetAndGo)
{
    // Called directly, because click() on a disabled button does nothing and would not reach the
    // controller's own check.
    settings().goToPreset();
    settings().storePreset();
    EXPECT_TRUE(preview->dome->calls.empty());
    EXPECT_FALSE(settingsChild<QPushButton>("btGoToPreset")->isEnabled());
    EXPECT_FALSE(settingsChild<QPushButton>("btSetPreset")->isEnabled());
    openOnePump();
    EXPECT_TRUE(settingsChild<QPushButton>("btGoToPreset")->isEnabled());
    // Index 1 is preset 2, which go and set both use. The home button ignores this choice and goes
    // to the preview's home preset, 4.
    settingsChild<QComboBox>("cbPresets")->setCurrentIndex(1);
    settingsChild<QPushButton>("btGoToPreset")->click();
    settingsChild<QPushButton>("btSetPreset")->click();
    settingsChild<QPushButton>("btGoToHomePreset")->click();
    EXPECT_EQ(preview->dome->calls, (std::vector<DomeCall>{{"goto", 2}, {"store", 2}, {"goto", 4}}));
}

// Index 2 is preset 3. An empty timeout counts as 1, so the dome gets the home preset with 1 and
// then the start of its return. A timeout of 0 sends stopHome alone. Both ways call
// onHomePresetSet, hence two reports.
TEST_F(PumpControllers, TheHomePresetIsSetWithItsTimeoutOrItsTimerCancelled)
{
    openOnePump();
    settingsChild<QComboBox>("cbPresets")->setCurrentIndex(2);
    settingsChild<QLineEdit>("edHomePresetTimeout")->setText("");
    settings().setHomePreset();
    settingsChild<QLineEdit>("edHomePresetTimeout")->setText("0");
    settings().setHomePreset();
    EXPECT_EQ(preview->dome->calls, (std::vector<DomeCall>{{"home", 3, 1}, {"startHome"}, {"stopHome"}}));
    EXPECT_EQ(homeSets, 2);
}

TEST_F(PumpControllers, APreset1ChangeAsksForItsImageThenRefreshesAllThreeAndRestartsTheVideo)
{
    openOnePump();
    // Loading the link already asked for its three images and started its video.
    EXPECT_EQ(imageRequests, (std::vector<int>{2, 3, 0}));
    EXPECT_EQ(preview->calls.back(), "show 9/20");
    imageRequests.clear();
    preview->calls.clear();
    // setCurrentIndex() does not emit activated, which Qt keeps for choices made by the user, so
    // the signal is raised by hand afterwards.
    settingsChild<QComboBox>("cbPreset1")->setCurrentIndex(3);
    QMetaObject::invokeMethod(settingsChild<QComboBox>("cbPreset1"), "activated", Q_ARG(int, 3));
    EXPECT_EQ(settings().preset1, 4);
    EXPECT_TRUE(settings().modified);
    // The first 4 is the request for the newly chosen preset. The 4, 3, 0 after it are the refresh
    // of preset 1, preset 2 and the home image, which is asked for as 0.
    EXPECT_EQ(imageRequests, (std::vector<int>{4, 4, 3, 0}));
    EXPECT_EQ(preview->calls, (std::vector<std::string>{"deactivate", "show 9/20"}));
    // No image has been delivered yet, so the placeholder must show. isHidden() is used because
    // isVisible() is false for every child of a window that is not shown.
    EXPECT_FALSE(settingsChild<QLabel>("laNoPreset1")->isHidden());
}

vms_common::kova_core::TDatabaseImage presetImage()
{
    vms_common::kova_core::TDatabaseImage image;
    const QByteArray jpeg = widgets_test::encodeImage(widgets_test::solidImage(180, 145, Qt::darkGreen), "JPEG");
    image.setJpegData(jpeg.constData(), jpeg.size());
    return image;
}

// The number 0 has two meanings: the home image is requested as 0, and a link can store 0 as a
// preset. A preset viewer waiting for that number comes first; the home viewer takes the image
// otherwise.
TEST_F(PumpControllers, AnImageOfPreset0GoesToTheHomeViewerUnlessAPresetViewerAwaitsIt)
{
    openOnePump();
    const auto placeholderShown = [this](const char* name) { return !settingsChild<QLabel>(name)->isHidden(); };
    settings().showPresetImage(0, presetImage());
    EXPECT_TRUE(placeholderShown("laNoPreset1"));
    EXPECT_TRUE(placeholderShown("laNoPreset2"));
    EXPECT_FALSE(placeholderShown("laNoHomePreset"));

    // A link whose person preset is 0: its viewer takes the image instead of the home viewer.
    PumpDeviceModel link;
    link.deviceId = 20;
    link.preset1 = 2;
    link.preset2 = 0;
    // The home viewer was filled above. Clearing and loading brings its placeholder back, so the
    // next checks show where the second image went.
    settings().clear();
    settings().load(link);
    settings().showPresetImage(0, presetImage());
    EXPECT_FALSE(placeholderShown("laNoPreset2"));
    EXPECT_TRUE(placeholderShown("laNoHomePreset"));
    // An image of a preset nobody awaits is ignored.
    settings().showPresetImage(7, presetImage());
    EXPECT_TRUE(placeholderShown("laNoPreset1"));
    settings().showPresetImage(2, presetImage());
    EXPECT_FALSE(placeholderShown("laNoPreset1"));
}

// Where a person looks: the dialog with a preset's still image in its frame, the other frames with their
// placeholder.
TEST_F(PumpControllers, TheDialogShowsAPresetImageInItsFrame)
{
    openOnePump();
    TfoAddPumpSettingsDlg& dialog = detail.dialog();
    dialog.show();
    // The pixels are taken from the window, so it has to be on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QColor green(0, 160, 0);
    vms_common::kova_core::TDatabaseImage image;
    const QByteArray jpeg = widgets_test::encodeImage(widgets_test::solidImage(180, 145, green), "JPEG");
    image.setJpegData(jpeg.constData(), jpeg.size());
    // The link's preset 1 is 2, so this image belongs in paPreset1Image.
    settings().showPresetImage(2, image);
    // repaint() paints at once; update() would wait for the event loop, and the grab could miss
    // the image.
    dialog.repaint();
    const QImage window = widgets_test::grabWindowPixels(dialog);
    EXPECT_FALSE(widgets_test::saveScreenshot(window, "pump_dialog", "setup").empty());
    // The grabbed image can have more pixels than the dialog has logical units. At a ratio of 2,
    // logical x 100 is column 200 of the image.
    const qreal ratio = window.width() / static_cast<qreal>(dialog.width());
    const auto pixelIn = [&](const char* frame, QPoint offset) {
        const QWidget* widget = settings().view().findChild<QWidget*>(frame);
        const QPoint at = widget->mapTo(&dialog, offset);
        return window.pixelColor(qRound(at.x() * ratio), qRound(at.y() * ratio));
    };
    const auto centreOf = [&](const char* frame) {
        return pixelIn(frame, settings().view().findChild<QWidget*>(frame)->rect().center());
    };
    const QColor shown = centreOf("paPreset1Image");
    // The differences of the three channels are added up and may reach 24, because JPEG is lossy
    // and does not return the exact colour.
    EXPECT_LE(std::abs(shown.red() - green.red()) + std::abs(shown.green() - green.green()) +
                  std::abs(shown.blue() - green.blue()),
              24)
        << shown.name().toStdString();
    // The home frame still has its black background (beside its white "No image").
    const QColor home = pixelIn("paPresetHomeImage", QPoint(12, 12));
    EXPECT_LT(home.red() + home.green() + home.blue(), 60) << home.name().toStdString();
    dialog.hide();
}

// Removing the middle pump leaves ids 0 and 2. The next pump gets id 3, so the freed id 1 is not
// reused, but it gets number 2, the lowest free one.
TEST_F(PumpControllers, PumpsGetFreshIdsAndRemovalSelectsTheNeighbour)
{
    detail.assignFrom(PumpsModel());
    PumpListCtrl& list = detail.pumpList();
    auto* add = list.view().findChild<QPushButton*>("btAddPump");
    for (int i = 0; i < 3; ++i) {
        add->click();
    }
    ASSERT_EQ(list.pumps.size(), 3u);
    EXPECT_EQ((std::vector<int>{list.pumps[0].id, list.pumps[1].id, list.pumps[2].id}), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ((std::vector<int>{list.pumps[0].number, list.pumps[1].number, list.pumps[2].number}),
              (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(list.selected, 2);
    list.selectPump(1);
    list.removePump();
    // The selection stays at row 1, which now holds the pump that was in row 2.
    EXPECT_EQ(list.selected, 1);
    EXPECT_EQ(list.pumps[1].id, 2);
    add->click();
    EXPECT_EQ(list.pumps.back().id, 3);
    EXPECT_EQ(list.pumps.back().number, 2);
    EXPECT_TRUE(list.modified);

    PumpsModel one;
    one.pumps.push_back({0, 5, {}});
    detail.assignFrom(one);
    // With the only pump gone there is no neighbour to select, so adding links and the link
    // settings are both disabled.
    list.removePump();
    EXPECT_EQ(list.selected, -1);
    EXPECT_FALSE(list.devices().view().findChild<QPushButton*>("btAddDevice")->isEnabled());
    EXPECT_FALSE(settings().view().isEnabled());
}

TEST_F(PumpControllers, ATakenPumpNumberIsNotAddedAndNothingIsMarked)
{
    PumpsModel pumps;
    pumps.pumps.push_back({0, 1, {}});
    detail.assignFrom(pumps);
    PumpListCtrl& list = detail.pumpList();
    // Pump 2 came in after the view offered 2: the stale offer must not add a second pump 2.
    list.pumps.push_back({1, 2, {}});
    list.view().findChild<QPushButton*>("btAddPump")->click();
    EXPECT_EQ(list.pumps.size(), 2u);
    // A refused add may not set the flag, since exec() would then report an edit that did not
    // happen.
    EXPECT_FALSE(list.modified);
}

TEST_F(PumpControllers, LinksAreAddedFromTheDeviceListAndEditsTravelBackUp)
{
    PumpsModel pumps;
    pumps.pumps.push_back({4, 3, {}});
    detail.assignFrom(pumps);
    PumpDeviceListCtrl& links = detail.pumpList().devices();
    links.view().findChild<QPushButton*>("btAddDevice")->click();
    ASSERT_EQ(links.devices.size(), 1u);
    EXPECT_EQ(links.devices[0].deviceId, 20);
    EXPECT_EQ(links.devices[0].deviceName, "Dome Süd");
    EXPECT_EQ(links.selected, 0);
    // setText() does not emit editingFinished, so the apply method is called by hand.
    settingsChild<QLineEdit>("edPresetHomeTime")->setText("45");
    settings().applyPresetHomeTime();

    PumpsModel out;
    // The 45 has to pass from the settings into the link and the pump before it can arrive here.
    // Preset 1 arrives as 1, though no test step chose it.
    detail.copyTo(out);
    ASSERT_EQ(out.pumps.size(), 1u);
    ASSERT_EQ(out.pumps[0].devices.devices.size(), 1u);
    EXPECT_EQ(out.pumps[0].devices.devices[0].timeToHomePreset, 45);
    EXPECT_EQ(out.pumps[0].devices.devices[0].preset1, 1);
}

// Key -1 leaves the selection alone. Key 77 matches no pump and clears it, but the edited links
// are stored in pump 0 first, so the 9 is kept.
TEST_F(PumpControllers, AnUnknownPumpIdStoresTheShownLinksAndSelectsNoPump)
{
    openOnePump();
    settingsChild<QLineEdit>("edGrabImageWaitTime")->setText("9");
    settings().applyGrabImageWaitTime();
    detail.pumpList().selectByKey(-1);
    EXPECT_EQ(detail.pumpList().selected, 0);
    detail.pumpList().selectByKey(77);
    EXPECT_EQ(detail.pumpList().selected, -1);
    EXPECT_EQ(detail.pumpList().pumps[0].devices.devices[0].grabImageTime, 9);
}

// The result of exec() tells whether something was edited, not how the dialog was closed;
// acceptance is reported by onAccepted alone.
TEST_F(PumpControllers, ExecReportsAnyEditEvenWhenTheDialogIsNotAccepted)
{
    int accepted = 0;
    detail.onAccepted = [&] { ++accepted; };
    openOnePump();
    // exec() blocks in its own event loop, so the key press is queued beforehand and runs once
    // that loop has started.
    QTimer::singleShot(0, &detail.dialog(), [&] {
        EXPECT_TRUE(detail.dialogOpen);
        QTest::keyClick(&detail.dialog(), Qt::Key_Escape);
    });
    EXPECT_FALSE(detail.exec());
    EXPECT_FALSE(detail.dialogOpen);

    settingsChild<QLineEdit>("edPreset2Time")->setText("6");
    settings().applyPreset2Time();
    QTimer::singleShot(0, &detail.dialog(), [&] { QTest::keyClick(&detail.dialog(), Qt::Key_Escape); });
    EXPECT_TRUE(detail.exec());
    EXPECT_EQ(accepted, 0);
    QTimer::singleShot(0, &detail.dialog(), [&] { detail.dialog().findChild<QPushButton*>("btClose")->click(); });
    // Still true without a new edit: the flag from the second run stays set until
    // setModified(false), which also resets the settings controller.
    EXPECT_TRUE(detail.exec());
    EXPECT_EQ(accepted, 1);
    detail.setModified(false);
    EXPECT_FALSE(settings().modified);
}

// The overview does not open the dialog itself. It passes a double click on a table cell on to
// onOpen.
TEST_F(PumpControllers, TheOverviewAsksItsOwnerToOpenTheDialog)
{
    PumpCtrl overview;
    int opened = 0;
    overview.onOpen = [&] { ++opened; };
    PumpsModel pumps;
    pumps.pumps.push_back({0, 3, {}});
    pumps.pumps[0].devices.devices.push_back(PumpDeviceModel());
    overview.setPumps(pumps);
    auto* table = overview.view().findChild<QTableWidget*>("twPump");
    ASSERT_EQ(table->rowCount(), 1);
    // The mouse's way to this signal is the overview's own test.
    QMetaObject::invokeMethod(table, "doubleClicked", Q_ARG(QModelIndex, table->model()->index(0, 2)));
    EXPECT_EQ(opened, 1);
}

}  // namespace
