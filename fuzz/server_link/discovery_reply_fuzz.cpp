// Any datagrams as LAN discovery traffic from the network: the first byte splits the input into two
// datagrams and says whether the second comes from another sender; the dispatcher must stay within the
// packets whatever their fields say (answers, name lists, requests answered into sockets never started).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "common/network/utils/network_adapter_list.h"
#include "common/server_link/discovery/kova_discover_task.h"
#include "common/server_link/discovery/udp_server_list.h"

namespace {

// One task for the whole run: its parser keeps a large buffer that is too dear to make per input.
vms_common::kova_core::TTaskKovaDiscover& discoveryFuzzTask()
{
    using namespace vms_common;
    static kova_core::TTaskKovaDiscover* task = [] {
        auto adapters = std::make_unique<network::TNetworkAdapterList>(network::TNetworkAdapterList::NoRead{});
        auto* adapter = new network::TNetworkAdapterInfo();
        adapter->adapterName = "fuzz0";
        adapter->addresses.lines = {"10.1.2.3"};
        adapter->masks.lines = {"255.255.0.0"};
        adapters->Add(adapter);
        auto* made =
            new kova_core::TTaskKovaDiscover(-1, true, std::make_unique<network::TUdpServerList>(std::move(adapters)));
        made->installCallbacks();
        made->setAnnouncedNames(kova::StringList(std::vector<std::string>{"Wall A"}));
        return made;
    }();
    return *task;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vms_common;
    if (size < 1) {
        return 0;
    }
    kova_core::TTaskKovaDiscover& task = discoveryFuzzTask();
    // Each input starts with a sender other than the last one of the previous input, so that no bytes
    // of it are left in the parser.
    static bool flip = false;
    flip = !flip;
    const std::string sender = flip ? "10.1.9.9" : "10.1.9.8";
    for (auto* list : {task.servers.get(), task.decoders.get(), task.stations.get(), task.wallMonitors.get()}) {
        list->Clear();
    }

    const size_t split = size > 1 ? (data[0] & 0x7F) % size : 0;
    const bool otherSender = (data[0] & 0x80) != 0;
    const auto* bytes = reinterpret_cast<const char*>(data + 1);
    const size_t length = size - 1;
    const size_t first = split < length ? split : length;
    task.handleDatagram(bytes, static_cast<int>(first), sender, 51411);
    task.handleDatagram(bytes + first, static_cast<int>(length - first), otherSender ? "10.2.0.1" : sender, 51411);
    return 0;
}
