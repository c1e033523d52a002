// What a monitor's link hands ReceiveCommandPacket: any packet a decoder station or another client may send
// (the first byte picks the command the link handles, the rest are the packet's bytes) is read without a
// read outside an item, and the message readers agree with the record the monitor stored.
#include "client/monitors/kova_monitor.h"
#include "client/monitors/monitor_messages.h"
#include "common/network/nvpacket/nvpacket.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_widgets_application.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzWidgetsApplication();
    if (size < 1 + 28) {
        return 0;
    }
    static const uint32_t commands[] = {monitor_messages::kCmdUserLoggedIn, monitor_messages::kCmdUserLoggedOut,
                                        monitor_messages::kCmdRemoteActiveLayout,
                                        monitor_messages::kCmdMonitorInformation, monitor_messages::kCmdLayoutState};
    std::vector<uint8_t> bytes(data + 1, data + size);
    const uint32_t command = commands[data[0] % 5];
    std::memcpy(&bytes[24], &command, 4);
    auto stream = vms_common::network::makeOwnedNVStream();
    stream->write(bytes.data(), static_cast<int>(bytes.size()));
    vms_common::network::TNVPacket packet{vms_common::network::NVStreamHandle()};
    if (!packet.setStream(std::move(stream))) {
        return 0;
    }
    // A decoder's monitor: no message makes it open a link of its own.
    static TKovaMonitor* monitor = [] {
        auto* made = new TKovaMonitor(TKovaMonitor::MediaServiceRef(), TKovaMonitor::ThumbnailRef());
        made->setName("Monitor 1");
        made->setType(ILayoutMonitorView::kDecoder);
        return made;
    }();
    int handled = 0;
    monitor->peer().setPacketHandler([&](const vms_common::network::TNVPacket* seen) { handled += seen == &packet; });
    monitor->peer().ReceiveCommandPacket(&packet);
    fuzzCheck(handled == 1);
    monitor->peer().setPacketHandler(nullptr);

    if (packet.commandId() == monitor_messages::kCmdMonitorInformation) {
        const auto info = monitor_messages::readMonitorInformation(packet);
        if (info && info->name == monitor->name()) {
            fuzzCheck(monitor->peer().applyRemoteInfo());
            fuzzCheck(monitor->width() == info->width && monitor->height() == info->height);
        }
    }
    monitor_messages::readLayoutState(packet);
    monitor_messages::readShowLayout(packet);
    monitor_messages::readFirstText(packet);
    monitor_messages::readLoginResult(packet);
    return 0;
}
