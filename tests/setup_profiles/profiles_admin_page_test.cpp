// The "Profiles" page over its two models and the operator's changes, without a controller: what each
// field shows for a camera's settings, the value labels and the slider protocol, the mask choice rules,
// the colour in both directions, the dependent limits, the quadrilaterals' order, the keys, the camera list
// of one server and the profile names.
#include "client/setup/profiles/profiles_admin_page.h"

#include "client/config/controllers/config_ctrl_registry.h"
#include "client/config/layout_records.h"
#include "client/views/generic/client_list_view.h"
#include "client/views/setup/profile_models.h"
#include "client/widgets/controls/custom_slider.h"
#include "common/server_link/thumbnails/image_requester.h"
#include "tests/widgets/widgets_test_support.h"

#include "ui_profiles_admin_page.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QColorDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPolygonF>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Drives a real page through its form widgets, with recording callbacks standing where a
// controller would be. A test fills a settings model, passes it to show(), works the controls or
// emits their signals, then reads the result from the form, from values() or from the recorded
// lists. The changes list names the reported controls, while events keeps control, mask, region
// and perspective reports in one sequence, so order can be checked too. Each test gets a new
// fixture, and WithApp is a base class, so it is constructed before the page member. The derived
// camera fixture adds device records to the shared registry for its suite and clears them
// afterwards.
class ProfilesPage : public ::testing::Test, public widgets_test::WithApp {
protected:
    ProfilesPage()
    {
        // The form is initialised before the callbacks are set, so nothing that happens during
        // initialisation can land in the recorded lists.
        page.initForm();
        // One report goes into both lists: changes tells which control it was, events tells where
        // it came relative to mask and perspective reports. A test that needs the order compares
        // events.
        page.onControlChanged = [this](ProfileControl control) {
            changes.push_back(control);
            events.push_back("control");
        };
        page.onVisibleMaskChanged = [this] { events.push_back("mask"); };
        page.onProfileDeleteKey = [this] { ++deleteKeys; };
        page.onDeviceChosen = [this](const std::string& uid) { chosen.push_back(uid); };
        page.onPerspectiveChanged = [this] { events.push_back("perspective"); };
        page.onRegionChanged = [this] { events.push_back("region"); };
        // Perspective edits are flattened to text such as "flag 0 on" or "number 11 2500", so that
        // code, value and order are compared in a single list.
        page.onPerspectiveFlag = [this](int code, bool on) {
            events.push_back("flag " + std::to_string(code) + (on ? " on" : " off"));
        };
        page.onPerspectiveNumber = [this](int code, int value) {
            events.push_back("number " + std::to_string(code) + " " + std::to_string(value));
        };
        // Tests that never call show() still start with usable tabs; without this they would
        // depend on the state initForm() leaves behind.
        page.setSettingsTabsEnabled(true);
    }

    // A camera's settings shown as the controller does: tabs enabled, then the model's notification.
    void show(const ProfileDeviceSettingsModel& model)
    {
        page.setSettingsTabsEnabled(true);
        page.update(&model);
    }

    // The values are picked to survive the controls: a pre-event time of 90 is a whole multiple of
    // 30, and frame rate index 2 points at "10". Pavro, Plavik, Mivel, Sarnel and thermal switches
    // keep the model's defaults, so a test that needs one on sets it itself.
    static ProfileDeviceSettingsModel camera()
    {
        ProfileDeviceSettingsModel m;
        m.deviceActive = true;
        m.framerateChoices.lines = {"1", "5", "10", "25"};
        m.framerateIndex = 2;
        m.storeFactor = 4;
        m.alarmTimeout = 1000;
        m.connectionLostSendInterval = 5;
        m.osdBarOpacity = 70;
        m.motionActive = true;
        m.motionThreshold = 12.5F;
        m.motionSensitivity = 300;
        m.storageActive = true;
        m.storageMode = 1;
        m.storagePreEvent = 90;
        m.storagePostEvent = 45;
        m.plavikMinCharacterSize = 12;
        m.plavikMaxCharacterSize = 95;
        m.plavikMaxProcessTime = 500;
        m.plavikPerspectiveFrameWidth = 2000;
        m.plavikPerspectiveFrameHeight = 1500;
        m.mivelFaceSize = 50;
        m.thermalMinThreshold = 10;
        m.thermalMaxThreshold = 30;
        m.thermalPollInterval = 5;
        return m;
    }

    // Gives tests the generated form, so they can work single widgets as an operator would and see
    // state that values() does not carry.
    Ui_foProfilesAdmin& f() { return page.form(); }

    // The empty weak pointer means the page has no image requester; these tests run without
    // thumbnails being fetched.
    ProfilesAdminPage page{std::weak_ptr<vms_common::kova_core_client::ImageRequester>()};
    std::vector<ProfileControl> changes;
    std::vector<std::string> events;
    std::vector<std::string> chosen;
    int deleteKeys = 0;
};

// Round trip through the page: the model goes in by update() and comes back by values(). Mode
// numbers are mapped to buttons on the way, so plavikMode 3 checks rbPlavikPOS and is read back as
// process type 3, and storageMode 1 is read back as storageMotion.
TEST_F(ProfilesPage, ACamerasSettingsFillEveryTabAndReadBackUnchanged)
{
    ProfileDeviceSettingsModel m = camera();
    m.cameraExposure = 1;
    m.imageQuality = 1;
    m.pavroActive = true;
    m.pavroSpeed = 2;
    m.plavikActive = true;
    m.plavikMode = 3;
    m.plavikCountries = "DE,AT";
    m.mivelActive = true;
    m.thermalActive = true;
    m.thermalTrigger = 0;
    show(m);
    EXPECT_TRUE(f().cxDeviceActive->isChecked());
    EXPECT_EQ(f().laFramerateValue->text(), "10 fps");
    // The store factor's upper limit comes from the last line of the frame rate list, here "25",
    // and not from the chosen rate of 10.
    EXPECT_EQ(f().hsStoreFactor->maximum(), 25);
    EXPECT_EQ(f().laStoreFactorPro->text(), "4");
    EXPECT_EQ(f().laOSDBarOpacityValue->text(), "70 %");
    EXPECT_EQ(f().laStoragePreEventValue->text(), "90 Sec.");
    EXPECT_EQ(f().laStoragePostEventValue->text(), "45 Sec.");
    EXPECT_EQ(f().edPlavikCountries->text(), "DE,AT");
    EXPECT_TRUE(f().rbPlavikPOS->isChecked());
    EXPECT_TRUE(f().frGeneralEnabled->isEnabled());
    EXPECT_TRUE(f().frPlavikEnabled->isEnabled());
    const ProfileFormValues v = page.values();
    EXPECT_TRUE(v.deviceActive);
    EXPECT_EQ(v.framerate, 2);
    EXPECT_EQ(v.storeFactor, 4);
    EXPECT_EQ(v.alarmTimeout, 1000);
    EXPECT_EQ(v.connectionLostSendInterval, 5);
    EXPECT_EQ(v.exposure, 1);
    EXPECT_EQ(v.imageQuality, 1);
    EXPECT_EQ(v.osdBarOpacity, 70);
    EXPECT_TRUE(v.storageMotion);
    EXPECT_EQ(v.storagePreEvent, 90);
    EXPECT_EQ(v.storagePostEvent, 45);
    EXPECT_DOUBLE_EQ(v.motionThreshold, 12.5);
    EXPECT_EQ(v.motionSensitivity, 300);
    EXPECT_EQ(v.pavroSpeed, 2);
    EXPECT_EQ(v.plavikProcessType, 3);
    EXPECT_EQ(v.plavikMaxProcessTime, 500);
    EXPECT_EQ(v.thermalPollInterval, 5);
    EXPECT_EQ(v.thermalPollingType, 0);
    EXPECT_EQ(f().sbPlavikPerspectiveFrameWidth->value(), 2000);
    // Filling the page is no operator change.
    EXPECT_TRUE(changes.empty());
}

// What the page says of the camera's settings stands over the tabs while there is something to say.
TEST_F(ProfilesPage, TheSettingsStatusStandsOverTheTabsWhileItHasAText)
{
    page.resize(1680, 826);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // The label is looked up by its object name rather than through the form, and the size check
    // also catches a second label of the same name.
    const QList<QLabel*> labels = page.findChildren<QLabel*>(QStringLiteral("laSettingsStatus"));
    ASSERT_EQ(labels.size(), 1);
    QLabel& status = *labels.front();
    EXPECT_FALSE(status.isVisible());
    page.setSettingsStatus(QStringLiteral("Loading…"));
    // Showing the label changes the layout, and the new geometry is only applied once pending
    // events have run. Without this the position check below could compare old rectangles.
    QCoreApplication::processEvents();
    ASSERT_TRUE(status.isVisible());
    EXPECT_EQ(status.text(), "Loading…");
    EXPECT_EQ(status.parentWidget(), f().frSettings);
    // geometry() is relative to the parent widget, which is why the label's parent is checked
    // first. QRect's bottom() is the last row inside the rectangle, so the comparison allows it to
    // be at most the top row of the tabs.
    EXPECT_LT(status.geometry().bottom(), f().tabWidget->geometry().top() + 1) << "over the tabs";
    page.setSettingsStatus(QString());
    EXPECT_FALSE(status.isVisible());
}

// The slider's maximum is the last index of the list, and the store factor's maximum is the number
// in the last line. So {"5", "10", "25"} gives 2 and 25, while {"5", "ten"} gives 1 and 0 because
// "ten" is no number. A list starting with "Max" disables the slider and shows "Max" at either
// index.
TEST_F(ProfilesPage, FrameRateListsSetTheSlidersAndTheLabel)
{
    const struct {
        std::vector<std::string> lines;
        int index;
        int framerateMaximum;
        bool framerateEnabled;
        int storeFactorMaximum;
        const char* label;
    } cases[] = {
        {{}, 0, 0, false, 0, "0 fps"},
        {{"Max", "25"}, 1, 1, false, 25, "Max"},
        {{"Max", "25"}, 0, 1, false, 25, "Max"},
        {{"5", "10", "25"}, 1, 2, true, 25, "10 fps"},
        {{"5", "ten"}, 1, 1, true, 0, "0 fps"},
        // An index out of the list leaves the slider where the list put it.
        {{"5", "10"}, 7, 1, true, 10, "5 fps"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Switching the tabs off resets the fields, so every case starts with the slider at zero
        // and not at the previous case's position. The case with index 7 relies on it: the slider
        // stays at 0 and the label reads "5 fps".
        page.setSettingsTabsEnabled(false);
        ProfileDeviceSettingsModel m = camera();
        m.framerateChoices.lines = c.lines;
        m.framerateIndex = c.index;
        show(m);
        EXPECT_EQ(f().hsFramerate->maximum(), c.framerateMaximum);
        EXPECT_EQ(f().hsFramerate->isEnabled(), c.framerateEnabled);
        EXPECT_EQ(f().hsStoreFactor->maximum(), c.storeFactorMaximum);
        EXPECT_EQ(f().laFramerateValue->text(), c.label);
    }
}

// The pre-event slider holds whole steps of thirty seconds, rounded down: 45 becomes position 1,
// which is shown and read back as 30. The post-event time is not held to that step, since 45 comes
// back as 45 in the first test.
TEST_F(ProfilesPage, EventTimesStepByThirtySecondsAndContinuousRecordingZeroesBoth)
{
    ProfileDeviceSettingsModel m = camera();
    m.storagePreEvent = 45;
    show(m);
    EXPECT_EQ(f().hsStoragePreEvent->value(), 1);
    EXPECT_EQ(f().laStoragePreEventValue->text(), "30 Sec.");
    EXPECT_EQ(page.values().storagePreEvent, 30);
    EXPECT_TRUE(f().hsStoragePreEvent->isEnabled());

    // Mode 0 is continuous recording. The model still carries 45 for both times, so the zeros
    // below come from the page's rule and not from the data.
    m.storageMode = 0;
    show(m);
    EXPECT_EQ(f().hsStoragePreEvent->value(), 0);
    EXPECT_EQ(f().hsStoragePostEvent->value(), 0);
    EXPECT_FALSE(f().hsStoragePreEvent->isEnabled());
    EXPECT_FALSE(f().hsStoragePostEvent->isEnabled());
    EXPECT_EQ(f().laStoragePostEventValue->text(), "0 Sec.");
}

// Moving a slider and reporting it are separate steps. A value change only refreshes the label;
// the report waits for release, click or key release, so dragging through many values makes one
// report and not one for each value passed.
TEST_F(ProfilesPage, SlidersMoveTheirLabelAndReportOnReleaseClickAndKeyRelease)
{
    show(camera());
    f().hsOSDBarOpacity->setValue(33);
    EXPECT_EQ(f().laOSDBarOpacityValue->text(), "33 %");
    EXPECT_TRUE(changes.empty());
    emit f().hsOSDBarOpacity->sliderReleased();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes.back(), ProfileControl::osdBarOpacity);
    // A click reports the value under the pointer, rounded.
    emit f().hsOSDBarOpacity->clicked(41.6);
    EXPECT_EQ(f().hsOSDBarOpacity->value(), 42);
    EXPECT_EQ(page.values().osdBarOpacity, 42);
    // The signal carries a slider position, not seconds: 3 steps of 30 make 90. The camera already
    // had 90, so this also shows that a key release is reported when the value stays the same.
    emit f().hsStoragePreEvent->keyRelease(3);
    EXPECT_EQ(page.values().storagePreEvent, 90);
    EXPECT_EQ(changes.back(), ProfileControl::storagePreEvent);
    EXPECT_EQ(changes.size(), 3u);
    // A release while the page's signals are blocked reports nothing.
    page.blockSignals(true);
    // blockSignals() silences the page object, not the slider, and onControlChanged is a plain
    // callback that Qt does not block. The release therefore still leaves the slider, and the page
    // itself has to hold the report back.
    emit f().hsStoreFactor->sliderReleased();
    page.blockSignals(false);
    EXPECT_EQ(changes.size(), 3u);
}

// The average and the minimum slider show one shared face size. The average is labelled as a band
// of five either side, so 40 reads "35 - 45 %", while the minimum shows the bare number.
TEST_F(ProfilesPage, FaceSizeSlidersMoveTogether)
{
    show(camera());
    f().hsMivelAvgFaceSize->setValue(40);
    EXPECT_EQ(f().hsMivelMinFaceSize->value(), 40);
    EXPECT_EQ(f().laMivelAvgFaceSizePro->text(), "35 - 45 %");
    EXPECT_EQ(f().laMivelMinFaceSizePro->text(), "40 %");
    emit f().hsMivelMinFaceSize->clicked(60.2);
    EXPECT_EQ(f().hsMivelAvgFaceSize->value(), 60);
    // Two sliders moved twice, yet there is a single report: setValue() alone reports nothing, and
    // the follower that is moved along must not report the click a second time.
    EXPECT_EQ(changes, std::vector<ProfileControl>{ProfileControl::mivelFaceSize});
}

// A mask can be chosen only while its setting allows it: exposure 1 opens the exposure window,
// server motion the motion mask, and Pavro needs to be on. The clear button is enabled only once a
// mask is chosen.
TEST_F(ProfilesPage, MaskChoicesFollowTheSettings)
{
    ProfileDeviceSettingsModel m = camera();
    m.cameraExposure = 1;
    show(m);
    EXPECT_TRUE(f().rbArecontWindowVisible->isEnabled());
    EXPECT_TRUE(f().rbMotionMaskVisible->isEnabled());
    EXPECT_FALSE(f().rbPavroMaskVisible->isEnabled());
    EXPECT_TRUE(f().rbNoSettingsVisible->isChecked());
    EXPECT_FALSE(f().frButtonClear->isEnabled());

    f().rbArecontWindowVisible->click();
    EXPECT_EQ(page.visibleMask(), ProfileMaskView::exposureWindow);
    EXPECT_TRUE(f().frButtonClear->isEnabled());
    EXPECT_EQ(events, std::vector<std::string>{"mask"});
    // Another exposure puts "None" back before the change is reported.
    f().cbCameraExposure->setCurrentIndex(0);
    emit f().cbCameraExposure->activated(0);
    EXPECT_EQ(page.visibleMask(), ProfileMaskView::none);
    EXPECT_FALSE(f().rbArecontWindowVisible->isEnabled());
    // The mask report has to come before the control report. A listener that handles the changed
    // exposure can then already read visibleMask() as none.
    EXPECT_EQ(events, (std::vector<std::string>{"mask", "mask", "control"}));

    // Device motion, exposure 0 and Pavro off leave no mask to choose: "None" goes too.
    m.cameraExposure = 0;
    m.motionDetectionType = 1;
    show(m);
    EXPECT_FALSE(f().rbMotionMaskVisible->isEnabled());
    EXPECT_FALSE(f().cxMotionGrid->isEnabled());
    EXPECT_FALSE(f().cxSendFramesWithMotion->isEnabled());
    EXPECT_FALSE(f().sbMotionSensitivity->isEnabled());
    EXPECT_FALSE(f().rbNoSettingsVisible->isEnabled());
}

// Enabled and shown are judged separately. The motion button depends on where motion is detected,
// while the mask on show also needs detection to be active, so a button can stay enabled although
// its mask was just taken away.
TEST_F(ProfilesPage, AnUpdateThatNoLongerAllowsTheShownMaskFallsBackToNone)
{
    ProfileDeviceSettingsModel m = camera();
    show(m);
    f().rbMotionMaskVisible->click();
    // The operator's own click has already recorded a "mask". Clearing it leaves only what the
    // following update reports.
    events.clear();
    // Server motion keeps the choice enabled even with detection off; the shown mask still goes.
    m.motionActive = false;
    show(m);
    EXPECT_TRUE(f().rbMotionMaskVisible->isEnabled());
    EXPECT_EQ(page.visibleMask(), ProfileMaskView::none);
    EXPECT_EQ(events, std::vector<std::string>{"mask"});
}

// The click path must reach the same state as an update with device motion does. Going back to
// server motion enables the controls again.
TEST_F(ProfilesPage, DeviceMotionDisablesItsControlsAndShowsNoMask)
{
    show(camera());
    f().rbMotionMaskVisible->click();
    events.clear();
    f().rbDeviceMotion->click();
    EXPECT_EQ(page.visibleMask(), ProfileMaskView::none);
    EXPECT_FALSE(f().rbMotionMaskVisible->isEnabled());
    EXPECT_FALSE(f().cxMotionGrid->isEnabled());
    EXPECT_EQ(events, (std::vector<std::string>{"mask", "control"}));
    EXPECT_EQ(changes.back(), ProfileControl::deviceMotion);
    EXPECT_TRUE(page.values().deviceMotion);
    f().rbServerMotion->click();
    EXPECT_TRUE(f().rbMotionMaskVisible->isEnabled());
    EXPECT_TRUE(f().cxMotionGrid->isEnabled());
    EXPECT_FALSE(page.values().deviceMotion);
}

TEST_F(ProfilesPage, TheOsdColourIsShownWithRedAndBlueInTheirPlaces)
{
    ProfileDeviceSettingsModel m = camera();
    m.osdTextColor = 0x0000FF;  // red in the low byte
    show(m);
    EXPECT_EQ(page.values().osdTextColor, QColor(255, 0, 0));
    EXPECT_TRUE(f().pblaOSDTextColor->styleSheet().contains("rgb(255, 0, 0)"))
        << f().pblaOSDTextColor->styleSheet().toStdString();

    // The operator picks pure blue in the (frameless, modal) dialog.
    bool frameless = false;
    // The dialog is modal, so click() below returns only after it has closed. The timer is queued
    // beforehand and fires inside the dialog's own event loop; for the same reason the captured
    // local is still alive when the lambda runs.
    QTimer::singleShot(0, [&frameless] {
        auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        frameless = (dialog->windowFlags() & Qt::FramelessWindowHint) != 0;
        dialog->setCurrentColor(QColor(0, 0, 255));
        dialog->accept();
    });
    f().pblaOSDTextColor->click();
    EXPECT_TRUE(frameless);
    EXPECT_EQ(changes, std::vector<ProfileControl>{ProfileControl::osdTextColor});
    const QColor chosen = page.values().osdTextColor;
    EXPECT_EQ(chosen, QColor(0, 0, 255));
    // What the controller stores: blue in the high byte.
    EXPECT_EQ(chosen.red() + chosen.green() * 256 + chosen.blue() * 65536, 0xFF0000);

    // Cancel keeps the colour and reports nothing.
    QTimer::singleShot(0, [] {
        if (auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget())) {
            // Green is set before the dialog is rejected, so a page that took over the dialog's
            // current colour regardless of the outcome would fail the checks that follow.
            dialog->setCurrentColor(QColor(0, 255, 0));
            dialog->reject();
        }
    });
    f().pblaOSDTextColor->click();
    EXPECT_EQ(page.values().osdTextColor, QColor(0, 0, 255));
    EXPECT_EQ(changes.size(), 1u);
    // Escape closes the dialog as Cancel does.
    QTimer::singleShot(0, [] {
        if (auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget())) {
            dialog->setCurrentColor(QColor(0, 255, 0));
            QTest::keyClick(dialog, Qt::Key_Escape);
        }
    });
    f().pblaOSDTextColor->click();
    EXPECT_EQ(page.values().osdTextColor, QColor(0, 0, 255));
    EXPECT_TRUE(f().pblaOSDTextColor->styleSheet().contains("rgb(0, 0, 255)"))
        << "the swatch shows the colour the page keeps";
    EXPECT_EQ(changes.size(), 1u);
}

// Each box's limit is the other box's value, and a spin box clamps whatever is set outside its
// limits. Going from 10 and 30 to 40 and 50, a minimum of 40 would be cut to 30 if the limits were
// not widened first.
TEST_F(ProfilesPage, ThresholdLimitsWidenBeforeTheValuesAndKeepTheBoxesOrdered)
{
    ProfileDeviceSettingsModel m = camera();
    show(m);
    m.thermalMinThreshold = 40;
    m.thermalMaxThreshold = 50;
    show(m);
    EXPECT_EQ(f().sbThermalMinThreshold->value(), 40);
    EXPECT_EQ(f().sbThermalMaxThreshold->value(), 50);
    EXPECT_EQ(f().sbThermalMinThreshold->maximum(), 50);
    EXPECT_EQ(f().sbThermalMaxThreshold->minimum(), 40);

    f().sbThermalMinThreshold->setValue(45);
    emit f().sbThermalMinThreshold->editingFinished();
    // Finishing the edit at 45 has raised the other box's lower limit, so 20 is clamped to 45.
    // This second edit is never finished, which is why only the minimum is reported.
    f().sbThermalMaxThreshold->setValue(20);
    EXPECT_EQ(f().sbThermalMaxThreshold->value(), 45);
    EXPECT_EQ(changes, std::vector<ProfileControl>{ProfileControl::thermalMinThreshold});
}

// Unlike the thermal thresholds, these boxes do not limit one another. A value may cross the other
// one while it is edited, and when the edit is finished the other box is moved to match: 100 over
// 95 makes both 100, and 8 under 12 makes both 8.
TEST_F(ProfilesPage, CharacterSizesPushEachOther)
{
    show(camera());
    f().sbPlavikMinCharacterSize->setValue(100);
    emit f().sbPlavikMinCharacterSize->editingFinished();
    EXPECT_EQ(f().sbPlavikMaxCharacterSize->value(), 100);
    f().sbPlavikMinCharacterSize->setValue(12);
    f().sbPlavikMaxCharacterSize->setValue(8);
    emit f().sbPlavikMaxCharacterSize->editingFinished();
    EXPECT_EQ(f().sbPlavikMinCharacterSize->value(), 8);
    EXPECT_EQ(changes,
              (std::vector<ProfileControl>{ProfileControl::plavikCharacterSize, ProfileControl::plavikCharacterSize}));
    // A minimum typed over the maximum and confirmed with Return pushes the maximum up with it.
    ProfileDeviceSettingsModel plates = camera();
    plates.plavikActive = true;
    plates.plavikMinCharacterSize = 8;
    plates.plavikMaxCharacterSize = 8;
    show(plates);
    // A disabled box takes no typed keys, so the test would check nothing without plavikActive set
    // above.
    ASSERT_TRUE(f().sbPlavikMinCharacterSize->isEnabled());
    f().sbPlavikMinCharacterSize->selectAll();
    QTest::keyClicks(f().sbPlavikMinCharacterSize, "33");
    QTest::keyClick(f().sbPlavikMinCharacterSize, Qt::Key_Return);
    EXPECT_EQ(page.values().plavikMinCharacterSize, 33);
    EXPECT_EQ(page.values().plavikMaxCharacterSize, 33);
    EXPECT_EQ(changes.size(), 3u);
}

// The model stores the corners row by row, the editors want them in order round the outline, so
// the last two change places: stored corner 2 at (0.1, 0.9) becomes polygon point 3. Without the
// swap the outline would cross itself.
TEST_F(ProfilesPage, StoredQuadrilateralsReachTheEditorsRoundTheShape)
{
    ProfileDeviceSettingsModel m = camera();
    m.perspective = {{{0.2F, 0.3F}, {0.8F, 0.3F}, {0.1F, 0.9F}, {0.9F, 0.9F}}};
    m.region = {{{0.25F, 0.25F}, {0.75F, 0.25F}, {0.25F, 0.75F}, {0.5F, 0.75F}}};
    m.sarnelActive = true;
    show(m);
    const QPolygonF perspective = page.plavikPerspectiveView().getPerspective();
    ASSERT_EQ(perspective.size(), 4);
    const QPointF expected[] = {{0.2, 0.3}, {0.8, 0.3}, {0.9, 0.9}, {0.1, 0.9}};
    for (int index = 0; index < 4; ++index) {
        // The model holds floats and the polygon doubles, so 0.2F is not exactly 0.2 and the
        // corners are compared with a tolerance.
        EXPECT_NEAR(perspective[index].x(), expected[index].x(), 1e-4) << index;
        EXPECT_NEAR(perspective[index].y(), expected[index].y(), 1e-4) << index;
    }
    // Point 2 of the region is the corner stored last, with x 0.5, which proves the same swap for
    // the second editor. The default shape has 0.9 there, so the reset below is visible in this
    // one number.
    EXPECT_NEAR(page.sarnelRegionView().getPerspective()[2].x(), 0.5, 1e-4);

    // Reset puts the default shape back and reports it; a reset of the fields keeps both shapes.
    f().btResetRegion->click();
    EXPECT_NEAR(page.sarnelRegionView().getPerspective()[2].x(), 0.9, 1e-4);
    EXPECT_EQ(events, std::vector<std::string>{"region"});
    page.resetFields();
    EXPECT_NEAR(page.plavikPerspectiveView().getPerspective()[0].x(), 0.2, 1e-4);
}

// Two conditions are joined here: the Plavik frame follows the activation alone, while the view,
// its reset button and the inner frame also need the correction switch. The edits arrive through
// the flag and number callbacks, and no "control" is recorded for them.
TEST_F(ProfilesPage, PerspectiveEditingNeedsPlavikAndTheCorrectionSwitch)
{
    ProfileDeviceSettingsModel m = camera();
    m.plavikActive = true;
    m.plavikPerspectiveCorrection = false;
    show(m);
    EXPECT_TRUE(f().frPlavikEnabled->isEnabled());
    EXPECT_FALSE(page.plavikPerspectiveView().isEnabled());
    EXPECT_FALSE(f().btResetPerspective->isEnabled());
    EXPECT_FALSE(f().frPlavikPerspectiveEnabled->isEnabled());
    f().cxPlavikPerspectiveCorrection->click();
    EXPECT_TRUE(page.plavikPerspectiveView().isEnabled());
    EXPECT_TRUE(f().btResetPerspective->isEnabled());
    f().sbPlavikPerspectiveFrameHeight->setValue(2500);
    emit f().sbPlavikPerspectiveFrameHeight->editingFinished();
    EXPECT_EQ(events, (std::vector<std::string>{"flag 0 on", "number 11 2500"}));
}

// The button keeps the stored mode while Plavik is off, so the choice is not lost on screen, but
// values() gives 0 as the process type until it is on.
TEST_F(ProfilesPage, LicencePlateModeReadsZeroWhilePlavikIsOff)
{
    ProfileDeviceSettingsModel m = camera();
    m.plavikActive = false;
    m.plavikMode = 2;
    show(m);
    EXPECT_TRUE(f().rbPlavikMacro->isChecked());
    EXPECT_EQ(page.values().plavikProcessType, 0);
    // A mode outside 1 to 3 leaves the buttons as they were.
    m.plavikActive = true;
    m.plavikMode = 7;
    show(m);
    EXPECT_EQ(page.values().plavikProcessType, 2);
}

TEST_F(ProfilesPage, MacroPollingHidesTheIntervalRow)
{
    page.show();
    show(camera());
    // isHidden() tells whether the row itself was hidden, whatever tab is in front. isVisible()
    // would also be false for a row on a tab that is not current.
    EXPECT_TRUE(!f().frTempPollingInterval->isHidden());
    // click() has no effect on a disabled button, so the thermal switch is worked before the
    // polling choices below it.
    f().cxThermalActive->click();
    f().rbThermalMacro->click();
    EXPECT_FALSE(!f().frTempPollingInterval->isHidden());
    EXPECT_EQ(page.values().thermalPollingType, 1);
    f().rbTypeContinuousPolling->click();
    EXPECT_TRUE(!f().frTempPollingInterval->isHidden());
    ProfileDeviceSettingsModel m = camera();
    m.thermalTrigger = 1;
    show(m);
    EXPECT_FALSE(!f().frTempPollingInterval->isHidden());
}

// The controller does not send the settings back after a change, so the page's frames follow a switch
// itself.
TEST_F(ProfilesPage, AnActivationSwitchEnablesItsFrameAtOnce)
{
    ProfileDeviceSettingsModel m = camera();
    m.deviceActive = false;
    m.sarnelActive = false;
    show(m);
    EXPECT_FALSE(f().frGeneralEnabled->isEnabled());
    f().cxDeviceActive->click();
    EXPECT_TRUE(f().frGeneralEnabled->isEnabled());
    EXPECT_EQ(changes, std::vector<ProfileControl>{ProfileControl::deviceActive});
    f().cxSarnelActive->click();
    EXPECT_TRUE(f().frSarnelEnabled->isEnabled());
    EXPECT_TRUE(page.sarnelRegionView().isEnabled());
    // The face size choice further down is clicked like an operator would, so its frame has to be
    // enabled by this switch first. Exactly one of the two face size widgets is then left
    // unhidden.
    f().cxMivelActive->click();
    EXPECT_TRUE(f().frMivelEnabled->isEnabled());
    f().rbMinFaceSize->click();
    EXPECT_TRUE(!f().lMivelMinFaceSize->isHidden());
    EXPECT_FALSE(!f().lMivelAvgFaceSize->isHidden());
}

// Type 2 brings the exposure, quality and resolution rows, types 10, 37 and 42 the infrared row,
// and the others tested neither. The cropped row stays hidden even for type 2, because its option
// has not been switched on.
TEST_F(ProfilesPage, CameraRowsFollowTheDeviceType)
{
    const struct {
        int code;
        bool brandRows;
        bool infrared;
    } cases[] = {{2, true, false},  {10, false, true}, {37, false, true},
                 {42, false, true}, {0, false, false}, {3, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        ProfileDeviceSettingsModel m = camera();
        m.deviceTypeCode = c.code;
        show(m);
        // The page is never shown in this test. isVisibleTo() answers whether the row would appear
        // if the page were, where isVisible() would be false throughout.
        EXPECT_EQ(f().frCameraExposure->isVisibleTo(&page), c.brandRows);
        EXPECT_EQ(f().frImageQuality->isVisibleTo(&page), c.brandRows);
        EXPECT_EQ(f().frCameraResolution->isVisibleTo(&page), c.brandRows);
        EXPECT_FALSE(f().frCroppedResolution->isVisibleTo(&page));
        EXPECT_EQ(f().frCameraInfraredMode->isVisibleTo(&page), c.infrared);
    }
}

// With the client's cropped-resolution option on, the cropped-resolution row comes with the other rows of
// the cameras that have them; a change of the option applies to the camera shown.
TEST_F(ProfilesPage, TheCroppingOptionShowsTheCroppedRowForTheCamerasThatHaveIt)
{
    page.setCroppingAvailable(true);
    for (const int code : {2, 10, 0}) {
        SCOPED_TRACE(code);
        ProfileDeviceSettingsModel m = camera();
        m.deviceTypeCode = code;
        show(m);
        EXPECT_EQ(f().frCroppedResolution->isVisibleTo(&page), code == 2);
    }
    ProfileDeviceSettingsModel m = camera();
    m.deviceTypeCode = 2;
    show(m);
    // No update() follows, so the page has to apply the option to the camera type it already
    // holds. The resolution row must not go with the cropped one.
    page.setCroppingAvailable(false);
    EXPECT_FALSE(f().frCroppedResolution->isVisibleTo(&page));
    EXPECT_TRUE(f().frCameraResolution->isVisibleTo(&page));
    page.setCroppingAvailable(true);
    EXPECT_TRUE(f().frCroppedResolution->isVisibleTo(&page));
}

// The reset values mostly differ from those of camera(), for example an alarm timeout of 500
// against 1000 and a sensitivity of 95 against 300, so a field left out of the reset shows up.
TEST_F(ProfilesPage, WithoutACameraTheTabsAreOffAndEveryFieldIsReset)
{
    ProfileDeviceSettingsModel m = camera();
    m.pavroActive = true;
    show(m);
    f().rbPavroMaskVisible->click();
    page.setSettingsTabsEnabled(false);
    EXPECT_FALSE(f().tabGeneral->isEnabled());
    EXPECT_FALSE(f().rbNoSettingsVisible->isEnabled());
    EXPECT_EQ(page.visibleMask(), ProfileMaskView::none);
    EXPECT_FALSE(f().cxDeviceActive->isChecked());
    EXPECT_EQ(f().sbAlarmTimeout->value(), 500);
    EXPECT_EQ(f().sbStorageInterval->value(), 3600);
    EXPECT_DOUBLE_EQ(f().sbMotionThreshold->value(), 5.0);
    EXPECT_EQ(f().sbMotionSensitivity->value(), 95);
    EXPECT_EQ(f().cbImageQuality->currentIndex(), 2);
    EXPECT_EQ(f().cbPavroSpeed->currentIndex(), 1);
    EXPECT_EQ(f().hsPlavikConfidence->value(), 60);
    EXPECT_EQ(f().laMivelAvgFaceSizePro->text(), "45 - 55 %");
    EXPECT_EQ(page.values().osdTextColor, QColor(0xBB, 0xBB, 0xBB));
    EXPECT_EQ(f().sbThermalMinThreshold->maximum(), 30);
    EXPECT_EQ(f().sbThermalMaxThreshold->minimum(), 10);
    EXPECT_EQ(f().hsFramerate->maximum(), 0);
    // Resetting reports nothing.
    EXPECT_TRUE(changes.empty());
    // Read-only: the tabs cannot come back.
    page.setReadOnly(true);
    page.setSettingsTabsEnabled(true);
    EXPECT_FALSE(f().tabGeneral->isEnabled());
    EXPECT_FALSE(f().rbNoSettingsVisible->isEnabled());
}

// Deleting and renaming are requests handed to callbacks, and read-only stops them at the page, so
// the callbacks do not run at all.
TEST_F(ProfilesPage, DeleteAndDoubleClickAskOnlyWhenWritableAndOtherKeysAreSwallowed)
{
    const auto press = [this](int key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&page, &event);
        // QWidget's own key handler ignores a key it has no use for, which would pass it to the
        // parent. Still being accepted means that the page kept it.
        return event.isAccepted();
    };
    EXPECT_TRUE(press(Qt::Key_Delete));
    EXPECT_TRUE(press(Qt::Key_Backspace));
    EXPECT_EQ(deleteKeys, 2);
    EXPECT_TRUE(press(Qt::Key_A));
    EXPECT_EQ(deleteKeys, 2);
    int renames = 0;
    page.onProfileDoubleClicked = [&renames] { ++renames; };
    f().lwProfiles->addItem(QStringLiteral("Day"));
    emit f().lwProfiles->itemDoubleClicked(f().lwProfiles->item(0));
    EXPECT_EQ(renames, 1);
    page.setReadOnly(true);
    press(Qt::Key_Delete);
    EXPECT_EQ(deleteKeys, 2);
    emit f().lwProfiles->itemDoubleClicked(f().lwProfiles->item(0));
    EXPECT_EQ(renames, 1);
}

// Both calls are made twice because they must be repeatable: the tab count stays at 7 when hidden
// again and at 8 when shown again. The position is checked against the motion tab, not as a fixed
// index.
TEST_F(ProfilesPage, TheThermalTabGoesInRightAfterMotion)
{
    page.setThermalTabShown(false);
    EXPECT_EQ(f().tabWidget->indexOf(f().tabThermal), -1);
    page.setThermalTabShown(false);
    EXPECT_EQ(f().tabWidget->count(), 7);
    page.setThermalTabShown(true);
    EXPECT_EQ(f().tabWidget->indexOf(f().tabThermal), f().tabWidget->indexOf(f().tabMotion) + 1);
    EXPECT_EQ(f().tabWidget->tabText(f().tabWidget->indexOf(f().tabThermal)), "Thermal");
    page.setThermalTabShown(true);
    EXPECT_EQ(f().tabWidget->count(), 8);
}

TEST_F(ProfilesPage, OnlyTheExactDefaultNameIsTranslated)
{
    class Catalogue : public QTranslator {
    public:
        // A translator without a loaded file counts as empty, and installTranslator() returns
        // false for an empty one. The override makes this hand-written catalogue count as loaded.
        bool isEmpty() const override { return false; }
        QString translate(const char* context, const char* source, const char*, int) const override
        {
            // A null string means "not found" to Qt, which then goes on to the source text. Any
            // lookup other than this exact context and name thus stays untranslated.
            return std::strcmp(context, "Settings") == 0 && std::strcmp(source, "Default Profile") == 0
                       ? QStringLiteral("Standardprofil")
                       : QString();
        }
    } catalogue;
    // Installed before update(), since the names are looked up while the list is filled, and
    // removed before the catalogue goes out of scope.
    QCoreApplication::installTranslator(&catalogue);
    ProfilesAdminModel list;
    list.profiles = {{"Default Profile", 1}, {"default profile", 2}, {"Day", 3}};
    // This is a row and not the number stored beside a name: 2 selects "Day" in the third row,
    // whereas the entry numbered 2 stands in the second.
    list.current = 2;
    int selections = 0;
    page.onProfileSelectionChanged = [&selections] { ++selections; };
    page.update(&list);
    QCoreApplication::removeTranslator(&catalogue);
    ASSERT_EQ(f().lwProfiles->count(), 3);
    EXPECT_EQ(f().lwProfiles->item(0)->text(), "Standardprofil");
    EXPECT_EQ(f().lwProfiles->item(1)->text(), "default profile");
    EXPECT_EQ(page.currentProfileRow(), 2);
    // Filling the list is no selection by the operator.
    EXPECT_EQ(selections, 0);
    f().lwProfiles->setCurrentRow(0);
    EXPECT_EQ(selections, 1);
}

// The camera list of one server from the registry's device records.
class ProfilesPageCameras : public ProfilesPage {
protected:
    // Runs once for the suite, before the first fixture is constructed, so the records are in
    // place when a page is made. "Backyard" is entered before "Atrium" to keep insertion order and
    // name order apart, and servers 1, 10 and 100 share a prefix, so a filter that compared only
    // the beginning would list too many cameras.
    static void SetUpTestSuite()
    {
        std::vector<QBaseConfigCtrl::Record> records;
        const struct {
            const char* uid;
            const char* name;
            uint64_t server;
        } cameras[] = {
            {"uid-b", "Backyard", 1}, {"uid-a", "Atrium", 1}, {"uid-10", "Ten", 10}, {"uid-100", "Hundred", 100}};
        int id = 1;
        for (const auto& camera : cameras) {
            auto device = std::make_shared<vms_common::config::DeviceConfig>();
            device->uid.value = camera.uid;
            device->name.value = camera.name;
            device->serverId.value = camera.server;
            device->deviceId.value = id++;
            device->driver.value = "Axis";
            records.push_back(device);
        }
        ConfigCtrlRegistry::instance().setConfigs(3, records);
    }
    // The registry is one instance for the whole process, so the records are cleared under the
    // same key, 3, that they were set with; otherwise later suites would see these cameras.
    static void TearDownTestSuite() { ConfigCtrlRegistry::instance().clear(3); }
};

TEST_F(ProfilesPageCameras, ShowingThePageWithoutACurrentCameraChoosesTheFirst)
{
    ProfilesAdminPage cameras{std::weak_ptr<vms_common::kova_core_client::ImageRequester>()};
    cameras.initForm();
    std::vector<std::string> reported;
    // Set after initForm(), so the list holds only what show() causes, and comparing the whole
    // list also proves that there was exactly one report.
    cameras.onDeviceChosen = [&reported](const std::string& uid) { reported.push_back(uid); };
    cameras.show();
    // Sorted by name: "Atrium" comes first.
    EXPECT_EQ(reported, std::vector<std::string>{"uid-a"});
}

TEST_F(ProfilesPageCameras, AServerListsOnlyItsOwnCamerasAndTheFirstIsChosen)
{
    ProfilesAdminPage cameras{std::weak_ptr<vms_common::kova_core_client::ImageRequester>()};
    cameras.initForm();
    std::vector<std::string> reported;
    cameras.onDeviceChosen = [&reported](const std::string& uid) { reported.push_back(uid); };
    cameras.setDeviceServerFilter("1");
    // The model pointer is fetched once and used again after the second filter, so the page must
    // filter within the same model and not replace it.
    QAbstractItemModel* model = cameras.form().lvDevices->model();
    ASSERT_EQ(model->rowCount(), 2);
    ASSERT_FALSE(reported.empty());
    // Only the last report is compared: a filter change may report on the way, but it has to end
    // on the first camera by name.
    EXPECT_EQ(reported.back(), "uid-a");
    cameras.setDeviceServerFilter("10");
    EXPECT_EQ(model->rowCount(), 1);
    EXPECT_EQ(reported.back(), "uid-10");
    // Showing the page again reports the current camera once more.
    const size_t before = reported.size();
    cameras.show();
    EXPECT_EQ(reported.size(), before + 1);
    EXPECT_EQ(reported.back(), "uid-10");
}

}  // namespace
