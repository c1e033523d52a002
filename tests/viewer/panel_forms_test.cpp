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
#include "ui_viewer_panel_html.h"
#include "ui_viewer_panel_image.h"
#include "ui_viewer_panel_target.h"
#include "ui_viewer_panel_video.h"

#include <QGridLayout>
#include <QLayout>
#include <QListView>
#include <QMargins>
#include <QWidget>

#include <gtest/gtest.h>

using namespace layouts_test;

namespace {

class PanelFormsTest : public ::testing::Test, public WithApp {};

TEST_F(PanelFormsTest, PanelFrameKeepsItsGripAndIconSizeAtAnySize)
{
    for (const QSize size : {QSize(120, 120), QSize(400, 250), QSize(1600, 900)}) {
        QWidget panel;
        Ui_foViewerPanel form;
        form.setupUi(&panel);
        EXPECT_EQ(panel.objectName(), QStringLiteral("foViewerPanel"));
        EXPECT_TRUE(panel.hasMouseTracking());
        form.frPanelSettings->setGeometry(1, 1, size.width() - 2, size.height() - 2);
        panel.resize(size);
        panel.show();
        EXPECT_EQ(form.paSizeGrip->size(), QSize(9, 9)) << size.width();
        EXPECT_EQ(form.laPanelIcon->size(), QSize(30, 20)) << size.width();
        EXPECT_EQ(form.frame_2->width(), 9);
        // The grip sits in the bottom-right corner inside the frame's own border.
        const QPoint corner = form.paSizeGrip->mapTo(form.frPanelSettings, QPoint(8, 8));
        EXPECT_EQ(corner, form.frPanelSettings->contentsRect().bottomRight());
        EXPECT_TRUE(form.laPanelName->text().isEmpty());
    }
}

TEST_F(PanelFormsTest, AnExistingObjectNameIsKept)
{
    QWidget panel;
    panel.setObjectName(QStringLiteral("mine"));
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
    EXPECT_TRUE(videoForm.laMessage->styleSheet().contains(QStringLiteral("color: yellow;")));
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
    EXPECT_EQ(targetForm.paMonitor->geometry(), QRect(1, 1, 471, 311));
    for (QPushButton* monitor :
         {targetForm.imMonitor1, targetForm.imMonitor2, targetForm.imMonitor3, targetForm.imMonitor4}) {
        EXPECT_TRUE(monitor->isCheckable());
        EXPECT_TRUE(monitor->isChecked());
        EXPECT_EQ(monitor->minimumSize(), QSize(40, 25));
        EXPECT_EQ(monitor->maximumSize(), QSize(40, 25));
    }
    EXPECT_EQ(targetForm.laSelectMonitor->property("Tag").toString(), QStringLiteral("1"));

    QWidget button;
    Ui_foViewerPanelButton buttonForm;
    buttonForm.setupUi(&button);
    EXPECT_EQ(buttonForm.pbPushButton->text(), QStringLiteral("PushButton"));
    EXPECT_EQ(buttonForm.laLabel->font().pointSize(), 12);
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
    for (QGridLayout* grid : {controls.gridLayout_2, controls.gridLayout}) {
        EXPECT_EQ(grid->spacing(), 0);
        EXPECT_EQ(grid->contentsMargins(), QMargins(0, 0, 0, 0));
    }
    EXPECT_EQ(controls.gridLayout_2->indexOf(controls.paControls), 0);
    EXPECT_EQ(controls.paControls->layout(), controls.gridLayout);
    EXPECT_EQ(controls.gridLayout->count(), 0);

    Ui_foViewerPanelControlsLivePlayback tabs;
    tabs.setupUi(&panel);
    EXPECT_EQ(panel.objectName(), QStringLiteral("foViewerPanelControls"));
    EXPECT_EQ(tabs.tabWidget->parentWidget(), &panel);
    EXPECT_EQ(controls.gridLayout_2->indexOf(tabs.tabWidget), -1);
    EXPECT_EQ(tabs.tabWidget->currentIndex(), 0);
    EXPECT_EQ(tabs.tabWidget->tabText(0), QStringLiteral("Live"));
    EXPECT_EQ(tabs.tabWidget->tabText(1), QStringLiteral("Playback"));
    EXPECT_EQ(tabs.Live->layout(), tabs.gridLayout_2);
    EXPECT_EQ(tabs.Playback->layout(), tabs.gridLayout_3);
    panel.resize(900, 400);
    panel.show();
    controls.gridLayout_2->activate();
    EXPECT_EQ(tabs.tabWidget->geometry(), QRect(0, 0, 561, 141));
    EXPECT_EQ(controls.paControls->geometry(), QRect(0, 0, 900, 400));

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
    EXPECT_EQ(form.imDropDown->contextMenuPolicy(), Qt::CustomContextMenu);
    EXPECT_EQ(form.paList->layout(), form.gridLayout_2);
    EXPECT_EQ(form.gridLayout_2->count(), 0);
    panel.show();
    for (const QSize size : {QSize(120, 60), QSize(402, 700), QSize(1200, 3000)}) {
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
    EXPECT_EQ(list->dragDropMode(), QAbstractItemView::DragOnly);
    EXPECT_TRUE(list->alternatingRowColors());
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_TRUE(list->uniformItemSizes());
}

}  // namespace
