// The camera page's device-group question against the user-management collection stand-ins over TLS:
// a camera in a group is deleted after the group question, and the service removes it from that group.
#include "client/admin/usermanagement/device_group_query_service.h"
#include "client/setup/camera/camera_device_groups.h"
#include "tests/admin/usermanagement/um_test_support.h"
#include "tests/setup/camera_setup_fakes.h"

#include <nlohmann/json.hpp>

namespace {

using namespace camera_setup_test;

const char* const kCdgPath = "/usermanagement/v1/devicegroups";

using CameraDeviceGroups_peer = CameraCtrlFixture;

TEST_F(CameraDeviceGroups_peer, AGroupedCameraIsAskedAboutAndLeavesItsGroup)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    VEXOR_REQUIRE_PROGRAM(openssl, "openssl");
    umtest::Standins standins;
    ASSERT_TRUE(standins.start()) << standins.error;
    const nlohmann::json group = {
        {"id", "G1"},
        {"type", "devicegroup"},
        {"href", std::string(kCdgPath) + "/G1"},
        {"name", "Gates"},
        {"sequence", false},
        {"interval", 5},
        {"devices", nlohmann::json::array({{{"id", "I7"}, {"name", "cam"}, {"serverId", "42"}, {"deviceId", 5}}})}};
    ASSERT_TRUE(standins.rest->script(kCdgPath, 200, umtest::collection(kCdgPath, {group})));
    DeviceGroupQueryService::Settings settings;
    const vms_common::rest_collection::ConnectionInfo info = standins.info;
    settings.connectionInfo = [info] { return info; };
    settings.notificationPath = "/relay";
    CameraDeviceGroups realGroups(std::make_shared<DeviceGroupQueryService>(settings));
    CameraSetupViews views;
    views.list = &list;
    views.detail = &detail;
    views.configObjects = &configObjects;
    views.deviceGroups = &realGroups;
    ctrl = std::make_unique<SetupDevicesCamerasCtrl>(views);
    ctrl->commands().sendPacket = [this](vms_common::network::TNVPacket* packet) {
        sent.push_back(readSentPacket(*packet));
    };
    start({makeCamera(5, "Gate", "10.0.0.5")}, 5);
    sent.clear();
    boxes.answerNext(QMessageBox::Yes);
    ctrl->deleteCamera();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !sent.empty(); }, 30000));
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0].rfind("Device is assigned to a deviceGroup! \n", 0), 0u) << boxes.texts[0];
    EXPECT_EQ(sent[0].command, 0x401100CFu);
    bool askedWithBoth = false;
    for (const auto& request : standins.requestsOf("GET")) {
        askedWithBoth = askedWithBoth || request.path == std::string(kCdgPath) + "?deviceid=5&serverid=42";
    }
    EXPECT_TRUE(askedWithBoth);
    ASSERT_TRUE(standins.waitForRequests("DELETE", 1));
    EXPECT_NE(standins.requestsOf("DELETE")[0].path.find("/G1/devices/I7"), std::string::npos)
        << standins.requestsOf("DELETE")[0].path;
}

}  // namespace
