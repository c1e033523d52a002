// Macro ini sections: the current layout written and read back, the older layout of signals and actions
// (also mixed in one section), the defaults of a bare section and the 16-byte tag.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/base/ini/ini_file.h"
#include "common/macros/actions/macro_action.h"
#include "common/macros/macro/kova_macro.h"
#include "common/macros/macro/macro_ini.h"
#include "common/macros/signals/macro_signal.h"
#include "tests/common/recording_log_sink.h"

namespace {

using vms_common::kova_core::TAction;
using vms_common::kova_core::TMacro;
using vms_common::kova_core::TSignal;

TMacro macroFromText(const std::string& text, const std::string& section = "macro")
{
    kova::TIniFile ini(nullptr, false);
    ini.setText(text);
    TMacro macro;
    vms_common::kova_core::readMacroIni(section, ini, macro);
    return macro;
}

std::string parameterText(const kova::NamedParameters& record)
{
    std::string text;
    for (const auto& [name, parameter] : record.parameters) {
        text += name + ":" + parameter.type + "=" + parameter.value + ";";
    }
    return text;
}

// The section as a server writes it: every key of the current layout in the writer's order.
const char* const kMacroIniGolden = "[macro]\r\n"
                                    "id=12\r\n"
                                    "name=Gate alarm\r\n"
                                    "timeout=30\r\n"
                                    "profileId=2\r\n"
                                    "conditionaland=1\r\n"
                                    "active=1\r\n"
                                    "macrotimeout=5\r\n"
                                    "tag=AAECAwQFBgcICQoLDA0ODw==\r\n"
                                    "valid=1\r\n"
                                    "signal.count=1\r\n"
                                    "signal.0.name=AlarmInput1\r\n"
                                    "signal.0.parameter.count=2\r\n"
                                    "signal.0.parameter.0.name=deviceid\r\n"
                                    "signal.0.parameter.0.type=integer\r\n"
                                    "signal.0.parameter.0.value=4\r\n"
                                    "signal.0.parameter.1.name=value\r\n"
                                    "signal.0.parameter.1.type=string\r\n"
                                    "signal.0.parameter.1.value=on\r\n"
                                    "action.count=2\r\n"
                                    "action.0.name=Wait\r\n"
                                    "action.0.parameter.count=1\r\n"
                                    "action.0.parameter.0.name=value\r\n"
                                    "action.0.parameter.0.value=5\r\n"
                                    "action.1.name=SetOutput\r\n"
                                    "action.1.parameter.count=2\r\n"
                                    "action.1.parameter.0.name=deviceid\r\n"
                                    "action.1.parameter.0.value=7\r\n"
                                    "action.1.parameter.1.name=value\r\n"
                                    "action.1.parameter.1.value=1\r\n"
                                    "\r\n";

TEST(MacroIni, GoldenSectionReadsAndWritesBackUnchanged)
{
    TMacro macro = macroFromText(kMacroIniGolden);
    EXPECT_EQ(macro.id, 12);
    EXPECT_EQ(macro.name, "Gate alarm");
    EXPECT_EQ(macro.timeout, 30);
    EXPECT_EQ(macro.profileId, 2) << "\"profileId\" is found as \"profileid\"";
    EXPECT_TRUE(macro.conditionAnd);
    EXPECT_TRUE(macro.active);
    EXPECT_EQ(macro.macroTimeout, 5);
    EXPECT_TRUE(macro.valid);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(macro.tag[i], i);
    }
    ASSERT_EQ(macro.expectedSignals.Count(), 1);
    const TSignal& signal = *macro.expectedSignals[0];
    EXPECT_EQ(signal.text, "AlarmInput1");
    EXPECT_EQ(signal.parameters.at("deviceid").type, "integer");
    EXPECT_EQ(signal.getString("value"), "on");
    ASSERT_EQ(macro.actions.Count(), 2);
    EXPECT_TRUE(macro.actions[0]->executor) << "\"Wait\" gets the macro's wait";
    EXPECT_FALSE(macro.actions[1]->executor);
    EXPECT_EQ(macro.actions[1]->parameters.at("deviceid").type, "string");

    // The signal's default parameters come along, so write the read macro and compare the fields.
    kova::TIniFile written(nullptr, false);
    vms_common::kova_core::saveMacro(macro, written);
    TMacro again;
    vms_common::kova_core::loadMacro(written, again);
    EXPECT_EQ(again.name, macro.name);
    EXPECT_EQ(again.profileId, 2);
    EXPECT_EQ(written.readString("macro", "tag", ""), "AAECAwQFBgcICQoLDA0ODw==");
    EXPECT_EQ(parameterText(*again.expectedSignals[0]), parameterText(signal));
    EXPECT_EQ(parameterText(*again.actions[1]), parameterText(*macro.actions[1]));
}

TEST(MacroIni, WriterProducesTheGoldenLayout)
{
    TMacro macro;
    macro.id = 12;
    macro.name = "Gate alarm";
    macro.timeout = 30;
    macro.profileId = 2;
    macro.conditionAnd = true;
    macro.active = true;
    macro.macroTimeout = 5;
    macro.valid = true;
    for (int i = 0; i < 16; ++i) {
        macro.tag[i] = static_cast<uint8_t>(i);
    }
    auto* signal = new TSignal("AlarmInput1");
    signal->parameters.clear();
    signal->setParameter("deviceid", "integer", "4");
    signal->setString("value", "on");
    macro.expectedSignals.Add(signal);
    auto* wait = new TAction("Wait", false);
    wait->setValueText("5");
    macro.actions.Add(wait);
    auto* output = new TAction("SetOutput", true);
    output->setParameter("deviceid", "integer", "7");
    output->setValueText("1");
    macro.actions.Add(output);
    kova::TIniFile ini(nullptr, false);
    vms_common::kova_core::saveMacro(macro, ini);
    // The ini keeps its keys in name order, so the golden text goes through it as well.
    kova::TIniFile golden(nullptr, false);
    golden.setText(kMacroIniGolden);
    EXPECT_EQ(ini.getText(), golden.getText());
}

TEST(MacroIni, BareSectionTakesTheDefaults)
{
    TMacro macro = macroFromText("[macro]\r\nname=Only\r\n");
    EXPECT_EQ(macro.id, 0);
    EXPECT_EQ(macro.timeout, 1000);
    EXPECT_EQ(macro.profileId, 0);
    EXPECT_FALSE(macro.active);
    EXPECT_FALSE(macro.conditionAnd);
    EXPECT_FALSE(macro.valid);
    EXPECT_EQ(macro.macroTimeout, 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(macro.tag), 16), std::string(16, '\0'));
    EXPECT_EQ(macro.expectedSignals.Count(), 0);
    EXPECT_EQ(macro.actions.Count(), 0);
    EXPECT_EQ(macroFromText("[macro]\r\nid=3\r\n").name, "NoName");
}

TEST(MacroIni, OldLayoutSignalsMixWithCurrentLayoutActions)
{
    TMacro macro = macroFromText("[m1]\r\nname=Old\r\nSignalCount=1\r\nsignal.0.name=Motion\r\nsignal.0.DeviceId=7\r\n"
                                 "action.count=2\r\naction.0.name=Wait\r\naction.1.name=wait\r\n",
                                 "m1");
    ASSERT_EQ(macro.expectedSignals.Count(), 1);
    const TSignal& signal = *macro.expectedSignals[0];
    EXPECT_EQ(signal.text, "Motion");
    EXPECT_EQ(signal.getString("deviceid"), "7");
    EXPECT_EQ(signal.parameters.at("deviceid").type, "integer");
    for (const char* name : {"devicelocation", "devicetype", "parametervalue", "value", "serverid"}) {
        ASSERT_TRUE(signal.parameters.count(name)) << name;
        EXPECT_EQ(signal.getString(name), "") << name;
    }
    ASSERT_EQ(macro.actions.Count(), 2);
    EXPECT_TRUE(macro.actions[0]->executor);
    EXPECT_FALSE(macro.actions[1]->executor) << "only \"Wait\" exactly waits";
}

TEST(MacroIni, OldLayoutActionsGetTheirFixedParametersAndNoExecutor)
{
    TMacro macro = macroFromText("[macro]\r\nActionCount=1\r\naction.0.name=Wait\r\naction.0.Parameter=5\r\n"
                                 "action.0.ServerId=99\r\n");
    ASSERT_EQ(macro.actions.Count(), 1);
    const TAction& action = *macro.actions[0];
    EXPECT_EQ(action.text, "Wait");
    EXPECT_EQ(action.valueText(), "5");
    EXPECT_EQ(action.getString("serverid"), "99");
    EXPECT_EQ(action.getString("deviceid"), "0");
    EXPECT_FALSE(action.parameters.count("parametervalue"));
    EXPECT_FALSE(action.executor);
}

TEST(MacroIni, TagOfOtherThanSixteenBytesGivesZeroTagAndOneLogLine)
{
    vexor::test::ScopedLogCapture capture;
    // 15 bytes.
    TMacro macro = macroFromText("[macro]\r\nname=T\r\ntag=AAECAwQFBgcICQoLDA0O\r\n");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(macro.tag), 16), std::string(16, '\0'));
    size_t lines = 0;
    for (const auto& line : capture.sink().lines()) {
        lines += line.text.find("tag of 15 bytes") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(lines, 1u);
}

TEST(MacroIni, NegativeCountsEmptyTheLists)
{
    TMacro macro = macroFromText(kMacroIniGolden);
    kova::TIniFile ini(nullptr, false);
    ini.setText("[macro]\r\nsignal.count=-1\r\naction.count=0\r\n");
    vms_common::kova_core::loadMacro(ini, macro);
    EXPECT_EQ(macro.expectedSignals.Count(), 0);
    EXPECT_EQ(macro.actions.Count(), 0);
}

// A damaged entry (its name key missing) is skipped and the entries after it are still read; a count is
// bounded at 1024, and however many entries are missing each list gets one log line naming its section.
TEST(MacroIni, EntriesWithoutANameAreSkippedAndTheRestRead)
{
    vexor::test::ScopedLogCapture log;
    TMacro gap = macroFromText("[macro]\r\nsignal.count=3\r\nsignal.0.name=A\r\nsignal.2.name=C\r\n"
                               "action.count=2000000000\r\naction.0.name=X\r\naction.0.parameter.count=5\r\n"
                               "action.0.parameter.0.name=value\r\naction.0.parameter.0.value=1\r\n"
                               "action.0.parameter.3.name=deviceid\r\naction.0.parameter.3.value=4\r\n"
                               "action.7.name=Y\r\n");
    ASSERT_EQ(gap.expectedSignals.Count(), 2);
    EXPECT_EQ(gap.expectedSignals[0]->text, "A");
    EXPECT_EQ(gap.expectedSignals[1]->text, "C");
    ASSERT_EQ(gap.actions.Count(), 2);
    EXPECT_EQ(gap.actions[0]->text, "X");
    EXPECT_EQ(gap.actions[1]->text, "Y");
    EXPECT_EQ(gap.actions[0]->getString("deviceid"), "4");
    EXPECT_EQ(gap.actions[0]->parameters.size(), 2u);
    std::vector<std::string> lines;
    for (const auto& line : log.sink().lines()) {
        if (line.text.find("section 'macro'") != std::string::npos) {
            lines.push_back(line.text);
        }
    }
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("1 signals"), std::string::npos);
    EXPECT_NE(lines[1].find("action.0.parameters"), std::string::npos);
    EXPECT_NE(lines[2].find("1022 actions"), std::string::npos);

    std::string many = "[macro]\r\naction.count=5000\r\n";
    for (int i = 0; i < 1100; ++i) {
        many += "action." + std::to_string(i) + ".name=A\r\n";
    }
    EXPECT_EQ(macroFromText(many).actions.Count(), 1024);
}

// A round trip keeps every entry the damaged one stood between.
TEST(MacroIni, ARoundTripOfADamagedSectionKeepsEveryOtherEntry)
{
    TMacro damaged = macroFromText("[macro]\r\nname=M\r\naction.count=3\r\naction.0.name=A\r\n"
                                   "action.2.name=C\r\naction.2.parameter.count=1\r\n"
                                   "action.2.parameter.0.name=value\r\naction.2.parameter.0.value=9\r\n");
    kova::TIniFile written(nullptr, false);
    vms_common::kova_core::saveMacro(damaged, written);
    TMacro again = macroFromText(written.getText());
    ASSERT_EQ(again.actions.Count(), 2);
    EXPECT_EQ(again.actions[1]->text, "C");
    EXPECT_EQ(again.actions[1]->getString("value"), "9");
}

TEST(MacroIni, ReloadWhileWaitingEndsTheWaitAndLoadedWaitSuspendsThisMacro)
{
    TMacro macro = macroFromText(kMacroIniGolden);
    macro.runNow();
    ASSERT_TRUE(macro.waiting);
    ASSERT_EQ(macro.waitAction, macro.actions[0]);
    kova::TIniFile ini(nullptr, false);
    ini.setText(kMacroIniGolden);
    vms_common::kova_core::loadMacro(ini, macro);
    EXPECT_FALSE(macro.waiting);
    EXPECT_EQ(macro.waitAction, nullptr);

    TMacro copy(macro);
    copy.runNow();
    EXPECT_TRUE(copy.waiting);
    EXPECT_FALSE(macro.waiting) << "the copy's wait suspends the copy, not the macro it came from";
}

}  // namespace
