// The analytics editor's views offscreen over recording controllers: the rule-set list (order, selection by
// file name, the active rule set's rule, what reaches the camera in setup mode), the settings view (where the
// analysis runs, enabling without video, what is stored at once), the editor view (combo data, kinds, the
// video status, each widget's controller call), the search tab's dialog, and one contract table per form.
#include "client/setup/analytics/vca/pelmar_vca_ctrl.h"
#include "client/setup/analytics/vca/pelmar_vca_view.h"
#include "client/setup/analytics/vca/vca_edit_dialog.h"
#include "client/setup/analytics/vca/vca_rule_sets_view.h"
#include "client/setup/analytics/vca/vca_settings_view.h"
#include "client/viewer/panels/panel_status_display.h"
#include "client/viewer/panels/viewer_panel_vca.h"
#include "client/widgets/controls/custom_label.h"
#include "common/model/environment/client_environment.h"
#include "tests/setup_analytics/vca_editor_test_support.h"
#include "tests/widgets/widgets_test_support.h"

#include "ui_pelmar_vca_view.h"
#include "ui_vca_edit_dialog.h"
#include "ui_vca_rule_sets_view.h"
#include "ui_vca_settings_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vca_editor_views_test {

using namespace vca_editor_test;

std::vector<std::pair<std::string, std::string>> comboItems(const QComboBox* combo)
{
    std::vector<std::pair<std::string, std::string>> items;
    for (int i = 0; i < combo->count(); ++i) {
        items.emplace_back(combo->itemData(i).toString().toStdString(), combo->itemText(i).toStdString());
    }
    return items;
}

class VcaEditorSetupMode {
public:
    explicit VcaEditorSetupMode(bool on) { vms_common::kova_core_client::ClientEnvironment::instance().setupMode = on; }
    ~VcaEditorSetupMode() { vms_common::kova_core_client::ClientEnvironment::instance().setupMode = false; }
    VcaEditorSetupMode(const VcaEditorSetupMode&) = delete;
    VcaEditorSetupMode& operator=(const VcaEditorSetupMode&) = delete;
};

// A rule-set list over a recording controller holding rule sets b, a and c.
class VcaRuleSetsViewTest : public ::testing::Test, protected widgets_test::WithApp {
protected:
    void SetUp() override
    {
        for (const char* name : {"b", "a", "c"}) {
            objects.ruleSets.add(namedRuleSet(name));
        }
        objects.ruleSets.current = 0;  // b
        objects.settings.enabled = true;
        view = std::make_unique<RuleSetsView>();
        view->setRuleSets(&objects);
        view->bindObjects(&objects);
        view->videoOk = true;
    }
    void TearDown() override
    {
        objects.ruleSets.removeView(view.get());
        objects.settings.removeView(view.get());
    }
    const std::string& fileOf(int index) const { return objects.ruleSets.items[size_t(index)].fileName; }
    void refresh()
    {
        objects.settings.notifyViews();
        objects.ruleSets.notifyViews();
    }

    RecordingVcaObjects objects;
    std::unique_ptr<RuleSetsView> view;
};

TEST_F(VcaRuleSetsViewTest, RuleSetsAreListedByNameWithTheirFileNamesAndFollowTheCurrentOne)
{
    refresh();
    const QComboBox* combo = view->form().cbRuleSet;
    const std::vector<std::pair<std::string, std::string>> expected = {
        {fileOf(1), "a"}, {fileOf(0), "b"}, {fileOf(2), "c"}};
    EXPECT_EQ(comboItems(combo), expected);
    EXPECT_EQ(combo->currentText(), "b");
    EXPECT_EQ(combo->maxVisibleItems(), 30);
    // A refresh is no choice of the operator: nothing is selected through the controller.
    EXPECT_TRUE(objects.calls.empty());

    objects.ruleSets.current = 2;
    objects.ruleSets.notifyViews();
    EXPECT_EQ(combo->currentText(), "c");
    EXPECT_TRUE(objects.calls.empty());

    // The operator's choice reaches the controller by file name.
    view->form().cbRuleSet->setCurrentIndex(0);
    EXPECT_EQ(objects.calls, std::vector<std::string>{"selectRuleSet " + fileOf(1)});

    // Without a current rule set the first entry becomes the choice.
    objects.calls.clear();
    objects.ruleSets.current = -1;
    objects.ruleSets.notifyViews();
    EXPECT_EQ(objects.calls, std::vector<std::string>{"selectRuleSet " + fileOf(1)});
}

TEST_F(VcaRuleSetsViewTest, TheActiveRuleSetCannotBeDeletedOrEdited)
{
    struct Case {
        bool setupMode;
        int current;
        bool deletable;
        bool editVisible;
        bool warning;
    };
    const std::vector<Case> cases = {
        {false, 0, false, true, true},
        {false, 1, true, true, false},
        {true, 0, false, false, false},
        {true, 2, true, false, false},
    };
    for (const Case& c : cases) {
        VcaEditorSetupMode mode(c.setupMode);
        objects.settings.activeRuleSet = fileOf(0);
        objects.ruleSets.current = c.current;
        view->show();
        refresh();
        const auto& form = view->form();
        EXPECT_EQ(form.btDelete->isEnabled(), c.deletable) << c.setupMode << c.current;
        EXPECT_EQ(form.btFineTune->isEnabled(), c.deletable) << c.setupMode << c.current;
        EXPECT_EQ(form.btFineTune->isVisible(), c.editVisible) << c.setupMode << c.current;
        EXPECT_EQ(form.warning->isVisible(), c.warning) << c.setupMode << c.current;
        EXPECT_EQ(form.warning->text(), "Cannot edit active rule set");
        EXPECT_TRUE(form.btCopy->isEnabled());
        EXPECT_TRUE(form.btRename->isEnabled());
    }
}

TEST_F(VcaRuleSetsViewTest, WithoutVideoOrAnalysisTheListIsDisabled)
{
    refresh();
    EXPECT_TRUE(view->isEnabled());
    view->videoOk = false;
    refresh();
    EXPECT_FALSE(view->isEnabled());
    view->videoOk = true;
    objects.settings.enabled = false;
    refresh();
    EXPECT_FALSE(view->isEnabled());
}

TEST_F(VcaRuleSetsViewTest, OnlyADeletionReachesTheCameraAtOnceInSetupMode)
{
    refresh();
    struct Case {
        QPushButton* button;
        const char* call;
    };
    const auto& form = view->form();
    const std::vector<Case> cases = {{form.btAdd, "addRuleSet"},
                                     {form.btDelete, "deleteRuleSet"},
                                     {form.btCopy, "copyRuleSet"},
                                     {form.btRename, "renameRuleSet"}};
    for (bool setupMode : {true, false}) {
        VcaEditorSetupMode mode(setupMode);
        for (const Case& c : cases) {
            objects.calls.clear();
            c.button->click();
            std::vector<std::string> expected = {c.call};
            if (!setupMode || std::string(c.call) == "deleteRuleSet") {
                expected.push_back("saveRuleSets");
            }
            EXPECT_EQ(objects.calls, expected) << setupMode << c.call;
            // A refused operation writes nothing.
            objects.calls.clear();
            objects.answer = false;
            c.button->click();
            EXPECT_EQ(objects.calls, std::vector<std::string>{c.call});
            objects.answer = true;
        }
    }
    int edits = 0;
    view->editCallback = [&] { ++edits; };
    objects.calls.clear();
    form.btFineTune->click();
    EXPECT_EQ(edits, 1);
    EXPECT_TRUE(objects.calls.empty());
}

// The settings view over a recording controller.
class VcaSettingsViewTest : public ::testing::Test, protected widgets_test::WithApp {
protected:
    void SetUp() override
    {
        for (const char* name : {"b", "a"}) {
            objects.ruleSets.add(namedRuleSet(name));
        }
        view = std::make_unique<VcaSettingsView>();
        view->setRuleSets(&objects);
        view->bindObjects(&objects);
    }
    void TearDown() override
    {
        for (GenericModel* model :
             {static_cast<GenericModel*>(&objects.ruleSets), static_cast<GenericModel*>(&objects.settings)}) {
            model->removeView(view.get());
            model->removeView(view->ruleSetsView());
        }
    }

    RecordingVcaObjects objects;
    std::unique_ptr<VcaSettingsView> view;
};

TEST_F(VcaSettingsViewTest, ShowsTheSettingsAndReadsThemBack)
{
    objects.settings.enabled = true;
    objects.settings.edgeVcaEnabled = true;
    objects.settings.showAlarms = true;
    objects.settings.framerateFactor = 4;
    objects.settings.activeRuleSet = objects.ruleSets.items[1].fileName;
    objects.ruleSets.notifyViews();
    objects.settings.notifyViews();
    const auto& form = view->form();
    EXPECT_EQ(form.leQuiroType->text(), "Edge-based");
    EXPECT_EQ(form.cbActiveRuleSet->currentText(), "a");
    EXPECT_EQ(form.sbAlgorithmFramerate->value(), 4);
    // Programmatic changes stored nothing.
    EXPECT_TRUE(objects.calls.empty());

    vms_common::kova_core::PelmarVcaSettings read;
    view->readSettings(read);
    EXPECT_TRUE(read.enabled);
    EXPECT_TRUE(read.edgeVcaEnabled);
    EXPECT_TRUE(read.showAlarms);
    EXPECT_FALSE(read.showDetectedObjects);
    EXPECT_EQ(read.framerateFactor, 4);
    EXPECT_EQ(read.activeRuleSet, objects.ruleSets.items[1].fileName);

    objects.settings.edgeVcaEnabled = false;
    objects.settings.notifyViews();
    EXPECT_EQ(form.leQuiroType->text(), "Advanced Server-based");
    view->readSettings(read);
    EXPECT_FALSE(read.edgeVcaEnabled);
}

TEST_F(VcaSettingsViewTest, OperatorChangesAreStoredAtOnce)
{
    view->setVideoOk(true);
    // As the controller does after the switch: the settings come back with analysis on.
    objects.settings.enabled = true;
    objects.settings.notifyViews();
    objects.ruleSets.notifyViews();
    const auto& form = view->form();
    form.cbEnabled->click();
    form.showDetectedObjects->click();
    form.showAlarms->click();
    form.sbAlgorithmFramerate->setValue(7);
    EXPECT_EQ(objects.calls, std::vector<std::string>(4, "applySettings"));
    objects.calls.clear();
    // A programmatic choice of the active rule set stores nothing; the operator's does.
    form.cbActiveRuleSet->setCurrentIndex(1);
    EXPECT_TRUE(objects.calls.empty());
    QTest::keyClick(form.cbActiveRuleSet, Qt::Key_Up);
    EXPECT_EQ(objects.calls, std::vector<std::string>{"applySettings"});
}

TEST_F(VcaSettingsViewTest, WithoutVideoTheSwitchAndTheRuleSetsAreDisabled)
{
    objects.settings.enabled = true;
    objects.ruleSets.notifyViews();
    objects.settings.notifyViews();
    const auto& form = view->form();
    view->setVideoOk(false);
    EXPECT_FALSE(form.cbEnabled->isEnabled());
    EXPECT_FALSE(form.cbActiveRuleSet->isEnabled());
    objects.settings.notifyViews();
    EXPECT_FALSE(view->ruleSetsView()->isEnabled());
    view->setVideoOk(true);
    objects.settings.notifyViews();
    EXPECT_TRUE(form.cbEnabled->isEnabled());
    EXPECT_TRUE(form.cbActiveRuleSet->isEnabled());
    EXPECT_TRUE(form.wiSettings->isEnabled());
    EXPECT_TRUE(view->ruleSetsView()->isEnabled());
    // Analysis off disables its settings.
    objects.settings.enabled = false;
    objects.settings.notifyViews();
    EXPECT_FALSE(form.wiSettings->isEnabled());
}

// The editor view over the real controller, in a page as the setup tab gives it.
class VcaEditorViewTest : public ::testing::Test, protected widgets_test::WithApp {
protected:
    void SetUp() override
    {
        page.setLayout(new QVBoxLayout);
        ctrl.init(&page, false);
        view = ctrl.view();
        ASSERT_NE(view, nullptr);
    }
    void give(const PelmarVcaModel& ruleSet)
    {
        ctrl.ruleSets().add(ruleSet);
        ctrl.settings().enabled = true;
        ctrl.settings().notifyViews();
        ctrl.ruleSets().notifyViews();
        view->handleVideoStatus("CameraNormal");
    }
    PelmarVcaModel& current() { return ctrl.ruleSets().items.at(size_t(ctrl.ruleSets().current)); }

    PelmarVcaCtrl ctrl;
    QWidget page;
    PelmarVcaView* view = nullptr;
};

TEST_F(VcaEditorViewTest, BeforeAnyModelTheToolsAreOffAndTheSettingsHidden)
{
    page.show();
    const auto& form = view->form();
    EXPECT_FALSE(form.toolbar->isEnabled());
    EXPECT_FALSE(form.settingsTop->isVisible());
    EXPECT_FALSE(form.settingsBottom->isVisible());
    EXPECT_TRUE(form.frAdvanced->isHidden());
    EXPECT_TRUE(form.hideAdvanced->isHidden());
    EXPECT_FALSE(form.showAdvanced->isHidden());
    EXPECT_TRUE(form.frEnableSettings->isVisible());
    EXPECT_EQ(view->previewPanel()->parentWidget(), form.wiPanel);
    EXPECT_EQ(view->settingsView().parentWidget(), form.frEnableSettings);
    form.showAdvanced->click();
    EXPECT_FALSE(form.frAdvanced->isHidden());
    EXPECT_FALSE(form.hideAdvanced->isHidden());
    EXPECT_TRUE(form.showAdvanced->isHidden());
    form.hideAdvanced->click();
    EXPECT_TRUE(form.frAdvanced->isHidden());
    EXPECT_FALSE(form.showAdvanced->isHidden());
}

TEST_F(VcaEditorViewTest, TheFixedCombosCarryTheirData)
{
    const auto& form = view->form();
    using Items = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(comboItems(form.cbTriggerPoint), (Items{{"center", "Center of gravity"}, {"bottom", "Bottom center"}}));
    EXPECT_EQ(comboItems(form.cbIgnoreLineType), (Items{{"touch", "Touch"}, {"cover", "Completely cover"}}));
    EXPECT_EQ(comboItems(form.cbRuleTriggerOrder), (Items{{"disabled", "No order"},
                                                          {"forward", "Forward (1,2..)"},
                                                          {"reverse", "Reverse (4,3..)"},
                                                          {"both", "Forward or Reverse"},
                                                          {"all", "Any order"}}));
    PelmarVcaModel lines = namedRuleSet("lines", "line");
    lines.setLineCount(1, true);
    give(lines);
    EXPECT_EQ(comboItems(form.cbTriggerMode), (Items{{"touch", "Touch"},
                                                     {"pass clockwise", "Pass clockwise"},
                                                     {"pass counter clockwise", "Pass counter clockwise"},
                                                     {"both", "Pass in any direction"}}));
    PelmarVcaModel zones = namedRuleSet("zones", "zone");
    zones.setZoneCount(1, true);
    zones.zones[0].shapeTrigger = "tpinside";
    zones.zones[0].triggerPoint = "bottom";
    give(zones);
    EXPECT_EQ(comboItems(form.cbTriggerMode), (Items{{"touch", "Touch"},
                                                     {"inside", "Inside"},
                                                     {"tpinside", "TP Inside"},
                                                     {"enter", "Enter"},
                                                     {"exit", "Exit"}}));
    // The selected zone's values are shown by data.
    EXPECT_EQ(form.cbTriggerMode->currentData().toString(), "tpinside");
    EXPECT_EQ(form.cbTriggerPoint->currentData().toString(), "bottom");
}

TEST_F(VcaEditorViewTest, TheVideoStatusGatesTheEditing)
{
    PelmarVcaModel zones = namedRuleSet("zones", "zone");
    zones.setZoneCount(1, true);
    give(zones);
    page.show();
    const auto& form = view->form();
    const auto& settings = view->settingsView().form();
    struct Case {
        const char* status;
        bool video;
    };
    for (const Case& c :
         {Case{"CameraNormal", true}, Case{"NoVideo", false}, Case{"Recording", true}, Case{"ConnectionLost", false},
          Case{"CameraNormal", true}, Case{"ServerConnectionLost", false}}) {
        // The panel's own status callback, as it calls it.
        ASSERT_TRUE(view->previewPanel()->statusDisplay().onShownStatusChanged);
        view->previewPanel()->statusDisplay().onShownStatusChanged(c.status);
        ctrl.settings().notifyViews();
        EXPECT_EQ(view->videoOk(), c.video) << c.status;
        EXPECT_EQ(form.toolbar->isEnabled(), c.video) << c.status;
        EXPECT_EQ(form.settingsTop->isEnabled(), c.video) << c.status;
        EXPECT_EQ(form.settingsBottom->isEnabled(), c.video) << c.status;
        EXPECT_EQ(settings.cbEnabled->isEnabled(), c.video) << c.status;
        EXPECT_EQ(view->settingsView().ruleSetsView()->isEnabled(), c.video) << c.status;
    }
    // Analysis off: nothing to edit, video or not.
    view->previewPanel()->statusDisplay().onShownStatusChanged("CameraNormal");
    ctrl.settings().enabled = false;
    ctrl.settings().notifyViews();
    EXPECT_FALSE(form.toolbar->isEnabled());
    EXPECT_FALSE(form.settingsTop->isEnabled());
    EXPECT_FALSE(form.settingsBottom->isEnabled());
}

TEST_F(VcaEditorViewTest, KindsAndSelectionsShowTheirWidgets)
{
    page.show();
    const auto& form = view->form();
    PelmarVcaModel multi = namedRuleSet("multi", "multiline");
    multi.triggerType = "forward";
    multi.setLineCount(1, true);
    multi.selectedKind = "multiline";
    give(multi);
    EXPECT_TRUE(form.pbVCALines->isChecked());
    EXPECT_TRUE(form.wiTriggerOrder->isVisible());
    EXPECT_FALSE(form.wiDetectDelay->isVisible());
    EXPECT_FALSE(form.wiTriggerMode->isVisible());
    EXPECT_TRUE(form.wiProperties->isVisible());
    EXPECT_TRUE(form.pbIgnoreLine->isVisible());
    EXPECT_EQ(form.pbAdd->property("vcaType").toString(), "multiline");
    EXPECT_EQ(form.cbRuleTriggerOrder->currentData().toString(), "forward");

    // The perspective box selected: no shape settings, nothing to delete.
    ctrl.selectObject("perspective", 0);
    EXPECT_FALSE(form.settingsBottom->isVisible());
    EXPECT_FALSE(form.pbDelete->isEnabled());
    ctrl.selectObject("multiline", 0);
    EXPECT_TRUE(form.settingsBottom->isVisible());
    EXPECT_TRUE(form.pbDelete->isEnabled());

    PelmarVcaModel left = namedRuleSet("left", "leftobject");
    left.setLeftObjectZoneCount(8, true);
    left.setIgnoreLineCount(2, false);
    give(left);
    EXPECT_TRUE(form.pbVCALeftObject->isChecked());
    EXPECT_FALSE(form.pbIgnoreLine->isVisible());
    EXPECT_TRUE(form.wiDetectDelay->isVisible());
    EXPECT_FALSE(form.wiTriggerOrder->isVisible());
    EXPECT_FALSE(form.pbAdd->isEnabled());
    EXPECT_FALSE(form.pbIgnoreLine->isEnabled());
    EXPECT_EQ(form.pbAdd->property("vcaType").toString(), "leftobject");
}

TEST_F(VcaEditorViewTest, EveryWidgetMakesItsControllerCall)
{
    RecordingVcaObjects objects;
    PelmarVcaModel zones = namedRuleSet("r", "zone");
    zones.setZoneCount(1, true);
    objects.ruleSets.add(zones);
    objects.settings.enabled = true;
    view->setVcaObjects(&objects);
    objects.settings.notifyViews();
    objects.ruleSets.notifyViews();
    view->handleVideoStatus("CameraNormal");
    objects.calls.clear();
    const auto& form = view->form();
    struct Case {
        const char* what;
        std::function<void()> act;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {"pbAdd", [&] { form.pbAdd->click(); }, {"addObject"}},
        {"pbIgnoreLine", [&] { form.pbIgnoreLine->click(); }, {"addIgnoreObject"}},
        {"pbDelete", [&] { form.pbDelete->click(); }, {"removeSelectedObject"}},
        {"pbPerspective", [&] { form.pbPerspective->click(); }, {"togglePerspective"}},
        {"pbMinObjectSize", [&] { form.pbMinObjectSize->click(); }, {"toggleMinObjectSize"}},
        {"pbMaxObjectSize", [&] { form.pbMaxObjectSize->click(); }, {"toggleMaxObjectSize"}},
        {"leEventText", [&] { form.leEventText->setText("x"); }, {"updateSelectedObject"}},
        {"sbMinObjectSize", [&] { form.sbMinObjectSize->setValue(5); }, {"updateSelectedObject"}},
        {"sbMaxObjectSize", [&] { form.sbMaxObjectSize->setValue(5); }, {"updateSelectedObject"}},
        {"dsbDetectDelay", [&] { form.dsbDetectDelay->setValue(5); }, {"updateSelectedObject"}},
        {"dsbIgnoreLineIgnoreTime", [&] { form.dsbIgnoreLineIgnoreTime->setValue(5); }, {"updateSelectedObject"}},
        {"cbTriggerPoint", [&] { QTest::keyClick(form.cbTriggerPoint, Qt::Key_Down); }, {"updateSelectedObject"}},
        {"cbIgnoreLineType", [&] { QTest::keyClick(form.cbIgnoreLineType, Qt::Key_Down); }, {"updateSelectedObject"}},
        {"sbMaxEventDuration", [&] { form.sbMaxEventDuration->setValue(60); }, {"applyViewSettings"}},
        {"dsbGlueTime", [&] { form.dsbGlueTime->setValue(2); }, {"applyViewSettings"}},
        {"dsbObjectLifeTime", [&] { form.dsbObjectLifeTime->setValue(2); }, {"applyViewSettings"}},
        {"cbRuleTriggerOrder", [&] { QTest::keyClick(form.cbRuleTriggerOrder, Qt::Key_Down); }, {"applyViewSettings"}},
        {"pbVCALines multi", [&] { form.pbVCALines->click(); }, {"setRuleSetType multiline"}},
        {"pbVCAZones multi", [&] { form.pbVCAZones->click(); }, {"setRuleSetType multizone"}},
        {"pbVCALeftObject", [&] { form.pbVCALeftObject->click(); }, {"setRuleSetType leftobject"}},
        {"cbRuleTriggerOrder back",
         [&] { QTest::keyClick(form.cbRuleTriggerOrder, Qt::Key_Up); },
         {"applyViewSettings"}},
        {"pbVCALines", [&] { form.pbVCALines->click(); }, {"setRuleSetType line"}},
        {"pbVCAZones", [&] { form.pbVCAZones->click(); }, {"setRuleSetType zone"}},
    };
    for (const Case& c : cases) {
        objects.calls.clear();
        c.act();
        EXPECT_EQ(objects.calls, c.calls) << c.what;
    }
    // The trigger modes fill when a selection is shown; an operator's pick is an update.
    objects.ruleSets.notifyViews();
    objects.calls.clear();
    QTest::keyClick(form.cbTriggerMode, Qt::Key_Down);
    EXPECT_EQ(objects.calls, std::vector<std::string>{"updateSelectedObject"});
    view->setVcaObjects(&ctrl);
}

TEST_F(VcaEditorViewTest, ChangingOnlyTheEventDurationStoresIt)
{
    PelmarVcaModel zones = namedRuleSet("zones", "multizone");
    zones.triggerType = "all";
    zones.setZoneCount(2, true);
    give(zones);
    PelmarVcaModel before = current();
    view->form().sbMaxEventDuration->setValue(1200);
    EXPECT_EQ(current().maxEventDuration, 1200);
    before.maxEventDuration = 1200;
    EXPECT_EQ(current(), before);
    // "No order" on a multi-zone rule set stores the order and makes it a zone rule set.
    QComboBox* order = view->form().cbRuleTriggerOrder;
    QTest::keyClick(order, Qt::Key_Home);
    EXPECT_EQ(current().triggerType, "disabled");
    EXPECT_EQ(current().ruleSetType, "zone");
}

TEST(VcaEditorDialog, SaveIsOffAtStartAndOnAfterTheFirstChange)
{
    widgets_test::app();
    PelmarVcaDialog dialog;
    PelmarVcaCtrl ctrl;
    ctrl.init(dialog.contentWidget(), true);
    ctrl.onChanged = [&] {
        if (dialog.isVisible()) {
            dialog.setSaveEnabled(true);
        }
    };
    ctrl.ruleSets().add(namedRuleSet("r", "zone"));
    EXPECT_FALSE(ctrl.view()->form().frEnableSettings->isVisibleTo(ctrl.view()));
    EXPECT_EQ(ctrl.view()->parentWidget(), dialog.contentWidget());
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
    bool offAtStart = true;
    bool onAfterChange = false;
    dialog.setSaveEnabled(true);
    answerNextModal([&](QWidget* modal) {
        ASSERT_EQ(modal, &dialog);
        offAtStart = !dialog.form().btSave->isEnabled();
        ctrl.togglePerspective();
        onAfterChange = dialog.form().btSave->isEnabled();
        dialog.form().btSave->click();
    });
    EXPECT_TRUE(dialog.edit());
    EXPECT_TRUE(offAtStart);
    EXPECT_TRUE(onAfterChange);
    answerNextModal([&](QWidget*) { dialog.form().btCancel->click(); });
    EXPECT_FALSE(dialog.edit());
    EXPECT_FALSE(dialog.form().btSave->isEnabled());
}

// ---- One contract table per form: class, and what the form gives the widget.

struct VcaFormCase {
    const char* name;
    const char* className;
    std::function<void(QWidget*)> check;
};

void checkVcaForm(QWidget* root, const std::vector<VcaFormCase>& cases)
{
    for (const VcaFormCase& c : cases) {
        QWidget* widget = root->objectName() == c.name ? root : root->findChild<QWidget*>(c.name);
        ASSERT_NE(widget, nullptr) << c.name;
        EXPECT_TRUE(widget->inherits(c.className)) << c.name << " is " << widget->metaObject()->className();
        if (c.check) {
            c.check(widget);
        }
    }
}

template <typename W>
std::function<void(QWidget*)> as(std::function<void(W*)> check)
{
    return [check](QWidget* widget) { check(qobject_cast<W*>(widget)); };
}

std::function<void(QWidget*)> tool(bool checkable, const char* tip)
{
    return as<QPushButton>([checkable, tip](QPushButton* b) {
        EXPECT_EQ(b->property("buttonType").toString(), "tool") << tip;
        EXPECT_EQ(b->isCheckable(), checkable) << tip;
        EXPECT_EQ(b->toolTip(), tip);
        EXPECT_GE(b->minimumWidth(), 47) << tip;
        EXPECT_GE(b->minimumHeight(), 47) << tip;
        EXPECT_TRUE(b->text().isEmpty()) << tip;
    });
}

TEST(VcaEditorForms, EditorViewForm)
{
    widgets_test::app();
    QWidget form;
    Ui_PelmarVcaView ui;
    ui.setupUi(&form);
    checkVcaForm(&form,
                 {
                     {"PelmarVcaView", "QWidget", [](QWidget* w) { EXPECT_EQ(w->size(), QSize(822, 942)); }},
                     {"toolbar", "QFrame",
                      [](QWidget* w) {
                          EXPECT_EQ(w->minimumWidth(), 55);
                          EXPECT_EQ(w->maximumWidth(), 55);
                      }},
                     {"pbAdd", "QPushButton",
                      [](QWidget* w) {
                          tool(false, "Add shape")(w);
                          EXPECT_EQ(w->property("vcaType").toString(), "line");
                      }},
                     {"pbIgnoreLine", "QPushButton", tool(false, "Add ignore line")},
                     {"pbDelete", "QPushButton",
                      [](QWidget* w) {
                          tool(false, "Remove selected shape")(w);
                          EXPECT_EQ(w->maximumSize(), QSize(47, 47));
                      }},
                     {"line_3", "QFrame", nullptr},
                     {"pbPerspective", "QPushButton", tool(true, "Perspective")},
                     {"pbMinObjectSize", "QPushButton", tool(true, "Minimum object size filter")},
                     {"pbMaxObjectSize", "QPushButton", tool(true, "Maximum object size filter")},
                     {"wiPanel", "QFrame", [](QWidget* w) { EXPECT_NE(w->layout(), nullptr); }},
                     {"scrollArea_2", "QScrollArea",
                      [](QWidget* w) {
                          auto* area = qobject_cast<QScrollArea*>(w);
                          EXPECT_TRUE(area->widgetResizable());
                          EXPECT_EQ(area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
                          // As wide as a rule's settings need: 320 to 400 pixels.
                          EXPECT_EQ(w->minimumWidth(), 320);
                          EXPECT_EQ(w->maximumWidth(), 400);
                      }},
                     {"settingsFrame", "QFrame", nullptr},
                     {"frEnableSettings", "QFrame", [](QWidget* w) { EXPECT_NE(w->layout(), nullptr); }},
                     {"settingsTop", "QFrame", nullptr},
                     {"header", "QLabel", as<QLabel>([](QLabel* l) {
                          EXPECT_EQ(l->text(), "Rule settings");
                          EXPECT_EQ(l->property("frameType").toString(), "headerBorderTop");
                      })},
                     {"wiRuleSettings", "QWidget", nullptr},
                     {"frAdvanced", "QFrame", nullptr},
                     {"dsbGlueTime", "QDoubleSpinBox", as<QDoubleSpinBox>([](QDoubleSpinBox* s) {
                          EXPECT_EQ(s->suffix(), "s");
                          EXPECT_DOUBLE_EQ(s->maximum(), 99.99);
                      })},
                     {"sbMaxEventDuration", "QSpinBox", as<QSpinBox>([](QSpinBox* s) {
                          EXPECT_EQ(s->suffix(), "s");
                          EXPECT_EQ(s->minimum(), 0);
                          EXPECT_EQ(s->maximum(), 3600);
                      })},
                     {"dsbObjectLifeTime", "QDoubleSpinBox",
                      as<QDoubleSpinBox>([](QDoubleSpinBox* s) { EXPECT_DOUBLE_EQ(s->maximum(), 99.99); })},
                     {"laGlueEvents", "QLabel", nullptr},
                     {"laMaxEventDuration", "QLabel", nullptr},
                     {"laObjectLifeTime", "QLabel", nullptr},
                     {"hideAdvanced", "QPushButton",
                      as<QPushButton>([](QPushButton* b) { EXPECT_EQ(b->text(), "Hide advanced"); })},
                     {"showAdvanced", "QPushButton",
                      as<QPushButton>([](QPushButton* b) { EXPECT_EQ(b->text(), "Show advanced"); })},
                     {"wiTriggerOrder", "QWidget", nullptr},
                     {"laTriggerOrder", "QLabel", nullptr},
                     {"cbRuleTriggerOrder", "QComboBox", as<QComboBox>([](QComboBox* c) { EXPECT_EQ(c->count(), 0); })},
                     {"frTabButtons", "QFrame", nullptr},
                     {"pbVCALines", "QPushButton", as<QPushButton>([](QPushButton* b) {
                          EXPECT_TRUE(b->isChecked());
                          EXPECT_TRUE(b->autoExclusive());
                          EXPECT_EQ(b->toolTip(), "Lines");
                      })},
                     {"pbVCAZones", "QPushButton", as<QPushButton>([](QPushButton* b) {
                          EXPECT_FALSE(b->isChecked());
                          EXPECT_EQ(b->toolTip(), "Zones");
                      })},
                     {"pbVCALeftObject", "QPushButton",
                      as<QPushButton>([](QPushButton* b) { EXPECT_EQ(b->toolTip(), "Left Behind"); })},
                     {"settingsBottom", "QFrame", nullptr},
                     {"header2", "QLabel", as<QLabel>([](QLabel* l) { EXPECT_EQ(l->text(), "Shape Settings"); })},
                     {"wiProperties", "QWidget", nullptr},
                     {"wiDetectDelay", "QWidget", nullptr},
                     {"laDetectDelay", "QLabel", nullptr},
                     {"dsbDetectDelay", "QDoubleSpinBox", as<QDoubleSpinBox>([](QDoubleSpinBox* s) {
                          EXPECT_EQ(s->suffix(), " Seconds");
                          EXPECT_DOUBLE_EQ(s->maximum(), 3600);
                      })},
                     {"wiTriggerMode", "QWidget", nullptr},
                     {"laTriggerMode", "QLabel", nullptr},
                     {"cbTriggerMode", "QComboBox", nullptr},
                     {"laTriggerPoint", "QLabel", nullptr},
                     {"cbTriggerPoint", "QComboBox", nullptr},
                     {"laEventText", "QLabel", nullptr},
                     {"leEventText", "QLineEdit", nullptr},
                     {"laMinObjectSize", "QLabel", nullptr},
                     {"laMaxObjectSize", "QLabel", nullptr},
                     {"sbMinObjectSize", "QSpinBox", as<QSpinBox>([](QSpinBox* s) {
                          EXPECT_EQ(s->suffix(), "px");
                          EXPECT_EQ(s->minimum(), 0);
                          EXPECT_EQ(s->maximum(), 414720);
                          EXPECT_EQ(s->value(), 100);
                      })},
                     {"sbMaxObjectSize", "QSpinBox", as<QSpinBox>([](QSpinBox* s) {
                          EXPECT_EQ(s->minimum(), -1);
                          EXPECT_EQ(s->maximum(), 414720);
                          EXPECT_EQ(s->value(), -1);
                      })},
                     {"wiIgnoreLineProperties", "QWidget", nullptr},
                     {"laIgnoreTime", "QLabel", nullptr},
                     {"dsbIgnoreLineIgnoreTime", "QDoubleSpinBox", as<QDoubleSpinBox>([](QDoubleSpinBox* s) {
                          EXPECT_EQ(s->suffix(), " Seconds");
                          EXPECT_DOUBLE_EQ(s->maximum(), 99.99);
                      })},
                     {"laType", "QLabel", nullptr},
                     {"cbIgnoreLineType", "QComboBox", nullptr},
                 });
}

TEST(VcaEditorForms, SettingsRuleSetsAndDialogForms)
{
    widgets_test::app();
    QWidget settings;
    Ui_VcaSettingsView settingsUi;
    settingsUi.setupUi(&settings);
    auto fixedHeight = [](int height) {
        return [height](QWidget* w) {
            EXPECT_EQ(w->minimumHeight(), height) << w->objectName().toStdString();
            EXPECT_EQ(w->maximumHeight(), height) << w->objectName().toStdString();
        };
    };
    auto header = [fixedHeight](const char* text) {
        return [fixedHeight, text](QWidget* w) {
            fixedHeight(27)(w);
            EXPECT_EQ(qobject_cast<QLabel*>(w)->text(), text);
            EXPECT_EQ(w->property("frameType").toString(), "headerTop");
        };
    };
    checkVcaForm(&settings,
                 {
                     {"VcaSettingsView", "QWidget", [](QWidget* w) { EXPECT_EQ(w->size(), QSize(205, 403)); }},
                     {"header_2", "QLabel", header("Enable VCA")},
                     {"wiEnabled", "QWidget", nullptr},
                     {"cbEnabled", "QCheckBox", fixedHeight(25)},
                     {"header_4", "QLabel", header("VCA Settings")},
                     {"wiSettings", "QWidget", nullptr},
                     {"laAlgorithmFramerate", "QLabel", nullptr},
                     {"sbAlgorithmFramerate", "QSpinBox", as<QSpinBox>([](QSpinBox* s) {
                          EXPECT_EQ(s->minimum(), 0);
                          EXPECT_EQ(s->maximum(), 99);
                      })},
                     {"label", "QLabel", as<QLabel>([](QLabel* l) { EXPECT_EQ(l->text(), "Quiro type"); })},
                     {"leQuiroType", "QLineEdit", as<QLineEdit>([](QLineEdit* e) {
                          EXPECT_TRUE(e->isReadOnly());
                          EXPECT_TRUE(e->text().isEmpty());
                      })},
                     {"laActiveRuleSet", "QLabel", nullptr},
                     {"cbActiveRuleSet", "QComboBox", fixedHeight(25)},
                     {"showDetectedObjects", "QCheckBox", as<QCheckBox>([](QCheckBox* c) {
                          EXPECT_EQ(c->toolTip(), "Highlight objects detected in the video image");
                      })},
                     {"showAlarms", "QCheckBox", as<QCheckBox>([](QCheckBox* c) {
                          EXPECT_EQ(c->toolTip(), "Highlight objects that have triggered a rule");
                      })},
                     {"header_3", "QLabel", header("Rule sets")},
                     {"frRuleSetsView", "QFrame", nullptr},
                     {"ruleSetsView", "RuleSetsView",
                      [](QWidget* w) { EXPECT_EQ(w->parentWidget()->objectName(), "frRuleSetsView"); }},
                 });

    QWidget ruleSets;
    Ui_RuleSetsView ruleSetsUi;
    ruleSetsUi.setupUi(&ruleSets);
    auto small = [](const char* tip) {
        return [tip](QWidget* w) {
            EXPECT_EQ(w->minimumSize(), QSize(25, 25)) << tip;
            EXPECT_EQ(w->maximumSize(), QSize(25, 25)) << tip;
            EXPECT_EQ(w->toolTip(), tip);
            EXPECT_TRUE(qobject_cast<QPushButton*>(w)->text().isEmpty());
        };
    };
    checkVcaForm(
        &ruleSets,
        {
            {"RuleSetsView", "QWidget", [](QWidget* w) { EXPECT_EQ(w->size(), QSize(250, 120)); }},
            {"wiRuleSets", "QWidget",
             [](QWidget* w) {
                 EXPECT_EQ(w->minimumWidth(), 150);
                 EXPECT_EQ(w->maximumWidth(), 250);
             }},
            {"cbRuleSet", "QComboBox", as<QComboBox>([](QComboBox* c) { EXPECT_EQ(c->maxVisibleItems(), 30); })},
            {"ruleSetbuttons", "QFrame", nullptr},
            {"btAdd", "QPushButton", small("Add a new rule set")},
            {"btDelete", "QPushButton", small("Delete the selected rule set")},
            {"btCopy", "QPushButton", small("Copy the selected rule set")},
            {"btRename", "QPushButton", small("Rename the selected rule set")},
            {"btFineTune", "QPushButton", as<QPushButton>([](QPushButton* b) {
                 EXPECT_EQ(b->text(), "Edit rule set");
                 EXPECT_EQ(b->toolTip(), "Edit the selected rule set");
             })},
            {"warning", "QLabel", as<QLabel>([](QLabel* l) { EXPECT_EQ(l->text(), "Cannot edit active rule set"); })},
        });

    QDialog dialog;
    Ui_PelmarVcaDialog dialogUi;
    dialogUi.setupUi(&dialog);
    auto button = [](const char* text) {
        return [text](QWidget* w) {
            EXPECT_EQ(w->minimumSize(), QSize(75, 25));
            EXPECT_EQ(w->maximumSize(), QSize(75, 25));
            EXPECT_EQ(qobject_cast<QPushButton*>(w)->text(), text);
        };
    };
    checkVcaForm(&dialog,
                 {
                     {"PelmarVcaDialog", "QDialog", [](QWidget* w) { EXPECT_EQ(w->size(), QSize(1600, 850)); }},
                     {"laTitleBar", "QCustomLabel",
                      [fixedHeight](QWidget* w) {
                          fixedHeight(30)(w);
                          EXPECT_EQ(qobject_cast<QLabel*>(w)->text(), "Edit vca");
                      }},
                     {"frameBorder", "QFrame", nullptr},
                     {"frame", "QFrame", [](QWidget* w) { EXPECT_NE(w->layout(), nullptr); }},
                     {"line", "QFrame", nullptr},
                     {"frButtons", "QFrame", fixedHeight(36)},
                     {"btCancel", "QPushButton", button("Cancel")},
                     {"btSave", "QPushButton", button("Save")},
                 });
}

}  // namespace vca_editor_views_test
