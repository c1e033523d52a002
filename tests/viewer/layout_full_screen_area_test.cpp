// A layout and the full-screen view of one of its cameras in a monitor's layout area as the monitor window
// has it: the area's own grid layout also holds other widgets (the setup pages sit there, shown or not), and
// a layout without a fixed resolution is made for another screen (1280 x 1024). The layout covers the whole
// area in the area's shape, a double click on a live panel puts that panel over the whole area, and a
// second double click brings the layout back. Checked by geometry and by the pixels of the window.
#include "client/viewer/controllers/layout_controller.h"
#include "client/viewer/controllers/playback_controller.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/layouts/layout_full_screen.h"
#include "client/viewer/panels/viewer_panel_kinds.h"
#include "client/widgets/controls/custom_label.h"
#include "tests/common/post_recorder.h"
#include "tests/viewer/layout_controller_test_support.h"
#include "tests/viewer/layouts_test_support.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPalette>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace layout_full_screen_area_test {

using namespace layouts_test;

constexpr int kAreaWidth = 1920;
constexpr int kAreaHeight = 1039;  // a 1920 x 1080 screen less the monitor bar
const QColor kAreaColour(0xFF, 0x00, 0xFF);
const QColor kPageColour(0x00, 0x00, 0xFF);

// "Demo 2x2" as the demonstration site gives it: four live panels on a layout of 1280 x 1024 without a
// fixed resolution (982 pixels high once the task bar is taken off).
std::string demoLayoutText()
{
    std::string text = "[Demo 2x2]\r\nid=D-1\r\nVersion=2\r\nGridSize=10\r\nWidth=1280\r\nHeight=1024\r\n"
                       "SnapToGrid=0\r\nFixedResolution=0\r\nHasTargetMode=1\r\nPanelCount=4\r\n";
    for (int n = 1; n <= 4; ++n) {
        const std::string p = "Panel." + std::to_string(n) + ".";
        text += p + "Left=" + std::to_string(((n - 1) % 2) * 640) + "\r\n" + p +
                "Top=" + std::to_string(((n - 1) / 2) * 491) + "\r\n" + p + "Width=640\r\n" + p + "Height=491\r\n" + p +
                "Type=1\r\n" + p + "Id=" + std::to_string(n) + "\r\n" + p + "Name=Camera " + std::to_string(n) +
                "\r\n" + p + "ServerId=12\r\n" + p + "DeviceId=" + std::to_string(n) + "\r\n" + p + "FitToWindow=2\r\n";
    }
    return text + "\r\n";
}

class FullScreenAreaTest : public ::testing::Test, public WithApp {
protected:
    FullScreenAreaTest()
    {
        QWidget* container = monitor.layoutContainer();
        container->setAutoFillBackground(true);
        QPalette areaPalette = container->palette();
        areaPalette.setColor(QPalette::Window, kAreaColour);
        container->setPalette(areaPalette);
        // Three pages in the area's grid before any layout, visible, as the setup pages are.
        for (int i = 0; i < 3; ++i) {
            auto* page = new QWidget;
            page->setAutoFillBackground(true);
            QPalette pagePalette = page->palette();
            pagePalette.setColor(QPalette::Window, kPageColour);
            page->setPalette(pagePalette);
            container->layout()->addWidget(page);
            pages.push_back(page);
        }
        container->layout()->setContentsMargins(0, 0, 0, 0);
        monitor.window()->layout()->setContentsMargins(0, 0, 0, 0);
        fullScreen.sectionName = "Full Screen";
        fullScreen.createPanels();
        monitor.fullScreen = &fullScreen;
        monitor.selected = true;
        controller.hooks().userName = "anna";
        controller.layoutsStore().setText(demoLayoutText());
        controller.hooks().monitors.push_back(&monitor);
        // A 1920 x 1039 area, or what of it the screen holds (the platform keeps a window on its screen).
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        monitor.window()->show();
        monitor.window()->resize(std::min(kAreaWidth, screen.width()), std::min(kAreaHeight, screen.height() - 41));
        QApplication::processEvents();
        area = monitor.layoutContainer()->size();
        demo = controller.hooks().layouts.findByName("Demo 2x2");
        controller.placement().showLayout(demo, &monitor, true, true);
        QApplication::processEvents();
    }
    ~FullScreenAreaTest() override
    {
        controller.hooks().monitors.clear();
        controller_test::releaseMonitorLayouts(all);
        controller.clearLayouts();
        monitor.setLayout(nullptr);
        fullScreen.setContainer(nullptr);
        fullScreen.background->setParent(nullptr);
        for (QWidget* page : pages) {
            delete page;
        }
    }

    QImage grabArea()
    {
        QApplication::processEvents();
        return monitor.layoutContainer()->grab().toImage();
    }

    // The points of a grid over the picture (every 40 logical pixels from 20 on, and 3 pixels from the far
    // edges: inside the panels, off their 1-pixel frames) that show the area's or a page's colour: what no
    // layout or panel covers.
    int uncovered(const QImage& picture, std::string& where) const
    {
        int count = 0;
        const auto check = [&](int x, int y) {
            const QColor colour = pixelAt(picture, x, y);
            if (colour == kAreaColour || colour == kPageColour) {
                if (count++ < 5) {
                    where += std::to_string(x) + "," + std::to_string(y) + " ";
                }
            }
        };
        std::vector<int> xs;
        std::vector<int> ys;
        for (int x = 20; x < area.width(); x += 40) {
            xs.push_back(x);
        }
        for (int y = 20; y < area.height(); y += 40) {
            ys.push_back(y);
        }
        xs.push_back(area.width() - 3);
        ys.push_back(area.height() - 3);
        for (int y : ys) {
            for (int x : xs) {
                check(x, y);
            }
        }
        return count;
    }

    // A double click on the panel, and its target action handed to the controller as the application's
    // dispatcher hands a posted one on.
    void doubleClick(QWidget* panel)
    {
        posts.clear();
        const QPointF middle(panel->width() / 2.0, panel->height() / 2.0);
        QMouseEvent click(QEvent::MouseButtonDblClick, middle, QPointF(panel->mapToGlobal(middle.toPoint())),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(panel, &click);
        // A layout's panel posts its action; the full-screen layout hands it to the controller itself.
        if (auto action = posts.lastObject<TLayout::TargetActionInfo>(kTargetAction)) {
            controller.handleTargetAction(*action);
        }
        QApplication::processEvents();
    }

    // The message a panel's target action is posted with.
    static constexpr int kTargetAction = 116;
    vexor::test::PostRecorder posts;

    std::array<TCtrlPlayback, 2> playbacks;
    TCtrlLayout controller{playbacks};
    std::vector<controller_test::ControllerTestMonitor*> all;
    controller_test::ControllerTestMonitor monitor{all, "M1", ILayoutMonitorView::kLocalScreen, true};
    TFullScreenLayout fullScreen;
    std::vector<QWidget*> pages;
    TLayout* demo = nullptr;
    QSize area;
};

// Where a design rectangle of the 1280 x 982 layout lies in an area of that size when it takes the area's
// shape: each axis scaled on its own.
QRect stretched(QRect design, QSize area)
{
    const double sx = area.width() / 1280.0;
    const double sy = area.height() / 982.0;
    const int left = static_cast<int>(std::floor(design.left() * sx));
    const int top = static_cast<int>(std::floor(design.top() * sy));
    const int right = static_cast<int>(std::floor(design.left() * sx + design.width() * sx));
    const int bottom = static_cast<int>(std::floor(design.top() * sy + design.height() * sy));
    return QRect(left, top, right - left, bottom - top);
}

TEST_F(FullScreenAreaTest, ALayoutOfAnotherScreenTakesTheAreasShape)
{
    ASSERT_NE(demo, nullptr);
    ASSERT_EQ(monitor.layout(), demo);
    EXPECT_EQ(demo->background->geometry(), QRect(QPoint(0, 0), area));
    // 640 x 491 design cells become 960 x 519 or 520 on a 1920 x 1039 area: the cameras' 16:9 stays near
    // 16:9 (1.85), no bands.
    ASSERT_EQ(demo->panels.Count(), 4);
    EXPECT_EQ(demo->getPanel(0)->geometry(), stretched(QRect(0, 0, 640, 491), area));
    EXPECT_EQ(demo->getPanel(3)->geometry(), stretched(QRect(640, 491, 640, 491), area));
    EXPECT_EQ(demo->getPanel(3)->geometry().right(), area.width() - 1);
    EXPECT_EQ(demo->getPanel(3)->geometry().bottom(), area.height() - 1);
    const QImage shown = grabArea();
    saveScreenshot(shown, "full_screen_area_layout");
    std::string where;
    EXPECT_EQ(uncovered(shown, where), 0) << where;
}

TEST_F(FullScreenAreaTest, ADoubleClickPutsThePanelOverTheWholeAreaAndASecondBringsTheLayoutBack)
{
    ASSERT_NE(demo, nullptr);
    doubleClick(demo->getPanel(0));
    ASSERT_EQ(monitor.layout(), &fullScreen);
    ASSERT_NE(fullScreen.livePanel, nullptr);
    EXPECT_EQ(fullScreen.getDeviceId(), 1);
    EXPECT_EQ(fullScreen.background->geometry(), QRect(QPoint(0, 0), area));
    EXPECT_EQ(fullScreen.livePanel->geometry(), QRect(QPoint(0, 0), area));
    EXPECT_TRUE(demo->background->isHidden());
    const QImage full = grabArea();
    saveScreenshot(full, "full_screen_area_camera");
    std::string where;
    EXPECT_EQ(uncovered(full, where), 0) << where;
    // The panel itself is what is seen, corner to corner: its own picture in the area's picture.
    const QImage panel = fullScreen.livePanel->grab().toImage();
    for (const QPoint& point : {QPoint(2, 2), QPoint(area.width() / 2, area.height() / 2), QPoint(area.width() - 3, 2),
                                QPoint(2, area.height() - 3), QPoint(area.width() - 3, area.height() - 3)}) {
        EXPECT_EQ(pixelAt(full, point.x(), point.y()), pixelAt(panel, point.x(), point.y()))
            << point.x() << "," << point.y();
    }

    // The area shrinks (the window is made smaller): the full-screen view follows it.
    monitor.window()->resize(area.width() - 100, area.height() - 41);
    QApplication::processEvents();
    EXPECT_EQ(fullScreen.livePanel->geometry(), QRect(QPoint(0, 0), monitor.layoutContainer()->size()));
    EXPECT_EQ(monitor.layoutContainer()->size(), QSize(area.width() - 100, area.height() - 41));
    monitor.window()->resize(area);
    QApplication::processEvents();

    doubleClick(fullScreen.livePanel);
    ASSERT_EQ(monitor.layout(), demo);
    EXPECT_TRUE(fullScreen.background->isHidden());
    EXPECT_FALSE(demo->background->isHidden());
    ASSERT_EQ(demo->panels.Count(), 4);
    EXPECT_EQ(demo->getPanel(0)->geometry(), stretched(QRect(0, 0, 640, 491), area));
    const QImage back = grabArea();
    saveScreenshot(back, "full_screen_area_back");
    where.clear();
    EXPECT_EQ(uncovered(back, where), 0) << where;
}

}  // namespace layout_full_screen_area_test
