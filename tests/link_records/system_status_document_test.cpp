#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/link_records/status/system_status_document.h"
#include "common/system/datetime/date_time.h"

namespace system_status_document_test {

using vms_common::kova_core::SystemStatusDocument;
using vms_common::kova_core::SystemStorageStatus;

TEST(SystemStatusDocument, EmptyDocumentText)
{
    SystemStatusDocument document("S1");
    const std::string expected = "<?xml version=\"1.0\"?>\n"
                                 "<systemstatus>\n"
                                 "\t<id>S1</id>\n"
                                 "\t<devicestatuslist count=\"0\" />\n"
                                 "\t<storage />\n"
                                 "\t<health />\n"
                                 "\t<systeminfo />\n"
                                 "\t<serversettings />\n"
                                 "\t<statusevents />\n"
                                 "\t<kovaconnections />\n"
                                 "\t<taggedvideo />\n"
                                 "\t<database />\n"
                                 "</systemstatus>\n";
    EXPECT_EQ(document.toString(), expected);
    EXPECT_EQ(document.toString(), expected) << "writing the count twice adds no second attribute";
}

TEST(SystemStatusDocument_numbers, DeviceStatusEntries)
{
    struct Case {
        double hours;
        const char* text;
    };
    const Case cases[] = {{50.5, "P2D2H30M"},        {0, "P0D0H0M"},
                          {25.25, "P1D1H15M"},       {-3, "P0D0H0M"},
                          {std::nan(""), "P0D0H0M"}, {1e300, "P41666666D16H0M"}};
    for (const Case& c : cases) {
        EXPECT_EQ(SystemStatusDocument::retentionText(c.hours), c.text) << c.hours;
    }

    SystemStatusDocument document("S1");
    kova::TDateTime first;
    first.encodeDateTime(2024, 3, 5, 7, 8, 9, 10);
    kova::TDateTime lastTime;
    lastTime.encodeDateTime(2024, 3, 6, 23, 59, 58, 999);
    const double last = lastTime.value();
    document.addDeviceStatus(7, "Gate <east>", "Recording", 50.5, first, last, true, false);
    document.addDeviceStatus(-2, "Hall", "Idle", 0, first, last, false, true);
    document.addDomePosition(7, 10, -20, 3, 4, 5);
    document.addDomePosition(99, 1, 1, 1, 1, 1);

    SystemStatusDocument reread;
    reread.load(document.toString());
    EXPECT_EQ(std::string(reread.child("systemstatus").child("devicestatuslist").attribute("count").value()), "2");
    const pugi::xml_node gate = reread.deviceStatusById(7);
    ASSERT_TRUE(gate);
    EXPECT_STREQ(gate.child("name").text().get(), "Gate <east>");
    EXPECT_STREQ(gate.child("storageretentiontime").text().get(), "P2D2H30M");
    EXPECT_STREQ(gate.child("retentiontimereached").text().get(), "false");
    EXPECT_STREQ(gate.child("firstrecordedimage").text().get(), "2024-03-05 07:08:09.010");
    EXPECT_STREQ(gate.child("lastrecordedimage").text().get(), "2024-03-06 23:59:58.999");
    EXPECT_STREQ(gate.child("storagestatus").text().get(), "Active");
    EXPECT_STREQ(gate.child("domeposition").child("tilt").text().get(), "-20");
    const pugi::xml_node hall = reread.deviceStatusById(-2);
    ASSERT_TRUE(hall);
    EXPECT_STREQ(hall.child("storagestatus").text().get(), "NotActive");
    EXPECT_FALSE(hall.child("domeposition")) << "no device 99, so no dome position anywhere else";
    EXPECT_FALSE(reread.deviceStatusById(99));
}

TEST(SystemStatusDocument_numbers, StorageAndHealthReadBack)
{
    SystemStatusDocument document("S2");
    SystemStorageStatus storage;
    storage.size = 1000;
    storage.freeSpace = 250;
    storage.blockSize = 18446744073709551615ull;
    storage.ok = true;
    storage.statusLines = {"disk 1 ok", "disk 2 ok"};
    document.setStorage("RAID", storage);
    document.setCpu("8", "12");
    document.setNetwork("1000", "2000");
    document.setHardDisk("3", "4");
    document.setMemory("mem", 40, 16000, 8000, 1, 2, 3, 4);
    document.setProcessMemory(512);
    document.setSystemInfo(0, 8, 4096, 586);
    document.setManagementServerAddress("mgmt.example");
    document.setManagementConnectionStatus("Connected");
    document.setTaggedShare(17, "Ok");
    document.setDatabaseStatus(false);

    SystemStatusDocument reread;
    reread.load(document.toString());
    const pugi::xml_node stored = reread.child("systemstatus").child("storage");
    EXPECT_STREQ(stored.child("usedspace").text().get(), "750");
    EXPECT_STREQ(stored.child("blocksize").text().get(), "18446744073709551615");
    EXPECT_STREQ(stored.child("status").text().get(), "OK");
    EXPECT_STREQ(stored.child("statusinfo").next_sibling("statusinfo").text().get(), "disk 2 ok");
    EXPECT_EQ(reread.cpuValue("load"), "12");
    EXPECT_EQ(reread.memoryValue("availphys"), "8000");
    EXPECT_EQ(reread.processMemoryValue("workingsetsize"), "512");
    EXPECT_EQ(reread.networkValue("outputbandwidth"), "2000");
    EXPECT_EQ(reread.hardDiskValue("readbandwidth"), "3");
    EXPECT_EQ(reread.statusEventValue("managementconnectionstatus"), "Connected");
    EXPECT_EQ(reread.taggedShareValue("percentage"), "17");
    EXPECT_STREQ(reread.child("systemstatus").child("database").child("status").text().get(), "Disconnected");
    EXPECT_EQ(reread.cpuValue("missing"), "");

    // More free than total (a volume grown between two readings) is no use at all, not 2^64 - 250.
    storage.size = 100;
    SystemStatusDocument grown("S3");
    grown.setStorage("", storage);
    EXPECT_STREQ(grown.child("systemstatus").child("storage").child("usedspace").text().get(), "0");
}

TEST(SystemStatusDocument_parser, LoadedDocumentsWithMissingParts)
{
    SystemStatusDocument document("S1");
    document.setCpu("8", "12");
    document.load("<systemstatus><storage/><statusevents><managementconnectionstatus>Lost"
                  "</managementconnectionstatus></statusevents><devicestatuslist><devicestatus><id>abc</id>"
                  "</devicestatus></devicestatuslist></systemstatus>");
    EXPECT_EQ(document.cpuValue("load"), "") << "no health: the old content is gone";
    EXPECT_EQ(document.memoryValue("load"), "");
    EXPECT_EQ(document.statusEventValue("managementconnectionstatus"), "Lost");
    EXPECT_TRUE(document.deviceStatusById(0)) << "an id that is not a number reads as 0";
    document.setCpu("1", "2");  // no health section: nothing written
    EXPECT_EQ(document.cpuValue("cores"), "");
    document.setDatabaseStatus(true);  // the old database handle must not survive the load
    EXPECT_FALSE(document.child("systemstatus").child("database"));

    document.load(std::string());
    EXPECT_FALSE(document.document_element());
    EXPECT_FALSE(document.kovaConnections());
    EXPECT_EQ(document.taggedShareValue("percentage"), "");
    EXPECT_FALSE(document.deviceStatusById(0));
    document.addDeviceStatus(1, "a", "b", 1, kova::TDateTime(0.0), 0, true, true);
    EXPECT_EQ(document.deviceStatusCount(), 0);

    document.load("<systemstatus><health><cpu><load>5</load></cpu></health><id>broken");
    EXPECT_EQ(document.cpuValue("load"), "5") << "what the parser could build is read";
}

}  // namespace system_status_document_test
