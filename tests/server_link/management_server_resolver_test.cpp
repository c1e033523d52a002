// Which session manages which, over sessions named by loopback, 127.x, adapter and remote addresses,
// and the device counts over a group.
#include <gtest/gtest.h>

#include "common/base/threads/thread_locks.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/iodevices/adam_io_settings.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/network/utils/network_adapter_list.h"
#include "common/platform/platform_network.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_dispatch.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/server_link/server/management_server_resolver.h"

namespace {

using vms_common::kova_core_client::ManagementServerResolver;
using vms_common::kova_core_client::TKovaServer;
using vms_common::kova_core_client::TKovaServerList;
using vms_common::network::kNVTextFieldId;
using vms_common::network::TNetworkAdapterList;
using vms_common::network::TNVPacket;

// This machine's adapters as the resolver sees them: one address, 10.20.30.40.
std::unique_ptr<TNetworkAdapterList> resolverAdapters()
{
    // NoRead together with assign() fixes the adapter list, so the results do not depend on the
    // network of the machine that runs the test.
    auto adapters = std::make_unique<TNetworkAdapterList>(TNetworkAdapterList::NoRead{});
    vexor::platform::NetworkInterface nic;
    nic.name = "eth0";
    nic.addresses = {"10.20.30.40"};
    nic.masks = {"255.255.255.0"};
    adapters->assign({nic});
    return adapters;
}

class Resolver : public ::testing::Test {
protected:
    // host is the address the session is reached at, manager the address it names as its
    // management server. The returned pointer stays valid for the whole test: sessions owns the
    // object, and growth of the vector moves only the unique_ptr.
    TKovaServer* add(const std::string& host, const std::string& manager)
    {
        auto session = std::make_unique<TKovaServer>();
        session->SetHost(host);
        session->SetManagementServerAddress(manager);
        TKovaServer* raw = session.get();
        sessions.push_back(std::move(session));
        // Held until the function returns, so AddServer() runs under the list's write lock.
        kova::TWriteLocker writer(*servers.lock);
        servers.AddServer(raw);
        return raw;
    }
    // The names a management server reports (0x400200CF).
    static void reportNames(TKovaServer& session, const std::string& names)
    {
        // The packet is built, its bytes are copied to a new stream, and a second packet is parsed
        // from them, so the session gets the names through its normal dispatch path.
        TNVPacket packet(0x400200CF);
        // The extra byte sends the terminating zero along with the text.
        packet.addField(kNVTextFieldId, names.c_str(), static_cast<int32_t>(names.size() + 1),
                        vms_common::network::NVKind::Field);
        packet.finish();
        TNVPacket parsed(0);
        auto stream = vms_common::network::makeOwnedNVStream();
        stream->write(packet.stream()->memory(), static_cast<int>(packet.stream()->size()));
        // A failed ASSERT returns from this helper only, before the dispatch; the calling test
        // goes on.
        ASSERT_TRUE(parsed.setStream(std::move(stream)));
        session.Dispatch().DispatchPacket(parsed);
    }

    std::vector<std::unique_ptr<TKovaServer>> sessions;  // destroyed after the borrowing list
    TKovaServerList servers{false};
    std::unique_ptr<TNetworkAdapterList> adapters = resolverAdapters();
};

TEST_F(Resolver, AnAddressOfThisMachineMakesASessionItsOwnManager)
{
    TKovaServer* local = add("127.0.0.1", "127.0.0.5");
    TKovaServer* named = add("localhost", "localhost");
    TKovaServer* remote = add("10.1.1.2", "10.1.1.1");
    TKovaServer* manager = add("10.1.1.1", "10.1.1.1");
    TKovaServer* orphan = add("10.1.1.9", "10.9.9.9");
    ManagementServerResolver resolver(&servers, adapters.get());

    EXPECT_EQ(resolver.findManagementServer(local), local);  // 127.0.0.5 is this machine
    // Two sessions are on this machine here, and each resolves to itself, not to the first local
    // one in the list.
    EXPECT_EQ(resolver.findManagementServer(named), named);
    EXPECT_EQ(resolver.findManagementServer(remote), manager);
    EXPECT_EQ(resolver.findManagementServer(manager), manager);
    EXPECT_EQ(resolver.findManagementServer(orphan), nullptr);
    // A null list is accepted and gives nullptr, even for a session that is its own manager when
    // the list is there.
    EXPECT_EQ(ManagementServerResolver(nullptr, adapters.get()).findManagementServer(local), nullptr);
}

TEST_F(Resolver, AnAdapterAddressStandsForItsSessionOrElseTheLocalOne)
{
    TKovaServer* local = add("127.0.0.1", "127.0.0.1");
    TKovaServer* member = add("10.1.1.2", "10.20.30.40");
    ManagementServerResolver resolver(&servers, adapters.get());
    EXPECT_EQ(resolver.findManagementServer(member), local);
    EXPECT_EQ(resolver.findServer("10.20.30.40"), local);
    EXPECT_EQ(resolver.findServer("10.1.1.2"), member);
    EXPECT_EQ(resolver.findServer("10.99.0.1"), nullptr);  // neither a session nor this machine

    // With a session at the adapter address, that session manages.
    TKovaServer* atAdapter = add("10.20.30.40", "10.20.30.40");
    EXPECT_EQ(resolver.findManagementServer(member), atAdapter);
    EXPECT_EQ(resolver.findServer("10.20.30.40"), atAdapter);
}

TEST_F(Resolver, AnAdapterAddressOfTheRealMachineResolvesToTheLocalSession)
{
    // Default construction, unlike resolverAdapters(), takes the addresses of the machine the test
    // runs on.
    TNetworkAdapterList real;
    std::string address;
    for (const std::string& candidate : real.addresses().lines) {
        // Loopback and the wildcard address would not exercise the adapter lookup. rfind with
        // position 0 matches "127." only at the start of the string.
        if (candidate != "0.0.0.0" && candidate.rfind("127.", 0) != 0) {
            address = candidate;
            break;
        }
    }
    // A machine with loopback only cannot show this case, so the test is skipped instead of
    // failing.
    if (address.empty()) {
        GTEST_SKIP() << "this machine has no adapter address";
    }
    TKovaServer* local = add("127.0.0.1", "127.0.0.1");
    TKovaServer* member = add("10.1.1.2", address);
    ManagementServerResolver resolver(&servers, &real);
    EXPECT_EQ(resolver.findManagementServer(member), local);
    EXPECT_EQ(resolver.findServer(address), local);
}

TEST_F(Resolver, GroupsFollowTheManagersReportedNames)
{
    TKovaServer* manager = add("10.1.1.1", "10.1.1.1");
    TKovaServer* a = add("10.1.1.2", "10.1.1.1");
    TKovaServer* b = add("10.1.1.3", "10.1.1.1");
    TKovaServer* lonely = add("10.1.1.8", "10.7.7.7");
    // The list holds an unknown name, a repeated one, and an order other than that in which the
    // sessions were added; the next check relies on all three.
    reportNames(*manager, "10.1.1.3,unknown,10.1.1.2,10.1.1.3");
    ManagementServerResolver resolver(&servers, adapters.get());

    EXPECT_EQ(resolver.getManagedServers(a), (std::vector<TKovaServer*>{manager, b, a, b}));
    EXPECT_TRUE(resolver.getManagedServers(lonely).empty());
    // Only a session that resolves to itself counts as a management server; a and b resolve to
    // manager, lonely to nothing.
    EXPECT_EQ(resolver.getManagementServers(), std::vector<TKovaServer*>{manager});
    // This direction goes by the manager address of each session, not by the reported names: the
    // result is in list order, has no repeats, and includes the manager itself.
    EXPECT_EQ(resolver.getServersManagedBy(manager), (std::vector<TKovaServer*>{manager, a, b}));
    EXPECT_TRUE(resolver.getServersManagedBy(a).empty());
}

TEST_F(Resolver, CountsSumTheGroupsDevices)
{
    // An empty group is valid and counts as zero.
    EXPECT_EQ(ManagementServerResolver::countPlavikDevices({}), 0u);
    EXPECT_EQ(ManagementServerResolver::countIoDevices({}), 0u);
    TKovaServer* a = add("10.1.1.2", "10.1.1.1");
    TKovaServer* b = add("10.1.1.3", "10.1.1.1");
    // The flags come in the order plavik, mivel, dorsk. The device list is locked and unlocked by
    // hand around add().
    const auto addDevice = [](TKovaServer* session, bool plavik, bool mivel, bool dorsk) {
        auto* device = new vms_common::kova_core::TDeviceSettings();
        device->PlavikActive->setValue(plavik);
        device->MivelActive->setValue(mivel);
        device->DorskActive->setValue(dorsk);
        session->Lists().devices->lock();
        session->Lists().devices->add(device);
        session->Lists().devices->unlock();
    };
    // One device may count under several kinds: these three give 2 plavik (both of a), 2 mivel
    // (the second of a and the one of b) and 1 dorsk (the first of a).
    addDevice(a, true, false, true);
    addDevice(a, true, true, false);
    addDevice(b, false, true, false);
    {
        // The I/O list has its own lock object. The scope ends the write lock before the counts
        // are taken, so this thread does not hold it while they run.
        kova::TWriteLocker writer(*b->Lists().ioDevices->lock);
        b->Lists().ioDevices->items->Add(new vms_common::kova_core::AdamIOSettings());
    }
    const std::vector<TKovaServer*> group{a, b};
    EXPECT_EQ(ManagementServerResolver::countPlavikDevices(group), 2u);
    EXPECT_EQ(ManagementServerResolver::countMivelDevices(group), 2u);
    EXPECT_EQ(ManagementServerResolver::countDorskDevices(group), 1u);
    EXPECT_EQ(ManagementServerResolver::countIoDevices(group), 1u);
}

}  // namespace
