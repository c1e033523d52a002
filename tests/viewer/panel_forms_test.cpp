// The panel forms as uic builds them: the object names the style sheet and the panels address, the fixed
// sizes, and the texts the panels start from.
#include "tests/viewer/layouts_test_support.h"

#include "ui_device_list_box.h"
#include "ui_viewer_panel.h"
#include "ui_viewer_panel_button.h"
#include "ui_viewer_panel_clock.h"
#include "ui_viewer_panel_controls.h"
#include "ui_viewer_panel_controls_live_playback.h"
#include "ui_viewer_panel_device_list.h"
#include "ui_viewer_panel_event_list.h"
#include "ui_viewer_panel_html.h"
#include "ui_viewer_panel_image.h"
#include "ui_viewer_panel_settings.h"
#include "ui_viewer_panel_target.h"
#include "ui_viewer_panel_timeline.h"
#include "ui_viewer_panel_video.h"

#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QLayout>
#include <QListView>
#include <QMargins>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace layouts_test;

namespace {

// Qt does not allow a QWidget before the application object exists, and the tests below make
// widgets as their first step. No test creates an application of its own, so a new test here has
// to keep this fixture instead of using a plain TEST.
class PanelFormsTest : public ::testing::Test, public WithApp {};

TEST_F(PanelFormsTest, PanelFrameKeepsItsGripAndIconSizeAtAnySize)
{
    // The panel and both forms are built anew in each round, so a size left over from a smaller
    // panel cannot pass for the right one in the next.
    for (const QSize size : {QSize(120, 120), QSize(400, 250), QSize(1600, 900)}) {
        QWidget panel;
        Ui_foViewerPanel panelForm;
        panelForm.setupUi(&panel);
        EXPECT_EQ(panel.objectName(), QStringLiteral("foViewerPanel"));
        // With mouse tracking on, move events arrive even while no button is held down; without it
        // the panel would hear of the pointer during a drag only.
        EXPECT_TRUE(panel.hasMouseTracking());
        // The edit-mode frame, a form of its own that the panel builds into a child.
        auto* frPanelSettings = new QFrame(&panel);
        // The frame is a child made before show(), so it is shown together with the panel and
        // deleted by it. The outer form is set up first, on the panel itself, and this second form
        // fills the frame alone.
        Ui_foViewerPanelSettings form;
        form.setupUi(frPanelSettings);
        EXPECT_EQ(frPanelSettings->objectName(), QStringLiteral("frPanelSettings"));
        // No layout places the frame, so its geometry is set by hand, one pixel in from each edge:
        // in a panel of 120 x 120 it takes 118 x 118 from (1, 1), and its last column is 118 while
        // the panel's is 119.
        frPanelSettings->setGeometry(1, 1, size.width() - 2, size.height() - 2);
        panel.resize(size);
        // Showing the panel makes the layouts inside the frame run. Sizes and positions read
        // before this line would still be those from before the layout.
        panel.show();
        EXPECT_EQ(form.paSizeGrip->size(), QSize(9, 9)) << size.width();
        EXPECT_EQ(form.laPanelIcon->size(), QSize(30, 20)) << size.width();
        EXPECT_EQ(form.frame_2->width(), 9);
        // The grip sits in the bottom-right corner inside the frame's own border.
        const QPoint corner = form.paSizeGrip->mapTo(frPanelSettings, QPoint(8, 8));
        // QRect::bottomRight() is the last pixel inside the rectangle, so it is compared with the
        // grip's own last pixel, (8, 8) in a square of 9 x 9. contentsRect() leaves the frame's
        // border out; rect() would ask for a corner underneath that border.
        EXPECT_EQ(corner, frPanelSettings->contentsRect().bottomRight());
        EXPECT_TRUE(form.laPanelName->text().isEmpty());
    }
}

TEST_F(PanelFormsTest, AnExistingObjectNameIsKept)
{
    QWidget panel;
    panel.setObjectName(QStringLiteral("mine"));
    // The code uic writes sets the object name only while it is still empty. A caller who wants
    // another name must therefore set it before setupUi(), and style sheet rules written for the
    // form's own name then no longer match the widget.
    Ui_foViewerPanel form;
    form.setupUi(&panel);
    EXPECT_EQ(panel.objectName(), QStringLiteral("mine"));
}

TEST_F(PanelFormsTest, VideoAndImageFormsShowTheirMessage)
{
    QWidget video;
    Ui_foViewerPanelVideo videoForm;
    videoForm.setupUi(&video);
    EXPECT_EQ(video.property("border").toBool(), false);
    EXPECT_EQ(videoForm.laMessage->text(), QStringLiteral("Connection lost"));
    // Its yellow on black comes from the panel (VideoPanelMessageLookTest), not from a sheet of its own.
    EXPECT_TRUE(videoForm.laMessage->styleSheet().isEmpty());
    EXPECT_NE(videoForm.paVideo, nullptr);

    QWidget image;
    Ui_foViewerPanelImage imageForm;
    imageForm.setupUi(&image);
    EXPECT_EQ(imageForm.laMessage->text(), QStringLiteral("No Image"));
    EXPECT_EQ(image.windowTitle(), QStringLiteral("Form"));
}

TEST_F(PanelFormsTest, HtmlFormStartsBlank)
{
    QWidget html;
    Ui_foViewerPanelHTML form;
    form.setupUi(&html);
    EXPECT_EQ(form.webView->url(), QUrl(QStringLiteral("about:blank")));
    EXPECT_EQ(form.noWebPage->text(), QStringLiteral("No Webpage available"));
}

TEST_F(PanelFormsTest, ClockTargetAndButtonForms)
{
    QWidget clock;
    Ui_foViewerPanelClock clockForm;
    clockForm.setupUi(&clock);
    EXPECT_EQ(clockForm.clock->objectName(), QStringLiteral("clock"));
    EXPECT_EQ(clockForm.clock->text(), QStringLiteral("00:00:00 AM"));

    QWidget target;
    Ui_foViewerPanelTarget targetForm;
    targetForm.setupUi(&target);
    // The form is never shown here, so this rectangle is the one that the form sets itself and not
    // one that a layout worked out.
    EXPECT_EQ(targetForm.paMonitor->geometry(), QRect(1, 1, 471, 311));
    for (QPushButton* monitor :
         {targetForm.imMonitor1, targetForm.imMonitor2, targetForm.imMonitor3, targetForm.imMonitor4}) {
        EXPECT_TRUE(monitor->isCheckable());
        EXPECT_TRUE(monitor->isChecked());
        // An equal minimum and maximum pins the size: no layout can stretch or squeeze these four
        // buttons.
        EXPECT_EQ(monitor->minimumSize(), QSize(40, 25));
        EXPECT_EQ(monitor->maximumSize(), QSize(40, 25));
    }
    // Tag is a property that the form attaches to the label by name. It is read as text, and since
    // QVariant converts, the number 1 and the text "1" compare alike.
    EXPECT_EQ(targetForm.laSelectMonitor->property("Tag").toString(), QStringLiteral("1"));

    QWidget button;
    Ui_foViewerPanelButton buttonForm;
    buttonForm.setupUi(&button);
    // The button's caption comes from the panel's settings: the form shows no sample text of its own.
    EXPECT_TRUE(buttonForm.pbPushButton->text().isEmpty());
    // pointSize() gives -1 for a font whose size was set in pixels, so the 12 also shows that the
    // caption is sized in points.
    EXPECT_EQ(buttonForm.laLabel->font().pointSize(), 12);
}

// A widget's fixed width and height; -1 where that side is free.
QSize formsFixedSize(const QWidget* widget)
{
    // A side is fixed when its two limits meet. A widget with a fixed width of 50 and untouched
    // heights has a minimum height of 0 and a very large maximum, so it gives QSize(50, -1). No
    // real limit is negative, so -1 cannot be mistaken for a size.
    const QSize low = widget->minimumSize();
    const QSize high = widget->maximumSize();
    return QSize(low.width() == high.width() ? low.width() : -1, low.height() == high.height() ? low.height() : -1);
}

// One expected widget of a form, found by its object name. An empty string is an expectation in
// its own right, that the text or tool tip is empty, whereas nullptr skips the comparison.
struct FormsWidgetRow {
    const char* name;
    QSize fixed;  // -1: free
    const char* text;  // nullptr: not checked
    const char* toolTip;  // nullptr: not checked
    const char* parent;  // nullptr: not checked
};

// The function returns void because ASSERT_NE leaves it with a plain return. A name that is not
// found therefore ends the remaining rows, while the calling test goes on with its own checks. The
// row's name is added to each message, since every row fails at the same source line.
void formsCheckRows(const QWidget& host, const std::vector<FormsWidgetRow>& rows)
{
    for (const FormsWidgetRow& row : rows) {
        // findChild() searches the whole tree below the host, so finding a widget says nothing
        // about where it sits. That is what the parent column is for.
        const auto* widget = host.findChild<QWidget*>(QString::fromLatin1(row.name));
        ASSERT_NE(widget, nullptr) << row.name;
        EXPECT_EQ(formsFixedSize(widget), row.fixed) << row.name;
        if (row.text != nullptr) {
            // Reading the text through the property system serves labels, buttons, check boxes and
            // line edits alike, with no cast to the class of each.
            EXPECT_EQ(widget->property("text").toString().toStdString(), row.text) << row.name;
        }
        if (row.toolTip != nullptr) {
            EXPECT_EQ(widget->toolTip().toStdString(), row.toolTip) << row.name;
        }
        if (row.parent != nullptr) {
            EXPECT_EQ(widget->parentWidget()->objectName().toStdString(), row.parent) << row.name;
        }
    }
}

TEST_F(PanelFormsTest, EventListFormAsTheListDrawsOnIt)
{
    QWidget host;
    Ui_foViewerPanelEventList form;
    form.setupUi(&host);
    EXPECT_EQ(host.objectName(), QStringLiteral("foViewerPanelEventList"));
    EXPECT_EQ(host.windowTitle(), QStringLiteral("foViewerPanelEventList"));
    EXPECT_EQ(host.size(), QSize(729, 473));
    // In the first row paSettings is 75 pixels high with a free width, has neither text nor tool
    // tip checked, and must sit directly in frViewerPanelEventList. QSize(-1, -1) is also a check:
    // it fails as soon as one side of the widget becomes fixed.
    const std::vector<FormsWidgetRow> rows = {
        {"paSettings", QSize(-1, 75), nullptr, nullptr, "frViewerPanelEventList"},
        {"cxAutoSelectEvent", QSize(-1, 20), "Auto select incoming events", nullptr, "frSettingsLeft"},
        {"frSelectTimer", QSize(-1, 20), nullptr, nullptr, "frSettingsLeft"},
        {"cxUseAutoSelectEventTimeout", QSize(-1, -1), "Turn auto select on after", nullptr, "frSelectTimer"},
        {"sbTimerInterval", QSize(50, -1), nullptr, nullptr, "frSelectTimer"},
        {"laTimerInterval", QSize(-1, -1), "Seconds", nullptr, "frSelectTimer"},
        {"cxFilterEnabled", QSize(-1, 20), "Filter", nullptr, "frSettingsLeft"},
        {"frEventButtons", QSize(-1, 30), nullptr, nullptr, "frSettingsRight"},
        {"btEnabledEvents", QSize(125, 25), "Enabled events", nullptr, "frEventButtons"},
        {"btClearEvents", QSize(125, 25), "Clear Events", nullptr, "frEventButtons"},
        {"laPanelDisabled", QSize(-1, 20), "This panel is disabled", nullptr, "frSettingsRight"},
        {"frFilterButtons", QSize(170, -1), nullptr, nullptr, "paFilterSettings"},
        {"btClearFilter", QSize(120, 25), "Clear", nullptr, "frFilterButtons"},
        {"edFilterServer", QSize(-1, 25), "", nullptr, "paFilterSettings"},
        {"edFilterDevice", QSize(-1, 25), "", nullptr, "paFilterSettings"},
        {"edFilterEventType", QSize(-1, 25), "", nullptr, "paFilterSettings"},
        {"edFilterValue", QSize(-1, 25), "", nullptr, "paFilterSettings"},
    };
    formsCheckRows(host, rows);
    EXPECT_TRUE(form.cxFilterEnabled->isChecked());
    EXPECT_EQ(form.laPanelDisabled->alignment(), Qt::AlignCenter);
    // The timeout takes 10 to 3600 seconds, 60 to begin with.
    EXPECT_EQ(form.sbTimerInterval->value(), 60);
    // QSpinBox pulls a value from outside its range to the nearer end, so 5 becomes 10 and 5000
    // becomes 3600. The limits are thus tested through what an operator would see.
    form.sbTimerInterval->setValue(5);
    EXPECT_EQ(form.sbTimerInterval->value(), 10);
    form.sbTimerInterval->setValue(5000);
    EXPECT_EQ(form.sbTimerInterval->value(), 3600);
    const std::pair<QLineEdit*, const char*> filters[] = {{form.edFilterServer, "Server"},
                                                          {form.edFilterDevice, "Device"},
                                                          {form.edFilterEventType, "Event type"},
                                                          {form.edFilterValue, "Value"}};
    for (const auto& [edit, placeholder] : filters) {
        EXPECT_EQ(edit->placeholderText().toStdString(), placeholder);
        EXPECT_TRUE(edit->isClearButtonEnabled()) << placeholder;
        EXPECT_FALSE(edit->isReadOnly()) << placeholder;
    }
    // The two buttons side by side, above the notice.
    host.show();
    // Both buttons are children of frEventButtons, so their own coordinates compare directly. The
    // notice belongs to frSettingsRight, which is why the last comparison maps both points to the
    // host first. The positions are valid only after show() has run the layouts.
    EXPECT_EQ(form.btEnabledEvents->y(), form.btClearEvents->y());
    EXPECT_LT(form.btEnabledEvents->x(), form.btClearEvents->x());
    EXPECT_GT(form.laPanelDisabled->mapTo(&host, QPoint(0, 0)).y(), form.btClearEvents->mapTo(&host, QPoint(0, 0)).y());

    const QTableWidget* table = form.lvEventList;
    // This stops the test when a column is missing, because horizontalHeaderItem() gives a null
    // pointer for a column that has no item and the loop below dereferences it.
    ASSERT_EQ(table->columnCount(), 5);
    const char* headers[5] = {"Date / time", "Server", "Device", "Event type", "Value"};
    for (int column = 0; column < 5; ++column) {
        EXPECT_EQ(table->horizontalHeaderItem(column)->text().toStdString(), headers[column]);
    }
    EXPECT_TRUE(table->hasMouseTracking());
    EXPECT_EQ(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_TRUE(table->alternatingRowColors());
    EXPECT_EQ(table->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(table->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(table->verticalScrollMode(), QAbstractItemView::ScrollPerPixel);
    EXPECT_EQ(table->horizontalScrollMode(), QAbstractItemView::ScrollPerPixel);
    // With sorting switched on, a QTableWidget reorders its rows while cells are being set, so
    // code that fills a row cell by cell could end up writing into different rows.
    EXPECT_FALSE(table->isSortingEnabled());
    EXPECT_EQ(table->horizontalHeader()->defaultSectionSize(), 150);
    EXPECT_FALSE(table->horizontalHeader()->stretchLastSection());
    // isHidden() reads the header's own hide flag and does not depend on whether the parents are
    // on the screen.
    EXPECT_TRUE(table->verticalHeader()->isHidden());
    EXPECT_FALSE(table->verticalHeader()->highlightSections());
}

TEST_F(PanelFormsTest, TimelineFormAsThePanelAndItsViewsUseIt)
{
    QWidget host;
    Ui_foViewerPanelTimeline form;
    form.setupUi(&host);
    EXPECT_EQ(host.objectName(), QStringLiteral("foViewerPanelTimeline"));
    EXPECT_EQ(host.size(), QSize(1184, 473));
    EXPECT_TRUE(host.toolTip().isEmpty());
    // Most tool buttons carry a picture instead of a caption, so the empty text is checked and the
    // tool tip is what names them. The four kind buttons must have neither text nor tool tip.
    const std::vector<FormsWidgetRow> rows = {
        {"toolFrame", QSize(-1, 30), nullptr, nullptr, nullptr},
        {"searchFrame", QSize(199, -1), nullptr, nullptr, "toolFrame"},
        {"frTimeSpace", QSize(173, -1), nullptr, nullptr, "timerFrame"},
        {"frCameraList", QSize(199, -1), nullptr, nullptr, "mainFrame"},
        {"timeFrame", QSize(-1, 59), nullptr, nullptr, nullptr},
        {"timeControls", QSize(199, -1), nullptr, nullptr, "timeFrame"},
        {"btMotion", QSize(9, 10), "", "", "frame"},
        {"btEvent", QSize(9, 10), "", "", "frame"},
        {"btAudio", QSize(9, 10), "", "", "frame"},
        {"btVideoTag", QSize(9, 10), "", "", "frame"},
        {"pbFirst", QSize(23, 23), "", "Step to earliest recording", "timerFrame"},
        {"btDatePicker", QSize(16, -1), "", "Set playback date", "currentTime"},
        {"laCurrentDateTime", QSize(-1, -1), "", "Set playback date", "currentTime"},
        {"pbLast", QSize(-1, -1), "", "Step to latest recording", "timerFrame"},
        {"slZoomFactor", QSize(-1, -1), nullptr, "Zoom level", "frTimeSpace"},
        {"btPreviousEvent", QSize(38, 24), "", "Go to previous Event", "timeControls"},
        {"btPlayBackwards", QSize(38, 24), "", "Play (Backwards)", "timeControls"},
        {"btStop", QSize(38, 24), "", "Stop", "timeControls"},
        {"btPlayForward", QSize(38, 24), "", "Play", "timeControls"},
        {"btNextEvent", QSize(38, 24), "", "Go to next Event", "timeControls"},
        {"tbSpeed", QSize(-1, -1), nullptr, "Slow", "timeControls"},
        {"btExport", QSize(38, 24), "", "Export", "timeControls"},
        {"btBookmark", QSize(38, 24), "", "Create bookmark", "timeControls"},
    };
    formsCheckRows(host, rows);
    EXPECT_EQ(form.searchLine->placeholderText(), QStringLiteral("search..."));
    EXPECT_TRUE(form.searchLine->isClearButtonEnabled());
    EXPECT_EQ(form.currentTime->width(), 200);
    // The zoom at 7 of 0 to 14, the speed at 0 of -9 to 8 ("Slow"; the panel then moves it to 1).
    EXPECT_EQ(form.slZoomFactor->minimum(), 0);
    EXPECT_EQ(form.slZoomFactor->maximum(), 14);
    EXPECT_EQ(form.slZoomFactor->value(), 7);
    // The page step is how far a click beside the handle moves it. Qt's default of 10 would carry
    // the zoom from 7 straight to an end of the range (17, cut to 14), so it has to be 1 to reach
    // the levels in between.
    EXPECT_EQ(form.slZoomFactor->pageStep(), 1);
    EXPECT_EQ(form.slZoomFactor->orientation(), Qt::Horizontal);
    EXPECT_EQ(form.tbSpeed->minimum(), -9);
    EXPECT_EQ(form.tbSpeed->maximum(), 8);
    EXPECT_EQ(form.tbSpeed->value(), 0);
    EXPECT_EQ(form.tbSpeed->pageStep(), 1);
    EXPECT_TRUE(form.btPlayBackwards->isCheckable());
    EXPECT_TRUE(form.btPlayForward->isCheckable());
    EXPECT_FALSE(form.btStop->isCheckable());
    EXPECT_EQ(form.verticalScrollBar->orientation(), Qt::Vertical);
    // The views' hosts hold an empty layout each.
    for (QWidget* frame : {form.frCameraList, form.frCameraTime, form.frTimeRibbon}) {
        // A missing layout ends the test here, before the next line would call count() through a
        // null pointer.
        ASSERT_NE(frame->layout(), nullptr) << frame->objectName().toStdString();
        EXPECT_EQ(frame->layout()->count(), 0) << frame->objectName().toStdString();
    }
    // The four kind buttons start unchecked with their "off" picture; checked, they show the "on" one.
    for (QPushButton* button : {form.btMotion, form.btEvent, form.btAudio, form.btVideoTag}) {
        const std::string name = button->objectName().toStdString();
        EXPECT_TRUE(button->isCheckable()) << name;
        EXPECT_FALSE(button->isChecked()) << name;
        // The pixmaps are turned into QImage because its comparison goes by pixel content, which
        // QPixmap does not offer.
        const QImage off = button->icon().pixmap(QSize(9, 10), QIcon::Normal, QIcon::Off).toImage();
        const QImage on = button->icon().pixmap(QSize(9, 10), QIcon::Normal, QIcon::On).toImage();
        EXPECT_FALSE(off.isNull()) << name;
        EXPECT_FALSE(on.isNull()) << name;
        // QIcon falls back to the picture of another state when the requested one is missing, so
        // two pictures that are not null do not yet prove that the form sets both. That they
        // differ does.
        EXPECT_NE(off, on) << name;
    }
}

// The control panels' forms: the framed area fills the panel; the tab form, run on a panel the base form
// already named, keeps that name and places its tab widget by geometry only, so no layout resizes it.
TEST_F(PanelFormsTest, ControlsFormsFrameAndTabs)
{
    QWidget panel;
    Ui_foViewerPanelControls controls;
    controls.setupUi(&panel);
    EXPECT_EQ(panel.objectName(), QStringLiteral("foViewerPanelControls"));
    EXPECT_EQ(panel.layout(), controls.gridLayout_2);
    // Without these zeros the style's default margins and spacing would leave a gap around the
    // framed area, and it could not cover the full 900 x 400 further down.
    for (QGridLayout* grid : {controls.gridLayout_2, controls.gridLayout}) {
        EXPECT_EQ(grid->spacing(), 0);
        EXPECT_EQ(grid->contentsMargins(), QMargins(0, 0, 0, 0));
    }
    EXPECT_EQ(controls.gridLayout_2->indexOf(controls.paControls), 0);
    EXPECT_EQ(controls.paControls->layout(), controls.gridLayout);
    EXPECT_EQ(controls.gridLayout->count(), 0);

    Ui_foViewerPanelControlsLivePlayback tabs;
    // Both forms are run on the same panel, the base form first. In the reverse order the panel
    // would carry the tab form's name.
    tabs.setupUi(&panel);
    EXPECT_EQ(panel.objectName(), QStringLiteral("foViewerPanelControls"));
    EXPECT_EQ(tabs.tabWidget->parentWidget(), &panel);
    // indexOf() gives -1 for a widget that the layout does not manage. Were the tab widget added
    // to the grid, it would be resized along with the panel.
    EXPECT_EQ(controls.gridLayout_2->indexOf(tabs.tabWidget), -1);
    EXPECT_EQ(tabs.tabWidget->currentIndex(), 0);
    EXPECT_EQ(tabs.tabWidget->tabText(0), QStringLiteral("Live"));
    EXPECT_EQ(tabs.tabWidget->tabText(1), QStringLiteral("Playback"));
    EXPECT_EQ(tabs.Live->layout(), tabs.gridLayout_2);
    EXPECT_EQ(tabs.Playback->layout(), tabs.gridLayout_3);
    panel.resize(900, 400);
    panel.show();
    // activate() lays the panel out at once, without waiting for an event to be processed. Only
    // then do the next two lines tell the difference: the tab widget keeps its 561 x 141 while the
    // framed area has grown to 900 x 400.
    controls.gridLayout_2->activate();
    EXPECT_EQ(tabs.tabWidget->geometry(), QRect(0, 0, 561, 141));
    EXPECT_EQ(controls.paControls->geometry(), QRect(0, 0, 900, 400));

    // The counterpart on a widget without a name, where the tab form does set its own.
    QWidget fresh;
    Ui_foViewerPanelControlsLivePlayback alone;
    alone.setupUi(&fresh);
    EXPECT_EQ(fresh.objectName(), QStringLiteral("foViewerPanelControlsLivePlayback"));
}

// The device list's header keeps between 35 and 50 pixels and its picture and pin button 25 x 25 at any
// panel size; the list box takes no drops and never scrolls sideways.
TEST_F(PanelFormsTest, DeviceListFormsHeaderAndBox)
{
    QWidget panel;
    Ui_foViewerPanelDeviceList form;
    form.setupUi(&panel);
    EXPECT_EQ(panel.objectName(), QStringLiteral("foViewerPanelDeviceList"));
    EXPECT_TRUE(form.edSearchBox->isClearButtonEnabled());
    EXPECT_EQ(form.edSearchBox->placeholderText(), QStringLiteral("Search"));
    EXPECT_EQ(form.edSearchBox->minimumHeight(), 25);
    EXPECT_EQ(form.imDropDown->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_FALSE(form.imDropDown->isCheckable());
    EXPECT_FALSE(form.imDropDown->isFlat());
    // With this policy a right click makes the button emit customContextMenuRequested, so a menu
    // appears only if the owner connects to that signal.
    EXPECT_EQ(form.imDropDown->contextMenuPolicy(), Qt::CustomContextMenu);
    EXPECT_EQ(form.paList->layout(), form.gridLayout_2);
    EXPECT_EQ(form.gridLayout_2->count(), 0);
    panel.show();
    for (const QSize size : {QSize(120, 60), QSize(402, 700), QSize(1200, 3000)}) {
        // The test runs no event loop, so the three layouts are activated by hand after each
        // resize; otherwise the checks could read the geometry of the previous size. The height of
        // 3000 is there to tempt the header beyond its 50 pixels.
        panel.resize(size);
        form.gridLayout->activate();
        form.verticalLayout->activate();
        form.horizontalLayout->activate();
        EXPECT_GE(form.paHeader->height(), 35) << size.width();
        EXPECT_LE(form.paHeader->height(), 50) << size.width();
        EXPECT_EQ(form.imSearch->size(), QSize(25, 25)) << size.width();
        EXPECT_EQ(form.imDropDown->size(), QSize(25, 25)) << size.width();
    }

    QWidget box;
    Ui_frDeviceListBox boxForm;
    boxForm.setupUi(&box);
    EXPECT_EQ(box.objectName(), QStringLiteral("frDeviceListBox"));
    EXPECT_TRUE(box.styleSheet().contains(QStringLiteral("QListView::item")));
    QListView* list = boxForm.list;
    EXPECT_EQ(box.layout(), boxForm.verticalLayout);
    EXPECT_EQ(boxForm.verticalLayout->contentsMargins(), QMargins(0, 0, 0, 0));
    EXPECT_FALSE(list->hasMouseTracking());
    EXPECT_EQ(list->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(list->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_TRUE(list->dragEnabled());
    EXPECT_FALSE(list->acceptDrops());
    // DragOnly is dragging enabled with drops refused, the combination that the two lines above
    // read one by one. Changing any of the three settings moves the others.
    EXPECT_EQ(list->dragDropMode(), QAbstractItemView::DragOnly);
    EXPECT_TRUE(list->alternatingRowColors());
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
    // QListView measures one item and uses the result for the rest. This holds only as long as the
    // rows have the same height, so an item delegate must not vary it.
    EXPECT_TRUE(list->uniformItemSizes());
}

}  // namespace
