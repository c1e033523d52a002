// Any datagrams as LAN discovery traffic from the network: the first byte splits the input into two
// datagrams and says whether the second comes from another sender; the dispatcher must stay within the
// packets whatever their fields say (answers, name lists, requests answered into sockets never started).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "common/client/discovery/kova_discover_task.h"
#include "common/client/discovery/udp_server_list.h"
#include "common/network/utils/network_adapter_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vms_common;
    if (size < 1) {
        return 0;
    }
    auto adapters = std::make_unique<network::TNetworkAdapterList>(network::TNetworkAdapterList::NoRead{});
    auto* adapter = new network::TNetworkAdapterInfo();
    adapter->adapterName = "fuzz0";
    adapter->addresses.lines = {"10.1.2.3"};
    adapter->masks.lines = {"255.255.0.0"};
    adapters->Add(adapter);
    kova_core::TTaskKovaDiscover task(-1, true, std::make_unique<network::TUdpServerList>(std::move(adapters)));
    task.setPassive(false);
    task.installCallbacks();
    task.setAnnouncedNames(kova::StringList(std::vector<std::string>{"Wall A"}));

    const size_t split = size > 1 ? (data[0] & 0x7F) % size : 0;
    const bool otherSender = (data[0] & 0x80) != 0;
    const auto* bytes = reinterpret_cast<const char*>(data + 1);
    const size_t length = size - 1;
    const size_t first = split < length ? split : length;
    task.handleDatagram(bytes, static_cast<int>(first), "10.1.9.9", 51411);
    task.handleDatagram(bytes + first, static_cast<int>(length - first), otherSender ? "10.2.0.1" : "10.1.9.9", 51411);
    return task.servers->Count() + task.wallMonitors->Count() > 1000000 ? 1 : 0;
}
