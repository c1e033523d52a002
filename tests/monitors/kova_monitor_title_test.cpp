// A monitor window's title says when the client runs against the demonstration site ("-demo"), and only
// then.
#include "client/monitors/kova_monitor.h"
#include "client/widgets/session/demonstration_site.h"
#include "tests/mainwindow/mainwindow_test_support.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

class KovaMonitorTitleTest : public ::testing::TestWithParam<bool>, protected mainwindow_test::WithApp {
protected:
    // The setting outlives the monitor, so it is reset here for later tests, even when an ASSERT
    // ends the test early.
    ~KovaMonitorTitleTest() override { setDemonstrationSite(false); }
};

TEST_P(KovaMonitorTitleTest, TheScreensWindowSaysDemonstrationSiteOnlyInADemonstration)
{
    // Has to come before setType, which makes the window whose title is checked.
    setDemonstrationSite(GetParam());
    TKovaMonitor monitor{TKovaMonitor::MediaServiceRef(), TKovaMonitor::ThumbnailRef()};
    monitor.setType(ILayoutMonitorView::kLocalScreen);
    ASSERT_NE(monitor.window(), nullptr);
    EXPECT_EQ(monitor.window()->windowTitle(),
              GetParam() ? QString::fromUtf8("Vexor \xE2\x80\x94 demonstration site") : QStringLiteral("Vexor"));
}

// Bool() runs the test with false and with true, so both titles are covered.
INSTANTIATE_TEST_SUITE_P(DemoOrNot, KovaMonitorTitleTest, ::testing::Bool());

}  // namespace
