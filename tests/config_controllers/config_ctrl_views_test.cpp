// The registry's controllers behind the generic views, as the screens bind them.
#include "client/config/controllers/config_ctrl_registry.h"
#include "client/config/controllers/layout_config_ctrls.h"
#include "client/views/config/abstract_base_model.h"
#include "client/views/generic/client_list_view.h"
#include "client/views/generic/config_ctrl.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "common/model/devices/device_settings.h"
#include "tests/config_controllers/config_controllers_test_support.h"

#include <gtest/gtest.h>

using namespace config_controllers_test;

namespace {

// The records go in through the device controller and are read back through the view's model, so
// the view has to follow rows that are added after setConfigCtrl.
TEST(ConfigCtrlViewsTest, AListBoundToTheDevicesShowsEveryAddedDevice)
{
    app();
    ConfigCtrlRegistry registry;
    // addDevice belongs to the concrete class, hence the cast from the generic look-up; 3 is the
    // configurationType of QDeviceConfigCtrl.
    auto* devices = dynamic_cast<QDeviceConfigCtrl*>(configCtrlOfKind(3));
    ASSERT_NE(devices, nullptr);
    {
        // The inner braces end the view and the watch before registry.teardown() is called.
        ClientListView view;
        view.setConfigCtrl(configCtrlOfKind(3));
        ModelWatch watch(view.model());
        for (int id = 1; id <= 200; ++id) {
            vms_common::kova_core::TDeviceSettings settings;
            settings.serverId = 7;
            settings.id->setValue(id);
            settings.CameraUid->setText("cam-" + std::to_string(id));
            settings.CameraName->setText("Camera " + std::to_string(id));
            devices->addDevice(settings);
        }
        ASSERT_EQ(view.model()->rowCount(), 200);
        QStringList names;
        // The names are gathered first and tested with contains, so the order in which the view
        // lists its rows does not matter.
        for (int row = 0; row < view.model()->rowCount(); ++row) {
            names.append(columnData(view.model()->index(row, 0), QStringLiteral("Name")).toString());
        }
        EXPECT_TRUE(names.contains(QStringLiteral("Camera 1")));
        EXPECT_TRUE(names.contains(QStringLiteral("Camera 200")));

        // The camera drop's look-up: uid to server and device.
        EXPECT_EQ(configCtrlOfKind(3)->data(QStringLiteral("cam-42"), "ServerId", false).toULongLong(), 7u);
        // The loop's counter is the device id, so cam-42 gives 42, while the server id is 7 for
        // each device.
        EXPECT_EQ(configCtrlOfKind(3)->data(QStringLiteral("cam-42"), "DeviceId", false).toInt(), 42);

        // One removal through the registry's controller must reach the bound view: 200 - 1 = 199
        // rows.
        registry.controller(3)->remove(QStringLiteral("cam-1"), true, true);
        EXPECT_EQ(view.model()->rowCount(), 199);
    }
    registry.teardown();
}

}  // namespace
