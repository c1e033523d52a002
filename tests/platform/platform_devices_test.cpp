// The machine's device list: a fixture tree of sysfs and cpuinfo for the rules, and this machine's own
// files against what the standard tools report.
#include "common/platform/platform_devices.h"

#include "tests/common/child_program.h"
#include "tests/common/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace vp = vexor::platform;
using vexor::test::TempDir;

namespace {

// The parent folders are made first because each sysfs entry lies several levels deep and opening
// a file for writing does not create them.
void putDeviceFile(const std::string& path, const std::string& content)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    vexor::test::writeFile(path, content);
}

// A sysfs tree and cpuinfo with one of each rule's cases.
vp::SystemDeviceRoots makeDeviceFixture(const TempDir& dir)
{
    vp::SystemDeviceRoots roots{dir.file("cpuinfo"), dir.file("sys")};
    // Processors 0 and 1 carry a model and a vendor; processor 2 has neither, which covers the
    // fallback description.
    putDeviceFile(roots.cpuinfo, "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Xeon(R) CPU\n\n"
                                 "processor\t: 1\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Xeon(R) CPU\n\n"
                                 "processor\t: 2\nCPU part\t: 0xd08\n\n");
    const std::string pci = roots.sysfs + "/bus/pci/devices/";
    // The display device is written before the storage device although its address is higher, so a
    // list in creation order would fail the order checked later.
    putDeviceFile(pci + "0000:00:02.0/class", "0x030000\n");
    putDeviceFile(pci + "0000:00:02.0/vendor", "0x1234\n");
    putDeviceFile(pci + "0000:00:02.0/device", "0x1111\n");
    putDeviceFile(pci + "0000:00:01.0/class", "0x010802\n");  // comes first by address
    putDeviceFile(pci + "0000:00:01.0/vendor", "0x1b36\n");
    putDeviceFile(pci + "0000:00:01.0/device", "0x0010\n");
    putDeviceFile(pci + "0000:00:03.0/class", "0x020000\n");  // network: not listed
    // A class that is not a hexadecimal number must drop this one device without disturbing the
    // rest of the list.
    putDeviceFile(pci + "0000:00:04.0/class", "garbage\n");
    const std::string block = roots.sysfs + "/class/block/";
    putDeviceFile(block + "sda/uevent", "MAJOR=8\nMINOR=0\nDEVNAME=sda\nDEVTYPE=disk\n");
    // The trailing blanks imitate padded hardware strings; the expected text has them trimmed from
    // both model and vendor.
    putDeviceFile(block + "sda/device/model", "Samsung SSD 870   \n");
    putDeviceFile(block + "sda/device/vendor", "ATA     \n");
    putDeviceFile(block + "sda1/uevent", "DEVNAME=sda1\nDEVTYPE=partition\n");
    // Loop, ram and zram devices call themselves disks in uevent, so DEVTYPE alone cannot keep
    // them out of the list.
    putDeviceFile(block + "loop0/uevent", "DEVTYPE=disk\n");
    putDeviceFile(block + "ram0/uevent", "DEVTYPE=disk\n");
    putDeviceFile(block + "zram0/uevent", "DEVTYPE=disk\n");
    // sr0 also says DEVTYPE=disk; its device/type of 5 is what sets it apart from the real disks.
    putDeviceFile(block + "sr0/uevent", "DEVTYPE=disk\n");
    putDeviceFile(block + "sr0/device/type", "5\n");
    // Without a device/model file the disk is described by its block name, vda.
    putDeviceFile(block + "vda/uevent", "DEVTYPE=disk\n");
    const std::string usb = roots.sysfs + "/bus/usb/devices/";
    putDeviceFile(usb + "1-1/product", "LaserJet 1020\n");
    putDeviceFile(usb + "1-1/manufacturer", "Hewlett-Packard\n");
    // The printer class stands on the interface 1-1:1.0, while the product and manufacturer stand
    // on the device 1-1, so the name before the colon has to link the two.
    putDeviceFile(usb + "1-1:1.0/bInterfaceClass", "07\n");
    putDeviceFile(usb + "1-2:1.0/bInterfaceClass", "03\n");  // a keyboard
    return roots;
}

// One line per device with its five fields split by bars, so that empty fields stay visible and
// two lists can be compared as plain strings.
std::string describeDevices(const std::vector<vp::SystemDevice>& devices)
{
    std::string text;
    for (const vp::SystemDevice& d : devices) {
        text +=
            d.className + "|" + d.description + "|" + d.friendlyName + "|" + d.manufacturer + "|" + d.classGuid + "\n";
    }
    return text;
}

TEST(PlatformDevices_parser, ListsEachClassByItsRule)
{
    TempDir dir;
    const auto devices = vp::systemDevices(makeDeviceFixture(dir), 200);
    const std::string text = describeDevices(devices);
    // PCI names come from the hardware database when it knows the ids; only the class and order are fixed.
    ASSERT_EQ(devices.size(), 8u) << text;
    EXPECT_EQ(devices[0].className + devices[0].description + devices[0].manufacturer,
              "ProcessorIntel(R) Xeon(R) CPUGenuineIntel");
    // The third processor has no model name, so its description falls back to the word Processor
    // and its manufacturer stays empty.
    EXPECT_EQ(devices[2].className + devices[2].description + devices[2].manufacturer, "ProcessorProcessor");
    EXPECT_EQ(devices[3].className, "SCSIAdapter");
    EXPECT_EQ(devices[4].className, "Display");
    // Comparing from the first disk to the end of the text also proves that nothing follows the
    // printer: sda1, the loop, ram and zram devices, sr0 and the keyboard are all absent. The
    // total of 8 is 3 processors, 2 PCI devices, 2 disks and 1 printer.
    EXPECT_EQ(text.substr(text.find("DiskDrive")),
              "DiskDrive|Samsung SSD 870||ATA|\nDiskDrive|vda|||\nPrinter|LaserJet 1020||Hewlett-Packard|\n");
}

TEST(PlatformDevices_parser, StopsAtTheLimitInAStableOrder)
{
    TempDir dir;
    vp::SystemDeviceRoots roots{dir.file("cpuinfo"), dir.file("sys")};
    putDeviceFile(roots.cpuinfo, "");
    for (int i = 0; i < 250; ++i) {
        char name[16];
        // Zero padding makes the order by name equal the order by number, so the first 200 of the
        // 250 names run from sd000 to sd199.
        std::snprintf(name, sizeof name, "sd%03d", i);
        putDeviceFile(roots.sysfs + "/class/block/" + name + "/uevent", "DEVTYPE=disk\n");
    }
    const auto devices = vp::systemDevices(roots, 200);
    ASSERT_EQ(devices.size(), 200u);
    EXPECT_EQ(devices.front().description, "sd000");
    EXPECT_EQ(devices.back().description, "sd199");
    // Folder iteration promises no order, so a second scan must give the same text as the first.
    EXPECT_EQ(describeDevices(vp::systemDevices(roots, 200)), describeDevices(devices));
}

TEST(PlatformDevices, MissingRootsGiveNoDevices)
{
    EXPECT_TRUE(vp::systemDevices({"/nonexistent/cpuinfo", "/nonexistent/sys"}, 200).empty());
}

// Runs a program and gives its standard output.
std::string deviceToolOutput(const std::string& program, const std::vector<std::string>& argv)
{
    // LC_ALL=C keeps the tool's output free of translation, and the short PATH is the whole search
    // path it gets.
    vexor::test::ChildProgram child(program, argv, {"PATH=/usr/bin:/bin", "LC_ALL=C"});
    const vexor::test::ChildEnd end = child.wait(std::chrono::seconds(30));
    // EXPECT is used because ASSERT returns without a value and so cannot stand in a function that
    // returns a string.
    EXPECT_TRUE(end.ended && end.exitCode == 0) << program << ": " << child.output();
    return child.output();
}

TEST(PlatformDevices, ThisMachineMatchesCpuinfoAndLsblk)
{
    VEXOR_REQUIRE_PROGRAM(lsblk, "lsblk");
    // The limit of 10000 is far above the 200 used elsewhere, so that a cut-off list does not
    // upset the counts below.
    const auto devices = vp::systemDevices(vp::SystemDeviceRoots(), 10000);
    size_t processors = 0;
    size_t disks = 0;
    for (const vp::SystemDevice& device : devices) {
        processors += device.className == "Processor";
        disks += device.className == "DiskDrive";
    }

    std::ifstream cpuinfo("/proc/cpuinfo");
    size_t blocks = 0;
    for (std::string line; std::getline(cpuinfo, line);) {
        // rfind with position 0 tests for a prefix: each processor block in cpuinfo opens with one
        // such line.
        blocks += line.rfind("processor", 0) == 0;
    }
    EXPECT_EQ(processors, blocks);

    // The -d option leaves out partitions and -n the heading, so each line is just a name and a
    // type.
    std::istringstream lsblkLines(deviceToolOutput(lsblk, {"lsblk", "-d", "-n", "-o", "NAME,TYPE"}));
    size_t lsblkDisks = 0;
    for (std::string name, type; lsblkLines >> name >> type;) {
        // lsblk can give ram and zram devices the type disk, so they are taken out by name to
        // match the rule of systemDevices.
        const bool virtualDisk = name.rfind("loop", 0) == 0 || name.rfind("ram", 0) == 0 || name.rfind("zram", 0) == 0;
        lsblkDisks += type == "disk" && !virtualDisk;
    }
    EXPECT_EQ(disks, lsblkDisks);
    EXPECT_EQ(vp::systemDevices(vp::SystemDeviceRoots(), 10000).size(), devices.size());
}

}  // namespace
