// The panel forms as uic builds them: the object names the style sheet and the panels address, the fixed
// sizes, and the texts the panels start from.
#include "tests/viewer/layouts_test_support.h"

#include "ui_viewer_panel.h"
#include "ui_viewer_panel_button.h"
#include "ui_viewer_panel_clock.h"
#include "ui_viewer_panel_html.h"
#include "ui_viewer_panel_image.h"
#include "ui_viewer_panel_target.h"
#include "ui_viewer_panel_video.h"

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

}  // namespace
