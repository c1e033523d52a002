// The PTZ, preset, dewarping and correction parts of the camera detail view: the handler calls of every
// button and pad gesture, the preset table, the slider conversions, the mounting choice by data and the
// lens list from the lens library.
#include "tests/setup/camera_detail_view_fixture.h"

#include "client/setup/camera/camera_form_fields.h"
#include "client/setup/camera/dewarp_graphics_view.h"
#include "client/widgets/graphics/region_items.h"
#include "common/media/dewarp/lens_library.h"

#include <QCheckBox>
#include <QPixmap>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>

#include <functional>

namespace {

using namespace camera_detail_test;

// Drives the whole camera detail view the way a user would and checks two results: the calls its
// handler received, recorded as strings in handler.calls, and the edited state read back through
// view.values(). A typical test prepares a camera, loads it with show(), clears the recorded
// calls, operates a control and compares. Clearing matters because loading a camera may record
// calls of its own. Tests that load several cameras call showCamera(nullptr) in between. The last
// test does without the fixture, because it has to set the lens source before init() runs.
struct Gesture {
    const char* name;
    std::function<void()> act;
    // The exact calls in order; an extra call fails as much as a missing one.
    std::vector<std::string> calls;
};

// Runs a table of gestures against the handler. The mouse signals are emitted directly, so this
// covers the wiring from signal to command and not the widgets' own mouse handling.
TEST_F(CameraDetailViewTest, EveryButtonAndPadBoundByNameSendsItsCodes)
{
    TDeviceSettings* camera = detailCamera(1, "Axis");
    // With a matrix type set, the PTZ controls are enabled. The assertion after loading guards
    // this, because click() does nothing on a disabled button and the click rows would then fail
    // for the wrong reason.
    camera->MatrixType->setText("Pelco");
    show(camera);
    ASSERT_TRUE(ptz().ptzControl->isEnabled());
    const Qt::MouseButton left = Qt::LeftButton;
    // Focus and iris buttons send one code on press and the next higher on release, for example 20
    // and 21, so the release must not get lost. Auto focus and auto iris send a single code on a
    // click.
    const std::vector<Gesture> gestures{
        {"focus near",
         [&] {
             emit ptz().btFocusNear->mouseDown(left, 1, 1);
             emit ptz().btFocusNear->mouseUp(left, 1, 1);
         },
         {"ptzCommand 20", "ptzCommand 21"}},
        {"focus far",
         [&] {
             emit ptz().btFocusFar->mouseDown(left, 1, 1);
             emit ptz().btFocusFar->mouseUp(left, 1, 1);
         },
         {"ptzCommand 22", "ptzCommand 23"}},
        {"iris open",
         [&] {
             emit ptz().btIrisOpen->mouseDown(left, 1, 1);
             emit ptz().btIrisOpen->mouseUp(left, 1, 1);
         },
         {"ptzCommand 14", "ptzCommand 15"}},
        {"iris close",
         [&] {
             emit ptz().btIrisClose->mouseDown(left, 1, 1);
             emit ptz().btIrisClose->mouseUp(left, 1, 1);
         },
         {"ptzCommand 16", "ptzCommand 17"}},
        {"auto focus", [&] { ptz().btAutoFocus->click(); }, {"ptzCommand 19"}},
        {"auto iris", [&] { ptz().brAutoIris->click(); }, {"ptzCommand 13"}},
        {"zoom in",
         [&] {
             // Zooming goes through ptzMove rather than ptzCommand. The position stays 0 0 and the
             // third number tells the cases apart: 0 for pressing zoom in, 2 for pressing zoom out
             // and 4 for releasing either.
             emit ptz().btZoomIn->mouseDown(left, 1, 1);
             emit ptz().btZoomIn->mouseUp(left, 1, 1);
         },
         {"ptzMove 0 0 0", "ptzMove 0 0 4"}},
        {"zoom out",
         [&] {
             emit ptz().btZoomOut->mouseDown(left, 1, 1);
             emit ptz().btZoomOut->mouseUp(left, 1, 1);
         },
         {"ptzMove 0 0 2", "ptzMove 0 0 4"}},
        {"zoom in 2",
         [&] {
             // The second pair of zoom buttons belongs to the outer form, not to the PTZ tab's
             // form, yet must send the same commands.
             emit f().btZoomIn_2->mouseDown(left, 1, 1);
             emit f().btZoomIn_2->mouseUp(left, 1, 1);
         },
         {"ptzMove 0 0 0", "ptzMove 0 0 4"}},
        {"zoom out 2",
         [&] {
             emit f().btZoomOut_2->mouseDown(left, 1, 1);
             emit f().btZoomOut_2->mouseUp(left, 1, 1);
         },
         {"ptzMove 0 0 2", "ptzMove 0 0 4"}},
        {"pad drag",
         [&] {
             // Press and move both send the pointer position with 5, and the release sends 0 0 4
             // whatever its position. The pad thus follows the pointer only between press and
             // release.
             emit ptz().imPanTilt->mouseDown(left, 10, 20);
             emit ptz().imPanTilt->mouseMove(left, 30, 40);
             emit ptz().imPanTilt->mouseUp(left, 30, 40);
             emit ptz().imPanTilt->mouseMove(left, 50, 50);  // after the release: nothing
         },
         {"ptzMove 10 20 5", "ptzMove 30 40 5", "ptzMove 0 0 4"}},
        {"second pad drag",
         [&] {
             // The opposite edge case to the first pad: moving without an earlier press must not
             // start a movement.
             emit f().imPanTilt_2->mouseMove(left, 5, 5);  // before a press: nothing
             emit f().imPanTilt_2->mouseDown(left, 1, 2);
             emit f().imPanTilt_2->mouseMove(left, 3, 4);
             emit f().imPanTilt_2->mouseUp(left, 3, 4);
         },
         {"ptzMove 1 2 5", "ptzMove 3 4 5", "ptzMove 0 0 4"}},
        {"go", [&] { ptz().btGoToPreset->click(); }, {"gotoPreset"}},
        {"set", [&] { ptz().btSetPreset->click(); }, {"storePreset"}},
        {"device settings", [&] { general().btDeviceSettings->click(); }, {"openDeviceSettings"}},
        {"detect circle", [&] { dewarp().detectDewarpCircel->click(); }, {"detectDewarpCircle"}},
        {"preset type", [&] { emit ptz().cbPresetType->activated(1); }, {"presetTypeChanged"}},
        {"timeout action", [&] { emit ptz().cbTimeoutAction->activated(3); }, {"timeoutActionChanged"}},
    };
    for (const Gesture& gesture : gestures) {
        // The handler is shared by all rows, so its record is emptied before each one; otherwise
        // every row would also see the calls of the rows before it.
        handler.calls.clear();
        gesture.act();
        EXPECT_EQ(handler.calls, gesture.calls) << gesture.name;
    }
}

TEST_F(CameraDetailViewTest, ThePollingControlsCallTheirCallbacksOnlyOnceInstalled)
{
    TDeviceSettings* camera = detailCamera(1, "Axis");
    camera->MatrixType->setText("Pelco");
    show(camera);
    // The polling callbacks are optional, so this click must pass without one. It still toggles
    // the box, which is why the state is later compared with the box itself and not with a fixed
    // value.
    ptz().cxContinuousPTZPolling->click();  // no callback yet: nothing
    int switches = 0;
    int intervals = 0;
    view.ptzTab().onPollingSwitch = [&switches] { ++switches; };
    view.ptzTab().onPollingInterval = [&intervals] { ++intervals; };
    ptz().cxContinuousPTZPolling->click();
    // A spin box reports a change only when the value differs, so one setValue to a new number
    // gives one callback.
    ptz().sbPTZPollingInterval->setValue(12);
    EXPECT_EQ(switches, 1);
    EXPECT_EQ(intervals, 1);
    EXPECT_TRUE(view.values().continuousPtzPolling == ptz().cxContinuousPTZPolling->isChecked());
    EXPECT_EQ(view.values().ptzPollingInterval, 12);
}

// Changing the text of a table cell is treated as an edit like one in an ordinary field.
TEST_F(CameraDetailViewTest, EditingAPresetNameIsAnEditOfThePresetTable)
{
    TDeviceSettings* camera = detailCamera(1, "Axis");
    // The preset list is one comma-separated string: "a,b" becomes two rows, and item(1, 1) is the
    // name cell of the second.
    camera->DomePresetList->setText("a,b");
    show(camera);
    handler.calls.clear();
    ptz().pgPresets->item(1, 1)->setText("Entrance");
    // The order is part of the check: the preset is selected first, then the change is reported.
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"presetSelected", "valueChanged"}));
    EXPECT_EQ(view.values().presetNames, (std::vector<std::string>{"a", "Entrance"}));
}

// Follows one camera through loading, adding, deleting, clicking and choosing the home preset. The
// steps build on each other, so their order cannot be changed freely.
TEST_F(CameraDetailViewTest, PresetsAreListedWithTheirHomePresetAndEditedRowByRow)
{
    TDeviceSettings* camera = detailCamera(1, "Axis");
    camera->DomePresetList->setText("a,b,c");
    // The stored home preset counts from one: 2 selects the second entry, "b", which is index 1 of
    // the combo box.
    camera->HomePreset->setInteger(2);
    camera->MatrixType->setText("Pelco");
    show(camera);
    QTableWidget* table = ptz().pgPresets;
    ASSERT_EQ(table->rowCount(), 3);
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(table->item(row, 0)->text(), QString::number(row + 1));
        // The number follows from the row, so its cell is read-only; the name next to it can be
        // edited.
        EXPECT_FALSE(table->item(row, 0)->flags() & Qt::ItemIsEditable);
    }
    EXPECT_EQ(view.values().presetNames, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(ptz().cbHomePreset->currentText(), "b");
    EXPECT_EQ(view.values().homePreset, 2);
    // Filling the table changes cells too, but loading a camera must not count as an edit by the
    // user.
    EXPECT_EQ(handler.count("valueChanged"), 0u);

    handler.calls.clear();
    // A new row takes the next number and a name made from it: after three presets come "4" and
    // "Preset 4".
    ptz().btAddPreset->click();
    ASSERT_EQ(table->rowCount(), 4);
    EXPECT_EQ(table->item(3, 0)->text(), "4");
    EXPECT_EQ(table->item(3, 1)->text(), "Preset 4");
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"presetSelected", "valueChanged"}));

    // The first row is made current to show that deleting ignores it. From a, b, c, Preset 4, two
    // deletions leave a and b, so rows go from the end and the remaining numbers stay without
    // gaps.
    table->setCurrentCell(0, 1);
    ptz().btDeletePreset->click();
    ptz().btDeletePreset->click();
    EXPECT_EQ(view.values().presetNames, (std::vector<std::string>{"a", "b"}));
    ptz().btDeletePreset->click();
    EXPECT_EQ(view.values().presetNames, (std::vector<std::string>{"a"}));
    ptz().btDeletePreset->click();  // the last one stays
    EXPECT_EQ(view.values().presetNames, (std::vector<std::string>{"a"}));

    // A click on a row only asks for its picture; it is no edit.
    handler.calls.clear();
    emit table->cellClicked(0, 1);
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"presetSelected"}));
    // currentPresetRow counts from zero, while preset numbers count from one.
    EXPECT_EQ(view.currentPresetRow() + 1, 1);

    handler.calls.clear();
    emit ptz().cbHomePreset->activated(0);
    // Index 0 of the home preset box reads back as 1, the reverse of the conversion made on
    // loading. The choice is reported as homePresetChanged and not as valueChanged.
    EXPECT_EQ(view.values().homePreset, 1);
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"homePresetChanged"}));
    handler.calls.clear();
    // Typing 5 and then emptying the field sends one call in total, not two.
    emit ptz().edHomePresetTimeout->textEdited("5");
    emit ptz().edHomePresetTimeout->textEdited("");
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"homePresetChanged"}));
}

TEST_F(CameraDetailViewTest, AHomePresetBelowOneSelectsTheFirstEntryAndAnEmptyListLeavesTheTableEmpty)
{
    TDeviceSettings* camera = detailCamera(1, "Axis");
    camera->DomePresetList->setText("x,y");
    // Zero would become index -1 when one is subtracted, which means no selection in a combo box;
    // the first entry is expected instead.
    camera->HomePreset->setInteger(0);
    show(camera);
    EXPECT_EQ(ptz().cbHomePreset->currentIndex(), 0);
    view.showCamera(nullptr);
    TDeviceSettings* empty = detailCamera(2, "Axis");
    empty->DomePresetList->setText("");
    show(empty);
    EXPECT_EQ(ptz().pgPresets->rowCount(), 0);
    EXPECT_EQ(ptz().cbHomePreset->count(), 0);
}

// Checks the conversion between stored floats and whole slider positions, including the precision
// lost on the way.
TEST_F(CameraDetailViewTest, SlidersConvertTheStoredCoefficientsBothWays)
{
    struct Case {
        // One distortion step is -0.000001, so -0.000012 gives position 12 and -0.0000035 gives
        // 3.5, rounded to 4. Zoom is stored times 100 and cut off, not rounded: 1.257 gives 125
        // and reads back as 1.25.
        float distortion;
        int position;
        float zoom;
        int zoomPosition;
        float zoomBack;
    };
    // The second case is a half: it goes away from zero.
    const std::vector<Case> cases{
        {-0.000012F, 12, 1.257F, 125, 1.25F}, {-0.0000035F, 4, 2.0F, 200, 2.0F}, {-0.0001F, 100, 1.0F, 100, 1.0F}};
    int id = 1;
    for (const Case& c : cases) {
        view.showCamera(nullptr);
        TDeviceSettings* camera = detailCamera(id++, "Axis");
        camera->DistortionCoefficient->setFloat(c.distortion);
        camera->PerspectiveCorrectionZoom->setFloat(c.zoom);
        show(camera);
        EXPECT_EQ(correction().hsDistortionCorrection->value(), c.position) << c.distortion;
        // The expected value is computed from the position, not from the stored number: after
        // rounding, 4 reads back as -0.000004 and not as -0.0000035.
        EXPECT_FLOAT_EQ(view.values().distortionCoefficient(), static_cast<float>(c.position * -0.000001))
            << c.distortion;
        EXPECT_EQ(correction().hsZoomCorrection->value(), c.zoomPosition) << c.zoom;
        EXPECT_FLOAT_EQ(view.values().perspectiveZoom(), c.zoomBack) << c.zoom;
    }
    // The camera of the last case is still shown, so its slider position of 100 must give the
    // stored -0.0001 again.
    EXPECT_FLOAT_EQ(view.values().distortionSlider * -0.000001F, -0.0001F);
}

// The stored location is matched exactly, including upper and lower case: "floor" finds nothing
// although "Floor" exists.
TEST_F(CameraDetailViewTest, TheMountingIsChosenByItsExactData)
{
    const std::vector<std::pair<std::string, std::string>> cases{
        {"Floor", "Floor"}, {"Wall", "Wall"}, {"floor", ""}, {"Roof", ""}};
    int id = 1;
    for (const auto& [stored, chosen] : cases) {
        view.showCamera(nullptr);
        TDeviceSettings* camera = detailCamera(id++, "Axis");
        camera->DewarpingLocation->setText(stored);
        show(camera);
        EXPECT_EQ(view.values().dewarpLocation, chosen) << stored;
        // Without a match the box stands at -1 instead of falling back to the first entry, which
        // would show a mounting that the camera does not have.
        EXPECT_EQ(dewarp().cbDewarpLocation->currentIndex() >= 0, !chosen.empty()) << stored;
    }
    // The entry carries its stored value as item data apart from the visible text, so a translated
    // caption does not affect the match.
    EXPECT_EQ(dewarp().cbDewarpLocation->itemData(1).toString(), "Floor");
}

// Follows the dewarping switch through everything that depends on it, on and off again.
TEST_F(CameraDetailViewTest, DewarpingOpensItsTabEnablesThePtzFramesAndAsksForAPicture)
{
    show(detailCamera(5, "Axis"));
    QTabWidget* tabs = f().devicesTabs;
    // A page that is not offered is taken out of the tab widget, so indexOf gives a negative
    // number; the page object itself stays valid in the form.
    EXPECT_LT(tabs->indexOf(f().tsDewarp), 0);
    EXPECT_FALSE(ptz().ptzConfigFrame->isEnabled());
    EXPECT_FALSE(ptz().ptzControl->isEnabled());
    handler.calls.clear();
    advanced().cxDewarpingEnabled->click();
    // The page comes back at the end, not at its place in Designer. Its caption is checked as
    // well, because a removed tab loses its text and needs it again when inserted.
    EXPECT_EQ(tabs->indexOf(f().tsDewarp), tabs->count() - 1);
    EXPECT_EQ(tabs->tabText(tabs->count() - 1), "Dewarping");
    EXPECT_TRUE(ptz().ptzConfigFrame->isEnabled());
    EXPECT_TRUE(ptz().frPTZSettingsRight->isEnabled());
    // The number is the id of the camera loaded above. The picture is requested before the edit is
    // reported.
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"requestDewarpImage 5", "valueChanged"}));

    // The algorithm chooses its page and the circle.
    choose(dewarp().cbDewarpAlgorithm, "Panomorph");
    EXPECT_EQ(dewarp().swDewarpType->currentIndex(), 1);
    // The qualified call asks for the graphics item's own visible flag. The circle belongs to the
    // "Ryx" algorithm and disappears with "Panomorph".
    EXPECT_FALSE(dewarp().gvDewarpImage->circle()->QGraphicsItem::isVisible());
    choose(dewarp().cbDewarpAlgorithm, "Ryx");
    EXPECT_EQ(dewarp().swDewarpType->currentIndex(), 0);
    EXPECT_TRUE(dewarp().gvDewarpImage->circle()->QGraphicsItem::isVisible());

    advanced().cxDewarpingEnabled->click();
    EXPECT_LT(tabs->indexOf(f().tsDewarp), 0);
    EXPECT_FALSE(ptz().ptzConfigFrame->isEnabled());
    // A dome protocol enables the frames on its own.
    ptz().cbDomeType->setCurrentIndex(2);
    emit ptz().cbDomeType->activated(2);
    EXPECT_TRUE(ptz().ptzConfigFrame->isEnabled());
}

// Separates three conditions: whether the tab is offered, whether its fields are enabled, and what
// resets the switch.
TEST_F(CameraDetailViewTest, EdgeRecordingFieldsFollowTheirSwitchAndTheTab)
{
    TDeviceSettings* camera = detailCamera(1, "Onvif");
    camera->SupportEdgeRecording->setBool(true);
    camera->OnvifEdgeTriggerTime->setInteger(30);
    camera->OnvifEdgeSyncSpeed->setFloat(2.5F);
    show(camera);
    EXPECT_GE(f().devicesTabs->indexOf(f().tsOnvifEdge), 0);
    // The stored values are loaded while the switch is off, but their fields stay disabled until
    // it is clicked.
    EXPECT_FALSE(edge().sbOnvifEdgeTriggerTime->isEnabled());
    edge().cxOnvifEdgeActive->click();
    EXPECT_TRUE(edge().sbOnvifEdgeTriggerTime->isEnabled());
    EXPECT_TRUE(edge().cxOnvifEdgeAutoSync->isEnabled());
    const CameraFieldValues& fields = view.values().fields;
    // Fields are looked up by the settings member they belong to and read with the type of their
    // control: int for the trigger time, double for the sync speed, although the latter is stored
    // as a float.
    EXPECT_EQ(fields.get<int>(camera_form::key<&TDeviceSettings::OnvifEdgeTriggerTime>()), 30);
    EXPECT_DOUBLE_EQ(fields.get<double>(camera_form::key<&TDeviceSettings::OnvifEdgeSyncSpeed>()), 2.5);
    // A type change always drops the edge switch.
    choose(general().cbDeviceType, "Axis");
    EXPECT_FALSE(edge().cxOnvifEdgeActive->isChecked());
    view.showCamera(nullptr);
    // Another camera of the same type, without SupportEdgeRecording being set here, gets no such
    // tab, so the type alone is not enough.
    show(detailCamera(2, "Onvif"));
    EXPECT_LT(f().devicesTabs->indexOf(f().tsOnvifEdge), 0);
}

TEST_F(CameraDetailViewTest, PtzDevicesListTheCamerasWithTheStoredOneCurrent)
{
    TDeviceSettings* first = detailCamera(1, "Axis");
    list.add(first);
    list.add(detailCamera(2, "Axis"));
    TDeviceSettings* shown = detailCamera(3, "Axis");
    shown->PTZDeviceId->setInteger(2);
    show(shown);
    // Four entries are the "-" for no device and the three cameras created here, the shown one
    // among them.
    ASSERT_EQ(ptz().cbPTZDevice->count(), 4);
    EXPECT_EQ(ptz().cbPTZDevice->itemText(0), "-");
    // The value is the id of the chosen camera, not its index, and "-" reads back as 0.
    EXPECT_EQ(view.values().ptzDeviceId, 2);
    ptz().cbPTZDevice->setCurrentIndex(0);
    EXPECT_EQ(view.values().ptzDeviceId, 0);
    // Three cameras give a single location, so the list does not hold one entry per camera.
    EXPECT_EQ(general().cbLocation->count(), 1);
    EXPECT_EQ(general().cbLocation->itemText(0), "Hall");
}

TEST_F(CameraDetailViewTest, ResetPerspectiveIsAnEditWithTheStandardCorners)
{
    show(detailCamera(1, "Axis"));
    QPixmap picture(400, 300);
    picture.fill(Qt::darkGreen);
    // The corners are handled relative to a picture, so one is set before the reset.
    view.correctionTab().perspectiveView().setImage(picture);
    EXPECT_FALSE(correction().frPerspectiveSettings->isEnabled());
    correction().cbPerspective->click();
    EXPECT_TRUE(correction().frPerspectiveSettings->isEnabled());
    handler.calls.clear();
    correction().btResetPerspective->click();
    const QPolygonF corners = view.correctionTab().perspectiveView().getPerspective();
    ASSERT_EQ(corners.size(), 4);
    // Corners are fractions of the picture size: in 400 by 300 pixels, 0.1 and 0.1 is the point
    // 40, 30, and the opposite corner at 0.9 and 0.9 is 360, 270.
    EXPECT_EQ(corners[0], QPointF(0.1, 0.1));
    EXPECT_EQ(corners[2], QPointF(0.9, 0.9));
    // Resetting reports one change, not one for each corner that moves.
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"valueChanged"}));
    EXPECT_DOUBLE_EQ(view.values().perspectiveCorners[2], 0.9);
}

TEST(CameraDetailLenses, TheLensListIsTheLibrarysOrEmptyWithoutOne)
{
    widgets_test::app();
    // Declared before both views, so it outlives them; they keep working with the pointer passed
    // to their constructors.
    RecordingHandler handler;
    {
        TSetupDevicesCamerasDetailView_ view(&handler);
        // The source must be set before init(), which fills the lens list. A library that cannot
        // be loaded gives an empty list, not an error.
        view.lensDescriptions = [] { return vms_common::fish_eye::lensList("/nonexistent/libCwrapperDLL.so"); };
        view.init();
        // The form itself comes with nine fixed lens types; after init() none of them may remain,
        // so that no lens is offered which the library does not know.
        EXPECT_EQ(view.dewarpTab().form().cbDewarpLensType->count(), 0);
        EXPECT_EQ(view.values().fields.get<std::string>(camera_form::key<&TDeviceSettings::DewarpingLensType>()), "");
    }
    TSetupDevicesCamerasDetailView_ view(&handler);
    view.lensDescriptions = [] { return vms_common::fish_eye::lensList(VEXOR_FAKE_LENS_LIBRARY); };
    view.init();
    // The assertion protects the two text checks, and the count shows again that the library's
    // lenses replace the form's entries instead of joining them.
    ASSERT_EQ(view.dewarpTab().form().cbDewarpLensType->count(), 2);
    EXPECT_EQ(view.dewarpTab().form().cbDewarpLensType->itemText(0), "ImmerVision RPL");
    EXPECT_EQ(view.dewarpTab().form().cbDewarpLensType->itemText(1), "B4");
    // The view shows the general page once it is set up.
    EXPECT_EQ(view.form().devicesTabs->currentIndex(), 0);
}

}  // namespace
