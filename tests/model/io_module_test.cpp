// I/O module settings (ini text, counts per model, server id) and the list of a server's modules.
#include "common/model/iodevices/adam_io_settings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/base/files/file_functions.h"
#include "common/base/ini/ini_file.h"
#include "common/base/strings/string_list.h"
#include "common/system/crypto/crypto_ini_cipher.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"

using vms_common::kova_core::AdamIOSettings;
using vms_common::kova_core::AdamIOSettingsList;

namespace {

AdamIOSettings* module(int id, const std::string& name, const std::string& address = "",
                       const std::string& type = "6060", const std::string& location = "")
{
    auto* m = new AdamIOSettings();
    m->setId(id);
    m->setDeviceName(name);
    m->setIpAddress(address);
    m->setDeviceType(type);
    m->setLocationName(location);
    return m;
}

void loadPlain(AdamIOSettings& m, const std::string& plainIni)
{
    kova::TIniFile ini(nullptr, false);
    ini.setText(plainIni);
    m.loadFromIni(&ini);
}

std::vector<std::string> names(const AdamIOSettingsList& list)
{
    std::vector<std::string> result;
    for (const AdamIOSettings* m : *list.items) {
        result.push_back(m->getDeviceName());
    }
    return result;
}

// The sort direction is process-wide: every test starts from ascending and leaves it so.
class IoModuleList : public ::testing::Test {
protected:
    void SetUp() override { AdamIOSettingsList::sortAscending = true; }
    void TearDown() override { AdamIOSettingsList::sortAscending = true; }
};

struct CountCase {
    const char* type;
    int inputs;
    int outputs;
};

const CountCase kCounts[] = {
    {"6050", 12, 6}, {"6051", 12, 2}, {"6052", 8, 8},  {"6060", 6, 6},   {"6250", 8, 7}, {"6251", 16, 0},
    {"6256", 0, 16}, {"6260", 0, 6},  {"6266", 4, 4},  {"Wago", 16, 16}, {"wago", 0, 0}, {"WAGO", 0, 0},
    {"", 0, 0},      {"6060 ", 0, 0}, {"06060", 0, 0}, {"6061", 0, 0},
};

class IoModuleCounts : public ::testing::TestWithParam<CountCase> {};

}  // namespace

TEST_P(IoModuleCounts, InputsAndOutputsPerDeviceType)
{
    AdamIOSettings m;
    m.setDeviceType(GetParam().type);
    EXPECT_EQ(m.inputCount(), GetParam().inputs);
    EXPECT_EQ(m.outputCount(), GetParam().outputs);
}

INSTANTIATE_TEST_SUITE_P(Table, IoModuleCounts, ::testing::ValuesIn(kCounts));

TEST(IoModule, NewModuleDefaults)
{
    AdamIOSettings m;
    EXPECT_EQ(m.getServerId(), 0u);
    EXPECT_EQ(m.getId(), 0);
    EXPECT_TRUE(m.getPollingActive());
    EXPECT_EQ(m.getDeviceType(), "");
    EXPECT_EQ(m.inputCount(), 0);
    EXPECT_EQ(m.outputCount(), 0);
    EXPECT_FALSE(m.hidden);
    EXPECT_FALSE(m.isNew);
    EXPECT_EQ(m.fileName, "");
}

TEST(IoModule_parser_numbers, EmptySectionGivesTheReaderDefaults)
{
    AdamIOSettings m;
    m.setPollingActive(false);
    m.setId(9);
    m.setServerId(77);
    loadPlain(m, "[IODevice]\r\nVersion=1.0\r\n");
    EXPECT_EQ(m.getDeviceType(), "6060");
    EXPECT_EQ(m.inputCount(), 6);
    EXPECT_EQ(m.outputCount(), 6);
    EXPECT_TRUE(m.getPollingActive());
    EXPECT_EQ(m.getId(), 0);
    EXPECT_EQ(m.getServerId(), 0u);
}

TEST(IoModule_parser_numbers, ReadsValuesThroughTheBoundedSetters)
{
    struct Case {
        const char* line;
        int id;
        bool polling;
    };
    const Case cases[] = {
        {"Id=-5", 0, true},
        {"Id=12", 12, true},
        {"Id=abc", 0, true},
        {"PollingActive=0", 0, false},
        {"PollingActive=no", 0, true},
        {"PollingActive=", 0, true},
    };
    for (const Case& c : cases) {
        AdamIOSettings m;
        loadPlain(m, std::string("[IODevice]\r\n") + c.line + "\r\n");
        EXPECT_EQ(m.getId(), c.id) << c.line;
        EXPECT_EQ(m.getPollingActive(), c.polling) << c.line;
    }
}

TEST(IoModule_numbers, WritesTheIniLayout)
{
    AdamIOSettings m;
    kova::TIniFile ini(nullptr, false);
    m.saveToIni(&ini);
    EXPECT_EQ(ini.getText(), "[IODevice]\r\nDeviceName=\r\nDeviceType=\r\nId=0\r\nIpAddress=\r\nLocationName=\r\n"
                             "PollingActive=1\r\nServerId=0\r\nVersion=1.0\r\n\r\n");
}

TEST(IoModule_parser_numbers, IniTextRoundTrip)
{
    vexor::test::TempDir dir;
    vexor::test::ScopedTestKeyFile keys(dir);
    AdamIOSettings source;
    source.setServerId(18446744073709551615ull);
    source.setId(42);
    source.setDeviceName("Gate I/O");
    source.setLocationName("North");
    source.setIpAddress("10.1.2.3");
    source.setDeviceType("6050");
    source.setPollingActive(false);
    const std::string text = source.toIniText();
    EXPECT_TRUE(crypto::hasEncryptedPrefix(text));
    EXPECT_EQ(text.find("Gate"), std::string::npos);
    EXPECT_NE(crypto::decrypt(text, crypto::KeySet::site).find("DeviceName=Gate I/O"), std::string::npos);

    AdamIOSettings copy;
    copy.fromIniText(text);
    EXPECT_TRUE(copy.equals(source));
    EXPECT_EQ(copy.getServerId(), 18446744073709551615ull);
    EXPECT_EQ(copy.inputCount(), 12);
    copy.hidden = true;
    EXPECT_FALSE(copy.equals(source));
    copy.hidden = false;
    copy.setPollingActive(true);
    EXPECT_FALSE(copy.equals(source));
}

TEST(IoModule_parser, NoSiteKeyMeansNothingToSend)
{
    vexor::test::TempDir dir;
    vexor::test::ScopedTestKeyFile localOnly(dir, true, false);
    vexor::test::ScopedLogCapture capture;
    AdamIOSettings m;
    m.setDeviceName("x");
    EXPECT_EQ(m.toIniText(), "");
    EXPECT_TRUE(capture->contains("no site key"));
}

TEST(IoModule_parser_numbers, ServerIdThatIsNoNumberReadsAsZero)
{
    vexor::test::ScopedLogCapture capture;
    AdamIOSettings m;
    loadPlain(m, "[IODevice]\r\nServerId=12a4\r\n");
    EXPECT_EQ(m.getServerId(), 0u);
    EXPECT_TRUE(capture->contains("ServerId"));
    loadPlain(m, "[IODevice]\r\nServerId=18446744073709551616\r\n");
    EXPECT_EQ(m.getServerId(), 0u);
    loadPlain(m, "[IODevice]\r\nServerId= 123 \r\n");
    EXPECT_EQ(m.getServerId(), 123u);
}

TEST(IoModule, CopyTakesValuesAndFlags)
{
    std::unique_ptr<AdamIOSettings> source(module(5, "A", "10.0.0.1", "Wago", "Hall"));
    source->fileName = "/x/io.ini";
    source->hidden = true;
    source->isNew = true;
    source->setServerId(3);
    AdamIOSettings copy(*source);
    EXPECT_TRUE(copy.equals(*source));
    EXPECT_EQ(copy.fileName, "/x/io.ini");
    EXPECT_TRUE(copy.isNew);
    EXPECT_EQ(copy.getServerId(), 3u);
    EXPECT_EQ(copy.getLocationName(), "Hall");
    source->setDeviceName("B");
    EXPECT_EQ(copy.getDeviceName(), "A");
}

// Every module is made from the same members: what one module holds stays its own, whichever of them are
// changed, copied or gone, and a module made after them all starts from the defaults and bounds again.
TEST(IoModule, ModulesMadeOneAfterAnotherHoldTheirOwnValues)
{
    auto first = std::make_unique<AdamIOSettings>();
    first->setServerId(7);
    first->setId(2147483647);
    first->setDeviceName("First");
    first->setLocationName("Hall");
    first->setIpAddress("10.0.0.1");
    first->setDeviceType("6050");
    first->setPollingActive(false);

    AdamIOSettings second;
    EXPECT_EQ(second.getServerId(), 0u);
    EXPECT_EQ(second.getId(), 0);
    EXPECT_EQ(second.getDeviceName(), "");
    EXPECT_EQ(second.getLocationName(), "");
    EXPECT_EQ(second.getIpAddress(), "");
    EXPECT_EQ(second.getDeviceType(), "");
    EXPECT_TRUE(second.getPollingActive());
    second.setId(-5);
    EXPECT_EQ(second.getId(), 0);
    second.setDeviceName("Second");

    const AdamIOSettings copyOfFirst(*first);
    first.reset();
    EXPECT_EQ(copyOfFirst.getServerId(), 7u);
    EXPECT_EQ(copyOfFirst.getId(), 2147483647);
    EXPECT_EQ(copyOfFirst.getDeviceName(), "First");
    EXPECT_EQ(copyOfFirst.getLocationName(), "Hall");
    EXPECT_EQ(copyOfFirst.getIpAddress(), "10.0.0.1");
    EXPECT_EQ(copyOfFirst.inputCount(), 12);
    EXPECT_FALSE(copyOfFirst.getPollingActive());
    EXPECT_EQ(second.getDeviceName(), "Second");

    AdamIOSettings third;
    EXPECT_FALSE(third.equals(second));
    second.setDeviceName("");
    EXPECT_TRUE(third.equals(second));
    kova::TIniFile ini(nullptr, false);
    third.saveToIni(&ini);
    EXPECT_EQ(ini.getText(), "[IODevice]\r\nDeviceName=\r\nDeviceType=\r\nId=0\r\nIpAddress=\r\nLocationName=\r\n"
                             "PollingActive=1\r\nServerId=0\r\nVersion=1.0\r\n\r\n");
}

TEST(IoModule, SaveWritesAnEncryptedFileAndDeleteRemovesIt)
{
    vexor::test::TempDir dir;
    std::unique_ptr<AdamIOSettings> m(module(7, "Saved", "10.0.0.7", "6266"));
    m->fileName = dir.file("io7.ini");
    m->save();
    ASSERT_TRUE(kova::FileExists(m->fileName));
    EXPECT_TRUE(crypto::hasEncryptedPrefix(vexor::test::readFile(m->fileName)));

    kova::TIniFile ini(m->fileName, crypto::settingsIniCipher(), false);
    AdamIOSettings loaded;
    loaded.loadFromIni(&ini);
    EXPECT_TRUE(loaded.equals(*m));

    m->deleteSettings();
    EXPECT_FALSE(kova::FileExists(m->fileName));
    m->deleteSettings();  // missing: logged, nothing else
    EXPECT_FALSE(kova::FileExists(m->fileName));
}

TEST_F(IoModuleList, SortByAddressIsNumeric)
{
    AdamIOSettingsList list(true, false);
    list.items->Add(module(1, "ten", "10.0.0.10"));
    list.items->Add(module(2, "bad", "no address"));
    list.items->Add(module(3, "two", "10.0.0.2"));
    list.sortByIpAddress(true);
    EXPECT_EQ(names(list), (std::vector<std::string>{"two", "ten", "bad"}));
    EXPECT_EQ(list.sortColumn, 1);
    list.sortByIpAddress(false);
    EXPECT_EQ(names(list), (std::vector<std::string>{"bad", "ten", "two"}));
    EXPECT_FALSE(AdamIOSettingsList::sortAscending);
}

TEST_F(IoModuleList, SortByNameAndTypeCompareBytes)
{
    AdamIOSettingsList list(true, false);
    list.items->Add(module(1, "b", "", "6250"));
    list.items->Add(module(2, "B", "", "6050"));
    list.items->Add(module(3, "a", "", "Wago"));
    list.sortByName(true);
    EXPECT_EQ(names(list), (std::vector<std::string>{"B", "a", "b"}));
    list.sortByType(false);
    EXPECT_EQ(names(list), (std::vector<std::string>{"a", "b", "B"}));
    EXPECT_EQ(list.sortColumn, 2);
}

TEST_F(IoModuleList, AssignKeepsTheCurrentModuleById)
{
    AdamIOSettingsList source(true, true);
    source.items->Add(module(12, "m12"));
    source.items->Add(module(3, "m3"));
    source.items->Add(module(5, "m5"));

    AdamIOSettingsList target(true, false);
    target.items->Add(module(12, "old12"));
    target.setCurrentIndex(0);
    target.sortByName(false);
    target.assign(source);
    EXPECT_EQ(names(target), (std::vector<std::string>{"m5", "m3", "m12"}));  // sorted again, descending
    ASSERT_NE(target.current, nullptr);
    EXPECT_EQ(target.current->getDeviceName(), "m12");
    EXPECT_NE(target.current, (*source.items)[0]);  // copies, not the source's modules

    AdamIOSettingsList zero(true, false);
    zero.items->Add(module(0, "z0"));
    zero.setCurrentIndex(0);
    zero.assign(source);
    EXPECT_EQ(zero.current, (*zero.items)[0]);
    EXPECT_EQ(zero.current->getDeviceName(), "m5");

    AdamIOSettingsList missing(true, false);
    missing.items->Add(module(99, "m99"));
    missing.setCurrentIndex(0);
    missing.assign(source);
    EXPECT_EQ(missing.current, nullptr);
}

TEST_F(IoModuleList, RemoveMovesTheCurrentModule)
{
    AdamIOSettingsList list(true, false);
    AdamIOSettings* a = module(1, "a");
    AdamIOSettings* b = module(2, "b");
    AdamIOSettings* c = module(3, "c");
    list.items->Add(a);
    list.items->Add(b);
    list.items->Add(c);
    list.current = c;
    list.remove(c);
    EXPECT_EQ(list.current, b);
    list.remove(a);
    EXPECT_EQ(list.current, b);
    EXPECT_EQ(list.currentIndex(), 0);
    AdamIOSettings stranger;
    list.remove(&stranger);
    EXPECT_EQ(list.items->Count(), 1);
    EXPECT_EQ(list.current, b);
    list.remove(b);
    EXPECT_EQ(list.current, nullptr);
    EXPECT_EQ(list.currentIndex(), -1);
}

TEST_F(IoModuleList, RemoveInTheMiddleSelectsTheFollowingModule)
{
    AdamIOSettingsList list(true, false);
    for (int i = 1; i <= 3; ++i) {
        list.items->Add(module(i, "m" + std::to_string(i)));
    }
    list.remove((*list.items)[1]);
    EXPECT_EQ(list.current->getDeviceName(), "m3");
}

TEST_F(IoModuleList, LookupsAndCurrentIndex)
{
    AdamIOSettingsList list(true, false);
    list.items->Add(module(4, "", "10.0.0.1", "6060", "A"));
    list.items->Add(module(4, "second", "10.0.0.2", "6060", ""));
    list.items->Add(module(5, "five", "10.0.0.3", "6060", "B"));
    list.items->Add(module(6, "six", "10.0.0.4", "6060", "A"));
    (*list.items)[2]->setServerId(9);

    EXPECT_EQ(list.deviceNameById(4), "second");
    EXPECT_EQ(list.deviceNameById(8), "");
    EXPECT_EQ(list.findById(4), (*list.items)[0]);
    EXPECT_EQ(list.findById(8), nullptr);
    EXPECT_EQ(list.findByServerAndId(9, 5), (*list.items)[2]);
    EXPECT_EQ(list.findByServerAndId(0, 5), nullptr);
    EXPECT_EQ(list.getLocationNames()->lines, (std::vector<std::string>{"A", "B"}));

    list.setCurrentIndex(1);
    EXPECT_EQ(list.currentIndex(), 1);
    EXPECT_FALSE(list.isIpAddressUsedByOther("10.0.0.2"));
    EXPECT_TRUE(list.isIpAddressUsedByOther("10.0.0.3"));
    list.setCurrentIndex(4);
    EXPECT_EQ(list.current, nullptr);
    list.setCurrentIndex(-1);
    EXPECT_EQ(list.currentIndex(), -1);
}

TEST_F(IoModuleList, EqualsComparesModulesInOrder)
{
    AdamIOSettingsList a(true, true);
    AdamIOSettingsList b(true, true);
    EXPECT_TRUE(a.equals(b));
    a.items->Add(module(1, "x"));
    EXPECT_FALSE(a.equals(b));
    b.items->Add(module(1, "x"));
    EXPECT_TRUE(a.equals(b));
    (*b.items)[0]->setIpAddress("10.0.0.1");
    EXPECT_FALSE(a.equals(b));
    a.clear();
    EXPECT_EQ(a.current, nullptr);
    EXPECT_TRUE(a.items->empty());
}
