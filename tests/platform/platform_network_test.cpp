// The system files the adapter list reads on Linux: the resolver configuration for the DNS domain and the
// DHCP clients' lease files for an interface's DHCP server.
#include "common/platform/platform_network.h"

#include "tests/common/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace vp = vexor::platform;
using vexor::test::TempDir;
using vexor::test::writeFile;

namespace {

TEST(PlatformNetwork_parser, ResolverDomainIsTheLastDomainOrSearchLine)
{
    // The last line wins whichever keyword it uses, and only the first name of a search list
    // counts, so "search corp.example lab.example" gives corp.example. Blanks, tabs and a carriage
    // return around the words are ignored, and a trailing dot is cut, which leaves nothing of a
    // lone ".". The keyword must match as a whole: "searching" is no search line.
    const struct {
        const char* text;
        const char* domain;
    } cases[] = {
        {"nameserver 10.0.0.1\n", ""},
        {"domain example.test\nnameserver 10.0.0.1\n", "example.test"},
        {"search corp.example lab.example\n", "corp.example"},
        {"domain first.example\nsearch second.example other.example\n", "second.example"},
        {"search second.example\ndomain first.example\n", "first.example"},
        {"  search\tspaced.example  \r\n", "spaced.example"},
        {"search .\n", ""},
        {"search trailing.example.\n", "trailing.example"},
        {"# domain commented.example\n; search commented.example\n", ""},
        {"searching wrong.example\ndomain\n", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vp::resolverDomain(c.text), c.domain) << c.text;
    }
}

TEST(PlatformNetwork_parser, KeyLeaseNamesItsServer)
{
    EXPECT_EQ(vp::dhcpServerOfKeyLease("# comment\nADDRESS=192.168.1.20\nSERVER_ADDRESS=192.168.1.1\nT1=1800\n"),
              "192.168.1.1");
    // The client's own ADDRESS must not pass for the server's, although SERVER_ADDRESS ends in the
    // same letters.
    EXPECT_EQ(vp::dhcpServerOfKeyLease("ADDRESS=192.168.1.20\n"), "");
    EXPECT_EQ(vp::dhcpServerOfKeyLease("SERVER_ADDRESS=not-an-address\n"), "");
}

TEST(PlatformNetwork_parser, DhclientLeasesGiveTheNewestLeaseOfTheInterface)
{
    const std::string leases = "lease {\n"
                               "  interface \"eth0\";\n"
                               "  fixed-address 192.168.1.20;\n"
                               "  option dhcp-server-identifier 192.168.1.1;\n"
                               "  renew 4 2024/01/04 10:00:00;\n"
                               "}\n"
                               "lease {\n"
                               "  interface \"wlan0\";\n"
                               "  option dhcp-server-identifier 10.0.0.1;\n"
                               "}\n"
                               "lease {\n"
                               "  interface \"eth0\";\n"
                               "  option domain-name \"x; } y\";\n"
                               "  option dhcp-server-identifier 192.168.1.2;\n"
                               "}\n";
    EXPECT_EQ(vp::dhcpServerOfDhclientLeases(leases, "eth0"), "192.168.1.2");
    EXPECT_EQ(vp::dhcpServerOfDhclientLeases(leases, "wlan0"), "10.0.0.1");
    EXPECT_EQ(vp::dhcpServerOfDhclientLeases(leases, "eth1"), "");
    // A lease that names no interface belongs to the interface of its file.
    EXPECT_EQ(vp::dhcpServerOfDhclientLeases("lease { option dhcp-server-identifier 172.16.0.1; }", "eth1"),
              "172.16.0.1");
    EXPECT_EQ(vp::dhcpServerOfDhclientLeases("lease { option dhcp-server-identifier 999.1.1.1; }", "eth1"), "");
    // Text that breaks off inside a lease yields no server instead of a partial value.
    EXPECT_EQ(vp::dhcpServerOfDhclientLeases("lease { interface \"eth0\"; option dhcp-server", "eth0"), "");
}

// Uses a temporary folder as the file system root, so that dhcpServerOf looks up its absolute
// system paths there and not on the machine running the test.
class PlatformNetworkLeases : public ::testing::Test {
protected:
    void put(const std::string& relative, const std::string& text)
    {
        // The relative path has to begin with a slash, since none is added here.
        const std::string path = root_.path() + relative;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        writeFile(path, text);
    }
    std::string serverOf(const std::string& name, unsigned index)
    {
        return vp::dhcpServerOf(name, index, root_.path());
    }

    TempDir root_;
};

TEST_F(PlatformNetworkLeases, SourcesAreReadInOrderAndPerInterface)
{
    // Sources are added from the weakest to the strongest while the earlier ones stay in place, so
    // each new answer proves precedence: shared dhclient file (.4), the interface's own dhclient
    // file (.3), NetworkManager (.2), networkd (.1).
    EXPECT_EQ(serverOf("eth0", 2), "");
    put("/var/lib/dhcp/dhclient.leases", "lease { interface \"eth0\"; option dhcp-server-identifier 10.0.0.4; }");
    EXPECT_EQ(serverOf("eth0", 2), "10.0.0.4");
    put("/var/lib/dhcp/dhclient.eth0.leases", "lease { option dhcp-server-identifier 10.0.0.3; }");
    EXPECT_EQ(serverOf("eth0", 2), "10.0.0.3");
    put("/var/lib/NetworkManager/internal-6c1f0d6a-eth0.lease", "SERVER_ADDRESS=10.0.0.2\n");
    // The name eth00 starts with eth0, so this file shows that the interface name is matched
    // whole.
    put("/var/lib/NetworkManager/internal-6c1f0d6a-eth00.lease", "SERVER_ADDRESS=10.9.9.9\n");
    EXPECT_EQ(serverOf("eth0", 2), "10.0.0.2");
    // The networkd lease file is named by the interface index, here 2.
    put("/run/systemd/netif/leases/2", "SERVER_ADDRESS=10.0.0.1\n");
    EXPECT_EQ(serverOf("eth0", 2), "10.0.0.1");
    // Another interface reads only what is its own.
    EXPECT_EQ(serverOf("eth1", 3), "");
    EXPECT_EQ(serverOf("eth0", 0), "10.0.0.2") << "without an index there is no networkd lease to read";
}

}  // namespace
