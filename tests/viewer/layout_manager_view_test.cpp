// The layout manager view over its real form: the form's contract (names, classes, texts, ranges, focus
// chain), the panel type list and the settings frames by kind, the sliders, fields and lists, and which
// callback each of the operator's actions reaches.
#include "client/viewer/editor/event_history_dialog.h"
#include "client/viewer/editor/font_style_view.h"
#include "client/viewer/editor/layout_manager_view.h"
#include "client/viewer/editor/multi_layouts_dialog.h"
#include "client/viewer/editor/new_layout_dialog.h"
#include "client/viewer/layouts/layout_model.h"
#include "client/widgets/dialogs/modal_runner.h"
#include "common/media_engine/osd_style.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/osm/osm_model.h"
#include "tests/viewer/layouts_test_support.h"

#include "ui_font_style_view.h"
#include "ui_layout_manager.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QFile>
#include <QFontComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace layouts_test;

namespace {

// A Qt message handler is a plain function and can capture nothing, so the messages go through
// this shared static. It outlives a single test, which is why the reader clears it first.
std::vector<std::string>& managerCapturedMessages()
{
    static std::vector<std::string> messages;
    return messages;
}

// While installed it takes the place of Qt's normal output: texts of every severity are stored and
// nothing is printed.
void managerCaptureMessage(QtMsgType /*type*/, const QMessageLogContext& /*context*/, const QString& text)
{
    managerCapturedMessages().push_back(text.toStdString());
}

// The view is driven directly, without a controller: tests set its callbacks, work the real
// widgets of form() and read the result from the widgets or the view's getters.
class LayoutManagerViewTest : public ::testing::Test, public WithApp {
protected:
    // Fills the panel type list with both options off, so tests start from the 19-row list. Tests
    // that call offerPanelKinds again are therefore making at least the second call.
    void SetUp() override { view.offerPanelKinds(false, false); }

    // The panel type list's texts in row order.
    std::vector<std::string> panelTypeTexts()
    {
        std::vector<std::string> texts;
        for (int row = 0; row < view.form().cbPanelType->count(); ++row) {
            texts.push_back(view.form().cbPanelType->itemText(row).toStdString());
        }
        return texts;
    }

    // Builds a model with one selected layout. The showGrid argument lands in snapToGrid, which
    // decides whether the grid slider is enabled, and fixedResolution is what the view reports as
    // full resolution.
    LayoutModel oneLayoutModel(int gridSize, bool showGrid)
    {
        LayoutModel model;
        model.resolutions.items = {{800, 600}, {1280, 1024}, {1920, 1080}};
        LayoutInfo info;
        info.name = "Lobby";
        info.id = "7";
        info.gridSize = gridSize;
        info.snapToGrid = showGrid;
        // An index into the three resolutions above, so 2 means 1920 x 1080.
        info.resolutionIndex = 2;
        info.hasTargetMode = false;
        info.fixedResolution = true;
        model.layouts = {info};
        model.selectedIndex = 0;
        return model;
    }

    TfoLayoutManagerView view;
};

TEST_F(LayoutManagerViewTest, FormWidgetsHaveTheirClassesTextsAndTips)
{
    // The text column is compared for buttons, labels and line edits. For other classes, such as
    // combo boxes, sliders and spin boxes, the text stays empty in the loop below, so their rows
    // hold an empty string.
    struct Row {
        const char* name;
        const char* className;
        const char* text;
        const char* tip;
    };
    const Row rows[] = {
        {"laLayoutManagerTitleBar", "QCustomLabel", "Layout manager", ""},
        {"cxSetupTabsVisible", "QCheckBox", "Show setup menus", ""},
        {"btOpenMultiLayoutEdit", "QCustomPushButton", "Manage Multi Layouts", "Edit the multilayout configuration"},
        {"laLayouts", "QCustomLabel", "Layouts", ""},
        {"btNewLayout", "QCustomPushButton", "", "Add a new layout"},
        {"btDeleteLayout", "QCustomPushButton", "", "Delete the selected layout"},
        {"btEditLayout", "QCustomPushButton", "", "Edit the selected layout name"},
        {"laLayoutIdValue", "QCustomLabel", "", ""},
        {"cxFullResolution", "QCheckBox", "Full resolution", ""},
        {"tbResolutions", "QCustomSlider", "", "Resolution of the selected layout"},
        {"laResolution", "QCustomLabel", "0 x 0", ""},
        {"tbGridSize", "QCustomSlider", "", "Grid size"},
        {"cxHasTargetMode", "QCheckBox", "Allow target mode", ""},
        {"btNewPanel", "QCustomPushButton", "New", "Add a new panel to the layout"},
        {"btDeletePanel", "QCustomPushButton", "Delete", "Delete the selected panel"},
        {"edPanelName", "QCustomLineEdit", "", "Panel name"},
        {"edLeft", "QCustomLineEdit", "", "Panel X position"},
        {"edTop", "QCustomLineEdit", "", "Panel Y position"},
        {"laPanelSettings", "QCustomLabel", "Panel Settings", ""},
        {"btEventHistorySettings", "QCustomPushButton", "Extra", "Open extra settings"},
        {"cbOsdStyle", "QComboBox", "", "Set OSD template for selected panel"},
        {"btOsdStyles", "QPushButton", "Edit OSD Styles", "Open OSD configuration dialog"},
        {"label_2", "QLabel", "Video fit:", ""},
        {"laQuestionmark", "QLabel", "",
         "<html><head/><body><p><img src=\":/images/FitFillStretchTooltop.png\"/></p></body></html>"},
        {"btFont", "QPushButton", "Edit Font", "Open font selection dialog"},
        {"pbMacro", "QPushButton", "Manage Macro", ""},
        {"rbHTMLFile", "QRadioButton", "Folder", ""},
        {"btBrowseDir", "QCustomPushButton", "...", "Select folder with HTML pages"},
        {"cxReloadActive", "QCheckBox", "Reload every (s)", ""},
        {"edReloadTimeout", "QCustomLineEdit", "60", ""},
        {"sbRefreshRate", "QSpinBox", "", "Refresh panel every x seconds (1 - 86400)"},
        {"pbConfigureCounter", "QPushButton", "Configure Increment/Decrement", ""},
    };
    // A new view is used because SetUp has already called offerPanelKinds on the fixture's; this
    // one shows the form as its constructor leaves it.
    TfoLayoutManagerView fresh;
    EXPECT_EQ(fresh.objectName(), "foLayoutManager");
    EXPECT_EQ(fresh.maximumWidth(), 305);
    EXPECT_EQ(fresh.windowTitle(), "Layout manager");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QWidget* widget = fresh.findChild<QWidget*>(row.name);
        ASSERT_NE(widget, nullptr);
        // The meta-object gives the exact class of the instance, so a QCustomPushButton that
        // became a plain QPushButton in the form would fail here although it still casts to
        // QAbstractButton.
        EXPECT_STREQ(widget->metaObject()->className(), row.className);
        EXPECT_EQ(widget->toolTip().toStdString(), row.tip);
        QString text;
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            text = button->text();
        } else if (auto* label = qobject_cast<QLabel*>(widget)) {
            text = label->text();
        } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            text = edit->text();
        }
        EXPECT_EQ(text.toStdString(), row.text);
    }
    const auto* resolutions = fresh.form().tbResolutions;
    EXPECT_EQ(resolutions->minimum(), 0);
    // Positions 0 to 18 are resolution indexes. The groove click test needs index 11 to lie inside
    // this range, or the slider would clamp it.
    EXPECT_EQ(resolutions->maximum(), 18);
    EXPECT_EQ(resolutions->singleStep(), 0);
    EXPECT_EQ(resolutions->pageStep(), 0);
    EXPECT_EQ(fresh.form().tbGridSize->minimum(), 1);
    EXPECT_EQ(fresh.form().tbGridSize->maximum(), 10);
    EXPECT_EQ(fresh.form().sbRefreshRate->minimum(), 1);
    EXPECT_EQ(fresh.form().sbRefreshRate->maximum(), 86400);
    EXPECT_EQ(fresh.form().sbRefreshRate->suffix(), " seconds");
    // One above the smallest int, which makes the range symmetrical: any offset in it can be
    // negated without overflow.
    EXPECT_EQ(fresh.form().sbCounterOffset->minimum(), -2147483647);
    EXPECT_EQ(fresh.form().sbCounterOffset->maximum(), 2147483647);
    EXPECT_EQ(fresh.form().edReloadTimeout->maxLength(), 30000);
    EXPECT_EQ(fresh.form().btNewLayout->minimumSize(), QSize(25, 25));
    EXPECT_EQ(fresh.form().btNewLayout->maximumSize(), QSize(25, 25));
    EXPECT_EQ(fresh.form().cbButtonType->maximumSize(), QSize(179, 25));
    EXPECT_EQ(fresh.form().laLayouts->maximumHeight(), 22);
    EXPECT_EQ(fresh.form().laQuestionmark->toolTipDuration(), 30000);
    EXPECT_EQ(fresh.form().paMap->layout()->count(), 0);
    // A number outside the counter's refresh range is refused.
    fresh.form().sbRefreshRate->setValue(0);
    // QSpinBox clamps in setValue rather than ignoring the call: 0 becomes 1 and 86401 becomes
    // 86400.
    EXPECT_EQ(fresh.form().sbRefreshRate->value(), 1);
    fresh.form().sbRefreshRate->setValue(86401);
    EXPECT_EQ(fresh.form().sbRefreshRate->value(), 86400);
}

// Fitted into less height than its form needs (a screen at twice the size), the manager keeps its title bar on
// top and scrolls its panels, so the last field is reached; given room again it is as tall as its form.
TEST_F(LayoutManagerViewTest, FittedBelowItsFormsHeightItScrollsItsPanels)
{
    view.show();
    // Sizes and scroll bar visibility mean little before the window is on screen, so the reference
    // height is taken after it has been exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const int whole = view.height();
    auto* scroll = view.findChild<QScrollArea*>(QStringLiteral("saLayoutManagerPanels"));
    ASSERT_NE(scroll, nullptr);
    QWidget* last = view.form().edHeight;
    // Gives the lower edge of the height field in the view's coordinates. It is a lambda because
    // scrolling moves the field, so the value has to be worked out anew at each check.
    const auto lastBottom = [&] { return last->mapTo(&view, QPoint(0, last->height())).y(); };
    // The field has to fit at full height; otherwise finding it below the edge later would say
    // nothing about the fitting.
    ASSERT_LE(lastBottom(), whole);

    const int room = whole / 2;
    view.fitHeight(room);
    // The new height may take effect only after events are processed, so the test runs the event
    // loop until it does, for at most five seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.height() <= room; }, 5000)) << view.height() << " of " << room;
    // A y of 0 shows that the title bar stays at the top of the view while the panels are
    // squeezed.
    EXPECT_EQ(view.form().laLayoutManagerTitleBar->mapTo(&view, QPoint(0, 0)).y(), 0);
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
    EXPECT_GT(lastBottom(), view.height()) << "below the fitted height before it is scrolled to";
    scroll->ensureWidgetVisible(last);
    QCoreApplication::processEvents();
    EXPECT_LE(lastBottom(), view.height());
    // Being above the lower edge is not enough: the field must also start below the title bar, or
    // it would have been scrolled out at the top.
    EXPECT_GT(last->mapTo(&view, QPoint(0, 0)).y(), view.form().laLayoutManagerTitleBar->height());

    // Twice the full height is offered, yet the view has to stop at the height it had at first
    // instead of filling the room.
    view.fitHeight(whole * 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.height() == whole; }, 5000)) << view.height() << " of " << whole;
    EXPECT_TRUE(QTest::qWaitFor([&] { return !scroll->verticalScrollBar()->isVisible(); }, 5000));
    // A maximum of 0 means that no scroll range is left over, not merely that the bar is hidden.
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
}

TEST_F(LayoutManagerViewTest, FocusMovesThroughTheFormInItsOrder)
{
    // Neighbours in this array are compared pairwise, so 16 names give 15 checks. A widget that
    // gains Tab focus between two of them breaks their pair and has to be added here.
    const char* chain[] = {"cxSetupTabsVisible",
                           "btOpenMultiLayoutEdit",
                           "cbLayouts",
                           "btNewLayout",
                           "btDeleteLayout",
                           "cxFullResolution",
                           "cxShowGridButton",
                           "cxHasTargetMode",
                           "btNewPanel",
                           "btDeletePanel",
                           "cbPanelType",
                           "edPanelName",
                           "edLeft",
                           "edTop",
                           "edWidth",
                           "edHeight"};
    // The bound i + 1 keeps chain[i + 1] inside the array; the last name is checked only as a
    // successor.
    for (size_t i = 0; i + 1 < std::size(chain); ++i) {
        SCOPED_TRACE(chain[i]);
        QWidget* from = view.findChild<QWidget*>(chain[i]);
        ASSERT_NE(from, nullptr);
        // The next widget that takes focus by Tab; frames and labels between do not.
        QWidget* next = from->nextInFocusChain();
        // Qt's focus chain is a ring that also holds widgets taking no focus. The test on from
        // ends the walk after a full round, and the bit test accepts combined policies such as
        // StrongFocus, which contains TabFocus.
        while (next != from && (next->focusPolicy() & Qt::TabFocus) == 0) {
            next = next->nextInFocusChain();
        }
        EXPECT_EQ(next, view.findChild<QWidget*>(chain[i + 1]));
    }
}

TEST(LayoutEditorFormsTest, SlotsBindWithoutWarningsAndEveryPictureExists)
{
    // This test has no fixture, so the application object must be obtained here, before the first
    // widget is built.
    layouts_test::app();
    managerCapturedMessages().clear();
    // The earlier handler is kept so that it can be put back; otherwise the output of later tests
    // would vanish into the captured list.
    const QtMessageHandler previous = qInstallMessageHandler(managerCaptureMessage);
    {
        // The forms are built and destroyed inside the block, so messages from both their
        // constructors and destructors are captured before the handler is restored.
        TfoLayoutManagerView manager;
        manager.offerPanelKinds(true, true);
        FontStyleView fonts;
        TfoNewLayoutDialog newLayout;
        TfoEditMultiLayoutsDlg multiLayouts;
        TfoEventHistorySettingsDialog history;
    }
    qInstallMessageHandler(previous);
    for (const std::string& message : managerCapturedMessages()) {
        // Qt warns through connectSlotsByName when a slot named after a widget and signal finds no
        // match, for instance after the widget was renamed. Nothing else would tell, as the slot
        // would simply not be called. Other messages are ignored here.
        EXPECT_EQ(message.find("connectSlotsByName"), std::string::npos) << message;
    }
    // Paths that begin with a colon name resources built into the program, so this checks that the
    // pictures were registered, not that files lie on disk.
    for (const char* path : {":/Buttons/images/add_buttonIcon.png", ":/Buttons/images/add_buttonIconDisabled.png",
                             ":/Buttons/images/remove_buttonIcon.png", ":/Buttons/images/remove_buttonIconDisabled.png",
                             ":/Buttons/images/edit_buttonIcon.png", ":/Buttons/images/edit_buttonIconDisabled.png",
                             ":/images/FitFillStretchTooltop.png"}) {
        EXPECT_TRUE(QFile::exists(path)) << path;
    }
}

TEST_F(LayoutManagerViewTest, TypeListOffersTheKindsTheOptionsAllow)
{
    std::vector<std::string> texts = panelTypeTexts();
    ASSERT_EQ(texts.size(), 19u);
    EXPECT_EQ(texts.front(), "None");
    EXPECT_EQ(texts.back(), "Counter");
    // Rows and codes are different numbers: row 7 carries code 18 as its item data. Code that
    // handles a kind has to go through the data, not the row.
    EXPECT_EQ(view.form().cbPanelType->itemData(7).toInt(), 18);

    view.offerPanelKinds(true, true);
    texts = panelTypeTexts();
    // The second call replaces the rows, since appending would give 41. Three kinds are new, and
    // one of them stands before Counter, which moves from row 18 to row 19.
    ASSERT_EQ(texts.size(), 22u);
    EXPECT_EQ(texts[17], "GeoMap");
    EXPECT_EQ(texts[18], "Timeline");
    EXPECT_EQ(texts[19], "Counter");
    EXPECT_EQ(texts[20], "AudioLive");
    EXPECT_EQ(texts[21], "AudioPlayback");
    for (int row = 0; row < view.form().cbPanelType->count(); ++row) {
        const int code = view.form().cbPanelType->itemData(row).toInt();
        // Codes 17 and 30 stay out of the list even with both options on; the settings frame test
        // relies on this for 17.
        EXPECT_NE(code, 17);
        EXPECT_NE(code, 30);
    }
}

TEST_F(LayoutManagerViewTest, EachKindShowsItsSettingsFrames)
{
    // The frames column is complete: a frame of the list below that is not named in a row has to
    // be hidden for that code.
    struct Row {
        int code;
        bool section;
        std::vector<std::string> frames;
    };
    // All rows run on the same view, so every step also has to hide what the one before it showed:
    // going from 25 to 20 hides three frames and shows paUserButton. Codes 17 and 40 open the
    // section with none of the frames, while 31, 0 and 19 close it.
    const std::vector<Row> rows = {
        {4, true, {"paFitToPanel"}},
        {1, true, {"paDeviceControls", "paFitToPanel"}},
        {21, true, {"paDeviceControls"}},
        {25, true, {"paDeviceControls", "paFitToPanel", "paDewarping"}},
        {20, true, {"paUserButton"}},
        {10, true, {"paFolderBrowser"}},
        {18, true, {"paEventHistorySettings"}},
        {29, true, {"paCounter"}},
        {11, true, {"paMap"}},
        {17, true, {}},
        {40, true, {}},
        {31, false, {}},
        {0, false, {}},
        {19, false, {}},
    };
    const char* frames[] = {"paDeviceControls", "paFitToPanel",           "paDewarping", "paUserButton",
                            "paFolderBrowser",  "paEventHistorySettings", "paCounter",   "paMap"};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        view.setPanelType(row.code);
        // The view is not shown in this test, so isVisible() would be false throughout. isHidden()
        // tells whether the widget itself was hidden.
        EXPECT_EQ(!view.form().paPanelSettings->isHidden(), row.section);
        EXPECT_EQ(!view.form().laPanelSettings->isHidden(), row.section);
        for (const char* frame : frames) {
            const bool expected = std::find(row.frames.begin(), row.frames.end(), frame) != row.frames.end();
            EXPECT_EQ(!view.findChild<QWidget*>(frame)->isHidden(), expected) << frame;
        }
    }
    // A kind the list does not offer leaves it without a current row, read as "no panel".
    view.setPanelType(17);
    // The frames follow the code passed in even when the list has no row for it. For 17 the
    // section is open, but the getter reads the list, finds no current row and returns 0.
    EXPECT_EQ(view.form().cbPanelType->currentIndex(), -1);
    EXPECT_EQ(view.getPanelType(), 0);
    // A listed kind brings the current row back, so the missing row is not a lasting state.
    view.setPanelType(29);
    EXPECT_EQ(view.getPanelType(), 29);
}

TEST_F(LayoutManagerViewTest, AGrooveClickSetsTheRoundedResolutionAndReportsOnce)
{
    int reports = 0;
    int seenIndex = -1;
    // The index is read inside the callback to prove the order: the slider must already hold the
    // new value when the report goes out, since a listener will ask for it there.
    view.layoutSettings().onResolutionChanged = [&] {
        ++reports;
        seenIndex = view.layoutSettings().getResolutionIndex();
    };
    // The click delivers a fractional position. 10.6 has to become 11; cutting off the fraction
    // would give 10.
    emit view.form().tbResolutions->clicked(10.6);
    EXPECT_EQ(view.layoutSettings().getResolutionIndex(), 11);
    EXPECT_EQ(seenIndex, 11);
    // A click both sets the slider and is an event of its own, so reporting from each of the two
    // would count 2 here.
    EXPECT_EQ(reports, 1);
    // Any other change of the value reports too.
    view.form().tbResolutions->setValue(3);
    // Setting the value from code counts as a change as well, so filling the form from a model
    // needs its own protection against reports.
    EXPECT_EQ(reports, 2);
}

// The controller may start the manager more than once: the connections made at the start stay single.
TEST_F(LayoutManagerViewTest, StartedAgainASliderClickAndACounterTimeReportOnce)
{
    // SetUp made the first call. If the connections were made again with each one, every counter
    // below would reach 2.
    view.offerPanelKinds(true, true);
    int resolutions = 0;
    int grids = 0;
    int counters = 0;
    view.layoutSettings().onResolutionChanged = [&] { ++resolutions; };
    view.layoutSettings().onGridSizeChanged = [&] { ++grids; };
    view.counterSettings().onCounterSettingsChanged = [&](const CounterConfigInfo&) { ++counters; };
    emit view.form().tbResolutions->clicked(3.2);
    emit view.form().tbGridSize->clicked(4.0);
    // A QTimeEdit signals a change only when the time differs from the one it holds, so the new
    // time must not be the one the form starts with.
    view.form().teCounterStartTime->setTime(QTime(9, 15));
    EXPECT_EQ(resolutions, 1);
    EXPECT_EQ(grids, 1);
    // The slider counts in tens: step 4 is shown as a grid size of 40.
    EXPECT_EQ(view.form().laGridSizeValue->text(), "40");
    EXPECT_EQ(counters, 1);
}

TEST_F(LayoutManagerViewTest, ModelRefillShowsTheSelectedLayoutWithoutReportingAResolution)
{
    int reports = 0;
    // Set before the refill, so a slider change made while the model is being shown would be
    // counted.
    view.layoutSettings().onResolutionChanged = [&] { ++reports; };
    LayoutModel model = oneLayoutModel(25, true);
    view.observe(model);
    // observe() attaches the view, and the test then calls notifyViews() after each change to the
    // model to have it shown.
    model.notifyViews();
    // One layout gives two rows because a blank row for no selection comes first. A layout's row
    // is therefore its model index plus one: selectedIndex 0 is row 1.
    EXPECT_EQ(view.form().cbLayouts->count(), 2);
    EXPECT_EQ(view.form().cbLayouts->currentIndex(), 1);
    EXPECT_EQ(view.getSelectedLayoutName(), "Lobby");
    EXPECT_EQ(view.form().laLayoutIdValue->text(), "7");
    EXPECT_EQ(view.form().laResolution->text(), "1920 x 1080");
    EXPECT_EQ(view.layoutSettings().getResolutionIndex(), 2);
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(view.form().laGridSizeValue->text(), "25");
    // A size of 25 falls between two slider steps and lands on 2, while the label keeps the exact
    // 25. Reading the size back from the slider would give 20.
    EXPECT_EQ(view.form().tbGridSize->value(), 2);
    EXPECT_TRUE(view.form().tbGridSize->isEnabled());
    EXPECT_TRUE(view.layoutSettings().isFullResolution());
    EXPECT_FALSE(view.layoutSettings().hasTargetMode());
    EXPECT_TRUE(view.form().btDeleteLayout->isEnabled());

    // No layout selected: the empty row, the layout controls off, the fields as they were.
    model.selectedIndex = -1;
    model.notifyViews();
    // Index -1 plus one is row 0, the blank row, so the list keeps a current row although no
    // layout is selected.
    EXPECT_EQ(view.form().cbLayouts->currentIndex(), 0);
    EXPECT_FALSE(view.form().paLayoutControls->isEnabled());
    EXPECT_FALSE(view.form().btEditLayout->isEnabled());
    EXPECT_EQ(view.form().laLayoutIdValue->text(), "7");

    // No layouts: an empty list, the name frame and the panel controls off.
    model.layouts.clear();
    model.notifyViews();
    // Without layouts the blank row goes too, so the count is 0 and not 1.
    EXPECT_EQ(view.form().cbLayouts->count(), 0);
    EXPECT_FALSE(view.form().paLyoutNames->isEnabled());
    EXPECT_FALSE(view.form().btNewPanel->isEnabled());
    EXPECT_FALSE(view.form().paControls->isEnabled());
    EXPECT_EQ(view.form().laResolution->text(), "0 x 0");
    // The model is a local and is destroyed before the fixture's view, so the view is detached
    // while both still exist.
    model.removeView(&view);
}

TEST_F(LayoutManagerViewTest, NegativeLeftAndTopAreEmptiedWidthAndHeightPassed)
{
    int reports = 0;
    view.onPanelGeometryChanged = [&] { ++reports; };
    view.form().edTop->setText("-5");
    // setText does not emit editingFinished, so the slot is called by hand to stand for the
    // operator leaving the field.
    view.on_edTop_editingFinished();
    // The refused number leaves an empty field rather than a 0, and an empty field is then read as
    // 0.
    EXPECT_EQ(view.form().edTop->text(), "");
    EXPECT_EQ(view.getPosition().y(), 0);
    view.form().edWidth->setText("-5");
    view.on_edWidth_editingFinished();
    EXPECT_EQ(view.form().edWidth->text(), "-5");
    // A negative width reaches the getter unchanged, so whoever takes the size has to cope with
    // values below zero.
    EXPECT_EQ(view.getSize().width(), -5);
    view.form().edLeft->setText("abc");
    view.on_edLeft_editingFinished();
    // Text that is not a number is read as 0.
    EXPECT_EQ(view.getPosition().x(), 0);
    // Three edits give three reports: the callback also runs when the entry was emptied or is not
    // a number.
    EXPECT_EQ(reports, 3);
}

TEST_F(LayoutManagerViewTest, AnEmptiedReloadIntervalBecomesOne)
{
    int reports = 0;
    view.htmlSettings().onReloadTimeoutChanged = [&] { ++reports; };
    view.form().edReloadTimeout->setFocus();
    // With the whole text selected, one Backspace empties the field in a single edit. Deleting 60
    // digit by digit would pass through 6 and report that as well.
    view.form().edReloadTimeout->selectAll();
    QTest::keyClick(view.form().edReloadTimeout, Qt::Key_Backspace);
    EXPECT_EQ(view.form().edReloadTimeout->text(), "1");
    EXPECT_EQ(view.htmlSettings().getReloadTimeout(), 1u);
    // Writing the 1 into the emptied field changes the text a second time, yet the operator's one
    // edit has to give one report.
    EXPECT_EQ(reports, 1);
}

TEST_F(LayoutManagerViewTest, CounterTimesAreSentAsDayFractionsOfTheBaseDay)
{
    std::vector<CounterConfigInfo> sent;
    view.counterSettings().onCounterSettingsChanged = [&](const CounterConfigInfo& info) { sent.push_back(info); };
    // Every field gets a value of its own, so that one lost or swapped on the way through the form
    // shows up in what is sent.
    CounterConfigInfo shown;
    shown.kind = 3;
    shown.incrementEventName = "Motion";
    shown.refreshRate = 30;
    shown.offset = -4;
    shown.continuous = false;
    shown.dynamicOffset = 9;
    // Times are fractions of a day: 6.0 / 24.0 is 0.25 and shows as 6:00, and 18.5 / 24.0 shows as
    // 18:30.
    shown.startTime = 6.0 / 24.0;
    shown.endTime = 18.5 / 24.0;
    view.counterSettings().setCounterSettings(shown);
    // Showing settings sets several widgets, and none of these changes may be sent back as if the
    // operator had made it.
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(view.form().teCounterStartTime->time(), QTime(6, 0));
    EXPECT_EQ(view.form().teCounterEndTime->time(), QTime(18, 30));
    EXPECT_TRUE(view.form().teCounterStartTime->isEnabled());

    view.form().teCounterStartTime->setTime(QTime(7, 45));
    ASSERT_EQ(sent.size(), 1u);
    // 7:45 is 7.75 hours, and 7.75 / 24 is 0.3229. A date carried along from the time field would
    // add whole days to this number.
    EXPECT_NEAR(sent[0].startTime, 0.32291666666, 1e-9);
    EXPECT_NEAR(sent[0].endTime, 18.5 / 24.0, 1e-9);
    // The kind was shown as 3 but comes back as 0. A receiver must take it from elsewhere and not
    // overwrite it with this one.
    EXPECT_EQ(sent[0].kind, 0);
    // One changed field sends the whole record, so the untouched fields have to come back as they
    // were shown.
    EXPECT_EQ(sent[0].incrementEventName, "Motion");
    EXPECT_EQ(sent[0].dynamicOffset, 9);
    EXPECT_EQ(sent[0].refreshRate, 30);
    EXPECT_EQ(sent[0].offset, -4);

    // The click turns continuous counting on, for which the start time is disabled; the change
    // itself is the second report.
    view.form().cxContinuous->click();
    EXPECT_FALSE(view.form().teCounterStartTime->isEnabled());
    EXPECT_EQ(sent.size(), 2u);
}

TEST_F(LayoutManagerViewTest, AnInvalidColourBecomesTransparentGrey)
{
    view.buttonSettings().setButtonFontColour(QColor());
    // An invalid colour is swapped for a valid one with alpha 0, so reading it back gives a colour
    // that can be used and that equals neither black nor QColor().
    EXPECT_EQ(view.buttonSettings().buttonFontColour(), QColor(160, 160, 160, 0));
    view.buttonSettings().setButtonFontColour(QColor(255, 0, 0));
    EXPECT_EQ(view.buttonSettings().buttonFontColour(), QColor(255, 0, 0));
    EXPECT_NE(view.form().laFont->styleSheet().indexOf("color: #ff0000;"), -1);
}

TEST_F(LayoutManagerViewTest, ACancelledFontEditorStillReportsTheUnchangedFont)
{
    QFont font("DejaVu Sans", 20);
    view.buttonSettings().setButtonFont(font);
    view.buttonSettings().setButtonFontColour(QColor(0, 0, 255));
    // The counter is set after the font and colour, so it holds nothing but reports that come from
    // the dialog.
    int reports = 0;
    QFont reported;
    view.buttonSettings().onButtonFontChanged = [&] {
        ++reports;
        reported = view.buttonSettings().buttonFont();
    };
    {
        // While this object is in scope, the function stands in for the modal loop: it receives
        // the dialog, works its widgets and returns its result. Otherwise the click on btFont
        // would wait for an operator.
        modal_dialogs::ScopedModalRunner cancel([](QDialog& dialog) {
            // The cast is unchecked and holds because btFont opens a FontStyleView; another dialog
            // opened in this scope would be misread.
            auto& editor = static_cast<FontStyleView&>(dialog);
            editor.form().fontSize->setValue(40);
            editor.form().cancel->click();
            return dialog.result();
        });
        view.form().btFont->click();
    }
    // Cancelling still calls the callback, so a report does not mean that the font has changed.
    // The size typed before cancelling, 40, is dropped and 20 is reported.
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(reported.pointSize(), 20);
    {
        modal_dialogs::ScopedModalRunner accept([](QDialog& dialog) {
            auto& editor = static_cast<FontStyleView&>(dialog);
            editor.form().fontSize->setValue(40);
            editor.form().ok->click();
            return dialog.result();
        });
        view.form().btFont->click();
    }
    EXPECT_EQ(reports, 2);
    EXPECT_EQ(reported.pointSize(), 40);
    // The colour goes through the editor together with the font and has to come out of an accepted
    // dialog unchanged.
    EXPECT_EQ(view.buttonSettings().buttonFontColour(), QColor(0, 0, 255));
}

TEST_F(LayoutManagerViewTest, AlignmentRowsStandForTheirCodes)
{
    // Codes and rows are not the same: code 2 shows Center, while choosing row 2 gives code 1.
    // Passing a row on as a code would therefore set another alignment.
    view.buttonSettings().setButtonAlignment(2);
    EXPECT_EQ(view.form().cbButtonAlignment->currentText(), "Center");
    view.form().cbButtonAlignment->setCurrentIndex(2);
    EXPECT_EQ(view.buttonSettings().getButtonAlignment(), 1);
    // A code without a row falls back to Left instead of leaving the box empty.
    view.buttonSettings().setButtonAlignment(7);
    EXPECT_EQ(view.form().cbButtonAlignment->currentText(), "Left");

    // The button type decides which fields can be edited: type 1 turns the alignment off, while
    // type 2 turns alignment and sub-caption on and the macro button off.
    view.buttonSettings().setButtonType(1);
    EXPECT_FALSE(view.form().cbButtonAlignment->isEnabled());
    view.buttonSettings().setButtonType(2);
    EXPECT_TRUE(view.form().cbButtonAlignment->isEnabled());
    EXPECT_FALSE(view.form().pbMacro->isEnabled());
    EXPECT_TRUE(view.form().edButtonSubCaption->isEnabled());
}

TEST_F(LayoutManagerViewTest, SwitchingTheHtmlSourceClearsTheOther)
{
    int folders = 0;
    int urls = 0;
    view.htmlSettings().onHtmlFolderChanged = [&] { ++folders; };
    view.htmlSettings().onHtmlUrlChanged = [&] { ++urls; };
    // Setting a folder from code also selects the folder source, but it is not reported: the count
    // below is 1 after the click that follows.
    view.htmlSettings().setHtmlFolder("/srv/pages");
    EXPECT_TRUE(view.form().rbHTMLFile->isChecked());
    view.form().rbHTMLUrl->click();
    EXPECT_EQ(view.htmlSettings().getHtmlFolder(), "");
    // The click empties the folder, and that counts as one folder change, so a listener has to
    // accept an empty folder.
    EXPECT_EQ(folders, 1);
    EXPECT_TRUE(view.form().paFile->isHidden());
    EXPECT_FALSE(view.form().paURL->isHidden());

    // The folder dialog starts in the documents folder; cancelling it reports nothing.
    QString start;
    // The hook stands in for the folder dialog. An empty string means cancelled, and the second
    // argument is the folder in which the dialog would open.
    view.htmlSettings().chooseFolder = [&](QWidget*, const QString& folder) {
        start = folder;
        return QString();
    };
    view.form().btBrowseDir->click();
    EXPECT_TRUE(start.endsWith('/'));
    EXPECT_EQ(folders, 1);
    view.htmlSettings().chooseFolder = [](QWidget*, const QString&) { return QString("/srv/other"); };
    view.form().btBrowseDir->click();
    EXPECT_EQ(view.htmlSettings().getHtmlFolder(), "/srv/other");
    // Choosing a folder also switches the source back from URL to folder, without a click on the
    // radio button.
    EXPECT_TRUE(view.form().rbHTMLFile->isChecked());
    EXPECT_EQ(folders, 2);
    // The URL field was empty throughout, so switching in either direction has no URL change to
    // report.
    EXPECT_EQ(urls, 0);
}

TEST_F(LayoutManagerViewTest, OnScreenMessageListHasItsDashRowAndUnknownIdsSelectNothing)
{
    ryx::mvc::Model<OSMModel> osms;
    OSMModel first;
    first.name = "Entrance";
    first.id = "a1";
    osms.items = {first};
    osms.current = 0;
    view.observe(osms);
    osms.notifyViews();
    // The dash row stands before the messages, so the model's current index 0 is row 1, and its id
    // is what getOsm() returns.
    ASSERT_EQ(view.form().cbOSM->count(), 2);
    EXPECT_EQ(view.form().cbOSM->itemText(0), "-");
    EXPECT_EQ(view.deviceSettings().getOsm(), "a1");
    view.deviceSettings().setOsm("unknown");
    // An unknown id selects no row at all, not even the dash, and is then read as an empty id.
    EXPECT_EQ(view.form().cbOSM->currentIndex(), -1);
    EXPECT_EQ(view.deviceSettings().getOsm(), "");

    ryx::mvc::Model<vms_common::kova_core_client::osd::Style> styles;
    styles.items.resize(2);
    styles.items[0].id = 1;
    styles.items[0].name = "Default";
    styles.items[1].id = 5;
    styles.items[1].name = "Night";
    // This is an index into items, not an id: index 1 is the style with id 5.
    styles.current = 1;
    view.observe(styles);
    styles.notifyViews();
    EXPECT_EQ(view.deviceSettings().getOsdStyle(), 5);
    view.deviceSettings().setOsdStyle(99);
    // Unlike an unknown message id, an unknown style id changes nothing: the earlier style stays
    // selected.
    EXPECT_EQ(view.deviceSettings().getOsdStyle(), 5);
    // Both models are locals that go before the view, so the view is detached from each.
    osms.removeView(&view);
    styles.removeView(&view);
}

TEST_F(LayoutManagerViewTest, DevicesAreChosenByLocationAndFoundByServerAndId)
{
    vms_common::kova_core_client::TDeviceSettingsList devices(true, true);
    struct Camera {
        uint64_t server;
        int id;
        const char* name;
        const char* location;
    };
    // The cameras overlap on purpose. Id 7 exists on servers 12 and 13, so an id alone is
    // ambiguous, and Gate and Dock share a location, so choosing Yard has to leave two rows.
    for (const Camera& camera :
         {Camera{12, 7, "Gate", "Yard"}, Camera{12, 8, "Hall", "Lobby"}, Camera{13, 7, "Dock", "Yard"}}) {
        auto* record = new vms_common::kova_core_client::TDeviceSettings();
        record->serverId = camera.server;
        record->id->setValue(camera.id);
        record->CameraName->setText(camera.name);
        record->LocationName->setText(camera.location);
        devices.add(record);
    }
    // No list yet: no device.
    EXPECT_EQ(view.deviceSettings().getServerId(), 0u);
    EXPECT_EQ(view.deviceSettings().getDeviceId(), 0);
    view.deviceSettings().setDeviceList(&devices);
    auto& ui = view.form();
    // Three cameras have two distinct locations, and the row for all of them comes first. Lobby
    // precedes Yard although a Yard camera was added first.
    ASSERT_EQ(ui.cbLocations->count(), 3);
    EXPECT_EQ(ui.cbLocations->itemText(0), "All locations");
    EXPECT_EQ(ui.cbLocations->itemText(1), "Lobby");
    EXPECT_EQ(ui.cbDevices->count(), 3);

    int changes = 0;
    view.deviceSettings().onDeviceChanged = [&] { ++changes; };
    ui.cbLocations->setCurrentIndex(2);
    // QComboBox emits activated for the operator's choice but not for setCurrentIndex, so the
    // signal is sent by hand after the row is set.
    emit ui.cbLocations->activated(2);
    EXPECT_EQ(changes, 1);
    ASSERT_EQ(ui.cbDevices->count(), 2);
    // The filtered rows keep the order of the device list: Gate, then Dock. Row 1 must lead to
    // server 13, although row 1 of the full list is Hall on server 12.
    EXPECT_EQ(ui.cbDevices->itemText(1), "Dock");
    ui.cbDevices->setCurrentIndex(1);
    EXPECT_EQ(view.deviceSettings().getServerId(), 13u);
    EXPECT_EQ(view.deviceSettings().getDeviceId(), 7);

    // The controller clears first, so the device rows are the whole list again.
    view.clearPanelFields();
    // Hall lies in Lobby and would be missing if the Yard filter still held; clearing the fields
    // first is what makes it findable.
    view.deviceSettings().setDevice(12, 8);
    EXPECT_EQ(ui.cbLocations->currentIndex(), 0);
    EXPECT_EQ(ui.cbDevices->currentText(), "Hall");
    EXPECT_EQ(view.deviceSettings().getServerId(), 12u);
    EXPECT_EQ(view.deviceSettings().getDeviceId(), 8);
    view.deviceSettings().setDevice(99, 1);
    // A pair that is not in the list leaves the earlier device selected, so the getters go on
    // returning 12 and 8 and not the pair just passed.
    EXPECT_EQ(ui.cbDevices->currentText(), "Hall");
    // The device list is a local and is destroyed before the view, which must not keep a pointer
    // to it.
    view.deviceSettings().setDeviceList(nullptr);
}

TEST_F(LayoutManagerViewTest, ALanguageChangeRefillsTheTypeListAndTheTexts)
{
    // A type other than the first is selected, so that the return to row 0 after the refill can be
    // seen.
    view.setPanelType(20);
    view.form().laHTMLFolder->setText("/srv/pages");
    QEvent change(QEvent::LanguageChange);
    // sendEvent delivers the event at once, so the results can be checked without running the
    // event loop.
    QCoreApplication::sendEvent(&view, &change);
    EXPECT_EQ(view.form().cbPanelType->count(), 19);
    // The refill does not restore the chosen kind. After a language change the panel's type has to
    // be set again.
    EXPECT_EQ(view.form().cbPanelType->currentIndex(), 0);
    // Texts set at run time on a label of the form are overwritten by the translation; the folder
    // shown here has to be written anew.
    EXPECT_EQ(view.form().laHTMLFolder->text(), "HTML Folder");
    EXPECT_EQ(view.form().cxSetupTabsVisible->text(), "Show setup menus");
}

// Each of the operator's actions reaches its one callback; with no callbacks set nothing happens.
TEST_F(LayoutManagerViewTest, EachActionReachesItsCallbackOnce)
{
    std::map<std::string, int> counts;
    // Makes a callback that counts under its name. The name is copied into the inner function,
    // which outlives this call, and the map is shared by reference.
    const auto count = [&counts](const char* name) { return [&counts, name] { ++counts[name]; }; };
    // Pairs a callback's name with the gesture that should reach it. The name is the key in
    // counts, so it must match the one given to count() below.
    struct Action {
        const char* callback;
        std::function<void()> act;
    };
    auto& ui = view.form();
    // Row 0 is blank and row 1 holds a name: activating the former deselects, activating the
    // latter selects.
    view.form().cbLayouts->addItems({"", "A"});
    const std::vector<Action> actions = {
        {"onNewLayout", [&] { ui.btNewLayout->click(); }},
        {"onEditLayout", [&] { ui.btEditLayout->click(); }},
        {"onDeleteLayout", [&] { ui.btDeleteLayout->click(); }},
        {"onEditMultiLayouts", [&] { ui.btOpenMultiLayoutEdit->click(); }},
        {"onSetupMenusToggled", [&] { ui.cxSetupTabsVisible->click(); }},
        {"onFullResolutionChanged", [&] { ui.cxFullResolution->click(); }},
        {"onShowGridChanged", [&] { ui.cxShowGridButton->click(); }},
        {"onTargetModeChanged", [&] { ui.cxHasTargetMode->click(); }},
        {"onNewPanel", [&] { ui.btNewPanel->click(); }},
        {"onDeletePanel", [&] { ui.btDeletePanel->click(); }},
        {"onLayoutSelected",
         [&] {
             ui.cbLayouts->setCurrentIndex(1);
             emit ui.cbLayouts->activated(1);
         }},
        {"onLayoutDeselected",
         [&] {
             ui.cbLayouts->setCurrentIndex(0);
             emit ui.cbLayouts->activated(0);
         }},
        {"onPanelTypeChanged", [&] { emit ui.cbPanelType->activated(0); }},
        {"onVideoFitChanged", [&] { emit ui.cbVideoFit->activated(0); }},
        {"onDeviceChanged", [&] { emit ui.cbDevices->activated(0); }},
        {"onOsdStyleChanged", [&] { emit ui.cbOsdStyle->activated(0); }},
        {"onOsmChanged", [&] { emit ui.cbOSM->activated(0); }},
        {"onDewarpTypeChanged", [&] { emit ui.cbDewarpType->activated(0); }},
        {"onButtonTypeChanged", [&] { emit ui.cbButtonType->activated(0); }},
        {"onButtonAlignmentChanged", [&] { emit ui.cbButtonAlignment->activated(0); }},
        {"onDewarpVisualizationChanged", [&] { ui.cxDewarpVisualization->click(); }},
        {"onEditOsdStyles", [&] { ui.btOsdStyles->click(); }},
        {"onEditOsm", [&] { ui.btOSM->click(); }},
        {"onEditMacro", [&] { ui.pbMacro->click(); }},
        {"onEventHistorySettings", [&] { ui.btEventHistorySettings->click(); }},
        {"onReloadActiveChanged", [&] { ui.cxReloadActive->click(); }},
        {"onPanelNameChanged", [&] { emit ui.edPanelName->editingFinished(); }},
        {"onButtonCaptionChanged", [&] { emit ui.edButtonSubCaption->editingFinished(); }},
        {"onHtmlUrlChanged", [&] { emit ui.edHTMLUrl->editingFinished(); }},
        {"onGridSizeChanged",
         [&] {
             // The unset pass already moves the slider to 3. In the counted pass setValue
             // therefore changes nothing, and activated alone gives the one report.
             ui.tbGridSize->setValue(3);
             emit ui.tbGridSize->activated(3);
         }},
    };
    // Unset: nothing fires, nothing breaks.
    for (const Action& action : actions) {
        // This pass would crash if an unset callback were called without a check. It also toggles
        // the check boxes, so the counted pass starts from the opposite states.
        action.act();
    }
    view.onNewLayout = count("onNewLayout");
    view.onEditLayout = count("onEditLayout");
    // The only callback here with an argument: a click on the delete button has to pass false for
    // silent.
    view.onDeleteLayout = [&](bool silent) {
        EXPECT_FALSE(silent);
        ++counts["onDeleteLayout"];
    };
    view.onEditMultiLayouts = count("onEditMultiLayouts");
    view.onSetupMenusToggled = count("onSetupMenusToggled");
    view.layoutSettings().onFullResolutionChanged = count("onFullResolutionChanged");
    view.layoutSettings().onShowGridChanged = count("onShowGridChanged");
    view.layoutSettings().onTargetModeChanged = count("onTargetModeChanged");
    view.onNewPanel = count("onNewPanel");
    view.onDeletePanel = count("onDeletePanel");
    view.onLayoutSelected = count("onLayoutSelected");
    view.onLayoutDeselected = count("onLayoutDeselected");
    view.onPanelTypeChanged = count("onPanelTypeChanged");
    view.videoFitSettings().onVideoFitChanged = count("onVideoFitChanged");
    view.deviceSettings().onDeviceChanged = count("onDeviceChanged");
    view.deviceSettings().onOsdStyleChanged = count("onOsdStyleChanged");
    view.deviceSettings().onOsmChanged = count("onOsmChanged");
    view.dewarpSettings().onDewarpTypeChanged = count("onDewarpTypeChanged");
    view.buttonSettings().onButtonTypeChanged = count("onButtonTypeChanged");
    view.buttonSettings().onButtonAlignmentChanged = count("onButtonAlignmentChanged");
    view.dewarpSettings().onDewarpVisualizationChanged = count("onDewarpVisualizationChanged");
    view.deviceSettings().onEditOsdStyles = count("onEditOsdStyles");
    view.deviceSettings().onEditOsm = count("onEditOsm");
    view.buttonSettings().onEditMacro = count("onEditMacro");
    view.onEventHistorySettings = count("onEventHistorySettings");
    view.htmlSettings().onReloadActiveChanged = count("onReloadActiveChanged");
    view.onPanelNameChanged = count("onPanelNameChanged");
    view.buttonSettings().onButtonCaptionChanged = count("onButtonCaptionChanged");
    view.htmlSettings().onHtmlUrlChanged = count("onHtmlUrlChanged");
    view.layoutSettings().onGridSizeChanged = count("onGridSizeChanged");
    // Setting callbacks must not call them, nor may anything left over from the first pass arrive
    // late.
    EXPECT_TRUE(counts.empty());
    for (const Action& action : actions) {
        SCOPED_TRACE(action.callback);
        // A copy of all counts, so that the increase of every name can be worked out after the
        // action.
        std::map<std::string, int> before = counts;
        action.act();
        EXPECT_EQ(counts[action.callback], before[action.callback] + 1);
        int others = 0;
        for (const auto& [name, n] : counts) {
            if (name != action.callback) {
                // A name missing from the copy is read as 0, so a callback that fires for the
                // first time during a foreign action is counted too.
                others += n - before[name];
            }
        }
        EXPECT_EQ(others, 0);
    }
    // A layout row activated without onLayoutSelected deselects.
    view.onLayoutSelected = nullptr;
    ui.cbLayouts->setCurrentIndex(1);
    emit ui.cbLayouts->activated(1);
    // The first deselection came from the table's own action; this second one comes from a row
    // that holds a name.
    EXPECT_EQ(counts["onLayoutDeselected"], 2);
    EXPECT_EQ(view.form().laGridSizeValue->text(), "30");
}

TEST(FontStyleViewTest, SizesClampAndTheCssNamesStyleWeightAndDecoration)
{
    layouts_test::app();
    FontStyleView editor;
    EXPECT_EQ(editor.minimumWidth(), 300);
    EXPECT_EQ(editor.maximumWidth(), 300);
    EXPECT_TRUE(editor.form().rbNormal->isChecked());
    // Set away from the lower limit first, so that the 12 below must come from setFont and not
    // from the value the box started with.
    editor.form().fontSize->setValue(20);
    editor.setFont(QFont("DejaVu Sans", 8));
    // Sizes are held between 12 and 72: 8 rises to 12 and 96 falls to 72. The font itself is
    // changed along with the box, so the two agree.
    EXPECT_EQ(editor.form().fontSize->value(), 12);
    EXPECT_EQ(editor.textFont.pointSize(), 12);
    editor.setFont(QFont("DejaVu Sans", 96));
    EXPECT_EQ(editor.form().fontSize->value(), 72);

    // Radio button and CSS judge the weight by different limits. At 57 both say normal, at 60 the
    // radio is already bold while the CSS still says normal, and at 63 the CSS says demibold.
    struct Row {
        int weight;
        QFont::Style style;
        bool underline;
        bool strikeOut;
        const char* radio;
        const char* css;
    };
    const Row rows[] = {
        {50, QFont::StyleNormal, true, true, "rbNormal",
         "color: #112233; font-family: DejaVu Sans; font-style: normal; font-weight: normal; text-decoration: "
         "underline "
         "line-through;"},
        {57, QFont::StyleNormal, false, false, "rbNormal",
         "color: #112233; font-family: DejaVu Sans; font-style: normal; font-weight: normal; text-decoration: none;"},
        {63, QFont::StyleNormal, false, true, "rbBold",
         "color: #112233; font-family: DejaVu Sans; font-style: normal; font-weight: demibold; text-decoration: "
         "line-through;"},
        {60, QFont::StyleOblique, true, false, "rbBoldItalic",
         "color: #112233; font-family: DejaVu Sans; font-style: oblique; font-weight: normal; text-decoration: "
         "underline;"},
        {25, QFont::StyleItalic, false, false, "rbItalic",
         "color: #112233; font-family: DejaVu Sans; font-style: italic; font-weight: light; text-decoration: none;"},
    };
    editor.setColor(QColor(0x11, 0x22, 0x33));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.css);
        QFont font("DejaVu Sans", 14);
        // These are Qt's own weights on a scale up to 99, where 50 is normal and 75 is bold, not
        // the 100 to 900 of CSS.
        font.setWeight(row.weight);
        font.setStyle(row.style);
        font.setUnderline(row.underline);
        font.setStrikeOut(row.strikeOut);
        editor.setFont(font);
        EXPECT_TRUE(editor.findChild<QRadioButton*>(row.radio)->isChecked());
        EXPECT_EQ(editor.fontCss().toStdString(), row.css);
    }
    // Choosing a style sets weight and slant; the sample follows.
    editor.form().rbBold->click();
    EXPECT_EQ(editor.textFont.weight(), QFont::Bold);
    EXPECT_EQ(editor.textFont.style(), QFont::StyleNormal);
    EXPECT_NE(editor.form().sampleText->styleSheet().indexOf("font-family: DejaVu Sans"), -1);
}

TEST(FontStyleViewTest, ACancelledCustomColourKeepsThePreviousColour)
{
    layouts_test::app();
    FontStyleView editor;
    editor.setColor(QColor(1, 2, 3));
    int picks = 0;
    // The hook stands in for the colour dialog and is handed the current colour. Returning that
    // same colour is how a cancelled dialog is expressed.
    editor.pickCustomColor = [&](const QColor& current) {
        ++picks;
        return current;
    };
    // Row 0 is the entry that opens the picker. Selecting it from code does not emit activated,
    // hence the explicit signal.
    editor.form().cbColor->setCurrentIndex(0);
    emit editor.form().cbColor->activated(0);
    EXPECT_EQ(picks, 1);
    EXPECT_EQ(editor.textColor, QColor(1, 2, 3));
    editor.pickCustomColor = [](const QColor&) { return QColor(9, 8, 7); };
    // The row is already current and is activated again, so the picker must depend on the
    // activation and not on a change of row.
    emit editor.form().cbColor->activated(0);
    EXPECT_EQ(editor.textColor, QColor(9, 8, 7));
}

}  // namespace
