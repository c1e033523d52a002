// Every setting field of the camera detail page, found by its name on its tab, reports the operator's edit
// to the handler: a field that does not would leave Apply off and lose the change at the next camera. The
// edge tab's field rows name widgets of the tab and the catalogue's keys.
#include "tests/setup/camera_detail_view_fixture.h"

#include "client/setup/camera/camera_form_tables.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest/QTest>

#include <set>
#include <string>
#include <vector>

namespace {

using namespace camera_detail_test;

struct EditedField {
    const char* page;
    const char* field;
};

// The fields each tab owns; the streaming tab's are the stream view's, the dewarping tab's the circle's.
const EditedField kEditedFields[] = {
    {"tsGeneral", "edName"},
    {"tsGeneral", "cbLocation"},
    {"tsGeneral", "edAddress"},
    {"tsGeneral", "edPort"},
    {"tsGeneral", "edUserName"},
    {"tsGeneral", "edPassword"},
    {"tsGeneral", "edStreamPort"},
    {"tsGeneral", "edRtspPort"},
    {"tsGeneral", "edStreamProfile"},
    {"tsGeneral", "edChannel"},
    {"tsGeneral", "edMaxStorage"},
    {"tsGeneral", "edEventAddress"},
    {"tsGeneral", "edEventPort"},
    {"tsGeneral", "edEventUrl"},
    {"tsGeneral", "cbDeviceType"},
    {"tsGeneral", "cbCodec"},
    {"tsGeneral", "cbAngle"},
    {"tsGeneral", "cxUseHttps"},
    {"tsAdvanced", "cxEventVideoOnly"},
    {"tsAdvanced", "cxAudio"},
    {"tsAdvanced", "cxDewarpingEnabled"},
    {"tsAdvanced", "cxOnDemandStreaming"},
    {"tsAdvanced", "cxFastConnect"},
    {"tsAdvanced", "cxFieldMode"},
    {"tsAdvanced", "cxDeinterlace"},
    {"tsAdvanced", "cxRtpTimestamps"},
    {"tsAdvanced", "cxUseVideoSmoothing"},
    {"tsAdvanced", "cxCameraVCA"},
    {"tsAdvanced", "cxRTSPOverTCP"},
    {"tsAdvanced", "cxRTSPOverHTTPS"},
    {"tsAdvanced", "sbVideoDisplayBufferTime"},
    {"tsPTZ", "cbDomeType"},
    {"tsPTZ", "edDomeAddress"},
    {"tsPTZ", "cbBaudRate"},
    {"tsPTZ", "cbPTZDevice"},
    {"tsPTZ", "cxReverseControls"},
    {"tsDewarp", "cbDewarpAlgorithm"},
    {"tsDewarp", "cbDewarpLensType"},
    {"tsDewarp", "cbDewarpLocation"},
    {"tsDistortionCorrection", "hsDistortionCorrection"},
    {"tsDistortionCorrection", "hsZoomCorrection"},
    {"tsDistortionCorrection", "cbPerspective"},
    {"tsDistortionCorrection", "sbFrameWidth"},
    {"tsDistortionCorrection", "sbFrameHeight"},
    {"tsOnvifEdge", "cxOnvifEdgeActive"},
    {"tsOnvifEdge", "cxOnvifConnectionlostOnly"},
    {"tsOnvifEdge", "cxOnvifEdgeAutoSync"},
    {"tsOnvifEdge", "sbOnvifEdgeTriggerTime"},
    {"tsOnvifEdge", "sbOnvifEdgeSyncSpeed"},
};

// What the operator does with the field: types a digit (and ends the edit with Return when told), clicks the
// box, moves the choice one item down, or steps the number or slider up.
void operatorEdits(QWidget* field, bool endTypedEdit)
{
    if (auto* box = qobject_cast<QComboBox*>(field)) {
        if (box->isEditable()) {
            QTest::keyClicks(box->lineEdit(), QStringLiteral("7"));
            return;
        }
        QTest::keyClick(box, box->currentIndex() + 1 < box->count() ? Qt::Key_Down : Qt::Key_Up);
        return;
    }
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
        QTest::keyClicks(line, QStringLiteral("7"));
        if (endTypedEdit) {
            QTest::keyClick(line, Qt::Key_Return);
        }
        return;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(field)) {
        button->click();
        return;
    }
    QTest::keyClick(field, Qt::Key_Up);
}

// A camera that shows every tab with every field enabled: a dome, dewarping, the perspective and edge
// recording on.
TDeviceSettings* everyTabCamera()
{
    TDeviceSettings* camera = detailCamera(1, "Onvif");
    camera->MatrixType->setText("Bosch OSRD");
    camera->DewarpingEnabled->setBool(true);
    camera->PerspectiveCorrectionEnabled->setBool(true);
    camera->PerspectiveCorrectionFrameWidth->setFloat(100);
    camera->PerspectiveCorrectionFrameHeight->setFloat(100);
    camera->SupportEdgeRecording->setBool(true);
    camera->OnvifEdgeActive->setBool(true);
    return camera;
}

class CameraDetailEditsTest : public CameraDetailViewTest, public ::testing::WithParamInterface<EditedField> {
protected:
    static void edit(QWidget* field) { operatorEdits(field, true); }
};

TEST_P(CameraDetailEditsTest, EveryFieldBoundByNameReportsTheOperatorsEdit)
{
    TDeviceSettings* camera = everyTabCamera();
    list.add(detailCamera(2, "Axis"));
    // Two lenses to choose from, as the lens library gives them (the fixture's view has none).
    dewarp().cbDewarpLensType->addItems({QStringLiteral("Lens A"), QStringLiteral("Lens B")});
    show(camera);

    const EditedField& row = GetParam();
    auto* page = view.findChild<QWidget*>(QString::fromLatin1(row.page));
    ASSERT_NE(page, nullptr) << row.page;
    ASSERT_GE(f().devicesTabs->indexOf(page), 0) << row.page << " is not shown";
    auto* field = page->findChild<QWidget*>(QString::fromLatin1(row.field));
    ASSERT_NE(field, nullptr) << row.field << " is not on " << row.page;
    f().devicesTabs->setCurrentWidget(page);
    ASSERT_TRUE(field->isEnabled()) << row.field;
    handler.calls.clear();

    edit(field);

    EXPECT_GE(handler.count("valueChanged"), 1U) << row.field;
    EXPECT_TRUE(view.isEdited()) << row.field;
}

INSTANTIATE_TEST_SUITE_P(Fields, CameraDetailEditsTest, ::testing::ValuesIn(kEditedFields),
                         [](const ::testing::TestParamInfo<EditedField>& info) {
                             return std::string(info.param.page) + "_" + info.param.field;
                         });

// The rows whose edits the page reports, as the fields the operator edits.
std::vector<EditedField> reportedRows()
{
    std::vector<EditedField> fields;
    for (const CameraFieldTable* table : kCameraFormTables) {
        const auto add = [&fields, table](const auto& rows) {
            for (const auto& row : rows) {
                if (row.report != camera_form::Report::apart) {
                    fields.push_back({table->page, row.widget});
                }
            }
        };
        add(table->switches);
        add(table->wholeNumbers);
        add(table->floats);
        add(table->reals);
        add(table->texts);
    }
    return fields;
}

INSTANTIATE_TEST_SUITE_P(TableRows, CameraDetailEditsTest, ::testing::ValuesIn(reportedRows()),
                         [](const ::testing::TestParamInfo<EditedField>& info) {
                             return std::string(info.param.page) + "_" + info.param.field;
                         });

// What the operator's edit of each field of a tab's table tells the page, written down field by field apart
// from the tables: an edited field marks the form changed at its first change; a typed one (the camera's
// endpoint) only once the edit typed into it ends; a field sent apart goes out on its own (the call named)
// and leaves the form unchanged. A row with another report than its field's, or whose widget name is not
// the field's, fails here.
struct ReportedField {
    const char* page;
    const char* field;
    camera_form::Report report;
    const char* call = "valueChanged";  // what is heard of the edit
};

using camera_form::Report;

const ReportedField kReportedFields[] = {
    {"tsGeneral", "edName", Report::edited},
    {"tsGeneral", "cbLocation", Report::edited},
    {"tsGeneral", "edAddress", Report::typed},
    {"tsGeneral", "edPort", Report::edited},
    {"tsGeneral", "edUserName", Report::edited},
    {"tsGeneral", "edPassword", Report::edited},
    {"tsGeneral", "edStreamPort", Report::edited},
    {"tsGeneral", "edRtspPort", Report::edited},
    {"tsGeneral", "edStreamProfile", Report::edited},
    {"tsGeneral", "edChannel", Report::edited},
    {"tsGeneral", "cbCodec", Report::edited},
    {"tsGeneral", "edMaxStorage", Report::edited},
    {"tsGeneral", "cbAngle", Report::edited},
    {"tsGeneral", "edEventAddress", Report::typed},
    {"tsGeneral", "edEventPort", Report::edited},
    {"tsGeneral", "edEventUrl", Report::typed},
    {"tsGeneral", "cxUseHttps", Report::edited},
    {"tsAdvanced", "cxAudio", Report::edited},
    {"tsAdvanced", "cxDewarpingEnabled", Report::edited},
    {"tsAdvanced", "cxRTSPOverTCP", Report::edited},
    {"tsAdvanced", "cxRTSPOverHTTPS", Report::edited},
    {"tsAdvanced", "cxFastConnect", Report::edited},
    {"tsAdvanced", "cxOnDemandStreaming", Report::edited},
    {"tsAdvanced", "cxFieldMode", Report::edited},
    {"tsAdvanced", "cxDeinterlace", Report::edited},
    {"tsAdvanced", "cxRtpTimestamps", Report::edited},
    {"tsAdvanced", "cxEventVideoOnly", Report::edited},
    {"tsAdvanced", "cxCameraVCA", Report::edited},
    {"tsAdvanced", "cxUseVideoSmoothing", Report::edited},
    {"tsAdvanced", "sbVideoDisplayBufferTime", Report::edited},
    {"tsPTZ", "cbDomeType", Report::edited},
    {"tsPTZ", "edDomeAddress", Report::edited},
    {"tsPTZ", "cbBaudRate", Report::edited},
    {"tsPTZ", "cxReverseControls", Report::edited},
    {"tsPTZ", "cbPresetType", Report::apart, "presetTypeChanged"},
    {"tsPTZ", "cbTimeoutAction", Report::apart, "timeoutActionChanged"},
    {"tsPTZ", "edHomePresetTimeout", Report::apart, "homePresetChanged"},
    {"tsPTZ", "cxContinuousPTZPolling", Report::apart, "pollingSwitched"},
    {"tsPTZ", "sbPTZPollingInterval", Report::apart, "pollingIntervalChanged"},
    {"tsDistortionCorrection", "cbPerspective", Report::edited},
    {"tsDistortionCorrection", "sbFrameWidth", Report::edited},
    {"tsDistortionCorrection", "sbFrameHeight", Report::edited},
    {"tsDewarp", "cbDewarpAlgorithm", Report::edited},
    {"tsDewarp", "cbDewarpLensType", Report::edited},
    {"tsOnvifEdge", "cxOnvifEdgeActive", Report::edited},
    {"tsOnvifEdge", "cxOnvifConnectionlostOnly", Report::edited},
    {"tsOnvifEdge", "cxOnvifEdgeAutoSync", Report::edited},
    {"tsOnvifEdge", "sbOnvifEdgeTriggerTime", Report::edited},
    {"tsOnvifEdge", "sbOnvifEdgeSyncSpeed", Report::edited},
};

class CameraFieldReportTest : public CameraDetailViewTest, public ::testing::WithParamInterface<ReportedField> {};

TEST_P(CameraFieldReportTest, TheOperatorsEditOfTheFieldFoundByNameIsReportedAsItsKindIs)
{
    show(everyTabCamera());
    dewarp().cbDewarpLensType->addItems({QStringLiteral("Lens A"), QStringLiteral("Lens B")});
    // The polling goes to the dome through the tab's own callbacks, which the controller installs.
    view.ptzTab().onPollingSwitch = [this] { handler.calls.emplace_back("pollingSwitched"); };
    view.ptzTab().onPollingInterval = [this] { handler.calls.emplace_back("pollingIntervalChanged"); };
    const ReportedField& row = GetParam();
    auto* page = view.findChild<QWidget*>(QString::fromLatin1(row.page));
    ASSERT_NE(page, nullptr) << row.page;
    auto* field = page->findChild<QWidget*>(QString::fromLatin1(row.field));
    ASSERT_NE(field, nullptr) << row.field << " is not on " << row.page;
    f().devicesTabs->setCurrentWidget(page);
    ASSERT_TRUE(field->isEnabled()) << row.field;
    handler.calls.clear();

    // The change alone, without the end of an edit typed in.
    operatorEdits(field, false);

    switch (row.report) {
    case Report::edited:
        EXPECT_GE(handler.count("valueChanged"), 1U);
        EXPECT_TRUE(view.isEdited());
        break;
    case Report::typed: {
        EXPECT_EQ(handler.count("valueChanged"), 0U) << "reported before the edit ended";
        EXPECT_FALSE(view.isEdited());
        auto* line = qobject_cast<QLineEdit*>(field);
        ASSERT_NE(line, nullptr);
        QTest::keyClick(line, Qt::Key_Return);
        EXPECT_GE(handler.count("valueChanged"), 1U) << "not reported at the end of the edit";
        EXPECT_TRUE(view.isEdited());
        break;
    }
    case Report::apart:
        EXPECT_GE(handler.count(row.call), 1U);
        EXPECT_EQ(handler.count("valueChanged"), 0U) << "reported as a change of the form";
        EXPECT_FALSE(view.isEdited());
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryTab, CameraFieldReportTest, ::testing::ValuesIn(kReportedFields),
                         [](const ::testing::TestParamInfo<ReportedField>& info) {
                             return std::string(info.param.page) + "_" + info.param.field;
                         });

class CameraTabTableTest : public CameraDetailViewTest, public ::testing::WithParamInterface<const CameraFieldTable*> {
protected:
    template <typename Widget, typename Value>
    void expectRows(const CameraFieldRows<Value>& rows, const char* kind)
    {
        const CameraFieldTable& table = *GetParam();
        auto* page = view.findChild<QWidget*>(QString::fromLatin1(table.page));
        ASSERT_NE(page, nullptr) << table.page;
        for (const CameraFormField<Value>& row : rows) {
            SCOPED_TRACE(row.widget);
            // A row whose widget is not on the tab, or is of another kind, would fill, read and report
            // nothing.
            auto* widget = page->findChild<QWidget*>(QString::fromLatin1(row.widget));
            ASSERT_NE(widget, nullptr) << "not on " << table.page;
            EXPECT_NE(qobject_cast<Widget*>(widget), nullptr) << "not a " << kind;
            // The key the save writes is the catalogue's name of the row's parameter.
            EXPECT_EQ(camera.findByName(row.key()), &row.parameter(camera));
            EXPECT_FALSE(row.key().empty());
        }
    }

    TDeviceSettings camera;
};

TEST_P(CameraTabTableTest, EveryRowNamesAWidgetOfItsTabAndACatalogueKey)
{
    const CameraFieldTable& table = *GetParam();
    expectRows<QAbstractButton>(table.switches, "button");
    expectRows<QSpinBox>(table.wholeNumbers, "spin box");
    expectRows<QSpinBox>(table.floats, "spin box");
    expectRows<QDoubleSpinBox>(table.reals, "spin box of reals");
    for (const CameraTextField& row : table.texts) {
        auto* widget = view.findChild<QWidget*>(QString::fromLatin1(row.widget));
        EXPECT_TRUE(qobject_cast<QLineEdit*>(widget) != nullptr || qobject_cast<QComboBox*>(widget) != nullptr)
            << row.widget << " is no line edit or choice list";
    }
    expectRows<QWidget>(table.texts, "widget");
}

TEST_F(CameraDetailViewTest, NoTwoRowsOfTheFormNameOneWidgetOrOneParameter)
{
    const TDeviceSettings camera;
    std::set<std::string> widgets;
    std::set<const vms_common::param::TKVParam*> parameters;
    for (const CameraFieldTable* table : kCameraFormTables) {
        const auto add = [&](const auto& rows) {
            for (const auto& row : rows) {
                EXPECT_TRUE(widgets.insert(row.widget).second) << row.widget;
                EXPECT_TRUE(parameters.insert(&row.parameter(camera)).second) << row.key();
            }
        };
        add(table->switches);
        add(table->wholeNumbers);
        add(table->floats);
        add(table->reals);
        add(table->texts);
    }
}

INSTANTIATE_TEST_SUITE_P(TabTables, CameraTabTableTest, ::testing::ValuesIn(kCameraFormTables),
                         [](const ::testing::TestParamInfo<const CameraFieldTable*>& info) {
                             return std::string(info.param->page);
                         });

TEST_F(CameraDetailViewTest, EdgeFieldsGoFromTheCameraToTheValuesByTheirRows)
{
    TDeviceSettings* camera = detailCamera(1, "Onvif");
    camera->SupportEdgeRecording->setBool(true);
    camera->OnvifEdgeActive->setBool(true);
    camera->OnvifTriggerOnConnectionlostOnly->setBool(true);
    camera->OnvifEdgeAutoSync->setBool(false);
    camera->OnvifEdgeTriggerTime->setInteger(42);
    camera->OnvifEdgeSyncSpeed->setFloat(3.5F);
    show(camera);
    const CameraFieldValues fields = view.values().fields;
    using camera_form::key;
    EXPECT_TRUE(fields.get<bool>(key<&TDeviceSettings::OnvifEdgeActive>()));
    EXPECT_TRUE(fields.get<bool>(key<&TDeviceSettings::OnvifTriggerOnConnectionlostOnly>()));
    EXPECT_FALSE(fields.get<bool>(key<&TDeviceSettings::OnvifEdgeAutoSync>()));
    EXPECT_TRUE(fields.has<bool>(key<&TDeviceSettings::OnvifEdgeAutoSync>()));
    EXPECT_EQ(fields.get<int>(key<&TDeviceSettings::OnvifEdgeTriggerTime>()), 42);
    EXPECT_DOUBLE_EQ(fields.get<double>(key<&TDeviceSettings::OnvifEdgeSyncSpeed>()), 3.5);
}

// A tab's own form stands on its page where the page's form left its place: above the spacer that keeps it
// at the top, or below the page's preview and its line; shown with the tab.
TEST_F(CameraDetailViewTest, EachTabsOwnFormStandsAtItsPlaceOnItsPage)
{
    TDeviceSettings* camera = detailCamera(1, "Onvif");
    camera->SupportEdgeRecording->setBool(true);
    camera->DewarpingEnabled->setBool(true);
    camera->MatrixType->setText("Pelco");
    show(camera);
    view.resize(1400, 900);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    struct OwnForm {
        QWidget* page;
        const char* settings;  // the own form's frame
        QLayout* layout;  // the page's layout it stands in
        int index;  // its place there
        QWidget* above;  // what stands right above it, or null at the top
        QWidget* first;  // its first field
    };
    for (const OwnForm& own :
         {OwnForm{f().tsGeneral, "frGeneralSettings", f().verticalLayout_frGeneral, 2, f().line, general().edName},
          OwnForm{f().tsAdvanced, "frAdvancedSettings", f().frSettings->layout(), 0, nullptr, advanced().cxAudio},
          OwnForm{f().tsDistortionCorrection, "frDostprtopmCorrectionSettings", f().verticalLayout_correction, 2,
                  f().line_5, correction().hsDistortionCorrection},
          OwnForm{f().tsPTZ, "frPTZSettings", f().verticalLayout_frPTZ, 2, f().line_3, ptz().cbDomeType},
          OwnForm{f().tsDewarp, "frDewarpSettingsContainer", f().verticalLayout_tsDewarp, 2, f().line_4,
                  dewarp().cbDewarpAlgorithm},
          OwnForm{f().tsOnvifEdge, "frOnvifSettings", f().frEdgeSettings->layout(), 0, nullptr,
                  edge().cxOnvifEdgeActive}}) {
        SCOPED_TRACE(own.settings);
        f().devicesTabs->setCurrentWidget(own.page);
        QWidget* settings = own.page->findChild<QWidget*>(QString::fromLatin1(own.settings));
        ASSERT_NE(settings, nullptr);
        EXPECT_EQ(settings->parentWidget(), own.layout->parentWidget());
        EXPECT_EQ(own.layout->indexOf(settings), own.index);
        EXPECT_TRUE(own.first->isVisible());
        if (own.above == nullptr) {
            EXPECT_LT(settings->geometry().top(), own.layout->parentWidget()->height() / 2);
        } else {
            EXPECT_GE(settings->geometry().top(), own.above->geometry().bottom());
        }
    }
}

// The keyboard runs through the general page from the name, and through the PTZ page from the dome's protocol
// and its other settings to the dome's address, the settings that follow it and the preset table, and on to
// the tab row: across the tabs' own forms as through the one form the page had.
TEST_F(CameraDetailViewTest, TheTabOrderOfEachPageRunsAsTheOneFormHadIt)
{
    struct PageOrder {
        QWidget* page;
        std::vector<std::string> order;
    };
    const PageOrder pages[] = {
        {f().tsGeneral,
         {"edName", "cbLocation", "edAddress", "edPort", "edUserName", "edPassword", "edStreamPort", "btDeviceSettings",
          "cbDeviceType", "edChannel", "cbCodec", "cbAngle", "edStreamProfile"}},
        {f().tsPTZ,
         {"cbDomeType", "cbPresetType", "cbTimeoutAction", "cbHomePreset", "cxContinuousPTZPolling",
          "sbPTZPollingInterval", "btGoToPreset", "btSetPreset", "edDomeAddress", "cbBaudRate", "cbPTZDevice",
          "edHomePresetTimeout", "cxReverseControls", "pgPresets", "devicesTabs"}},
    };
    for (const PageOrder& page : pages) {
        f().devicesTabs->setCurrentWidget(page.page);
        // Each field is followed by the next one the keyboard stops at on the page: not its own inner
        // widgets, nothing hidden with another page.
        for (size_t i = 0; i + 1 < page.order.size(); ++i) {
            auto* field = view.findChild<QWidget*>(QString::fromStdString(page.order[i]));
            ASSERT_NE(field, nullptr) << page.order[i];
            QWidget* next = field->nextInFocusChain();
            while (next != field && (field->isAncestorOf(next) || (next->focusPolicy() & Qt::TabFocus) == 0 ||
                                     !next->isVisibleTo(&view))) {
                next = next->nextInFocusChain();
            }
            EXPECT_EQ(next->objectName().toStdString(), page.order[i + 1]) << "after " << page.order[i];
        }
    }
}

}  // namespace
