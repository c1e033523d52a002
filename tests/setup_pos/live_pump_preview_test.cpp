// The live preview of the pump dialog without a media service: a panel to place, no dome and the camera
// defaults while it shows no camera, and the link settings controller running over it.
#include "client/setup/pos/live_pump_preview.h"

#include "client/setup/pos/pump_device_settings_view.h"
#include "tests/widgets/widgets_test_support.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(LivePumpPreview, WithoutACameraThereIsNoDomeAndTheControllerSendsNothing)
{
    widgets_test::app();
    auto preview = std::make_unique<LivePumpPreview>(std::weak_ptr<vms_common::kova_core_client::IMediaService>());
    LivePumpPreview* shown = preview.get();
    ASSERT_NE(shown->widget(), nullptr);
    PumpDeviceSettingsCtrl settings(std::move(preview));
    EXPECT_EQ(shown->widget()->parentWidget(), settings.view().findChild<QWidget*>("paPreview"));
    EXPECT_EQ(shown->dome(), nullptr);
    EXPECT_FALSE(shown->reverseControls());
    EXPECT_EQ(shown->homePreset(), 0);
    settings.moveDome(10, 10, PumpDeviceSettingsView::kPadPosition);
    settings.goToHomePreset();
    PumpDeviceModel link;
    link.deviceId = 3;
    settings.setServerId(7);
    settings.load(link);
    EXPECT_EQ(shown->dome(), nullptr);
}

}  // namespace
