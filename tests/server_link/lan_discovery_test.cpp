// LAN discovery: the dispatcher fed datagrams directly (answers, name lists, split packets), and the
// sockets for real over a veth pair between two network namespaces: a broadcast from one end reaching
// the other, a wall search against the wall's answerer, and a python3 peer that captures the request
// and answers as a decoder and a station. Nothing leaves the namespaces.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

#include "common/base/threads/thread_locks.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/network/utils/network_adapter_list.h"
#include "common/server_link/discovery/discovery_response_thread.h"
#include "common/server_link/discovery/kova_discover_task.h"
#include "common/server_link/discovery/udp_server_list.h"
#include "tests/common/test_support.h"
#include "tests/peers/netns_runner.h"

namespace lan_discovery_test {

using vms_common::kova_core::TDeviceDescription;
using vms_common::kova_core::TDeviceDescriptionList;
using vms_common::kova_core::TTaskKovaDiscover;
using vms_common::kova_core_client::DiscoveryResponseThread;
using vms_common::network::TNetworkAdapterInfo;
using vms_common::network::TNetworkAdapterList;
using vms_common::network::TNVPacket;
using vms_common::network::TUdpServerList;
using namespace std::chrono_literals;

// Sockets over one adapter 192.168.77.1/24 that is never started (nothing is sent anywhere).
std::unique_ptr<TUdpServerList> discoveryTestSockets()
{
    auto adapters = std::make_unique<TNetworkAdapterList>(TNetworkAdapterList::NoRead{});
    auto* adapter = new TNetworkAdapterInfo();
    adapter->adapterName = "v0";
    adapter->addresses.lines = {"192.168.77.1"};
    adapter->masks.lines = {"255.255.255.0"};
    adapters->Add(adapter);
    return std::make_unique<TUdpServerList>(std::move(adapters));
}

void discoveryTestText(TNVPacket& packet, uint32_t id, const std::string& text)
{
    packet.addField(id, text.c_str(), static_cast<int32_t>(text.size() + 1), vms_common::network::NVKind::Field);
}

std::string discoveryTestBytes(TNVPacket& packet)
{
    packet.finish();
    return std::string(packet.stream()->memory(), static_cast<size_t>(packet.stream()->size()));
}

std::string discoveryTestAnswer(const std::string& version, const std::string& type, const std::string& mac,
                                const std::vector<std::pair<uint32_t, std::string>>& more = {})
{
    TNVPacket packet(0x30020001);
    discoveryTestText(packet, 0x110006, version);
    discoveryTestText(packet, 0x110006, type);
    discoveryTestText(packet, 0x110006, mac);
    discoveryTestText(packet, 0x110006, "");
    for (const auto& [id, text] : more) {
        discoveryTestText(packet, id, text);
    }
    return discoveryTestBytes(packet);
}

std::string discoveryTestNames(const std::vector<std::string>& texts)
{
    TNVPacket packet(0x400200D0);
    for (const std::string& text : texts) {
        discoveryTestText(packet, 0x110006, text);
    }
    return discoveryTestBytes(packet);
}

void discoveryTestFeed(TTaskKovaDiscover& task, const std::string& bytes, const std::string& address, int port = 4000)
{
    task.handleDatagram(bytes.data(), static_cast<int>(bytes.size()), address, port);
}

// Writes one of the tests' python3 scripts into the folder and gives the command line that runs it.
std::string discoveryTestScript(const vexor::test::TempDir& folder, const std::string& python3, const char* name,
                                const char* text)
{
    const std::string path = folder.file(name);
    std::ofstream(path) << text;
    return python3 + " " + path;
}

// The next line a child program printed, without its line break; "" once it printed nothing more.
std::string discoveryTestLine(FILE* output)
{
    char line[1024] = {};
    std::string text = output != nullptr && std::fgets(line, sizeof line, output) != nullptr ? line : "";
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

struct DiscoveryTestTask {
    DiscoveryTestTask() : task(-1, true, discoveryTestSockets()) { task.installCallbacks(); }
    TTaskKovaDiscover task;
};

std::vector<std::string> discoveryTestRows(TDeviceDescriptionList& list)
{
    std::vector<std::string> rows;
    kova::TReadLocker reader(*list.lock);
    for (const TDeviceDescription* d : list) {
        std::string row = d->ipAddress + " " + std::to_string(d->kind) + " " + d->type + " " + d->version + " " +
                          d->macAddress + " " + d->deviceBrand + " " + d->name;
        for (const TDeviceDescription* child : *d->getChildren()) {
            row += " [" + child->name + "@" + child->ipAddress + "]";
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(KovaDiscover_parser, AnswersAreFiledByTypeAndTheFirstAnswerOfAnAddressWins)
{
    DiscoveryTestTask t;
    discoveryTestFeed(t.task, discoveryTestAnswer("1.0", "QMF-200", "00-11-22-33-44-55"), "192.168.77.5");
    discoveryTestFeed(t.task, discoveryTestAnswer("1.1", "QMF-300", ""), "192.168.77.5");
    discoveryTestFeed(t.task, discoveryTestAnswer("3.0", "RWT 7", "abc"), "192.168.77.6");
    discoveryTestFeed(t.task, discoveryTestAnswer("2.6", "Recorder", "", {{0x40010013, "Rack 1"}}), "192.168.77.7");
    discoveryTestFeed(t.task, discoveryTestAnswer("2.7", "Recorder", "", {{0x40010013, "Second"}}), "192.168.77.7");

    EXPECT_EQ(discoveryTestRows(*t.task.decoders),
              std::vector<std::string>{"192.168.77.5 1 QMF-200 1.0 00-11-22-33-44-55 Kova "});
    // Three characters are not taken for a MAC address.
    EXPECT_EQ(discoveryTestRows(*t.task.stations), std::vector<std::string>{"192.168.77.6 4 RWT 7 3.0  Kova "});
    EXPECT_EQ(discoveryTestRows(*t.task.servers), std::vector<std::string>{"192.168.77.7 0 Recorder 2.6   Rack 1"});
}

TEST(KovaDiscover_parser, ServerEntriesNeedAPendingAddress)
{
    DiscoveryTestTask t;
    discoveryTestFeed(
        t.task,
        discoveryTestAnswer("2.2", "Client", "",
                            {{0x401100F4, "extra"}, {0x40010006, "10.0.0.9"}, {0x40010001, "N1"}, {0x40010001, "N2"}}),
        "192.168.77.8");
    EXPECT_EQ(discoveryTestRows(*t.task.servers),
              std::vector<std::string>{"192.168.77.8 0 Client 2.2    [N1@10.0.0.9]"});
    kova::TReadLocker reader(*t.task.servers->lock);
    EXPECT_EQ((*t.task.servers)[0]->peerInfo, "extra");
}

TEST(KovaDiscover_parser, ShortAnswersAndOtherCommandsAreIgnored)
{
    DiscoveryTestTask t;
    TNVPacket two(0x30020001);
    discoveryTestText(two, 0x110006, "1");
    discoveryTestText(two, 0x110006, "QMF");
    discoveryTestFeed(t.task, discoveryTestBytes(two), "192.168.77.5");
    TNVPacket other(0x30020002);
    discoveryTestText(other, 0x110006, "1");
    discoveryTestFeed(t.task, discoveryTestBytes(other), "192.168.77.5");
    discoveryTestFeed(t.task, std::string(64, '\xff'), "192.168.77.5");
    EXPECT_TRUE(discoveryTestRows(*t.task.decoders).empty());
    EXPECT_TRUE(discoveryTestRows(*t.task.servers).empty());
}

TEST(KovaDiscover_parser, NameListsFromTheLocalSubnetInGroupsOfThree)
{
    DiscoveryTestTask t;
    discoveryTestFeed(t.task, discoveryTestNames({"2.2", "Vexor Videowall", "Wall A"}), "10.9.9.9");
    EXPECT_TRUE(discoveryTestRows(*t.task.wallMonitors).empty());
    discoveryTestFeed(
        t.task, discoveryTestNames({"2.2", "Vexor Videowall", "Wall A", "2.2", "Vexor Videowall", "Wall B", "2.2"}),
        "192.168.77.2");
    discoveryTestFeed(t.task, discoveryTestNames({"2.2", "Vexor Videowall", "Wall A"}), "192.168.77.2");
    discoveryTestFeed(t.task, discoveryTestNames({"2.2", "Vexor Videowall", "Wall A"}), "192.168.77.3");
    EXPECT_EQ(discoveryTestRows(*t.task.wallMonitors),
              (std::vector<std::string>{"192.168.77.2 0 Vexor Videowall 2.2   Wall A",
                                        "192.168.77.2 0 Vexor Videowall 2.2   Wall B",
                                        "192.168.77.3 0 Vexor Videowall 2.2   Wall A"}));
}

TEST(KovaDiscover_parser, PacketSplitOverDatagramsOfOneSender)
{
    DiscoveryTestTask t;
    const std::string answer = discoveryTestAnswer("1.0", "QMK-1", "");
    const size_t half = answer.size() / 2;
    discoveryTestFeed(t.task, answer.substr(0, half), "192.168.77.5");
    discoveryTestFeed(t.task, answer.substr(half), "192.168.77.5");
    EXPECT_EQ(discoveryTestRows(*t.task.decoders).size(), 1u);

    // A foreign datagram in between drops the unfinished bytes of the first sender.
    const std::string station = discoveryTestAnswer("1.0", "RWT-1", "");
    discoveryTestFeed(t.task, station.substr(0, 10), "192.168.77.6");
    discoveryTestFeed(t.task, discoveryTestAnswer("1.0", "QMB-2", ""), "192.168.77.9");
    discoveryTestFeed(t.task, station.substr(10), "192.168.77.6");
    EXPECT_TRUE(discoveryTestRows(*t.task.stations).empty());
    EXPECT_EQ(discoveryTestRows(*t.task.decoders).size(), 2u);
    // The same address from another port is another sender as well.
    discoveryTestFeed(t.task, station.substr(0, 10), "192.168.77.6", 1);
    discoveryTestFeed(t.task, station.substr(10), "192.168.77.6", 2);
    EXPECT_TRUE(discoveryTestRows(*t.task.stations).empty());
}

TEST(UdpServerList, LocalNetworkByTheAdaptersMasks)
{
    const std::unique_ptr<TUdpServerList> sockets = discoveryTestSockets();
    EXPECT_TRUE(sockets->isOnLocalNetwork("192.168.77.254"));
    EXPECT_FALSE(sockets->isOnLocalNetwork("192.168.78.1"));
    EXPECT_FALSE(sockets->isOnLocalNetwork("not an address"));
    EXPECT_FALSE(sockets->isOnLocalNetwork(""));
}

// ---- over the veth pair

std::string discoveryTestWaitForDatagram(TUdpServerList& list, std::string& got, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (got.empty() && std::chrono::steady_clock::now() < deadline) {
        list.receive(200);
    }
    return got;
}

TEST(UdpServerList_netns, BroadcastFromOneEndReachesTheListOnTheOther)
{
    VEXOR_REQUIRE_PROGRAM(ip, "ip");
    const auto run = vexor::test::runOnVethPair(
        [](const vexor::test::VethSide& side) -> std::string {
            if (!side.wait(10s)) {
                return "far not ready";
            }
            TUdpServerList list;
            list.setPort(51499);
            list.setDestination("255.255.255.255");
            if (!list.start()) {
                return "no start";
            }
            const std::string hello = "hello";
            list.send(hello.data(), static_cast<int>(hello.size()));
            return std::to_string(list.serverCount()) + " " + (list.isOnLocalNetwork("192.168.77.77") ? "local" : "-");
        },
        [](const vexor::test::VethSide& side) -> std::string {
            TUdpServerList list;
            list.setPort(51499);
            std::string got;
            list.setCallback([&](const char* data, int length, std::string address, int) {
                got = std::string(data, static_cast<size_t>(length)) + " from " + address;
            });
            if (!list.start()) {
                return "no start";
            }
            side.signal();
            return discoveryTestWaitForDatagram(list, got, 10s);
        },
        60s);
    VEXOR_REQUIRE_NAMESPACE(run);
    // Loopback is not an adapter: one socket, on v0.
    EXPECT_EQ(run.text, "1 local|hello from 192.168.77.1");
}

// Processor time of this process over the span (the span itself is what is measured).
long discoveryTestCpuMs(std::chrono::milliseconds span)
{
    const auto cpuMs = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000L +
               (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000L;
    };
    const long before = cpuMs();
    std::this_thread::sleep_for(span);
    return cpuMs() - before;
}

// Sorted: answers of different senders arrive in any order.
std::string discoveryTestSummary(TDeviceDescriptionList& list)
{
    std::vector<std::string> rows = discoveryTestRows(list);
    std::sort(rows.begin(), rows.end());
    std::string text;
    for (const std::string& row : rows) {
        text += (text.empty() ? "" : ";") + row;
    }
    return text;
}

TEST(KovaDiscover_netns, WallSearchFindsTheAnswererAndItsMonitors)
{
    VEXOR_REQUIRE_PROGRAM(ip, "ip");
    const auto run = vexor::test::runOnVethPair(
        [](const vexor::test::VethSide& side) -> std::string {
            if (!side.wait(10s)) {
                return "far not ready";
            }
            TTaskKovaDiscover task(-1, true);
            task.product = "Vexor Client";
            task.version = "2.2";
            task.installCallbacks();
            task.setListening(15, 100ms);
            task.resetLastRequestTime();
            task.setMode(2, true);
            task.run();
            side.signal();
            return discoveryTestSummary(*task.wallMonitors) + "#" + discoveryTestSummary(*task.servers);
        },
        [](const vexor::test::VethSide& side) -> std::string {
            DiscoveryResponseThread responder;
            responder.setMonitors(kova::StringList(std::vector<std::string>{"Wall A", "Wall B"}));
            responder.SetActive(true);
            side.signal();
            side.wait(30s);
            const auto start = std::chrono::steady_clock::now();
            responder.Terminate();
            const auto took = std::chrono::steady_clock::now() - start;
            return took < 1s ? "ended" : "slow end";
        },
        60s);
    VEXOR_REQUIRE_NAMESPACE(run);
    // The searcher's socket is on the wall port too, so it hears its own broadcast and answers itself: it
    // is listed among the answerers, which a wall search does not show.
    EXPECT_EQ(run.text, "192.168.77.2 0 Vexor Videowall 2.2   Wall A;192.168.77.2 0 Vexor Videowall 2.2   Wall B#"
                        "192.168.77.1 0 Vexor Client 2.2   ;192.168.77.2 0 Vexor Videowall 2.2   |ended");
}

TEST(KovaDiscover_netns, AnswererHeldOffByAnotherProgramAnswersSoonAfterItsPortIsFree)
{
    VEXOR_REQUIRE_PROGRAM(ip, "ip");
    const auto run = vexor::test::runOnVethPair(
        [](const vexor::test::VethSide& side) -> std::string {
            if (!side.wait(10s) || !side.wait(10s)) {
                return "far not ready";
            }
            const auto freed = std::chrono::steady_clock::now();
            TTaskKovaDiscover task(-1, true);
            task.installCallbacks();
            // Short passes, so that a request goes out every few hundred milliseconds.
            task.setListening(3, 100ms);
            task.setMode(2, true);
            std::string found;
            while (found.empty() && std::chrono::steady_clock::now() - freed < 10s) {
                task.resetLastRequestTime();
                task.run();
                found = discoveryTestSummary(*task.wallMonitors);
            }
            const auto took = std::chrono::steady_clock::now() - freed;
            side.signal();
            return found + (took < 4s ? " within 4 s" : " after " + std::to_string(took.count() / 1000000) + " ms");
        },
        [](const vexor::test::VethSide& side) -> std::string {
            // Another program holds the wall port on every address.
            const int holder = ::socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(51411);
            if (::bind(holder, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
                return "no holder";
            }
            DiscoveryResponseThread responder;
            responder.setMonitors(kova::StringList(std::vector<std::string>{"Wall C"}));
            responder.SetActive(true);
            side.signal();
            const auto deadline = std::chrono::steady_clock::now() + 10s;
            while (responder.failedStarts() == 0 && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(10ms);
            }
            ::close(holder);
            side.signal();
            side.wait(30s);
            return responder.failedStarts() > 0 ? "held off" : "never held off";
        },
        60s);
    VEXOR_REQUIRE_NAMESPACE(run);
    EXPECT_EQ(run.text, "192.168.77.2 0 Vexor Videowall 2.2   Wall C within 4 s|held off");
}

// The python3 peer: binds 51410, prints "ready", captures the requests until a datagram "stop" comes (at most
// 30 s), answers the first as a decoder and a station, and prints what it saw.
constexpr const char* kDiscoveryTestPeer = R"PY(
import socket, struct, sys, time
def field(fid, text):
    data = text.encode() + b"\0"
    data += b"\0" * (-len(data) % 4)
    return struct.pack("<II", (2 << 28) | (1 + len(data) // 4), fid) + data
def packet(cmd, fields):
    body = b"".join(fields)
    item = struct.pack("<II", (2 << 28) | (1 + len(body) // 4), cmd) + body
    return struct.pack("<I", 16 + len(item)) + b"\0" * 16 + item
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("0.0.0.0", 51410))
print("ready", flush=True)
s.settimeout(0.2)
seen = []
end = time.time() + 30
while time.time() < end:
    try:
        data, peer = s.recvfrom(65536)
    except socket.timeout:
        continue
    if data == b"stop":
        break
    cmd = struct.unpack_from("<I", data, 24)[0] if len(data) >= 28 else 0
    seen.append((len(data), cmd, peer))
    if len(seen) == 1:
        s.sendto(packet(0x30020001, [field(0x110006, "4.1"), field(0x110006, "QMF-100"),
                                     field(0x110006, "00-aa-bb-cc-dd-ee"), field(0x110006, "")]), peer)
        s.sendto(packet(0x30020001, [field(0x110006, "3.2"), field(0x110006, "RWT-7"),
                                     field(0x110006, ""), field(0x110006, "")]), peer)
ports = sorted(set(p[1] for _, _, p in seen))
print("%d requests, %s, ports %s" % (len(seen), ",".join("%d:%x" % (n, c) for n, c, _ in seen),
                                      "51410" if ports == [51410] else "free"), flush=True)
)PY";

TEST(KovaDiscover_netns, ServerSearchFromAFreePortFindsADecoderAndAStation)
{
    VEXOR_REQUIRE_PROGRAM(ip, "ip");
    VEXOR_REQUIRE_PROGRAM(python3, "python3");
    const vexor::test::TempDir folder;
    const std::string peerCommand = discoveryTestScript(folder, python3, "discovery_peer.py", kDiscoveryTestPeer);
    const auto run = vexor::test::runOnVethPair(
        [](const vexor::test::VethSide& side) -> std::string {
            if (!side.wait(10s)) {
                return "far not ready";
            }
            TTaskKovaDiscover task(-1, true);
            task.installCallbacks();
            task.setListening(10, 100ms);
            task.setMode(0, false);
            task.run();
            const kova::TDateTime first = task.lastRequestTime();
            // A second search within 30 s sends nothing and keeps the results.
            task.setListening(1, 10ms);
            task.run();
            const bool kept = task.lastRequestTime().value() == first.value() && task.decoders->Count() == 1;
            // The peer counts the requests until told that the searches are over.
            const int stopper = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            sockaddr_in peer{};
            peer.sin_family = AF_INET;
            peer.sin_port = htons(51410);
            ::inet_pton(AF_INET, "192.168.77.2", &peer.sin_addr);
            ::sendto(stopper, "stop", 4, 0, reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
            ::close(stopper);
            return discoveryTestSummary(*task.decoders) + "#" + discoveryTestSummary(*task.stations) +
                   (kept ? "#kept" : "#renewed");
        },
        [&](const vexor::test::VethSide& side) -> std::string {
            FILE* peer = ::popen(peerCommand.c_str(), "r");
            if (peer == nullptr) {
                return "no python";
            }
            const std::string ready = discoveryTestLine(peer);
            side.signal();
            const std::string report = discoveryTestLine(peer);
            ::pclose(peer);
            return ready == "ready" ? report : "peer: " + ready;
        },
        60s);
    VEXOR_REQUIRE_NAMESPACE(run);
    // The request went out twice on the one adapter, 28 bytes of command 0x20020003, from a free port.
    EXPECT_EQ(run.text, "192.168.77.2 1 QMF-100 4.1 00-aa-bb-cc-dd-ee Kova #192.168.77.2 4 RWT-7 3.2  Kova #kept|"
                        "2 requests, 28:20020003,28:20020003, ports free");
}

// The python3 asker: sends command 0x2002000B to the answerer and prints each packet that comes back as
// its command and its fields (id=text, the flag as a number).
constexpr const char* kDiscoveryTestAsker = R"PY(
import socket, struct, sys
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("0.0.0.0", 40000))
s.settimeout(5)
s.sendto(struct.pack("<I", 24) + b"\0" * 16 + struct.pack("<II", (2 << 28) | 1, 0x2002000B), ("192.168.77.2", 51411))
out = []
for _ in range(2):
    data, peer = s.recvfrom(65536)
    length, = struct.unpack_from("<I", data, 0)
    desc, cmd = struct.unpack_from("<II", data, 20)
    pos, fields = 28, []
    while pos < 4 + length:
        d, fid = struct.unpack_from("<II", data, pos)
        size = ((d & 0xFFFFFF) - 1) * 4
        raw = data[pos + 8:pos + 8 + size]
        fields.append("%x=%s" % (fid, raw[0] if fid == 0x40110002 else raw.split(b"\0")[0].decode()))
        pos += 8 + size
    out.append("%x:%d:%s" % (cmd, len(data) == 4 + length, ",".join(fields)))
print(" ".join(out) + " from %s:%d" % peer, flush=True)
)PY";

TEST(DiscoveryResponseThread_netns, AnswersARequestAndFollowsWithTheNameList)
{
    VEXOR_REQUIRE_PROGRAM(ip, "ip");
    VEXOR_REQUIRE_PROGRAM(python3, "python3");
    const vexor::test::TempDir folder;
    const std::string askerCommand = discoveryTestScript(folder, python3, "discovery_asker.py", kDiscoveryTestAsker);
    const auto run = vexor::test::runOnVethPair(
        [&](const vexor::test::VethSide& side) -> std::string {
            if (!side.wait(10s)) {
                return "far not ready";
            }
            FILE* asker = ::popen((askerCommand + " 2>&1").c_str(), "r");
            const std::string text = discoveryTestLine(asker);
            if (asker != nullptr) {
                ::pclose(asker);
            }
            side.signal();
            return text;
        },
        [](const vexor::test::VethSide& side) -> std::string {
            DiscoveryResponseThread responder;
            responder.setMonitors(kova::StringList(std::vector<std::string>{"Wall A", "Wall B"}));
            responder.SetActive(true);
            side.signal();
            side.wait(30s);
            // A listening answerer with nothing to answer costs next to no processor time.
            const long idle = discoveryTestCpuMs(2s);
            return idle < 20 ? "idle" : "busy " + std::to_string(idle) + " ms";
        },
        60s);
    VEXOR_REQUIRE_NAMESPACE(run);
    EXPECT_EQ(run.text, "30020001:1:110006=2.2,110006=Vexor Videowall,110006=,110006=,40010013=,401100f4=,40110002=0 "
                        "400200d0:1:110006=2.2,110006=Vexor Videowall,110006=Wall A,110006=2.2,110006=Vexor Videowall,"
                        "110006=Wall B from 192.168.77.2:51411|idle");
}

TEST(DiscoveryResponseThread_netns, RetriesWhileNoSocketOpensAndEndsAtOnce)
{
    const auto run = vexor::test::runInNetworkNamespace(
        [] {
            // Only loopback here: the answerer finds no adapter and waits to try again.
            DiscoveryResponseThread responder;
            responder.SetActive(true);
            const auto deadline = std::chrono::steady_clock::now() + 5s;
            while (responder.failedStarts() == 0 && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(10ms);
            }
            const long idle = discoveryTestCpuMs(1s);
            const int failed = responder.failedStarts();
            const auto start = std::chrono::steady_clock::now();
            responder.Terminate();
            const auto took = std::chrono::steady_clock::now() - start;
            return std::to_string(failed) + (took < 500ms ? " quick" : " slow") +
                   (idle < 50 ? " idle" : " busy " + std::to_string(idle));
        },
        30s);
    VEXOR_REQUIRE_NAMESPACE(run);
    EXPECT_EQ(run.text, "1 quick idle");
}

}  // namespace lan_discovery_test

namespace lan_discovery_test {

// Started, fed and destroyed again and again on loopback, for the thread sanitizer (whose runtime cannot
// make namespaces: run it under "unshare -rn" to keep the wall port to itself). A port held by another
// program only means no answers in that round.
TEST(DiscoveryResponseThreadCycles_peer, StartedFedAndDestroyedRepeatedly)
{
    int answered = 0;
    for (int cycle = 0; cycle < 4; ++cycle) {
        auto adapters = std::make_unique<TNetworkAdapterList>(TNetworkAdapterList::NoRead{});
        auto* adapter = new TNetworkAdapterInfo();
        adapter->adapterName = "lo";
        adapter->addresses.lines = {"127.0.0.1"};
        adapter->masks.lines = {"255.0.0.0"};
        adapters->Add(adapter);
        auto task = std::make_unique<TTaskKovaDiscover>(2, true, std::make_unique<TUdpServerList>(std::move(adapters)));
        task->setListening(20, 20ms);
        auto responder = std::make_unique<DiscoveryResponseThread>(std::move(task));
        responder->setMonitors(kova::StringList(std::vector<std::string>{"Wall " + std::to_string(cycle)}));
        responder->SetActive(true);

        const int asker = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(asker, 0);
        timeval wait{0, 300000};
        ::setsockopt(asker, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(51411);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        TNVPacket request(0x20020003);
        const std::string bytes = discoveryTestBytes(request);
        bool gotNames = false;
        for (int attempt = 0; attempt < 10 && !gotNames; ++attempt) {
            ::sendto(asker, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
            char reply[2048];
            ssize_t n = 0;
            while ((n = ::recv(asker, reply, sizeof reply, 0)) > 0) {
                gotNames =
                    gotNames || std::string(reply, static_cast<size_t>(n)).find("Wall " + std::to_string(cycle)) !=
                                    std::string::npos;
            }
        }
        ::close(asker);
        // Each round is either answered, or its port was held by another program.
        answered += gotNames || responder->failedStarts() > 0 ? 1 : 0;
        const auto start = std::chrono::steady_clock::now();
        responder.reset();
        EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    }
    EXPECT_EQ(answered, 4);
}

}  // namespace lan_discovery_test
