// Remote monitor actions over a real link: a monitor of another client (kind 2) whose link is a message
// client logged in at the recording-server stand-in; what arrives there is compared byte for byte with the
// action packet written out by hand. Local and decoder monitors get nothing.
#include "client/viewer/layouts/layout_remote.h"

#include "client/viewer/layouts/layout.h"
#include "client/viewer/layouts/layout_monitor.h"
#include "common/macros/actions/macro_action.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/param/param_types.h"
#include "common/network/client/nv_message_client.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/peers/nvpacket_recording_server.h"
#include "tests/viewer/layouts_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace layout_remote_test {

using namespace layouts_test;
using namespace std::chrono_literals;
using vexor::test::NvRecordingServer;
namespace kct = vms_common::kova_core_types;
using vms_common::network::NVMessageClient;
using vms_common::network::TNVPacket;

constexpr uint32_t kActionCommand = 0x401100F5;

// A monitor whose sends go over its message client, and are counted.
class LinkedMonitor : public ILayoutMonitor {
public:
    LinkedMonitor(int32_t kind, TLayout* layout, NVMessageClient* link) : kind_(kind), layout_(layout), link_(link) {}
    int32_t kind() const override { return kind_; }
    bool isActive() const override { return true; }
    std::string tag() const override { return "remote-1"; }
    std::string name() const override { return "Wall 1"; }
    TLayout* layout() const override { return layout_; }
    bool send(TNVPacket& packet) override
    {
        ++sent;
        return link_ != nullptr && link_->send(packet);
    }

    int sent = 0;

private:
    int32_t kind_;
    TLayout* layout_;
    NVMessageClient* link_;
};

void appendWord(std::vector<uint8_t>& bytes, uint32_t word)
{
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back(static_cast<uint8_t>(word >> shift));
    }
}

// The action packet as the wire carries it: length word, four reserved words, and the command item holding
// the text field (the XML text and its zero, padded to whole words) and the 8-byte time field.
std::vector<uint8_t> actionPacket(const std::string& xml, double time)
{
    std::vector<uint8_t> text(xml.begin(), xml.end());
    text.push_back(0);
    const size_t textWords = (text.size() + 3) / 4;
    text.resize(textWords * 4, 0);
    std::vector<uint8_t> bytes;
    appendWord(bytes, 0);  // the length, filled in below
    for (int i = 0; i < 4; ++i) {
        appendWord(bytes, 0);
    }
    // The command item holds the fields: its count is the command word and every field word.
    appendWord(bytes, (2U << 28) | static_cast<uint32_t>(1 + (2 + textWords) + 4));
    appendWord(bytes, kActionCommand);
    appendWord(bytes, (2U << 28) | static_cast<uint32_t>(1 + textWords));
    appendWord(bytes, 0x4011000D);
    bytes.insert(bytes.end(), text.begin(), text.end());
    appendWord(bytes, (2U << 28) | 3U);
    appendWord(bytes, 0x40110004);
    uint8_t timeBytes[8];
    std::memcpy(timeBytes, &time, sizeof(timeBytes));
    bytes.insert(bytes.end(), timeBytes, timeBytes + 8);
    const uint32_t length = static_cast<uint32_t>(bytes.size() - 4);
    for (int i = 0; i < 4; ++i) {
        bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(length >> (8 * i));
    }
    return bytes;
}

class RemoteMonitor_peer : public ::testing::Test, public WithApp {
protected:
    RemoteMonitor_peer()
    {
        NvRecordingServer::Options options;
        options.accounts = {{"op", crypto::hashPassword("secret"), "", "uid-1", false}};
        server = std::make_unique<NvRecordingServer>(options);
        link.setName("RemoteMonitor");
        link.setPort(server->commandPort());
        link.setReconnectPause(50);
        link.setCredentials("op", crypto::hashPassword("secret"));
        layout.sectionName = "Wall layout";
        for (int i = 0; i < 3; ++i) {
            TfoViewerPanel* panel = layout.createPanel(kct::Live);
            panel->setGeometry(i * 200, 0, 200, 150);
            layout.addPanel(panel);
        }
    }
    ~RemoteMonitor_peer() override { link.stop(); }

    std::unique_ptr<NvRecordingServer> server;
    NVMessageClient link{false, false};
    TLayout layout;
};

TEST_F(RemoteMonitor_peer, SelectingAPanelSendsOneCompleteActionNamingIt)
{
    ASSERT_TRUE(link.connect(NVMessageClient::LoggedIn, 5000));
    LinkedMonitor monitor(2, &layout, &link);
    selectPanelOnRemoteMonitor(&monitor, 7);  // 7 mod 3: the second panel
    const auto received = server->waitForPacket(kActionCommand, 5s);
    ASSERT_TRUE(received);
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                            "<action><name><![CDATA[SelectPanel]]></name><parameters>"
                            "<parameter name=\"endofsequence\" type=\"string\"><![CDATA[true]]></parameter>"
                            "<parameter name=\"isServerAction\" type=\"string\"><![CDATA[false]]></parameter>"
                            "<parameter name=\"parameter\" type=\"string\"><![CDATA[Panel2]]></parameter>"
                            "<parameter name=\"sequenceid\" type=\"integer\"><![CDATA[0]]></parameter>"
                            "</parameters></action>";
    EXPECT_EQ(received->bytes, actionPacket(xml, 0.0));
}

TEST_F(RemoteMonitor_peer, TheCallersActionIsLeftAsItWas)
{
    ASSERT_TRUE(link.connect(NVMessageClient::LoggedIn, 5000));
    LinkedMonitor monitor(2, &layout, &link);
    vms_common::kova_core::TAction action("SwitchLayout", false);
    action.setSequenceId(4);
    action.setString("value", "Main");
    sendActionToRemoteMonitor(&monitor, action);
    EXPECT_EQ(action.getSequenceId(), 4);
    EXPECT_FALSE(action.endOfSequence);
    const auto received = server->waitForPacket(kActionCommand, 5s);
    ASSERT_TRUE(received);
    vms_common::kova_core::TAction sent;
    sent.readFrom(received->packet());
    EXPECT_EQ(sent.text, "SwitchLayout");
    EXPECT_EQ(sent.getSequenceId(), 0);
    EXPECT_TRUE(sent.endOfSequence);
    EXPECT_EQ(sent.getString("value"), "Main");
}

TEST_F(RemoteMonitor_peer, SelectingADeviceSendsItsServerAndDevice)
{
    ASSERT_TRUE(link.connect(NVMessageClient::LoggedIn, 5000));
    LinkedMonitor monitor(2, &layout, &link);
    vms_common::kova_core_client::TDeviceSettingsList devices(true, false);
    auto* device = new vms_common::kova_core::TDeviceSettings();
    device->serverId = 18446744073709551615ULL;
    device->id->setValue(12);
    devices.add(device);
    selectDeviceOnRemoteMonitor(&monitor, 1, devices);  // no device at 1: nothing
    selectDeviceOnRemoteMonitor(&monitor, 0, devices);
    const auto received = server->waitForPacket(kActionCommand, 5s);
    ASSERT_TRUE(received);
    vms_common::kova_core::TAction sent;
    sent.readFrom(received->packet());
    EXPECT_EQ(sent.text, "SelectDevice");
    EXPECT_EQ(sent.getDeviceId(), 12);
    EXPECT_EQ(sent.getServerId(), 18446744073709551615ULL);
    EXPECT_EQ(monitor.sent, 1);
}

TEST(RemoteMonitorTest, OnlyAMonitorOfAnotherClientGetsActions)
{
    WithApp app;
    TLayout layout;
    TfoViewerPanel* panel = layout.createPanel(kct::Live);
    panel->setGeometry(0, 0, 200, 150);
    layout.addPanel(panel);
    vms_common::kova_core::TAction action("SelectPanel", false);
    for (int kind : {0, 1, -1}) {
        LinkedMonitor monitor(kind, &layout, nullptr);
        sendActionToRemoteMonitor(&monitor, action);
        selectPanelOnRemoteMonitor(&monitor, 0);
        EXPECT_EQ(monitor.sent, 0) << kind;
    }
    LinkedMonitor remote(2, &layout, nullptr);
    selectPanelOnRemoteMonitor(&remote, -1);
    sendActionToRemoteMonitor(nullptr, action);
    selectPanelOnRemoteMonitor(nullptr, 0);
    EXPECT_EQ(remote.sent, 0) << "a negative index selects nothing";
    LinkedMonitor empty(2, nullptr, nullptr);
    selectPanelOnRemoteMonitor(&empty, 0);
    EXPECT_EQ(empty.sent, 0) << "no layout";
    selectPanelOnRemoteMonitor(&remote, 1);
    EXPECT_EQ(remote.sent, 1) << "index 1 of 1 panel: the first";
}

}  // namespace layout_remote_test
