// Intercom servers with their stations: the ini text (also hostile station counts), copies, equality and
// the list of a server's intercom servers.
#include "common/model/intercom/intercom_settings.h"

#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "common/base/ini/ini_file.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"

using vms_common::kova_core::IntercomSettings;
using vms_common::kova_core::IntercomSettingsList;
using vms_common::kova_core::IntercomStation;
using vms_common::kova_core::IntercomStationList;

namespace {

IntercomStation* station(const std::string& mac, const std::string& name, uint64_t serverId = 0)
{
    auto* s = new IntercomStation();
    s->macAddress = mac;
    s->callNumber = "1" + name;
    s->name = name;
    s->rtpPort = "5004";
    s->cameraDeviceId = 3;
    s->cameraServerId = serverId;
    s->cameraAddress = "10.0.0.3";
    s->cameraUid = "uid";
    s->flag = true;
    return s;
}

IntercomSettings* record(const std::string& id, const std::string& name, const std::string& address = "",
                         const std::string& type = "T")
{
    auto* r = new IntercomSettings();
    r->id = id;
    r->deviceName = name;
    r->ipAddress = address;
    r->deviceType = type;
    return r;
}

void loadPlain(IntercomSettings& r, const std::string& plainIni)
{
    kova::TIniFile ini(nullptr, false);
    ini.setText(plainIni);
    r.loadFromIni(&ini);
}

std::vector<std::string> names(const IntercomSettingsList& list)
{
    std::vector<std::string> result;
    for (const IntercomSettings* r : *list.items) {
        result.push_back(r->deviceName);
    }
    return result;
}

class IntercomList : public ::testing::Test {
protected:
    void SetUp() override { IntercomSettingsList::sortAscending = true; }
    void TearDown() override { IntercomSettingsList::sortAscending = true; }
};

}  // namespace

TEST(Intercom_parser_numbers, NewRecordRoundTrips)
{
    vexor::test::TempDir dir;
    vexor::test::ScopedTestKeyFile keys(dir);
    IntercomSettings fresh;
    EXPECT_EQ(fresh.blockNumber, "00");
    EXPECT_EQ(fresh.port, 0);
    const std::string text = fresh.toIniText();
    EXPECT_TRUE(crypto::hasEncryptedPrefix(text));
    EXPECT_NE(crypto::decrypt(text, crypto::KeySet::site).find("[intercom]"), std::string::npos);

    IntercomSettings other;
    other.blockNumber = "07";
    other.addStation(station("aa", "x"));
    other.fromIniText(text);
    EXPECT_EQ(other.blockNumber, "00");
    EXPECT_EQ(other.port, 0);
    EXPECT_EQ(other.stationCount(), 0);
    EXPECT_TRUE(other.equals(fresh));
}

TEST(Intercom_numbers, WritesHeaderAndStationKeys)
{
    IntercomSettings r;
    r.id = "4";
    r.deviceName = "Door";
    r.adminPassword = "secret";
    r.port = 5060;
    r.addStation(station("00:11", "A", 18446744073709551615ull));
    r.addStation(station("00:22", "B"));
    kova::TIniFile ini(nullptr, false);
    r.saveToIni(&ini);
    EXPECT_EQ(ini.readString("intercom", "stationCount", ""), "2");
    EXPECT_EQ(ini.readString("intercom", "Port", ""), "5060");
    EXPECT_EQ(ini.readString("intercom", "BlockNumber", ""), "00");
    EXPECT_EQ(ini.readString("intercom", "AdminPassword", ""), "secret");
    EXPECT_EQ(ini.readString("intercom", "station.0.cameraServerId", ""), "18446744073709551615");
    EXPECT_EQ(ini.readString("intercom", "station.1.macAddress", ""), "00:22");
    EXPECT_EQ(ini.readString("intercom", "station.1.rtpPort", ""), "5004");
    EXPECT_EQ(ini.readString("intercom", "station.1.cameraDeviceId", ""), "3");
    EXPECT_EQ(ini.getKeys("intercom").size(), 9u + 2u * 7u);  // 8 header keys, the count, 7 per station
    EXPECT_FALSE(ini.valueExists("intercom", "station.0.cameraUid"));
}

TEST(Intercom_parser_numbers, StationsRoundTripThroughTheCipheredText)
{
    vexor::test::TempDir dir;
    vexor::test::ScopedTestKeyFile keys(dir);
    IntercomSettings source;
    source.id = "12";
    source.deviceType = "sip";
    source.deviceFirmware = "1.2";
    source.ipAddress = "10.0.0.20";
    source.port = 5060;
    source.addStation(station("00:11", "A", 18446744073709551615ull));
    source.addStation(station("00:22", "B", 7));
    IntercomSettings copy;
    copy.fromIniText(source.toIniText());
    EXPECT_TRUE(copy.equals(source));
    ASSERT_EQ(copy.stationCount(), 2);
    EXPECT_EQ(copy.stationAt(0)->cameraServerId, 18446744073709551615ull);
    EXPECT_EQ(copy.stationAt(1)->cameraAddress, "10.0.0.3");
    EXPECT_EQ(copy.stationAt(1)->cameraUid, "");  // not stored
    EXPECT_FALSE(copy.stationAt(1)->flag);
}

TEST(Intercom_parser, TextForTheServerNeedsTheSiteKey)
{
    vexor::test::TempDir dir;
    IntercomSettings r;
    r.adminPassword = "secret";
    std::string forServer;
    {
        vexor::test::ScopedTestKeyFile localOnly(dir, true, false);
        vexor::test::ScopedLogCapture capture;
        EXPECT_EQ(r.toIniText(), "");  // never the plain text
        EXPECT_TRUE(capture->contains("no site key"));
    }
    vexor::test::ScopedTestKeyFile keys(dir);
    forServer = r.toIniText();
    ASSERT_FALSE(forServer.empty());
    // A text enciphered with another set (here the local one) is not taken, and never read as plain text.
    const std::optional<std::string> local = crypto::encrypt("[intercom]\r\nId=66\r\n", crypto::KeySet::local);
    ASSERT_TRUE(local.has_value());
    IntercomSettings target;
    target.id = "1";
    target.fromIniText(*local);
    EXPECT_EQ(target.id, "1");
    // A plain text from an older server is still read.
    target.fromIniText("[intercom]\r\nId=67\r\n");
    EXPECT_EQ(target.id, "67");
    target.fromIniText(forServer);
    EXPECT_EQ(target.adminPassword, "secret");
}

TEST(Intercom_parser_numbers, CountStopsAtTheFirstMissingStation)
{
    vexor::test::ScopedLogCapture capture;
    IntercomSettings r;
    r.addStation(station("old", "old"));
    loadPlain(r, "[intercom]\r\nstationCount=3\r\nstation.0.macAddress=m0\r\nstation.1.name=n1\r\n"
                 "station.3.name=beyond\r\n");
    ASSERT_EQ(r.stationCount(), 2);
    EXPECT_EQ(r.stationAt(0)->macAddress, "m0");
    EXPECT_EQ(r.stationAt(1)->macAddress, "");
    EXPECT_EQ(r.stationAt(1)->name, "n1");
    EXPECT_EQ(r.stationAt(1)->cameraServerId, 0u);
    EXPECT_EQ(r.stationAt(1)->cameraDeviceId, 0);
    EXPECT_TRUE(capture->contains("warning", "stationCount 3, 2 stations read"));
    EXPECT_EQ(r.findStationByMac("old"), nullptr);
}

TEST(Intercom_parser_numbers, KeysBeyondTheCountAreIgnored)
{
    IntercomSettings r;
    loadPlain(r, "[intercom]\r\nstationCount=1\r\nstation.0.name=a\r\nstation.1.name=b\r\n");
    EXPECT_EQ(r.stationCount(), 1);
    loadPlain(r, "[intercom]\r\nstationCount=-4\r\nstation.0.name=a\r\n");
    EXPECT_EQ(r.stationCount(), 0);
    loadPlain(r, "[intercom]\r\nstation.0.name=a\r\n");
    EXPECT_EQ(r.stationCount(), 0);
}

TEST(Intercom_parser_numbers, HugeStationCount)
{
    std::string text = "[intercom]\r\nstationCount=2147483647\r\n";
    for (int i = 0; i < 2000; ++i) {
        text += "station." + std::to_string(i) + ".name=s" + std::to_string(i) + "\r\n";
    }
    IntercomSettings r;
    // CPU time, not wall time: a loaded machine must not fail the test, a quadratic load must.
    const std::clock_t start = std::clock();
    loadPlain(r, text);
    EXPECT_LT(std::clock() - start, CLOCKS_PER_SEC);
    EXPECT_EQ(r.stationCount(), IntercomSettings::kMaxStations);
    EXPECT_EQ(r.stationAt(1023)->name, "s1023");

    IntercomSettings sparse;
    loadPlain(sparse, "[intercom]\r\nstationCount=2147483647\r\nstation.0.rtpPort=1\r\n");
    EXPECT_EQ(sparse.stationCount(), 1);
}

TEST(Intercom_parser_numbers, BadNumbersReadAsZero)
{
    IntercomSettings r;
    loadPlain(r, "[intercom]\r\nPort=abc\r\nstationCount=1\r\nstation.0.cameraServerId=12x\r\n"
                 "station.0.cameraDeviceId=zz\r\n");
    EXPECT_EQ(r.port, 0);
    ASSERT_EQ(r.stationCount(), 1);
    EXPECT_EQ(r.stationAt(0)->cameraServerId, 0u);
    EXPECT_EQ(r.stationAt(0)->cameraDeviceId, 0);
}

TEST(Intercom, EqualsIgnoresCameraAddressAndCountsStations)
{
    IntercomSettings a;
    IntercomSettings b;
    a.addStation(station("m", "A"));
    b.addStation(station("m", "A"));
    b.stationAt(0)->cameraAddress = "elsewhere";
    b.stationAt(0)->cameraUid = "other";
    b.hidden = true;
    b.fileName = "f";
    EXPECT_TRUE(a.equals(b));
    b.addStation(station("n", "B"));
    EXPECT_FALSE(a.equals(b));
    b.clearStations();
    b.addStation(station("m", "A"));
    b.stationAt(0)->rtpPort = "6000";
    EXPECT_FALSE(a.equals(b));
    b.stationAt(0)->rtpPort = a.stationAt(0)->rtpPort;
    b.blockNumber = "01";
    EXPECT_FALSE(a.equals(b));
}

TEST(Intercom, AssignCopiesStationsDeeplyAndKeepsOwnFlags)
{
    IntercomSettings source;
    source.id = "3";
    source.adminPassword = "pw";
    source.addStation(station("m", "A"));
    IntercomSettings target;
    target.fileName = "mine.ini";
    target.isNew = true;
    target.assign(source);
    EXPECT_TRUE(target.equals(source));
    EXPECT_EQ(target.fileName, "mine.ini");
    EXPECT_TRUE(target.isNew);
    ASSERT_EQ(target.stationCount(), 1);
    EXPECT_NE(target.stationAt(0), source.stationAt(0));
    EXPECT_EQ(target.stationAt(0)->cameraUid, "uid");
    EXPECT_TRUE(target.stationAt(0)->flag);

    target.setStations(*target.getStations());  // onto itself: unchanged
    EXPECT_EQ(target.stationCount(), 1);
    IntercomStationList empty(true);
    target.setStations(empty);
    EXPECT_EQ(target.stationCount(), 0);

    IntercomSettings copy(source);
    EXPECT_TRUE(copy.equals(source));
}

TEST(Intercom, StationAccess)
{
    IntercomSettings r;
    r.addStation(station("m1", "A"));
    r.addStation(station("m2", "B"));
    EXPECT_EQ(r.stationAt(-1), nullptr);
    EXPECT_EQ(r.stationAt(2), nullptr);
    EXPECT_EQ(r.findStationByMac("m2"), r.stationAt(1));
    EXPECT_EQ(r.findStationByMac("M2"), nullptr);
}

TEST(Intercom, FileSaveLoadAndDelete)
{
    vexor::test::TempDir dir;
    IntercomSettings r;
    r.fileName = dir.file("intercom.ini");
    EXPECT_FALSE(r.deleteFile());
    r.id = "8";
    r.addStation(station("m", "A", 5));
    r.save();
    EXPECT_TRUE(crypto::hasEncryptedPrefix(vexor::test::readFile(r.fileName)));
    IntercomSettings loaded;
    loaded.loadFromFile(r.fileName);
    EXPECT_EQ(loaded.fileName, r.fileName);
    EXPECT_TRUE(loaded.equals(r));
    EXPECT_TRUE(r.deleteFile());
    EXPECT_FALSE(r.deleteFile());
}

TEST_F(IntercomList, FindByIdMatchesTheExactText)
{
    IntercomSettingsList list(true, false);
    list.items->Add(record("07", "a"));
    list.items->Add(record("7 ", "b"));
    EXPECT_EQ(list.findById(7), nullptr);
    list.items->Add(record("7", "c"));
    EXPECT_EQ(list.findById(7), (*list.items)[2]);
    list.items->Add(record("-3", "d"));
    EXPECT_EQ(list.findById(-3), (*list.items)[3]);
}

TEST_F(IntercomList, AssignKeepsCurrentById)
{
    IntercomSettingsList source(true, true);
    source.items->Add(record("5", "five", "10.0.0.10"));
    source.items->Add(record("12", "twelve", "10.0.0.2"));

    IntercomSettingsList target(true, false);
    target.items->Add(record("12", "old"));
    target.current = (*target.items)[0];
    target.sortByIpAddress(true);
    target.assign(source);
    EXPECT_EQ(names(target), (std::vector<std::string>{"twelve", "five"}));
    ASSERT_NE(target.current, nullptr);
    EXPECT_EQ(target.current->deviceName, "twelve");

    IntercomSettingsList notNumber(true, false);
    notNumber.items->Add(record("abc", "x"));
    notNumber.current = (*notNumber.items)[0];
    notNumber.assign(source);
    EXPECT_EQ(notNumber.current, (*notNumber.items)[0]);
}

TEST_F(IntercomList, SortsRemoveAndEquals)
{
    IntercomSettingsList list(true, false);
    list.items->Add(record("1", "b", "10.0.0.10", "z"));
    list.items->Add(record("2", "a", "10.0.0.9", "y"));
    list.sortByName(true);
    EXPECT_EQ(names(list), (std::vector<std::string>{"a", "b"}));
    list.sortByType(false);
    EXPECT_EQ(names(list), (std::vector<std::string>{"b", "a"}));
    list.sortByIpAddress(true);
    EXPECT_EQ(names(list), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(IntercomSettingsList::sortAscending);

    list.setCurrentIndex(0);
    EXPECT_TRUE(list.isIpAddressUsedByOther("10.0.0.10"));
    EXPECT_FALSE(list.isIpAddressUsedByOther("10.0.0.9"));

    IntercomSettingsList other(true, true);
    EXPECT_FALSE(list.equals(other));
    other.items->Add(record("2", "a", "10.0.0.9", "y"));
    other.items->Add(record("1", "b", "10.0.0.10", "z"));
    EXPECT_TRUE(list.equals(other));

    list.remove(list.current);
    EXPECT_EQ(list.current->deviceName, "b");
    list.clear();
    EXPECT_EQ(list.current, nullptr);
    EXPECT_EQ(list.currentIndex(), -1);
}
