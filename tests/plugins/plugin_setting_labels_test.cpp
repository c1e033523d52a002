#include "common/base/strings/state_names.h"
#include "common/translator/translator.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The plug-in settings form labels a setting by its name in the context "plugin": the listed server
// settings get their readable label, any other spelling (case, trailing blank) stays as it is.
TEST(PluginSettingLabels, ListedKeysGetTheirLabelsAndNearMissesStayUnchanged)
{
    ryx::Translator translator;
    struct Case {
        std::string name;
        std::string shown;
    };
    const Case cases[] = {
        {kova::kVexorRecordingSettingKey, "Vexor recording setting"},
        {kova::kVexorSendSignalRecordingStartedKey, "Vexor send signal recording started"},
        {kova::kVexorOnDemandStreamingKey, "Vexor on demand streaming"},
        {kova::kFailoverServerInactiveKey, "Failover Server Inactive"},
        {kova::kSnmpIntervalKey, "SNMP Interval"},
        {kova::kMaxStorageDaysKey, "Max storage days"},
        {kova::kAutomaticImportKey, "Automatic import"},
        {kova::kAutoUpdateHourKey, "Hour of day to auto update - 24h"},
        {kova::kCookieOnlySessionKeyKey, "Enable cookie only sessionkey"},
        {kova::kAddMacAddressKey, "Add MAC-address"},
        {"Add_MAC-address", kova::kAddMacAddressLabel},
        {"vexorrecordingsetting", "vexorrecordingsetting"},
        {"SNMP_Interval ", "SNMP_Interval "},
        {"snmp_interval", "snmp_interval"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(translator.translate("plugin", c.name), c.shown) << "[" << c.name << "]";
    }
    EXPECT_STREQ(kova::kJsonParseError, "JSON Parse error");
}

}  // namespace
