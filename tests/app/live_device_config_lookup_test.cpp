// The video panels' look-up of a dropped camera over the servers' device settings: found by its unique id
// in server order, nothing for an unknown or empty id or without a server list; and a drop on a real video
// panel reaching the layout with the camera's server and device.
#include "client/app/live_device_config_lookup.h"

#include "client/viewer/panels/viewer_panel_video.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_lists.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

using vms_common::kova_core_client::TKovaServer;
using vms_common::kova_core_client::TKovaServerList;

void lookupAddDevice(TKovaServer& server, int id, const std::string& uid)
{
    auto* device = new vms_common::kova_core::TDeviceSettings();
    device->serverId = server.serverId;
    device->id->setInteger(id);
    device->CameraUid->setText(uid);
    server.Lists().devices->add(device);
}

class LiveDeviceLookup : public ::testing::Test {
protected:
    LiveDeviceLookup() : app_(argc_, argv_), list_(false)
    {
        gate_.serverId = 11;
        yard_.serverId = 12;
        lookupAddDevice(gate_, 1, "cam-gate");
        lookupAddDevice(gate_, 2, "cam-shared");
        lookupAddDevice(yard_, 7, "cam-yard");
        lookupAddDevice(yard_, 8, "cam-shared");
        list_.AddServer(&gate_);
        list_.AddServer(&yard_);
    }
    ~LiveDeviceLookup() override { list_.Clear(); }

    static inline int argc_ = 1;
    static inline char name_[] = "app_tests";
    static inline char* argv_[] = {name_, nullptr};
    QApplication app_;
    TKovaServer gate_;
    TKovaServer yard_;
    TKovaServerList list_;
};

struct LookupCase {
    const char* uid;
    bool found;
    uint64_t serverId;
    int32_t deviceId;
};

TEST_F(LiveDeviceLookup, FindsTheCameraOfTheUidInServerOrder)
{
    LiveDeviceConfigLookup lookup([this] { return &list_; });
    for (const LookupCase& c : {LookupCase{"cam-gate", true, 11, 1}, LookupCase{"cam-yard", true, 12, 7},
                                // Two servers with a camera of one uid: the first server's.
                                LookupCase{"cam-shared", true, 11, 2}, LookupCase{"CAM-GATE", false, 0, 0},
                                LookupCase{"cam-gat", false, 0, 0}, LookupCase{"", false, 0, 0}}) {
        SCOPED_TRACE(c.uid);
        uint64_t server = 0;
        int32_t device = 0;
        EXPECT_EQ(lookup.findDevice(c.uid, server, device), c.found);
        EXPECT_EQ(server, c.serverId);
        EXPECT_EQ(device, c.deviceId);
    }
}

TEST_F(LiveDeviceLookup, WithoutAServerListNothingIsFound)
{
    uint64_t server = 0;
    int32_t device = 0;
    EXPECT_FALSE(LiveDeviceConfigLookup([] { return nullptr; }).findDevice("cam-gate", server, device));
    EXPECT_FALSE(LiveDeviceConfigLookup(nullptr).findDevice("cam-gate", server, device));
    // A server gone from the list takes its cameras with it.
    LiveDeviceConfigLookup lookup([this] { return &list_; });
    list_.Delete(0);
    EXPECT_FALSE(lookup.findDevice("cam-gate", server, device));
    EXPECT_TRUE(lookup.findDevice("cam-shared", server, device));
    EXPECT_EQ(server, 12u);
    list_.Insert(0, &gate_);
}

TEST_F(LiveDeviceLookup, ACameraDroppedOnAVideoPanelReachesTheLayoutWithItsServerAndDevice)
{
    LiveDeviceConfigLookup lookup([this] { return &list_; });
    const IDeviceConfigLookup* before = TfoViewerPanelVideo::deviceConfigLookup();
    TfoViewerPanelVideo::setDeviceConfigLookup(&lookup);
    TfoViewerPanelVideo panel;
    panel.layoutId = "L-1";
    panel.id = 3;
    std::vector<std::tuple<std::string, int, uint64_t, int>> dropped;
    panel.onDeviceDropped = [&dropped](const std::string& layout, int panelId, uint64_t server, int device) {
        dropped.emplace_back(layout, panelId, server, device);
    };
    panel.resize(200, 150);
    panel.show();
    for (const char* text : {"Device;cam-yard;Yard", "Device;nobody;Ghost", "Device;cam-gate"}) {
        QMimeData data;
        data.setText(QString::fromLatin1(text));
        // Qt hands a drop to the widget that took the drag's entry.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&panel, &enter);
        EXPECT_TRUE(enter.isAccepted()) << text;
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&panel, &drop);
    }
    TfoViewerPanelVideo::setDeviceConfigLookup(before);
    // The unknown camera and the drop of two fields reach nobody.
    EXPECT_EQ(dropped, (std::vector<std::tuple<std::string, int, uint64_t, int>>{{"L-1", 3, 12, 7}}));
}

}  // namespace
