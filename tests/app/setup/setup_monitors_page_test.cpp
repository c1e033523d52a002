// The setup mode's monitors page over a real monitors controller with its setup screens, offscreen: the
// list page it places, the changed flag the settings bar reads and clears, the stored text and the revert.
#include "client/app/setup/setup_monitors_page.h"
#include "client/monitors/kova_monitor.h"
#include "client/monitors/monitors_ctrl.h"
#include "client/monitors/setup/monitors_setup_screens.h"
#include "common/base/ini/ini_file.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/app/setup/setup_fakes.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <memory>
#include <vector>

TEST(SetupMonitorsPage, TheSettingsBarSeesTheControllersChangesTextAndRevert)
{
    setup_test::setupTestApp();
    vexor::test::TempDir dir;
    vexor::test::ScopedTestKeyFile keys(dir);
    MonitorsCtrl monitors(dir.file("localmonitors.ini"));
    monitors.setScreens(std::make_unique<MonitorsSetupScreens>());
    monitors.init({});
    SetupMonitorsPage page(monitors);
    ASSERT_NE(page.pageWidget(), nullptr);
    EXPECT_EQ(page.pageWidget(), monitors.screens()->pageWidget());
    page.showPage(true);
    EXPECT_FALSE(page.pageWidget()->isHidden());
    page.showPage(false);
    EXPECT_TRUE(page.pageWidget()->isHidden());

    std::vector<bool> changes;
    page.setChangeCallback([&](bool changed) { changes.push_back(changed); });
    EXPECT_FALSE(page.isChanged());
    EXPECT_TRUE(page.hasMarkedEntry());
    TKovaMonitor* decoder = monitors.createMonitor();
    decoder->setType(ILayoutMonitorView::kDecoder);
    decoder->setName("Hall decoder");
    EXPECT_TRUE(page.isChanged());
    EXPECT_FALSE(changes.empty());
    EXPECT_EQ(page.monitorCount(), 2);
    kova::TIniFile stored(nullptr, false);
    stored.setText(crypto::decrypt(page.monitorsText(), crypto::KeySet::site));
    EXPECT_TRUE(stored.sectionExists("Hall decoder @ "));

    // Stored: nothing changed any more. A change that is not stored goes with the revert; the stored
    // decoder stays.
    page.applyEdits();
    EXPECT_FALSE(page.isChanged());
    monitors.createMonitor()->setType(ILayoutMonitorView::kRemoteClient);
    EXPECT_TRUE(page.isChanged());
    page.revert();
    EXPECT_FALSE(page.isChanged());
    ASSERT_EQ(page.monitorCount(), 2);
    EXPECT_EQ(monitors.model().getMonitor(1)->name(), "Hall decoder");
    EXPECT_EQ(monitors.monitorNames(ILayoutMonitorView::kRemoteClient).lines.size(), 0u);
}
