/*
 * Exercises the network helper functions and TNetworkAdapterList in three ways: on fixed values,
 * on the machine the tests run on, and inside private Linux namespaces. Helper tests mostly walk
 * small tables of inputs with expected results and stream the input into the failure message. List
 * tests either hand made-up interfaces to assign() or let the default constructor read the system.
 * The namespace tests fork; the child builds its network, constructs the list there and sends one
 * line of text through a pipe, and the parent compares it. Environment variables and the thread's
 * locale are shared state, so tests that alter them put them back.
 */
#include "common/network/utils/network_adapter_list.h"
#include "common/network/utils/network_utils.h"
#include "common/platform/platform_network.h"
#include "common/platform/platform_system.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <locale.h>
#include <net/if.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace vms_common::network;
using vexor::platform::NetworkInterface;

// Sets an environment variable for the lifetime of the object.
class UtilsScopedEnv {
public:
    // The old value is copied into a string before the change, because the pointer from getenv may
    // not stay valid after setenv or unsetenv. A null value means the variable is removed for the
    // scope, while "" sets it to an empty text.
    UtilsScopedEnv(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name)) {
            old_ = old;
            had_ = true;
        }
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    // Objects for the same variable must end in reverse order of creation, as automatic variables
    // do; otherwise an outer value would be put back too early.
    ~UtilsScopedEnv()
    {
        if (had_) {
            setenv(name_, old_.c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the string literals used here
    // do.
    const char* name_;
    std::string old_;
    // Tells a variable that was unset from one that was set but empty, as old_ is empty in both
    // cases.
    bool had_ = false;
};

TEST(NetUtils, ByteOrder)
{
    // Reading at bytes + 1 shows that the readers need no alignment: the two bytes there, 0x02 and
    // 0x03, give 0x0203 with the first as the high byte.
    const uint8_t bytes[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    EXPECT_EQ(readUInt16BE(bytes + 1), 0x0203);
    EXPECT_EQ(readUInt32BE(bytes + 1), 0x02030405u);
    EXPECT_EQ(readUInt64BE(bytes), 0x0102030405060708ull);
    uint8_t out[5] = {};
    // The writers return the value they wrote, and out + 1 is again a deliberately odd offset.
    EXPECT_EQ(writeUInt16BE(out + 1, 0xA1B2), 0xA1B2);
    EXPECT_EQ(out[1], 0xA1);
    EXPECT_EQ(out[2], 0xB2);
    EXPECT_EQ(writeUInt32BE(out + 1, 0x11223344u), 0x11223344u);
    EXPECT_EQ(std::vector<uint8_t>(out + 1, out + 5), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44}));
}

TEST(NetUtils, ErrorTexts)
{
    // The texts of the C library's own messages (this thread reads them untranslated).
    const locale_t english = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const locale_t previous = uselocale(english);
    EXPECT_EQ(errorText(ECONNREFUSED), "Connection refused");
    EXPECT_EQ(errorText(ETIMEDOUT), "Connection timed out");
    // The thread must leave the locale before freelocale, since freeing one still in use is
    // undefined.
    uselocale(previous);
    freelocale(english);
    // A number without a known message gives this fixed text, which is checked in the restored
    // locale because it must not depend on translation.
    EXPECT_EQ(errorText(987654), "unknown network error");
}

TEST(NetUtils, OwnHost)
{
    // Loopback is decided by the leading text "127.", dot included: "127." alone counts as own,
    // whereas "127" and "127a0.0.1" do not. The name localhost matches in either case, and an
    // empty host is never own.
    const struct {
        std::string host;
        bool own;
    } cases[] = {{"localhost", true}, {"LOCALHOST", true},   {"127.0.0.1", true},  {"127.1.2.3", true},
                 {"127.", true},      {"127", false},        {"127a0.0.1", false}, {"10.0.0.1", false},
                 {"", false},         {"example.org", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(isOwnHost(c.host), c.own) << c.host;
    }
    const std::string name = vexor::platform::hostName();
    ASSERT_FALSE(name.empty());
    EXPECT_TRUE(isOwnHost(name));
    // One extra character must break the match, so the machine's name is compared as a whole and
    // not as a prefix.
    EXPECT_FALSE(isOwnHost(name + "x"));
}

TEST(NetUtils, LocalAddressWithAndWithoutAList)
{
    TNetworkAdapterList adapters{TNetworkAdapterList::NoRead()};
    adapters.assign({NetworkInterface{"eth9", {"192.168.1.20"}, {"255.255.255.0"}, {}}});
    EXPECT_TRUE(isLocalAddress(&adapters, "192.168.1.20"));
    EXPECT_TRUE(isLocalAddress(&adapters, "localhost"));
    EXPECT_FALSE(isLocalAddress(&adapters, "192.168.1.21"));
    EXPECT_FALSE(isLocalAddress(nullptr, "192.168.1.20"));
    EXPECT_TRUE(isLocalAddress(nullptr, "127.0.0.1"));
}

TEST(NetUtils, ResolvesOnlyWhatIsNoAddressYet)
{
    // A dotted address comes back as it is. A name that fails to resolve gives an empty string,
    // and the .invalid domain is reserved so that it never resolves.
    EXPECT_EQ(resolveIPv4("10.1.2.3"), "10.1.2.3");
    EXPECT_EQ(resolveIPv4("localhost"), "127.0.0.1");
    EXPECT_EQ(resolveIPv4("no-such-host.invalid"), "");
}

TEST(NetUtils, HostFromUrl)
{
    const struct {
        const char* url;
        const char* host;
    } cases[] = {
        {"https://server.example:8443/api/v1", "server.example"},
        {"http://server.example/path", "server.example"},
        {"server.example", "server.example"},
        {"server.example/path", "server.example"},
        {"host/path:8080", "host/path"},  // a ':' decides even after a '/'
        {"https://10.0.0.1", "10.0.0.1"},
        {"ftp://x:1", "ftp"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hostFromUrl(c.url), c.host) << c.url;
    }
}

TEST(NetUtils, EnvironmentSwitchesTakeOnlyTheExactTrue)
{
    // The cast gives all the list's elements one type; a bare nullptr beside string literals would
    // not let the loop deduce it. Each value other than the exact "true" must leave TLS and the
    // proxy on.
    for (const char* value : {static_cast<const char*>(nullptr), "TRUE", "1", "True", "yes", ""}) {
        UtilsScopedEnv tls("VEXOR_DISABLE_TLS", value);
        UtilsScopedEnv proxy("VEXOR_BYPASS_HTTP_PROXY", value);
        EXPECT_TRUE(isTlsEnabled()) << (value ? value : "(unset)");
        EXPECT_EQ(httpScheme(), "https");
        EXPECT_EQ(websocketScheme(), "wss");
        EXPECT_EQ(failoverHttpScheme(), "https");
        EXPECT_EQ(failoverWebsocketScheme(), "wss");
        EXPECT_TRUE(isHttpProxyUsed());
        EXPECT_EQ(httpsPort(), 443);
        EXPECT_EQ(websocketPort(), 443);
        EXPECT_EQ(failoverHttpsPort(), 443);
        EXPECT_EQ(failoverWebsocketPort(), 443);
    }
    // The loop's objects have already restored the variables here, so these two start from the
    // outer environment. Both are switched together, so the values below hold for the pair.
    UtilsScopedEnv tls("VEXOR_DISABLE_TLS", "true");
    UtilsScopedEnv proxy("VEXOR_BYPASS_HTTP_PROXY", "true");
    EXPECT_FALSE(isTlsEnabled());
    EXPECT_EQ(httpScheme(), "http");
    EXPECT_EQ(websocketScheme(), "ws");
    EXPECT_EQ(failoverHttpScheme(), "http");
    EXPECT_EQ(failoverWebsocketScheme(), "ws");
    EXPECT_FALSE(isHttpProxyUsed());
    EXPECT_EQ(httpsPort(), 10000);
    EXPECT_EQ(websocketPort(), 10001);
    EXPECT_EQ(failoverHttpsPort(), 30000);
    EXPECT_EQ(failoverWebsocketPort(), 30001);
}

TEST(NetUtils_parser, IPv4Texts)
{
    uint8_t address[4] = {9, 9, 9, 9};
    EXPECT_TRUE(parseIPv4("192.168.1.20", address));
    EXPECT_EQ(std::vector<uint8_t>(address, address + 4), (std::vector<uint8_t>{192, 168, 1, 20}));
    // Too few groups, a group above 255, letters, an empty text and a trailing blank are each
    // refused.
    for (const char* bad : {"192.168.1", "256.1.1.1", "a.b.c.d", "", "1.2.3.4 "}) {
        EXPECT_FALSE(parseIPv4(bad, address)) << bad;
    }
    std::string text = "unchanged";
    uint32_t network = 0;
    std::memcpy(&network, address, 4);
    EXPECT_TRUE(formatIPv4(network, text));
    EXPECT_EQ(text, "192.168.1.20");

    std::string found = "unchanged";
    EXPECT_FALSE(findIPv4("no address here 1.2.3", found));
    EXPECT_EQ(found, "unchanged");
    // The search looks at the shape only and checks no range, which is why 999 passes here
    // although parseIPv4 refuses 256.
    EXPECT_TRUE(findIPv4("rtsp://999.10.0.12:554/stream", found));
    EXPECT_EQ(found, "999.10.0.12");
    // The first place where one to three digits, a dot, and so on four times, begin; the last group takes at
    // most three digits.
    const std::pair<const char*, const char*> firsts[] = {{"1234.5.6.7", "234.5.6.7"}, {"1.2.3.4567", "1.2.3.456"},
                                                          {"1.2.3.4.5", "1.2.3.4"},    {"1.2..3.4.5.6", "3.4.5.6"},
                                                          {"x1.2.3.4y", "1.2.3.4"},    {"1111.2.3.4", "111.2.3.4"}};
    for (const auto& [source, first] : firsts) {
        EXPECT_TRUE(findIPv4(source, found)) << source;
        EXPECT_EQ(found, first) << source;
    }
    EXPECT_FALSE(findIPv4("1.2.3.", found));
}

TEST(NetUtils_parser, DigitValues)
{
    // A character that is no digit of the base gives -1, and hex letters count in either case. The
    // row for '5' in base 3 expects 5, so callers can't rely on the result being below the base.
    const struct {
        char c;
        int base;
        int value;
    } cases[] = {{'f', 16, 15}, {'F', 16, 15}, {'9', 16, 9}, {'g', 16, -1}, {'7', 8, 7},  {'8', 8, -1},
                 {'9', 10, 9},  {'a', 10, -1}, {'5', 3, 5},  {'-', 10, -1}, {' ', 16, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(digitValue(c.c, c.base), c.value) << c.c << " base " << c.base;
    }
}

TEST(NetUtils, MacAddressOfAnUnknownHostLeavesTheTextAlone)
{
    // The preset text is the only sign of failure the test looks at: callers must fill the string
    // with a known value first to notice that nothing was found.
    std::string text = "unchanged";
    macAddressOf("no-such-host.invalid", text);
    EXPECT_EQ(text, "unchanged");
    macAddressOf("198.51.100.77", text);  // documentation range, not in the neighbour table
    EXPECT_EQ(text, "unchanged");
}

TEST(NetUtils, ByteBuffersAndReceivers)
{
    const std::string small(20, 's');
    const std::string large(100, 'L');
    TypedByteBuffer a(1, small.data(), small.size());
    TypedByteBuffer b(2, large.data(), large.size());
    // The copy must carry both the type and the full content of its source.
    TypedByteBuffer copy = b;
    EXPECT_EQ(a.type, 1);
    EXPECT_EQ(std::string(a.data.begin(), a.data.end()), small);
    EXPECT_EQ(copy.type, 2);
    EXPECT_EQ(std::string(copy.data.begin(), copy.data.end()), large);

    MemoryStreamReceiver receiver;
    // Writing goes through the interface and reading through the concrete object. Each write
    // appends and returns the number of bytes taken, so a length of 0 adds nothing even with a
    // valid pointer.
    IGeneralStreamReceiver& sink = receiver;
    EXPECT_EQ(sink.write("abc", 3), 3);
    EXPECT_EQ(sink.write("de", 2), 2);
    EXPECT_EQ(sink.write("x", 0), 0);
    EXPECT_EQ(std::string(receiver.stream.memory(), receiver.stream.size()), "abcde");
}

// ---- the adapter list

TEST(NetworkAdapterList, FindsTheLocalAddressInTheRemoteSubnet)
{
    vexor::test::ScopedLogCapture log;
    // With NoRead the list's content comes from assign() alone, which makes the results
    // independent of the machine.
    TNetworkAdapterList adapters{TNetworkAdapterList::NoRead()};
    adapters.assign({
        NetworkInterface{"wlan0", {}, {}, {}},
        NetworkInterface{"eth0",
                         {"192.168.1.20", "192.168.1.30"},
                         {"255.255.255.0", "255.255.255.0"},
                         {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}},
        NetworkInterface{"eth1", {"10.1.2.3"}, {"255.255.0.0"}, {}},
    });
    ASSERT_EQ(adapters.Count(), 3);
    EXPECT_EQ(adapters[0]->addresses.lines, std::vector<std::string>{"0.0.0.0"});
    // The list writes hardware addresses in lower case with dashes, unlike macAddressOf, which
    // gives upper case with colons. An interface without one yields an empty string.
    EXPECT_EQ(adapters[1]->macAddress, "00-1a-2b-3c-4d-5e");
    EXPECT_EQ(adapters[1]->adapterName, "eth0");
    EXPECT_EQ(adapters[2]->macAddress, "");

    EXPECT_EQ(adapters.localAddressFor("192.168.1.77"), "192.168.1.20");  // the first of two in the subnet
    EXPECT_EQ(adapters.localAddressFor("10.1.200.9"), "10.1.2.3");
    EXPECT_TRUE(adapters.hasLocalAddressFor("10.1.200.9"));
    // This has to come before the next lookup, whose miss writes the very message that must be
    // absent so far.
    EXPECT_FALSE(log->contains("Could not find"));
    EXPECT_EQ(adapters.localAddressFor("10.0.0.5"), "");
    EXPECT_TRUE(log->contains("debug", "NetworkAdapterList: Could not find network adapter for address 10.0.0.5"));
    EXPECT_EQ(adapters.localAddressFor("camera-7"), "");
    EXPECT_EQ(adapters.localAddressFor("0.0.0.0"), "");  // never the address-less adapter

    // The placeholder is found by containsAddress, yet it is left out of addressText, firstAddress
    // and addresses. Addresses are matched as text, so zero-padded groups don't match.
    EXPECT_TRUE(adapters.containsAddress("0.0.0.0"));
    EXPECT_TRUE(adapters.containsAddress("192.168.1.30"));
    EXPECT_FALSE(adapters.containsAddress("192.168.001.020"));
    EXPECT_EQ(adapters.addressText(), "192.168.1.20,192.168.1.30,10.1.2.3");
    EXPECT_EQ(adapters.firstAddress(), "192.168.1.20");
    EXPECT_EQ(adapters.addresses().count(), 3);

    // A second assign replaces the former adapters instead of adding to them.
    adapters.assign({NetworkInterface{"wlan0", {}, {}, {}}});
    EXPECT_EQ(adapters.addressText(), "");
    EXPECT_EQ(adapters.firstAddress(), "");
}

TEST(NetworkAdapterList, ReadsTheMachineWithoutLoopback)
{
    TNetworkAdapterList adapters;
    std::vector<NetworkInterface> interfaces;
    ASSERT_EQ(vexor::platform::listNetworkInterfaces(interfaces), 0);
    // The system is read twice, once by the constructor and once directly, so the counts agree
    // only if no interface comes or goes in between.
    EXPECT_EQ(adapters.Count(), static_cast<int>(interfaces.size()));
    for (const auto& address : adapters.addresses().lines) {
        EXPECT_NE(address.rfind("127.", 0), 0u) << address;
    }
    EXPECT_FALSE(adapters.containsAddress("127.0.0.1"));
    EXPECT_FALSE(adapters.hostName.empty());
    EXPECT_EQ(adapters.hostName.find('.'), std::string::npos);
}

// In a network namespace of its own with one veth interface of a known address: the list holds exactly
// that adapter, loopback left out, and answers from it. The namespace is made in a forked child (the only
// thread there), which reports back through a pipe.
TEST(NetworkAdapterList_netns, ReadsAKnownAdapterInItsOwnNamespace)
{
    VEXOR_REQUIRE_PROGRAM(ip, "ip");
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    // The ids are taken before the fork because in a new user namespace getuid and getgid no
    // longer give the outer ids needed for the maps.
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(report[0]);
        // The "ERROR" prefix is what the parent looks for. _exit ends the child without running
        // exit handlers or flushing stream buffers copied from the test process.
        auto fail = [&](const char* what) {
            const std::string text = std::string("ERROR ") + what;
            (void)!write(report[1], text.data(), text.size());
            _exit(1);
        };
        if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
            fail("unshare");
        }
        auto writeProc = [](const char* path, const std::string& text) {
            std::ofstream file(path);
            file << text;
            return static_cast<bool>(file);
        };
        // The kernel lets an unprivileged process write its gid_map only after setgroups is
        // denied, so this comes first.
        writeProc("/proc/self/setgroups", "deny");
        // With uid 1000 the line is "0 1000 1": one id, with 1000 outside appearing as 0 inside.
        // That makes the child root over its own network.
        if (!writeProc("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !writeProc("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
            fail("id maps");
        }
        // The order matters, as each command needs the one before it and && stops at the first
        // failure. The permanent neighbour entry puts a known hardware address in the table
        // without any traffic.
        const std::string setup = ip + " link set lo up && " + ip + " link add v0 type veth peer name v1 && " + ip +
                                  " addr add 192.168.77.20/24 dev v0 && " + ip + " link set v0 up && " + ip +
                                  " neigh add 192.168.77.99 lladdr 00:1a:2b:3c:4d:5e dev v0 nud permanent";
        if (std::system(setup.c_str()) != 0) {
            fail("ip setup");
        }
        // Constructed only now, because the constructor takes its picture of the interfaces at
        // that moment.
        TNetworkAdapterList adapters;
        std::string neighbour;
        macAddressOf("192.168.77.99", neighbour);
        std::string own;
        macAddressOf("192.168.77.20", own);
        // Only the length of the machine's own hardware address is reported, since its value isn't
        // fixed by the set-up: six pairs and five separators make 17.
        std::string text = adapters.localAddressFor("192.168.77.77") + "|" + adapters.addressText() + "|" +
                           std::to_string(adapters.Count()) + "|" + neighbour + "|" + std::to_string(own.size());
        (void)!write(report[1], text.data(), text.size());
        _exit(0);
    }
    // The parent must drop its own write end, or the read loop below would never see the end of
    // the pipe and would hang.
    close(report[1]);
    std::string text;
    char buffer[256];
    ssize_t n;
    while ((n = read(report[0], buffer, sizeof(buffer))) > 0) {
        text.append(buffer, static_cast<size_t>(n));
    }
    close(report[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A refused namespace only skips the test on a developer's machine; in CI it falls through,
    // and the child's exit status of 1 fails the assertion below.
    if (text.rfind("ERROR", 0) == 0 && !vexor::test::runningInCi()) {
        GTEST_SKIP() << "no network namespace here: " << text;
    }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
    // v0 with its address, v1 without one ("0.0.0.0", left out of the address text); no loopback. The
    // neighbour's hardware address from the table, this machine's from its adapter.
    EXPECT_EQ(text, "192.168.77.20|192.168.77.20|2|00:1A:2B:3C:4D:5E|17");
}

// A host name without a domain takes the resolver's, and an adapter with a networkd lease names its DHCP
// server. The child has its own user, network, mount and host-name namespaces: /run becomes an empty
// tmpfs holding the lease, and the resolver file is replaced by one of the test's.
TEST(NetworkAdapterList_netns, DomainAndDhcpServerComeFromTheSystemFiles)
{
    VEXOR_REQUIRE_PROGRAM(ip, "ip");
    vexor::test::TempDir folder;
    const std::string resolver = "nameserver 10.255.255.53\nsearch lab.example.test other.example\n";
    vexor::test::writeFile(folder.file("resolv.conf"), resolver);
    std::error_code error;
    // Links are resolved before the child covers /run, since afterwards the target could not be
    // found. On failure the path is empty, which leads to the bind mount further down.
    const std::string resolverPath = std::filesystem::canonical("/etc/resolv.conf", error).string();
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(report[0]);
        // Ending with _exit also means that the destructor of folder runs in the parent alone.
        auto fail = [&](const char* what) {
            const std::string text = std::string("ERROR ") + what;
            (void)!write(report[1], text.data(), text.size());
            _exit(1);
        };
        if (unshare(CLONE_NEWUSER | CLONE_NEWNET | CLONE_NEWNS | CLONE_NEWUTS) != 0) {
            fail("unshare");
        }
        auto writeProc = [](const std::string& path, const std::string& text) {
            std::ofstream file(path);
            file << text;
            return static_cast<bool>(file);
        };
        writeProc("/proc/self/setgroups", "deny");
        if (!writeProc("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !writeProc("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
            fail("id maps");
        }
        // The mounts are made private before the tmpfs is mounted, so that it doesn't spread to
        // other mount namespaces. The new host name stays within the child's own UTS namespace.
        if (sethostname("box", 3) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", "/run", "tmpfs", 0, "mode=0755") != 0) {
            fail("namespace set-up");
        }
        if (resolverPath.rfind("/run/", 0) == 0) {
            // The system's file lived below /run: the test's takes its place in the fresh tmpfs.
            std::filesystem::create_directories(std::filesystem::path(resolverPath).parent_path());
            writeProc(resolverPath, resolver);
        } else if (mount(folder.file("resolv.conf").c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0) {
            fail("resolver file");
        }
        const std::string setup = ip + " link add v0 type veth peer name v1 && " + ip +
                                  " addr add 192.168.77.20/24 dev v0 && " + ip + " link set v0 up";
        if (std::system(setup.c_str()) != 0) {
            fail("ip setup");
        }
        std::filesystem::create_directories("/run/systemd/netif/leases");
        // The lease file is named after the interface's index, which exists only once the ip
        // commands have run. v1 gets no lease on purpose.
        writeProc("/run/systemd/netif/leases/" + std::to_string(if_nametoindex("v0")),
                  "# This is private data. Do not parse.\nADDRESS=192.168.77.20\nSERVER_ADDRESS=192.168.77.1\n");
        TNetworkAdapterList adapters;
        std::vector<std::string> servers;
        for (const TNetworkAdapterInfo* info : adapters) {
            servers.push_back(info->adapterName + "=" + info->dhcpServer);
        }
        // Sorting makes the report independent of the order in which the system lists the
        // interfaces.
        std::sort(servers.begin(), servers.end());
        std::string text = adapters.hostName + "|" + adapters.domainName;
        for (const std::string& server : servers) {
            text += "|" + server;
        }
        (void)!write(report[1], text.data(), text.size());
        _exit(0);
    }
    close(report[1]);
    std::string text;
    char buffer[256];
    ssize_t n;
    while ((n = read(report[0], buffer, sizeof(buffer))) > 0) {
        text.append(buffer, static_cast<size_t>(n));
    }
    close(report[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (text.rfind("ERROR", 0) == 0 && !vexor::test::runningInCi()) {
        GTEST_SKIP() << "no namespaces here: " << text;
    }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
    // Of the two search domains the first is taken, and v1, having no lease, shows an empty
    // server.
    EXPECT_EQ(text, "box|lab.example.test|v0=192.168.77.1|v1=");
}

}  // namespace
