// The layout controller over the monitors controller's screens: a layout shown on a screen goes into its
// window's layout area while the window stays hidden, appears when the windows are shown, and its clock
// panel takes the time pass.
#include "client/mainwindow/window/layout_panel_view.h"
#include "client/monitors/kova_monitor.h"
#include "client/monitors/monitors_ctrl.h"
#include "client/viewer/controllers/layout_controller.h"
#include "client/viewer/controllers/playback_controller.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/panels/viewer_panel_clock.h"
#include "client/widgets/controls/custom_label.h"
#include "common/system/datetime/date_time.h"
#include "tests/mainwindow/mainwindow_test_support.h"

#include <QImage>
#include <QLabel>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

// One layout of one clock panel.
const char* const kClockLayout = "[Clock]\r\nid=c1\r\nVersion=2\r\nWidth=1280\r\nHeight=1024\r\nFixedResolution=1\r\n"
                                 "PanelCount=1\r\nPanel.1.Type=19\r\nPanel.1.Width=600\r\nPanel.1.Height=300\r\n"
                                 "Panel.1.Id=1\r\n\r\n";

kova::TDateTime timeOfDay(uint16_t hour, uint16_t minute)
{
    kova::TDateTime time;
    time.encodeDateTime(2026, 12, 19, hour, minute, 0, 0);
    return time;
}

class MonitorLayouts : public ::testing::Test, protected mainwindow_test::WithApp {
protected:
    void SetUp() override
    {
        monitors.init({});
        layouts.hooks().userName = "anna";
        layouts.layoutsStore().setText(kClockLayout);
        layouts.setLayoutMonitors(monitors.monitors());
    }
    void TearDown() override
    {
        layouts.hooks().monitors.clear();
        for (ILayoutMonitorView* monitor : monitors.monitors()) {
            if (monitor->layout() != nullptr) {
                monitor->layout()->setContainer(nullptr);
                monitor->setLayout(nullptr);
            }
        }
        layouts.clearLayouts();
    }

    MonitorsCtrl monitors;
    std::array<TCtrlPlayback, 2> playbacks;
    TCtrlLayout layouts{playbacks};
};

TEST_F(MonitorLayouts, ALayoutGoesIntoTheHiddenWindowAndAppearsWithIt)
{
    TKovaMonitor* screen = monitors.getPrimaryMonitor();
    TLayout* clock = layouts.hooks().layouts.findByName("Clock");
    ASSERT_NE(clock, nullptr);
    layouts.placement().showLayout(clock, screen, false, true);
    EXPECT_EQ(screen->layout(), clock);
    EXPECT_EQ(monitors.getActiveLayout(), clock);
    EXPECT_EQ(clock->container, screen->layoutContainer());
    EXPECT_TRUE(screen->layoutContainer()->isAncestorOf(clock->background));
    // Before the windows are shown (a login), the layout controller leaves them hidden.
    EXPECT_FALSE(screen->window()->isVisible());

    monitors.windows().showMonitorWindows(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(screen->window()->windowHandle(), 20000));
    EXPECT_TRUE(clock->background->isVisible());

    TfoViewerPanelClock* panel = nullptr;
    for (TfoViewerPanel* candidate : clock->panels) {
        panel = panel != nullptr ? panel : qobject_cast<TfoViewerPanelClock*>(candidate);
    }
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->isVisible());
    // What the clock shows: the texts of its labels.
    const auto shown = [&] {
        QStringList texts;
        for (const QLabel* label : panel->findChildren<QLabel*>()) {
            texts << label->text();
        }
        return texts.join(QLatin1Char('|'));
    };
    monitors.windows().updateTime(timeOfDay(9, 15));
    const QString first = shown();
    monitors.windows().updateTime(timeOfDay(9, 15));
    EXPECT_EQ(shown(), first);
    monitors.windows().updateTime(timeOfDay(17, 48));
    const QString later = shown();
    EXPECT_NE(later, first);
    EXPECT_TRUE(later.contains(QStringLiteral("48"))) << later.toStdString();
    EXPECT_FALSE(first.contains(QStringLiteral("48"))) << first.toStdString();
}

}  // namespace
