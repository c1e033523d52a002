// The object-counting page offscreen over a recording controller: the enable rules (switch, video, selection),
// the trigger modes and directions of zones and lines with the widgets each mode uses, the counter limit,
// the missing-GPU warning, settings and counters shown and collected, the object-type dialog from the page,
// what a person sees (also at ratio 2), and the form's contract.
#include "client/setup/analytics/dorsk/dorsk_type_dialog.h"
#include "client/setup/analytics/dorsk/dorsk_view.h"
#include "client/viewer/panels/viewer_panel_vca.h"
#include "client/widgets/dialogs/custom_message_box.h"
#include "tests/setup_analytics/vca_editor_test_support.h"
#include "tests/widgets/widgets_test_support.h"

#include "ui_dorsk_type_dialog.h"
#include "ui_dorsk_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace dorsk_view_test {

using namespace vca_editor_test;
using vms_common::kova_core::VcaCounter;

// Stands in for the page's controller and notes the calls the page makes, as text in the order
// they come. The fixture puts model data in through notifyViews and onVideoStatus, the tests work
// the widgets, and the noted calls show what the page would have stored. The two methods here
// extend the shared recorder with adding by shape type and copying, the type being part of the
// text, as in "addNamedObject Line". Clearing the calls before an action is what lets a test
// compare the whole list exactly.
class RecordingDorskObjects : public RecordingVcaObjects {
public:
    bool addNamedObject(const std::string& shapeType) override { return note("addNamedObject " + shapeType); }
    bool duplicateSelectedObject() override { return note("duplicateSelectedObject"); }
};

// Gives the fields values that can be told apart when shown and collected again. The field names
// cross the page's labels: detectionType holds what the page calls the trigger mode ("counter",
// "tracking"), while triggerMode holds the trigger direction ("enter", "pass clockwise").
VcaCounter dorskViewCounter(const std::string& shape, const std::string& mode)
{
    VcaCounter counter;
    counter.shapeType = shape;
    counter.detectionType = mode;
    counter.eventText = "Door " + shape;
    counter.classes = "person;car";
    counter.triggerPoint = "bottom";
    counter.triggerMode = shape == "Line" ? "pass clockwise" : "enter";
    // 4.5 and 2.5 have exact binary forms, so they come back from the double spin boxes unchanged
    // and the counters can be compared with ==.
    counter.glueTime = 4.5f;
    counter.maxEventDuration = 120.0f;
    counter.threshold = 7;
    counter.thresholdTime = 2.5f;
    // A position in the unit list Days, Hours, Min, Sec counted from 0, so 2 is shown as "Min".
    counter.thresholdTimeUnit = 2;
    counter.points = {{1000, 1000}, {4000, 1000}, {4000, 4000}, {1000, 4000}};
    return counter;
}

// Writes each item as "data=text", which checks the stored key and the visible wording together.
// An item without data has nothing before the sign, as in "=Days".
std::vector<std::string> dorskViewItems(const QComboBox* combo)
{
    std::vector<std::string> items;
    for (int i = 0; i < combo->count(); ++i) {
        items.push_back(combo->itemData(i).toString().toStdString() + "=" + combo->itemText(i).toStdString());
    }
    return items;
}

class DorskViewTest : public ::testing::Test, protected widgets_test::WithApp {
protected:
    void SetUp() override
    {
        // Created here and not in the constructor, then joined to the controller before init. It
        // is shown because the tests ask isVisible, which is false for children of a hidden
        // window.
        view = std::make_unique<DorskView>();
        view->setController(&objects);
        view->init(false);
        view->resize(866, 700);
        view->show();
        // Drops what starting up may have noted, so a test that never calls give also begins with
        // an empty list.
        objects.calls.clear();
    }
    // Counting on, video playing, the rule set with the counters, the one at `selected` selected.
    void give(std::vector<VcaCounter> counters, int32_t selected)
    {
        // The model is changed directly and then announced, so the page learns of it as it would
        // of a camera's settings, not through a click on its switch.
        objects.objectSettings.enabled = true;
        objects.objectSettings.threshold = 45.0f;
        objects.objectSettings.notifyViews();
        view->onVideoStatus("CameraNormal");
        PelmarVcaModel ruleSet = namedRuleSet("default", "dorsk");
        ruleSet.counters = std::move(counters);
        ruleSet.selectedIndex = selected;
        // Index and kind go together: with -1 nothing is selected and the kind is left empty.
        ruleSet.selectedKind = selected >= 0 ? "dorsk" : "";
        objects.ruleSets.items = {ruleSet};
        objects.ruleSets.current = 0;
        // Announced once the list and the current index are both set, so that the page doesn't
        // read an index that belongs to the former list.
        objects.ruleSets.notifyViews();
        // What the page noted while taking in the new state is dropped here. A test therefore sees
        // just the calls made after give returns.
        objects.calls.clear();
    }
    Ui_DorskView& form() { return view->form(); }

    // Declared before the view, and so destroyed after it: the view keeps a pointer to this object
    // and must not outlive it.
    RecordingDorskObjects objects;
    std::unique_ptr<DorskView> view;
};

TEST_F(DorskViewTest, StartsDisabledAndOpensWithSwitchVideoAndSelection)
{
    // Neither settings nor a video status have arrived yet, so the toolbar and both frames start
    // closed.
    EXPECT_FALSE(form().toolbar->isEnabled());
    EXPECT_FALSE(form().frDorskSettings->isEnabled());
    EXPECT_FALSE(form().frShapeSettings->isEnabled());
    EXPECT_EQ(view->previewPanel()->parentWidget(), form().wiPanel);
    EXPECT_EQ(dorskViewItems(form().cbTriggerPoint),
              (std::vector<std::string>{"center=Center of gravity", "bottom=Bottom center"}));

    // Switch on, video present and a counter selected: the one combination in this test that opens
    // the shape frame as well.
    give({dorskViewCounter("Zone", "counter")}, 0);
    for (QWidget* w : {form().toolbar, form().frDorskSettings, form().frShapeSettings}) {
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    }
    // Losing the video closes the tools and the frames but leaves the switch checked, because the
    // camera's setting has not changed. When the video returns, the toolbar opens again without
    // new settings.
    view->onVideoStatus("NoVideo");
    EXPECT_TRUE(form().cbEnabled->isChecked());
    for (QWidget* w : {form().toolbar, form().frDorskSettings, form().frShapeSettings}) {
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    }
    view->onVideoStatus("CameraNormal");
    EXPECT_TRUE(form().toolbar->isEnabled());
    // Without a selection the shape frame stays off.
    give({dorskViewCounter("Zone", "counter")}, -1);
    EXPECT_TRUE(form().frDorskSettings->isEnabled());
    EXPECT_FALSE(form().frShapeSettings->isEnabled());
    // The earlier counter had filled this list with the zone's modes, so losing the selection has
    // to empty it.
    EXPECT_EQ(form().cbTriggerMode->count(), 0);
}

TEST_F(DorskViewTest, TriggerModesShowTheirWidgets)
{
    // The flags tell which widgets a mode uses. For a zone, "occupancy" uses just the delay, while
    // "tracking" uses the glue time, the maximum duration and the direction. The index is the
    // mode's place in the shape's own list, which is why "tracking" is 2 for a zone and 0 for a
    // line.
    struct Case {
        const char* shape;
        const char* mode;
        int index;
        bool minimum;
        bool glue;
        bool delay;
        bool direction;
    };
    for (const Case& c : std::vector<Case>{{"Zone", "counter", 0, true, true, true, false},
                                           {"Zone", "occupancy", 1, false, false, true, false},
                                           {"Zone", "tracking", 2, false, true, false, true},
                                           {"Line", "tracking", 0, true, true, true, true}}) {
        SCOPED_TRACE(std::string(c.shape) + " " + c.mode);
        give({dorskViewCounter(c.shape, c.mode)}, 0);
        EXPECT_EQ(form().cbTriggerMode->currentIndex(), c.index);
        // Unused widgets are treated in two ways: the minimum count, glue time and maximum
        // duration stay in place but are disabled, while the delay and direction widgets are
        // hidden. Hence isEnabled here and isVisible further down.
        EXPECT_EQ(form().sbMinObjectCount->isEnabled(), c.minimum);
        EXPECT_EQ(form().laMinObjectCount->isEnabled(), c.minimum);
        EXPECT_EQ(form().dsbGlueTime->isEnabled(), c.glue);
        EXPECT_EQ(form().sbMaxEventDuration->isEnabled(), c.glue);
        EXPECT_EQ(form().dsbDetectDelay->isVisible(), c.delay);
        EXPECT_EQ(form().dsbDetectDelayType->isVisible(), c.delay);
        EXPECT_EQ(form().cbTriggerDirection->isVisible(), c.direction);
        EXPECT_EQ(form().laTriggerDirection->isVisible(), c.direction);
        EXPECT_TRUE(objects.calls.empty());  // showing stores nothing
    }
    give({dorskViewCounter("Line", "tracking")}, 0);
    // The text before the sign is the key kept in the counter's triggerMode. Lines and zones share
    // just "touch", so the list has to be filled anew when the selected shape changes.
    EXPECT_EQ(dorskViewItems(form().cbTriggerDirection),
              (std::vector<std::string>{"any_direction=Any Direction", "pass clockwise=Pass clockwise",
                                        "pass counter clockwise=Pass counter clockwise", "touch=Touch"}));
    EXPECT_EQ(dorskViewItems(form().cbTriggerMode), std::vector<std::string>{"tracking=Tracking"});
    // Going from the line to a zone on the same page shows that the line's entries are replaced
    // and not added to.
    give({dorskViewCounter("Zone", "counter")}, 0);
    EXPECT_EQ(dorskViewItems(form().cbTriggerDirection),
              (std::vector<std::string>{"touch=Touch", "inside=Inside", "enter=Enter", "exit=Exit"}));
    EXPECT_EQ(dorskViewItems(form().cbTriggerMode),
              (std::vector<std::string>{"counter=Threshold", "occupancy=Occupancy", "tracking=Tracking"}));
    // The operator's mode change follows at once and is stored.
    form().cbTriggerMode->setCurrentIndex(1);
    // Index 1 is "occupancy", which has no minimum count.
    EXPECT_FALSE(form().sbMinObjectCount->isEnabled());
    // The list is compared whole, so one entry also means that adapting the other widgets to the
    // new mode stored nothing a second time.
    EXPECT_EQ(objects.calls, std::vector<std::string>{"updateSelectedObject"});
}

TEST_F(DorskViewTest, SixtyFourCountersStopAddingAndCopying)
{
    // With 63 counters there is room for one more; 64 is the first count at which adding and
    // copying stop. Testing both sides of the limit catches a comparison that is off by one.
    give(std::vector<VcaCounter>(63, dorskViewCounter("Zone", "counter")), 0);
    EXPECT_TRUE(form().pbAdd->isEnabled());
    EXPECT_TRUE(form().pbAddLine->isEnabled());
    EXPECT_TRUE(form().pbCopy->isEnabled());
    // Still below the limit, so here copying is off because nothing is selected.
    give(std::vector<VcaCounter>(63, dorskViewCounter("Zone", "counter")), -1);
    EXPECT_FALSE(form().pbCopy->isEnabled());
    give(std::vector<VcaCounter>(64, dorskViewCounter("Zone", "counter")), 0);
    EXPECT_FALSE(form().pbAdd->isEnabled());
    EXPECT_FALSE(form().pbAddLine->isEnabled());
    EXPECT_FALSE(form().pbCopy->isEnabled());
}

TEST_F(DorskViewTest, CountingWithoutGpuWarnsAndStoresNothing)
{
    give({}, -1);
    // give switches counting on, so it is taken back here; otherwise the click below would switch
    // it off and no warning would be due.
    objects.objectSettings.enabled = false;
    objects.objectSettings.notifyViews();
    std::string warning;
    // Prepared before the click, because click() does not return while the warning runs its own
    // event loop. The text is copied out before the button closes the box.
    answerNextModal([&warning](QWidget* modal) {
        auto* box = qobject_cast<QCustomMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        warning = box->messageBox()->text().toStdString();
        box->messageBox()->button(QMessageBox::Ok)->click();
    });
    form().cbEnabled->click();
    EXPECT_EQ(warning, "GPU not supported");
    // The refused click has to undo itself: the check mark is gone again and nothing was stored.
    EXPECT_FALSE(form().cbEnabled->isChecked());
    EXPECT_TRUE(objects.calls.empty());
    // The page starts without GPU support. Once it is reported, the same click goes through and is
    // stored with a single call.
    view->setDorskSupported(true);
    form().cbEnabled->click();
    EXPECT_TRUE(form().cbEnabled->isChecked());
    EXPECT_EQ(objects.calls, std::vector<std::string>{"applyViewSettings"});
}

TEST_F(DorskViewTest, SettingsAndCountersAreShownAndCollected)
{
    give({dorskViewCounter("Zone", "counter")}, 0);
    EXPECT_EQ(form().sbThreshold->value(), 45);
    // Differs from the 45 shown, since a spin box reports no change when it is given the value it
    // already has.
    form().sbThreshold->setValue(46);
    EXPECT_EQ(objects.calls, std::vector<std::string>{"applyViewSettings"});
    vms_common::kova_core::DorskSettings settings;
    // Reads the widgets, not the model: the threshold is the 46 just entered and not the 45 that
    // give had set.
    view->collectSettings(settings);
    EXPECT_EQ(settings.threshold, 46.0f);
    EXPECT_TRUE(settings.enabled);
    // The active rule set is named by its file name, not by its display name "default".
    EXPECT_EQ(settings.activeRuleSet, objects.ruleSets.items[0].fileName);

    EXPECT_EQ(form().leEventText->text(), "Door Zone");
    EXPECT_EQ(form().cbTriggerPoint->currentData().toString(), "bottom");
    EXPECT_EQ(form().cbTriggerDirection->currentData().toString(), "enter");
    EXPECT_EQ(form().dsbDetectDelayType->currentText(), "Min");
    // Starts with nothing but the shape type, so the other values the comparison needs have to be
    // filled in by the view. The type itself is given by the test and not shown to come from the
    // widgets.
    VcaCounter collected;
    collected.shapeType = "Zone";
    view->collectCounter(collected);
    VcaCounter expected = dorskViewCounter("Zone", "counter");
    // Takes the points out of the comparison, as they are drawn in the preview and not entered in
    // these widgets.
    expected.points = collected.points;
    EXPECT_EQ(collected, expected);

    // Each shape widget stores through the controller.
    const std::vector<std::pair<const char*, std::function<void()>>> edits = {
        {"event text", [&] { QTest::keyClick(form().leEventText, Qt::Key_A); }},
        {"minimum", [&] { form().sbMinObjectCount->setValue(9); }},
        {"delay", [&] { form().dsbDetectDelay->setValue(8.0); }},
        {"glue", [&] { form().dsbGlueTime->setValue(1.0); }},
        {"duration", [&] { form().sbMaxEventDuration->setValue(30); }},
    };
    // Each new number differs from the one shown (7 to 9, 2.5 to 8, 4.5 to 1, 120 to 30), without
    // which no change signal would come. The event text gets a real key press, so it counts as
    // typed by the user. Clearing first ties the one noted call to the edit named in the message.
    for (const auto& [what, edit] : edits) {
        objects.calls.clear();
        edit();
        EXPECT_EQ(objects.calls, std::vector<std::string>{"updateSelectedObject"}) << what;
    }
    const std::vector<std::pair<QPushButton*, std::string>> tools = {{form().pbAdd, "addNamedObject Zone"},
                                                                     {form().pbAddLine, "addNamedObject Line"},
                                                                     {form().pbDelete, "removeSelectedObject"},
                                                                     {form().pbCopy, "duplicateSelectedObject"}};
    // click() does nothing on a disabled button, so the four tools must be enabled here: one
    // counter is selected and the limit is far away. The recorder leaves the counter in place on
    // delete, which keeps copying possible afterwards.
    for (const auto& [button, call] : tools) {
        objects.calls.clear();
        button->click();
        EXPECT_EQ(objects.calls, std::vector<std::string>{call});
    }
}

TEST_F(DorskViewTest, TheTypeDialogStartsFromTheCountersClasses)
{
    give({dorskViewCounter("Zone", "counter")}, 0);
    std::vector<int> preselected;
    answerNextModal([&preselected](QWidget* modal) {
        auto* dialog = qobject_cast<DorskTypeDlg*>(modal);
        ASSERT_NE(dialog, nullptr);
        QListView* list = dialog->form().listView;
        for (const QModelIndex& index : list->selectionModel()->selectedIndexes()) {
            preselected.push_back(index.row());
        }
        // Select adds the row to those already chosen, so person and car stay and bus comes after
        // them in the result.
        list->selectionModel()->select(list->model()->index(4, 0), QItemSelectionModel::Select);  // bus
        dialog->form().buttonBox->button(QDialogButtonBox::Ok)->click();
    });
    form().pbObjectType->click();
    // Can be read at once, because the click returned after the dialog was answered. Rows 0 and 2
    // are the counter's "person;car".
    EXPECT_EQ(preselected, (std::vector<int>{0, 2}));
    EXPECT_EQ(view->objectTypes, "person;car;bus");
    EXPECT_EQ(objects.calls, std::vector<std::string>{"updateSelectedObject"});
    // Cancel keeps the classes.
    objects.calls.clear();
    // The selection is emptied before Cancel, so a page that took it over in spite of Cancel would
    // lose the classes and fail below.
    answerNextModal([](QWidget* modal) {
        auto* dialog = qobject_cast<DorskTypeDlg*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->form().listView->clearSelection();
        dialog->form().buttonBox->button(QDialogButtonBox::Cancel)->click();
    });
    form().pbObjectType->click();
    EXPECT_EQ(view->objectTypes, "person;car;bus");
    EXPECT_TRUE(objects.calls.empty());
}

// What a person sees: the enabled tools in their pictures, the disabled ones greyed, the settings column.
TEST_F(DorskViewTest, ScreenshotShowsTheToolStates)
{
    give({dorskViewCounter("Line", "tracking")}, 0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    // Pending repaints are handled before the window is read; otherwise the second picture could
    // still show the enabled tools.
    auto grab = [this] {
        QCoreApplication::processEvents();
        return widgets_test::grabWindowPixels(*view);
    };
    const QImage enabled = grab();
    const double ratio = view->devicePixelRatioF();
    EXPECT_FALSE(
        widgets_test::saveScreenshot(enabled, "dorsk_view_x" + std::to_string(qRound(ratio)), "setup").empty());
    const QRect tool(form().pbAddLine->mapTo(view.get(), QPoint(0, 0)), form().pbAddLine->size());
    // Widget geometry is logical while the grabbed picture has device pixels, so both the corner
    // and the size are scaled.
    const QRect device(qRound(tool.x() * ratio), qRound(tool.y() * ratio), qRound(tool.width() * ratio),
                       qRound(tool.height() * ratio));
    view->onVideoStatus("NoVideo");
    const QImage disabled = grab();
    double difference = 0;
    // QRect counts bottom() and right() as inside the rectangle, hence <= here: a tool 47 wide
    // starting at 4 ends at 50.
    for (int y = device.top(); y <= device.bottom(); ++y) {
        for (int x = device.left(); x <= device.right(); ++x) {
            const QRgb a = enabled.pixel(x, y);
            const QRgb b = disabled.pixel(x, y);
            difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
        }
    }
    // Turns the sum into a mean per channel and pixel, so the bound holds at any ratio. A tool of
    // 47 by 30 pixels has 4230 channel values, and their differences have to add up to more than
    // 12690.
    difference /= 3.0 * device.width() * device.height();
    EXPECT_GT(difference, 3.0) << "the line tool looks the same enabled and disabled";
}

// Checks the form on a plain QWidget, before DorskView has changed anything, so the ranges,
// defaults and texts are those the page starts from. Without the fixture, app() has to come before
// the first widget.
TEST(DorskViewForms, DorskViewForm)
{
    widgets_test::app();
    QWidget root;
    Ui_DorskView ui;
    ui.setupUi(&root);
    EXPECT_EQ(root.objectName(), "DorskView");
    EXPECT_EQ(root.size(), QSize(866, 773));
    struct Tool {
        QPushButton* button;
        const char* tip;
        const char* vcaType;
    };
    // The two adding tools carry the kind of shape as a property. Tips are compared literally,
    // down to the double space in the copy tool's.
    for (const Tool& t : std::vector<Tool>{{ui.pbAdd, "Add shape", "zone"},
                                           {ui.pbAddLine, "", "line"},
                                           {ui.pbDelete, "Remove selected shape", ""},
                                           {ui.pbCopy, "Copy  selected shape", ""}}) {
        EXPECT_EQ(t.button->toolTip(), t.tip);
        EXPECT_EQ(t.button->property("vcaType").toString(), t.vcaType) << t.tip;
        EXPECT_EQ(t.button->property("buttonType").toString(), "tool") << t.tip;
        EXPECT_TRUE(t.button->text().isEmpty());
        EXPECT_GE(t.button->minimumWidth(), 47);
        // The tools act once per click and hold no pressed state.
        EXPECT_FALSE(t.button->isCheckable());
    }
    // Equal minimum and maximum keep the toolbar at a fixed width however the page is resized.
    EXPECT_EQ(ui.toolbar->minimumWidth(), 55);
    EXPECT_EQ(ui.toolbar->maximumWidth(), 55);
    const std::vector<std::pair<QLabel*, const char*>> labels = {
        {ui.header_1, "Enable Dorsk"},
        {ui.header_2, "Dorsk Settings"},
        {ui.header_3, "Shape Settings"},
        {ui.laThreshold, "Threshold"},
        {ui.laAlgorithmFramerate, "Algorithm Framerate factor"},
        {ui.laTriggerMode, "Trigger Mode"},
        {ui.laEventText, "Event text"},
        {ui.laObjectType, "Object Type"},
        {ui.laTriggerPoint, "Trigger point"},
        {ui.laTriggerDirection, "Trigger direction"},
        {ui.laMinObjectCount, "Minimum Object Count"},
        {ui.laDetectDelay, "Detect delay"},
        {ui.laGlueEvents, "Glue events within"},
        {ui.laMaxEventDuration, "Max event duration"}};
    for (const auto& [label, text] : labels) {
        EXPECT_EQ(label->text(), text);
    }
    EXPECT_EQ(ui.header_1->property("frameType").toString(), "headerTop");
    EXPECT_EQ(ui.header_2->property("frameType").toString(), "headerBorderTop");
    EXPECT_EQ(ui.cbEnabled->text(), "Enabled");
    EXPECT_EQ(ui.showDetectedObjects->text(), "Show detected objects");
    EXPECT_EQ(ui.showAlarms->text(), "Show alarms");
    EXPECT_FALSE(ui.showAlarms->isEnabled());
    // The range is in percent. A camera gets the value as a fraction, so 46 here is saved as 0.46.
    EXPECT_EQ(ui.sbThreshold->minimum(), 1);
    EXPECT_EQ(ui.sbThreshold->maximum(), 100);
    EXPECT_EQ(ui.sbThreshold->value(), 20);
    EXPECT_EQ(ui.sbAlgorithmFramerate->minimum(), 1);
    EXPECT_EQ(ui.sbAlgorithmFramerate->maximum(), 20000);
    EXPECT_EQ(ui.pbObjectType->text(), "Select type");
    EXPECT_EQ(ui.leEventText->toolTip(), "Event text displayed when shape is triggered");
    EXPECT_EQ(ui.sbMinObjectCount->minimum(), 1);
    EXPECT_EQ(ui.dsbDetectDelay->toolTip(), "The time to elapse before a trigger is generated");
    // The units carry no data, so their order is what gives a counter's thresholdTimeUnit its
    // meaning. Moving an entry would make stored counters show another unit.
    EXPECT_EQ(dorskViewItems(ui.dsbDetectDelayType), (std::vector<std::string>{"=Days", "=Hours", "=Min", "=Sec"}));
    EXPECT_EQ(ui.dsbDetectDelayType->currentText(), "Days");
    EXPECT_EQ(ui.dsbDetectDelayType->maximumWidth(), 72);
    EXPECT_EQ(ui.dsbGlueTime->suffix(), "s");
    EXPECT_EQ(ui.dsbGlueTime->minimumWidth(), 94);
    EXPECT_EQ(ui.dsbGlueTime->toolTip(), "Define multiple events in this time frame as a single event");
    EXPECT_EQ(ui.sbMaxEventDuration->suffix(), "s");
    // Spin boxes clamp what they are given, so a longer duration would be shown as 3600. The 120
    // and 30 used in the tests above lie within the range.
    EXPECT_EQ(ui.sbMaxEventDuration->maximum(), 3600);
    EXPECT_EQ(ui.scrollArea_2->minimumWidth(), 210);
}

}  // namespace dorsk_view_test
