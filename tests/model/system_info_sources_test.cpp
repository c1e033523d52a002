#include "common/model/system/system_info_sources.h"

#include "common/model/system/system_device_info.h"
#include "common/network/utils/network_adapter_list.h"
#include "common/platform/platform_devices.h"
#include "tests/common/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using vexor::test::TempDir;

void putInfoFile(const std::string& path, const std::string& content)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    vexor::test::writeFile(path, content);
}

// Disks named by the given models (empty: no model file), and two processors.
vexor::platform::SystemDeviceRoots infoFixture(const TempDir& dir, const std::vector<std::string>& models)
{
    vexor::platform::SystemDeviceRoots roots{dir.file("cpuinfo"), dir.file("sys")};
    putInfoFile(roots.cpuinfo, "processor : 0\nmodel name : Cpu A\n\nprocessor : 1\nmodel name : Cpu A\n");
    for (size_t i = 0; i < models.size(); ++i) {
        const std::string disk =
            roots.sysfs + "/class/block/sd" + std::string(1, char('a' + i % 26)) + std::to_string(i / 26);
        putInfoFile(disk + "/uevent", "DEVTYPE=disk\n");
        if (!models[i].empty()) {
            putInfoFile(disk + "/device/model", models[i]);
        }
    }
    return roots;
}

TEST(TSystemDeviceInfoList, ReadsTextsThatFitTheBufferAndFillsTheFriendlyName)
{
    TempDir dir;
    const std::string longest(259, 'x');
    const std::string tooLong(260, 'y');
    TSystemDeviceInfoList list(true, infoFixture(dir, {longest, tooLong, "Disk C"}));
    ASSERT_EQ(list.Count(), 5);
    EXPECT_EQ(list[0]->ClassName, "Processor");
    EXPECT_EQ(list[0]->FriendlyName, "Cpu A");
    EXPECT_EQ(list[2]->Description, longest);
    EXPECT_EQ(list[3]->Description, "");  // would not fit the buffer with its zero
    EXPECT_EQ(list[3]->ClassName, "DiskDrive");  // still listed
    EXPECT_EQ(list[4]->FriendlyName, "Disk C");
    for (int i = 0; i < list.Count(); ++i) {
        EXPECT_TRUE(list[size_t(i)]->Valid);
        EXPECT_EQ(list[size_t(i)]->MemberIndex, i);
        EXPECT_EQ(list[size_t(i)]->ClassGuid, "");
        EXPECT_EQ(list[size_t(i)]->TypeName, "");
        EXPECT_EQ(list[size_t(i)]->ImageIndex, 0);
    }
}

TEST(TSystemDeviceInfoList, RefreshReplacesAndKeepsAtMost200)
{
    TempDir dir;
    TSystemDeviceInfoList list(true, infoFixture(dir, std::vector<std::string>(250, "Disk")));
    EXPECT_EQ(list.Count(), 200);
    list.Refresh();
    EXPECT_EQ(list.Count(), 200);
}

TEST(TSystemDeviceInfoList, ANonOwningListLeavesTheRecordsToTheirOwner)
{
    TempDir dir;
    TSystemDeviceInfoList list(false, infoFixture(dir, {"Disk"}));
    std::vector<std::unique_ptr<TSystemDeviceInfo>> kept;
    for (TSystemDeviceInfo* device : list) {
        kept.emplace_back(device);
    }
    list.Refresh();
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(kept[2]->Description, "Disk");  // still alive (the sanitizer build checks the access)
    for (TSystemDeviceInfo* device : list) {
        kept.emplace_back(device);
    }
}

TEST(SystemInfoSources, EachAccessReadsAgain)
{
    TempDir dir;
    const auto roots = infoFixture(dir, {"Disk"});
    SystemInfoSources sources(roots);
    TSystemDeviceInfoList* devices = sources.devices();
    ASSERT_EQ(devices->Count(), 3);
    putInfoFile(roots.sysfs + "/class/block/vdb/uevent", "DEVTYPE=disk\n");
    EXPECT_EQ(sources.devices(), devices);
    EXPECT_EQ(devices->Count(), 4);
    EXPECT_EQ(devices->back()->Description, "vdb");

    EXPECT_NE(sources.adapters(), nullptr);
    EXPECT_EQ(sources.adapters()->Count(), sources.adapters()->Count());

    SystemInfoSources machine;
    EXPECT_GE(machine.devices()->Count(), 1);
}

}  // namespace
