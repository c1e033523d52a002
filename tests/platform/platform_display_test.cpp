// The display scan over a PCI device tree of our own.
#include "common/platform/platform_display.h"

#include "tests/common/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Makes one device folder whose class file holds the text exactly as given, so a case can leave
// out the newline, the 0x prefix or everything.
void displayDevice(const vexor::test::TempDir& root, const std::string& address, const std::string& pciClass)
{
    std::filesystem::create_directories(root.file(address));
    vexor::test::writeFile(root.file(address + "/class"), pciClass);
}

TEST(DisplayScan, AdapterFoundByItsClass)
{
    struct Case {
        std::vector<std::pair<std::string, std::string>> devices;
        bool adapter;
    };
    // The two digits after 0x decide: 0x030200 and 0x038000 count like 0x030000, since all begin
    // with 03. A shortened 0x0300 without a newline still counts, while 0x04, an empty file and
    // 030000 without its prefix do not.
    const std::vector<Case> cases = {
        {{}, false},
        {{{"0000:00:00.0", "0x060000\n"}, {"0000:00:1f.2", "0x010601\n"}}, false},  // bridge, storage
        {{{"0000:00:00.0", "0x060000\n"}, {"0000:00:02.0", "0x030000\n"}}, true},  // VGA
        {{{"0000:01:00.0", "0x030200\n"}}, true},  // 3D controller
        {{{"0000:01:00.0", "0x038000\n"}}, true},  // other display
        {{{"0000:01:00.0", "0x0300"}}, true},
        {{{"0000:01:00.0", "0x04"}}, false},
        {{{"0000:01:00.0", ""}}, false},
        {{{"0000:01:00.0", "030000"}}, false},
    };
    for (const Case& c : cases) {
        // Each case gets a folder of its own, so an adapter from an earlier case cannot make a
        // later one pass.
        vexor::test::TempDir root;
        for (const auto& [address, pciClass] : c.devices) {
            displayDevice(root, address, pciClass);
        }
        EXPECT_EQ(vexor::platform::hasPciDisplayAdapter(root.path()), c.adapter)
            << (c.devices.empty() ? "none" : c.devices.back().second);
    }
}

TEST(DisplayScan, MissingFolderMeansNoAdapter)
{
    EXPECT_FALSE(vexor::platform::hasPciDisplayAdapter("/no/such/pci/devices"));
}

TEST(DisplayScan, DeviceWithoutClassFileIsSkipped)
{
    vexor::test::TempDir root;
    std::filesystem::create_directories(root.file("0000:00:01.0"));
    // The adapter beside the folder without a class file shows that the scan carries on after a
    // device it cannot read.
    displayDevice(root, "0000:00:02.0", "0x030000\n");
    EXPECT_TRUE(vexor::platform::hasPciDisplayAdapter(root.path()));
}

}  // namespace
