// The camera detail form as Designer built it, with the advanced and edge recording tabs' own forms placed
// on their pages as the tabs place them: the twelve pages in their order, every named control with its class, range, fixed
// items and start value, the tab order and the pages setupUi leaves current.
#include "client/setup/camera/camera_advanced_tab.h"
#include "client/setup/camera/camera_correction_tab.h"
#include "client/setup/camera/camera_dewarp_tab.h"
#include "client/setup/camera/camera_edge_tab.h"
#include "client/setup/camera/camera_general_tab.h"
#include "client/setup/camera/camera_ptz_tab.h"
#include "client/setup/camera/dewarp_graphics_view.h"
#include "client/widgets/controls/custom_label.h"
#include "client/widgets/controls/custom_line_edit.h"
#include "client/widgets/controls/custom_push_button.h"
#include "client/widgets/controls/custom_table_widget.h"
#include "tests/widgets/widgets_test_support.h"

#include "ui_camera_advanced_tab.h"
#include "ui_camera_correction_tab.h"
#include "ui_camera_dewarp_tab.h"
#include "ui_camera_edge_tab.h"
#include "ui_camera_general_tab.h"
#include "ui_camera_ptz_tab.h"
#include "ui_setup_devices_cameras_detail_view.h"

#include <QAbstractSlider>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Builds the Designer form on a host widget, lets the six tab objects put their own forms on it,
// and then reads the finished widget tree without a camera or a working handler. The constructor
// does the building, so every test starts from a fresh form in its start state. The tests reach
// controls in two ways: by object name through the host, which proves that a control really landed
// in the tree, or through a tab's form(), which gives typed access. The pages and texts are
// compared with literal tables, so a change made in Designer has to be repeated here. The last
// test also changes state, by translating again and typing a location.
class CameraDetailForm : public ::testing::Test, public widgets_test::WithApp {
protected:
    // The base classes and members exist before this body runs. WithApp therefore comes before
    // host, which matters because Qt does not allow a QWidget without an application object, and
    // noCall is already initialised when the tabs take it.
    CameraDetailForm()
    {
        // setupUi has to come first: it creates the pages and controls in form, and each tab
        // constructor below receives that form.
        form.setupUi(&host);
        general = std::make_unique<CameraGeneralTab>(form, noCall, nullptr);
        advanced = std::make_unique<CameraAdvancedTab>(form);
        // The PTZ tab takes a reference to the dewarping check box owned by the advanced tab's
        // form, so advanced must be built before it. Swapping the two lines would dereference an
        // empty unique_ptr. The empty lambda ignores what the tab reports through it.
        ptz = std::make_unique<CameraPtzTab>(form, *advanced->form().cxDewarpingEnabled, noCall, [](QObject*, bool) {});
        correction = std::make_unique<CameraCorrectionTab>(form);
        dewarp = std::make_unique<CameraDewarpTab>(form, noCall);
        edge = std::make_unique<CameraEdgeTab>(form);
    }

    template <typename T>
    T* child(const char* name) const
    {
        T* found = host.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Copies the visible texts in list order, so comparing the result with a literal vector checks
    // number, spelling and order at once. An empty box gives an empty vector.
    static std::vector<std::string> items(const QComboBox* box)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < box->count(); ++i) {
            texts.push_back(box->itemText(i).toStdString());
        }
        return texts;
    }

    // The tabs' calls to the handler: none in these tests.
    const CameraDetailCall noCall = [](const char*, const std::function<void(ICameraDetailHandler&)>&) {};
    // Declared ahead of form and the tabs. Members are destroyed in reverse order, so the tab
    // objects go while the host and its child widgets still exist.
    QWidget host;
    Ui_SetupDevicesCamerasDetailView_ form;
    std::unique_ptr<CameraGeneralTab> general;
    std::unique_ptr<CameraAdvancedTab> advanced;
    std::unique_ptr<CameraPtzTab> ptz;
    std::unique_ptr<CameraCorrectionTab> correction;
    std::unique_ptr<CameraDewarpTab> dewarp;
    std::unique_ptr<CameraEdgeTab> edge;
};

// Checks the tab widget right after construction. Object name and caption are compared separately
// because they differ: page 4 is tsDistortionCorrection but reads "Correction".
TEST_F(CameraDetailForm, TheTwelvePagesStandInOrderAndThePtzPageIsCurrent)
{
    const std::vector<std::pair<std::string, std::string>> pages{{"tsGeneral", "General"},
                                                                 {"tsAdvanced", "Advanced"},
                                                                 {"tsStreaming", "Streaming"},
                                                                 {"tsPTZ", "PTZ"},
                                                                 {"tsDistortionCorrection", "Correction"},
                                                                 {"tsLive", "Live"},
                                                                 {"tsVCA", "VCA"},
                                                                 {"tsDewarp", "Dewarping"},
                                                                 {"tsGeoLocation", "GeoLocation"},
                                                                 {"tsDorsk", "Dorsk"},
                                                                 {"tsOnvifEdge", "Onvif Edge"},
                                                                 {"tsPrivacyMask", "Privacy Mask"}};
    // An assertion rather than an expectation, because widget(i) returns null past the last page
    // and the loop below dereferences it twelve times.
    ASSERT_EQ(form.devicesTabs->count(), 12);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(form.devicesTabs->widget(i)->objectName().toStdString(), pages[i].first);
        EXPECT_EQ(form.devicesTabs->tabText(i).toStdString(), pages[i].second);
    }
    // Indexes count from zero, so 3 is the fourth entry of the table above, tsPTZ. This is the
    // state of the bare form, before any view has chosen a page.
    EXPECT_EQ(form.devicesTabs->currentIndex(), 3);
    // The stacked widget inside the dewarping page has a current page of its own, independent of
    // the outer tabs. Index and object name are both checked, so reordering the pages shows up
    // even if the index stays 1.
    EXPECT_EQ(dewarp->form().swDewarpType->currentIndex(), 1);
    EXPECT_EQ(dewarp->form().swDewarpType->currentWidget()->objectName(), "pImmervisionDewarp");
    // Nothing keeps the algorithm and its page in step yet: "Ryx" shows over the lens page.
    EXPECT_EQ(dewarp->form().cbDewarpAlgorithm->currentText(), "Ryx");
    EXPECT_EQ(host.objectName(), "SetupDevicesCamerasDetailView_");
    EXPECT_EQ(host.windowTitle(), "SetupDevicesCamerasDetailView_");
    EXPECT_EQ(host.size(), QSize(902, 928));
}

// Looks up each control by name and compares its run-time class. Code that relies on signals or
// members of a custom class breaks when Designer falls back to the plain Qt class, and this test
// catches that.
TEST_F(CameraDetailForm, EveryNamedControlHasItsClass)
{
    // Keys are class names as the meta-object reports them. frPerspectiveSettings stands under
    // both QFrame and QWidget on purpose or not, but the effect is defined: the QFrame entry is
    // checked loosely, the QWidget entry exactly, so the control must be a plain QWidget.
    const std::map<std::string, std::vector<const char*>> classes{
        {"QCustomLineEdit",
         {"edName", "edChannel", "edAddress", "edMaxStorage", "edPort", "edUserName", "edStreamProfile", "edPassword",
          "edStreamPort", "edRtspPort", "edEventAddress", "edEventPort", "edEventUrl", "edDomeAddress",
          "edHomePresetTimeout"}},
        {"QCustomPushButton",
         {"btDeviceSettings", "btFocusNear", "btFocusFar", "btAutoFocus", "btZoomIn", "btIrisOpen", "btIrisClose",
          "brAutoIris", "btZoomOut", "btZoomIn_2", "btZoomOut_2", "btAddPreset", "btDeletePreset"}},
        {"QPushButton", {"btGoToPreset", "btSetPreset", "btResetPerspective", "detectDewarpCircel"}},
        {"QCustomLabel", {"paControls", "imPanTilt", "imPanTilt_2"}},
        {"QCustomTableWidget", {"pgPresets"}},
        {"DewarpGraphicsView", {"gvDewarpImage"}},
        {"QComboBox",
         {"cbLocation", "cbDeviceType", "cbCodec", "cbAngle", "cbDomeType", "cbPresetType", "cbBaudRate", "cbPTZDevice",
          "cbTimeoutAction", "cbHomePreset", "cbDewarpAlgorithm", "cbDewarpLocation", "cbDewarpLensType"}},
        {"QCheckBox",
         {"cxUseHttps", "cxAudio", "cxDewarpingEnabled", "cxRTSPOverTCP", "cxRTSPOverHTTPS", "cxFastConnect",
          "cxOnDemandStreaming", "cxFieldMode", "cxDeinterlace", "cxRtpTimestamps", "cxEventVideoOnly", "cxCameraVCA",
          "cxUseVideoSmoothing", "cxContinuousPTZPolling", "cxReverseControls", "cbPerspective", "cxOnvifEdgeActive",
          "cxOnvifConnectionlostOnly", "cxOnvifEdgeAutoSync"}},
        {"QSpinBox",
         {"sbVideoDisplayBufferTime", "sbPTZPollingInterval", "sbFrameWidth", "sbFrameHeight",
          "sbOnvifEdgeTriggerTime"}},
        {"QDoubleSpinBox", {"sbOnvifEdgeSyncSpeed"}},
        {"QSlider", {"hsDistortionCorrection", "hsZoomCorrection"}},
        {"QStackedWidget", {"swDewarpType"}},
        {"QLabel", {"laDeviceIdValue", "laBrandDescription", "laModelDescription", "laAddressIsValid", "labelSpacer"}},
        {"QFrame",
         {"frLiveImageGeneral",
          "frLiveImageAdvanced",
          "frLiveImageStreaming",
          "frLiveImagePTZ",
          "frLiveImageOnvifEdge",
          "frStreamSettings",
          "paPreviewLarge",
          "frVCA",
          "frGeoLocation",
          "frDorsk",
          "frPrivacyMask",
          "frDistortionCorrection",
          "paDistortionPreview",
          "paDewarpPreview",
          "frDewarpSettingsContainer",
          "ptzConfigFrame",
          "ptzControl",
          "frPTZSettingsRight",
          "frPerspectiveSettings",
          "frPreviewImage",
          "frDostprtopmCorrectionSettings"}},
        {"QWidget", {"frPerspectiveSettings"}},
    };
    for (const auto& [className, names] : classes) {
        for (const char* name : names) {
            // findChild searches the whole tree below host, so a control of a tab's own form is
            // found only if that tab really placed its form on the page.
            const QObject* object = host.findChild<QObject*>(QString::fromLatin1(name));
            // Stops the test at the first missing name, since each branch below dereferences or
            // inspects the object.
            ASSERT_NE(object, nullptr) << name;
            // Three kinds of check follow. The QFrame group accepts any widget, the graphics view
            // needs a C++ cast because its meta-object would report the name of its base class,
            // and the rest must match exactly. For example, a QCustomPushButton listed under
            // QPushButton would fail although it derives from it.
            if (className == "QFrame") {
                EXPECT_TRUE(object->inherits("QWidget")) << name;  // frames and plain panels alike
            } else if (className == "DewarpGraphicsView") {
                EXPECT_NE(dynamic_cast<const DewarpGraphicsView*>(object), nullptr)
                    << name;  // no meta-object of its own
            } else {
                EXPECT_STREQ(object->metaObject()->className(), className.c_str()) << name;
            }
        }
    }
}

// Checks limits and start values together, because Qt bounds the value to the range: a wrong
// minimum can also shift the value a control starts with.
TEST_F(CameraDetailForm, RangesAndStartValuesAreTheFormsOwn)
{
    // Doubles hold the integer limits of spin boxes and sliders exactly as well as the 0.5 of the
    // sync speed, so one table serves three widget classes.
    struct Range {
        const char* name;
        double minimum;
        double maximum;
        double value;
    };
    const std::vector<Range> ranges{{"sbVideoDisplayBufferTime", 0, 3000, 300},
                                    {"sbPTZPollingInterval", 1, 99, 1},
                                    {"sbFrameWidth", 0, 1000, 0},
                                    {"sbFrameHeight", 0, 1000, 0},
                                    {"sbOnvifEdgeTriggerTime", 0, 99, 60},
                                    {"sbOnvifEdgeSyncSpeed", 0.5, 100.0, 0.5},
                                    {"hsDistortionCorrection", 0, 100, 0},
                                    {"hsZoomCorrection", 100, 200, 100}};
    for (const Range& range : ranges) {
        const QObject* object = host.findChild<QObject*>(QString::fromLatin1(range.name));
        ASSERT_NE(object, nullptr) << range.name;
        EXPECT_DOUBLE_EQ(object->property("minimum").toDouble(), range.minimum) << range.name;
        EXPECT_DOUBLE_EQ(object->property("maximum").toDouble(), range.maximum) << range.name;
        EXPECT_DOUBLE_EQ(object->property("value").toDouble(), range.value) << range.name;
    }
    EXPECT_EQ(advanced->form().sbVideoDisplayBufferTime->suffix(), " ms");
    EXPECT_EQ(ptz->form().sbPTZPollingInterval->suffix(), " s");
    EXPECT_EQ(edge->form().sbOnvifEdgeSyncSpeed->suffix(), " X");
    // The number of decimals also decides what is stored, since a QDoubleSpinBox rounds on
    // setValue: with one decimal, 2.54 becomes 2.5.
    EXPECT_EQ(edge->form().sbOnvifEdgeSyncSpeed->decimals(), 1);
    // The upper bound is a hundred, not 99.99; values outside are refused.
    edge->form().sbOnvifEdgeSyncSpeed->setValue(100.0);
    EXPECT_DOUBLE_EQ(edge->form().sbOnvifEdgeSyncSpeed->value(), 100.0);
    edge->form().sbOnvifEdgeSyncSpeed->setValue(0.2);
    // The box stood at 100.0 before this call, so 0.5 shows that 0.2 was raised to the minimum.
    // Had the call merely been ignored, the value would still be 100.0.
    EXPECT_DOUBLE_EQ(edge->form().sbOnvifEdgeSyncSpeed->value(), 0.5);
    EXPECT_EQ(correction->form().sbFrameWidth->toolTip(), "1 - 1000");
    EXPECT_EQ(correction->form().sbFrameHeight->toolTip(), "0-1000");
}

// Separates lists whose entries come with the form from lists that are filled at run time. Whole
// vectors are compared, so an entry that is added, dropped or moved fails the test.
TEST_F(CameraDetailForm, FixedItemsStandAtTheirFirstEntryAndFilledListsStartEmpty)
{
    EXPECT_EQ(items(general->form().cbCodec),
              (std::vector<std::string>{"JPEG", "MPEG2", "MPEG4/H.264", "MPEG4", "MxPEG", "H.264", "H.265"}));
    EXPECT_EQ(items(general->form().cbAngle), (std::vector<std::string>{"0", "90", "180", "270"}));
    EXPECT_EQ(items(ptz->form().cbPresetType), (std::vector<std::string>{"Device Presets", "Server Presets"}));
    EXPECT_EQ(items(ptz->form().cbTimeoutAction),
              (std::vector<std::string>{"Home Preset", "Tour 1", "Tour 2", "Tour 3", "Tour 4", "Tour 5", "Tour 6"}));
    EXPECT_EQ(items(dewarp->form().cbDewarpAlgorithm), (std::vector<std::string>{"Ryx", "Panomorph"}));
    EXPECT_EQ(items(dewarp->form().cbDewarpLocation), (std::vector<std::string>{"Ceiling", "Floor", "Wall"}));
    EXPECT_EQ(
        items(dewarp->form().cbDewarpLensType),
        (std::vector<std::string>{"A0**V", "A1UST", "A8TRT", "B0QQV", "B4QQV", "B5SST", "B6SST", "B72YV", "B8QQT"}));
    // A combo box selects its first entry when items are put into an empty one, so index 0 is the
    // state after setupUi unless the form sets another. Index -1 would mean that nothing is
    // selected.
    for (QComboBox* box :
         {general->form().cbCodec, general->form().cbAngle, ptz->form().cbPresetType, ptz->form().cbTimeoutAction,
          dewarp->form().cbDewarpAlgorithm, dewarp->form().cbDewarpLocation, dewarp->form().cbDewarpLensType}) {
        EXPECT_EQ(box->currentIndex(), 0) << box->objectName().toStdString();
    }
    // These lists have no entries of their own. An item left over in Designer would appear beside
    // the ones added at run time, so the count must be exactly zero.
    for (QComboBox* box : {general->form().cbLocation, general->form().cbDeviceType, ptz->form().cbDomeType,
                           ptz->form().cbBaudRate, ptz->form().cbPTZDevice, ptz->form().cbHomePreset}) {
        EXPECT_EQ(box->count(), 0) << box->objectName().toStdString();
    }
    // Being editable is what gives this box a line edit. lineEdit() returns null on a box that is
    // not editable, and the last test types a location through it.
    EXPECT_TRUE(general->form().cbLocation->isEditable());
    EXPECT_EQ(general->form().cbDeviceType->maxVisibleItems(), 25);
    EXPECT_EQ(ptz->form().cbDomeType->maxVisibleItems(), 25);
}

// Goes through the widgets by type instead of by name, so a control added to the form later is
// covered without a change here.
TEST_F(CameraDetailForm, NothingStartsCheckedDisabledOrHidden)
{
    for (QCheckBox* box : host.findChildren<QCheckBox*>()) {
        EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
    }
    for (QWidget* widget : host.findChildren<QWidget*>()) {
        // Qt's own inner widgets (spin box editors, the tab bar's scroll buttons) are not the form's.
        if (widget->objectName().isEmpty() || widget->objectName().startsWith("qt_") ||
            widget->objectName().startsWith("Scroll")) {
            continue;
        }
        // isEnabledTo looks at the widget and its parents up to, but not including, host. A
        // control inside a disabled panel therefore fails too, even if its own flag is set.
        EXPECT_TRUE(widget->isEnabledTo(&host)) << widget->objectName().toStdString();
        // The host is not shown in this test, so isVisible would be false everywhere; isHidden
        // reports the widget's own hidden state instead. A stacked widget hides the pages that are
        // not current, which is why direct children of the dewarping stack and of the tab widget's
        // inner stack are exempt.
        EXPECT_FALSE(widget->isHidden() && widget->parentWidget() != dewarp->form().swDewarpType &&
                     widget->parentWidget() != form.devicesTabs->findChild<QStackedWidget*>())
            << widget->objectName().toStdString();
    }
    // Restricting the search to QCustomLineEdit leaves out the editors inside spin boxes, which
    // may bring a validator of their own. With no validator and no input mask, the form itself
    // does not limit what can be typed, not even in a port field.
    for (QLineEdit* edit : host.findChildren<QCustomLineEdit*>()) {
        EXPECT_FALSE(edit->isReadOnly()) << edit->objectName().toStdString();
        EXPECT_EQ(edit->validator(), nullptr) << edit->objectName().toStdString();
        EXPECT_TRUE(edit->inputMask().isEmpty()) << edit->objectName().toStdString();
    }
    EXPECT_EQ(general->form().edPassword->echoMode(), QLineEdit::Password);
    // Start texts of the display labels before a camera is loaded. The address label begins with
    // the invalid message, matching the still empty form.
    EXPECT_EQ(general->form().laDeviceIdValue->text(), "-");
    EXPECT_EQ(general->form().laBrandDescription->text(), "-");
    EXPECT_EQ(general->form().laModelDescription->text(), "-");
    EXPECT_EQ(general->form().laAddressIsValid->text(), "Address is invalid");
}

// Checks properties that Designer stores but that are easy to lose when a page is rebuilt: header
// and selection settings of the table, fixed sizes, focus and palette.
TEST_F(CameraDetailForm, PresetTableAndPadsHaveTheirShape)
{
    EXPECT_EQ(ptz->form().pgPresets->columnCount(), 2);
    EXPECT_EQ(ptz->form().pgPresets->rowCount(), 0);
    EXPECT_EQ(ptz->form().pgPresets->horizontalHeaderItem(0)->text(), "Number");
    EXPECT_EQ(ptz->form().pgPresets->horizontalHeaderItem(1)->text(), "Name");
    EXPECT_TRUE(ptz->form().pgPresets->verticalHeader()->isHidden());
    EXPECT_TRUE(ptz->form().pgPresets->horizontalHeader()->stretchLastSection());
    EXPECT_FALSE(ptz->form().pgPresets->horizontalHeader()->highlightSections());
    // Whole rows are selected, one at a time, so a selection stands for one preset whichever
    // column was clicked. Editing starts on a double click, which leaves a single click free for
    // selecting.
    EXPECT_EQ(ptz->form().pgPresets->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(ptz->form().pgPresets->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(ptz->form().pgPresets->editTriggers(), QAbstractItemView::DoubleClicked);
    EXPECT_EQ(ptz->form().imPanTilt->parentWidget(), ptz->form().paControls);
    // Resizing the parent shows that no layout manages the pad: it keeps its place and its 101 by
    // 101 pixels in a panel of 600 by 300. A layout would have moved or stretched it.
    ptz->form().paControls->resize(600, 300);
    EXPECT_EQ(ptz->form().imPanTilt->geometry(), QRect(10, 0, 101, 101));
    // Equal minimum and maximum sizes fix a widget's size whatever layout it is in. The correction
    // frame below is held the same way, and the PTZ live image in its height.
    EXPECT_EQ(form.imPanTilt_2->minimumSize(), QSize(100, 100));
    EXPECT_EQ(form.imPanTilt_2->maximumSize(), QSize(100, 100));
    EXPECT_EQ(dewarp->form().gvDewarpImage->minimumSize(), QSize(450, 450));
    EXPECT_EQ(dewarp->form().gvDewarpImage->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(dewarp->form().gvDewarpImage->rubberBandSelectionMode(), Qt::ContainsItemBoundingRect);
    EXPECT_EQ(correction->form().frDistortionCorrection->minimumSize(), QSize(381, 215));
    EXPECT_EQ(correction->form().frDistortionCorrection->maximumSize(), QSize(381, 215));
    EXPECT_EQ(form.frLiveImagePTZ->minimumHeight(), 250);
    EXPECT_EQ(form.frLiveImagePTZ->maximumHeight(), 250);
    EXPECT_EQ(ptz->form().btFocusNear->iconSize(), QSize(25, 19));
    // ClickFocus accepts focus from the mouse but not from the Tab key, so pressing Tab passes
    // over this button.
    EXPECT_EQ(ptz->form().btFocusNear->focusPolicy(), Qt::ClickFocus);
    // A palette keeps separate colours per state. The three lines sample active, inactive and
    // disabled on different labels; the disabled grey differs from the other two.
    EXPECT_EQ(general->form().laName->palette().color(QPalette::Active, QPalette::WindowText), QColor("#808080"));
    EXPECT_EQ(ptz->form().laDomeType->palette().color(QPalette::Inactive, QPalette::WindowText), QColor("#808080"));
    EXPECT_EQ(general->form().laModel->palette().color(QPalette::Disabled, QPalette::WindowText), QColor("#787878"));
    EXPECT_EQ(general->form().edMaxStorage->toolTip(),
              "The maximum number of hours that data for this device should be stored. (1 - 99999)");
}

// Follows Qt's focus chain from the name field and notes the listed controls as they turn up. The
// list crosses forms: cbAngle belongs to the general form and cbBaudRate to the PTZ form, so the
// chain has to stay linked across pages.
TEST_F(CameraDetailForm, TheTabOrderRunsFromTheNameToThePresetTable)
{
    const std::vector<std::string> order{"edName",
                                         "cbLocation",
                                         "edAddress",
                                         "edPort",
                                         "edUserName",
                                         "edPassword",
                                         "edStreamPort",
                                         "btDeviceSettings",
                                         "cbDeviceType",
                                         "edChannel",
                                         "cbCodec",
                                         "cbAngle",
                                         "edStreamProfile",
                                         "edDomeAddress",
                                         "cbBaudRate",
                                         "cbPTZDevice",
                                         "edHomePresetTimeout",
                                         "cxReverseControls",
                                         "pgPresets"};
    std::vector<std::string> walked;
    QWidget* widget = general->form().edName;
    // The chain is a ring, so the loop needs its own ends: it stops when 19 names are noted, or
    // after 2000 steps if one is missing. In the latter case the comparison below fails instead of
    // the test running forever.
    for (int step = 0; step < 2000 && walked.size() < order.size(); ++step) {
        const std::string name = widget->objectName().toStdString();
        // The chain also contains labels, frames and inner widgets, which are skipped because they
        // are not listed. A listed name met twice in a row counts once.
        if (std::find(order.begin(), order.end(), name) != order.end() && (walked.empty() || walked.back() != name)) {
            walked.push_back(name);
        }
        widget = widget->nextInFocusChain();
    }
    EXPECT_EQ(walked, order);
}

// Translating again must put back the same texts, or switching the language would alter captions
// that setupUi or a tab had set. The second half checks how the location box takes a typed entry.
TEST_F(CameraDetailForm, ASecondTranslationChangesNoTextAndATypedLocationIsInsertedInOrder)
{
    // Takes a snapshot of name, text and tool tip of each widget. property("text") is invalid for
    // a widget without such a property and turns into an empty string, so no case distinction is
    // needed.
    auto texts = [this] {
        std::vector<std::string> all;
        for (QWidget* widget : host.findChildren<QWidget*>()) {
            all.push_back(widget->objectName().toStdString() + "|" + widget->property("text").toString().toStdString() +
                          "|" + widget->toolTip().toStdString());
        }
        // Combo box entries are not widgets and would escape the loop, so one entry stands in for
        // them: index 4 of the codec list, "MxPEG".
        all.push_back(items(general->form().cbCodec).at(4));
        return all;
    };
    const auto before = texts();
    // The outer form and each tab's form hold their own texts, so translating takes a call to each
    // of them. Leaving a tab out would leave its texts untested.
    form.retranslateUi(&host);
    advanced->retranslate();
    general->retranslate();
    ptz->retranslate();
    correction->retranslate();
    dewarp->retranslate();
    edge->retranslate();
    EXPECT_EQ(texts(), before);

    // Two entries with a gap between them show where a new one goes. Qt's default policy appends,
    // which would give Alpha, Gamma, Beta; the expected order needs alphabetical insertion.
    general->form().cbLocation->addItems({"Alpha", "Gamma"});
    host.show();
    general->form().cbLocation->setFocus();
    // setText changes the editor but adds no entry. The combo box inserts the text when Return is
    // pressed, hence the key click on the editor that follows.
    general->form().cbLocation->lineEdit()->setText("Beta");
    QTest::keyClick(general->form().cbLocation->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(items(general->form().cbLocation), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
}

}  // namespace
