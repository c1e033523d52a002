// A snapshot of the machine's IPv4 network adapters (loopback left out), with the machine's host and
// domain names and one flat list of its usable addresses.
//
//   TNetworkAdapterList adapters;                              // reads the system
//   if (adapters.containsAddress("192.168.1.20")) { ... }     // one of mine?
//   std::string local = adapters.localAddressFor(cameraIp);  // my address in the camera's subnet
//
// An adapter without an IPv4 address lists "0.0.0.0", which the flat address list leaves out. A list is
// used by one thread at a time.
#pragma once

#include "common/base/lists/typed_list.h"
#include "common/base/strings/string_list.h"

#include <string>
#include <vector>

namespace vexor::platform {
struct NetworkInterface;
}

namespace vms_common::network {

struct TNetworkAdapterInfo {
    kova::StringList addresses;  // dotted IPv4 addresses in the system's order; "0.0.0.0" when none
    kova::StringList masks;  // the mask of each address
    std::string dhcpServer;  // from the interface's DHCP lease; empty without a readable one
    std::string adapterName;
    std::string description;
    std::string macAddress;  // "00-1a-2b-3c-4d-5e"; empty when the adapter has none
};

class TNetworkAdapterList : public kova::TypedList<TNetworkAdapterInfo*> {
public:
    // Marks the constructor that reads nothing.
    struct NoRead {};

    // Owns its entries (as every caller asks) and reads the system.
    explicit TNetworkAdapterList(bool ownsEntries = true);
    // An empty list with owned entries; nothing read.
    explicit TNetworkAdapterList(NoRead);
    ~TNetworkAdapterList() override;

    // Reads the system again. A failing read keeps the previous entries.
    void refresh();
    // Replaces the entries with one per interface of the snapshot and rebuilds the address list.
    void assign(const std::vector<vexor::platform::NetworkInterface>& interfaces);

    // True when the text is exactly one of the adapters' addresses ("0.0.0.0" entries included).
    virtual bool containsAddress(const std::string& address) const;
    // The first adapter address in the same subnet as the remote address, or "" (logged at debug level).
    std::string localAddressFor(const std::string& remote) const;
    bool hasLocalAddressFor(const std::string& remote) const { return !localAddressFor(remote).empty(); }
    // Every address of every adapter except "0.0.0.0", adapter by adapter.
    const kova::StringList& addresses() const { return addressList; }
    // addresses() joined with ",".
    std::string addressText() const;
    // The first usable address, or "".
    std::string firstAddress() const;

    // The host name's part after its first dot, or else the resolver configuration's domain.
    std::string domainName;
    std::string hostName;

private:
    void rebuildAddressList();

    kova::StringList addressList;
};

}  // namespace vms_common::network
