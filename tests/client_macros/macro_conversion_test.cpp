/*
 * Checks the conversion of macros between the client's MacroModel and the engine's TMacro, and the
 * writing of a model as encrypted ini text. The first fixture builds engine macros by hand, passes
 * them through macroToModel and also checks modelToMacro in the other direction. The second starts
 * from models, writes them with modelToIni, decrypts the result with the site keys and compares
 * the text, or reads it back through readMacroIni and macroToModel. Tests that write ini text need
 * a test key file in place first. Both fixtures call app() before each test.
 */
#include "client/macros/convert/kova_macro_converter.h"
#include "common/base/ini/ini_file.h"
#include "common/macros/actions/macro_action.h"
#include "common/macros/macro/kova_macro.h"
#include "common/macros/macro/macro_ini.h"
#include "common/macros/signals/macro_signal.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/client_macros/client_macros_fixtures.h"
#include "tests/client_macros/client_macros_test_support.h"
#include "tests/common/recording_log_sink.h"
#include "tests/foundation/crypto_test_keys.h"

#include <boost/uuid/entropy_error.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using client_macros_test::CountingMacroView;
using client_macros_test::fixtureAction;
using client_macros_test::fixtureSignal;
using vms_common::kova_core::TAction;
using vms_common::kova_core::TMacro;
using vms_common::kova_core::TSignal;

namespace {

// Gives the settings values that a test can recognise after conversion. The tag is left untouched,
// so the converter sees an untagged macro unless a test sets a tag byte itself.
TMacro conversionMacro(int id, const std::string& name)
{
    TMacro macro;
    macro.id = id;
    macro.name = name;
    macro.timeout = 12;
    macro.profileId = 3;
    macro.conditionAnd = true;
    macro.active = true;
    macro.valid = true;
    return macro;
}

// Adds one signal to the engine macro. An empty deviceId means that deviceid is not written at
// all, so the signal keeps whatever it was constructed with; this differs from writing an empty
// text.
void conversionAddSignal(TMacro& macro, const std::string& name, const std::string& deviceId)
{
    auto* signal = new TSignal(name);
    if (!deviceId.empty()) {
        signal->setString("deviceid", deviceId);
    }
    // The write lock is held from here to the end of the function and so covers the Add. The raw
    // pointer is handed to the list and not deleted here.
    kova::TWriteLocker writer(*macro.expectedSignals.lock);
    macro.expectedSignals.Add(signal);
}

// True when all bytes are zero, which is how an untagged macro's uid looks in the model.
bool conversionIsNil(const boost::uuids::uuid& uid)
{
    return std::all_of(uid.begin(), uid.end(), [](uint8_t b) { return b == 0; });
}

class MacroConversionTest : public ::testing::Test {
protected:
    void SetUp() override { client_macros_test::app(); }

    KovaMacroConverter converter{1};
};

}  // namespace

TEST_F(MacroConversionTest, SettingsAreCopiedAndAnUntaggedNewMacroStaysUntagged)
{
    MacroModel model;
    CountingMacroView view;
    model.addView(&view);
    // Id 0 marks a macro that is not stored yet. Without a tag it keeps the nil uid and is not
    // marked modified, unlike the untagged macro with id 5 in the next test.
    ASSERT_TRUE(converter.macroToModel(conversionMacro(0, "Gate"), model, {}));
    EXPECT_EQ(model.name, "Gate");
    EXPECT_EQ(model.timeout, 12);
    EXPECT_EQ(model.profileId, 3);
    EXPECT_TRUE(model.conditionAnd && model.active && model.valid);
    EXPECT_TRUE(conversionIsNil(model.uid));
    EXPECT_FALSE(model.modified);
    // Converted aside and assigned: the view stays and is told once.
    EXPECT_THAT(view.codes, ::testing::ElementsAre(-1));
    // The view is declared after the model and is destroyed first, so it is taken off while both
    // still exist.
    model.removeView(&view);
}

TEST_F(MacroConversionTest, ATagIsKeptOrTakenFromTheSameMacroElseDrawn)
{
    TMacro tagged = conversionMacro(5, "Gate");
    // One byte other than zero is enough for the macro to count as tagged, and the tag then
    // becomes the uid unchanged.
    tagged.tag[0] = 0x11;
    MacroModel model;
    ASSERT_TRUE(converter.macroToModel(tagged, model, {}));
    EXPECT_EQ(model.uid.data[0], 0x11);
    EXPECT_FALSE(model.modified);

    MacroModel earlier;
    earlier.id = 5;
    earlier.name = "Gate";
    // The macro has no tag, but the list of earlier models holds one with the same id and name, so
    // its uid is taken over and nothing counts as changed.
    ASSERT_TRUE(converter.macroToModel(conversionMacro(5, "Gate"), model, {earlier}));
    EXPECT_EQ(model.uid, earlier.uid);
    EXPECT_FALSE(model.modified);

    // The id still matches but the name does not, so the earlier model is not taken for the same
    // macro and a new uid is drawn.
    ASSERT_TRUE(converter.macroToModel(conversionMacro(5, "Gate 2"), model, {earlier}));
    EXPECT_NE(model.uid, earlier.uid);
    EXPECT_FALSE(conversionIsNil(model.uid));
    // A random UUID carries version 4 in the high half of byte 6 and the bits 10 at the top of
    // byte 8.
    EXPECT_EQ(model.uid.data[6] >> 4, 4);
    EXPECT_EQ(model.uid.data[8] & 0xC0, 0x80);
    // The drawn uid is not in the engine macro, so the model now differs from its source and is
    // marked modified.
    EXPECT_TRUE(model.modified);

    MacroModel again;
    ASSERT_TRUE(converter.macroToModel(conversionMacro(5, "Gate 2"), again, {}));
    // Converting the same macro again without an earlier model gives another uid, so it is drawn
    // at random and not derived from id and name.
    EXPECT_NE(again.uid, model.uid);
}

TEST_F(MacroConversionTest, AFailingRandomSourceLeavesTheModelAsItWas)
{
    MacroModel model;
    model.name = "Kept";
    model.signalsModel.items.push_back(fixtureSignal("Motion", {}));
    // The copy is the yardstick for the comparison after the failure; it covers the name and the
    // signal row set just above.
    const MacroModel before = model;
    // Stands in for the random source and throws as Boost does when the system gives no random
    // bytes. The macro below has an id and no tag, so the conversion has to ask for a uid and
    // meets the exception.
    converter.randomUid = []() -> boost::uuids::uuid { throw boost::uuids::entropy_error(5, "getrandom"); };
    vexor::test::ScopedLogCapture log;
    TMacro macro = conversionMacro(9, "Other");
    // Gives the macro a row and a name unlike the model's, so a conversion that stopped halfway
    // would be seen in the model.
    conversionAddSignal(macro, "VideoLost", "");
    // The exception stays inside the converter: the caller gets false and a log entry, and the
    // model keeps its old contents.
    EXPECT_FALSE(converter.macroToModel(macro, model, {}));
    EXPECT_TRUE(model == before);
    EXPECT_TRUE(log->contains("KovaMacroConverter::macroToModel failed with exception"));
}

// The model takes the macro's rows whatever it held before; a row a view watches stays the same object
// with the new contents, so the view is not left holding a freed row.
TEST_F(MacroConversionTest, TheModelTakesTheNewRowsAndAWatchedRowStaysTheSameObject)
{
    // Each case sets how many rows the model holds beforehand, whether its first row is watched,
    // and which signals the macro brings.
    struct Case {
        const char* name;
        size_t oldRows;
        bool watched;
        std::vector<std::string> newSignals;
    };
    const std::vector<Case> cases = {
        {"more old rows than new", 3, false, {"VideoLost"}},
        {"fewer old rows than new", 1, false, {"VideoLost", "Motion", "Input"}},
        {"a watched row", 2, true, {"VideoLost", "Motion"}},
        {"no new rows", 2, false, {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        MacroModel model;
        for (size_t i = 0; i < test.oldRows; ++i) {
            // The old rows carry a name and a device id that no new row has, so any leftover fails
            // the checks below.
            model.signalsModel.items.push_back(fixtureSignal("Old", {{"deviceid", "99"}}));
        }
        CountingMacroView view;
        const MacroSignalModel* watchedRow = nullptr;
        if (test.watched) {
            // The view is registered on the row itself, not on the macro model, and the row's
            // address is kept for comparison after the conversion.
            model.signalsModel.items[0].addView(&view);
            watchedRow = &model.signalsModel.items[0];
        }
        TMacro macro = conversionMacro(4, "New");
        for (const std::string& name : test.newSignals) {
            conversionAddSignal(macro, name, "3");
        }
        ASSERT_TRUE(converter.macroToModel(macro, model, {}));
        // Checked before the loop, which indexes the rows and would otherwise read past the end
        // when rows are missing.
        ASSERT_EQ(model.signalsModel.items.size(), test.newSignals.size());
        for (size_t i = 0; i < test.newSignals.size(); ++i) {
            EXPECT_EQ(model.signalsModel.items[i].name, test.newSignals[i]);
            EXPECT_EQ(model.signalsModel.items[i].textFor("deviceid"), "3");
        }
        EXPECT_EQ(model.name, "New");
        if (watchedRow != nullptr) {
            // Same address and still exactly one registered view, although name and parameters are
            // new: the contents were assigned into the row instead of the row being replaced.
            EXPECT_EQ(&model.signalsModel.items[0], watchedRow);
            EXPECT_EQ(model.signalsModel.items[0].registeredViews().size(), 1U);
            // The view is destroyed before the model, so the row must let go of it first.
            model.signalsModel.items[0].removeView(&view);
        }
    }
}

TEST_F(MacroConversionTest, SignalSourceTypesFollowTheEventKinds)
{
    // The expected type depends on the signal's name and, for names with more than one kind of
    // source, on its device id.
    struct Case {
        const char* name;
        const char* deviceId;
        int type;
    };
    // GenericEvent is raised by devices (1) and the system (11), TraficonEvent by devices and the traffic
    // service (14).
    const Case cases[] = {{"GenericEvent", "4", 1},   {"GenericEvent", "0", 11}, {"GenericEvent", "", 11},
                          {"GenericEvent", "4x", 11}, {"TraficonEvent", "2", 1}, {"TraficonEvent", "0", 14},
                          {"AlarmInputLow", "3", 12}, {"Motion", "0", 1},        {"plugin.Lights.On", "", 15},
                          {"NoSuchSignal", "", 0}};
    // A device id counts only when it is a whole number other than zero: "4" gives GenericEvent
    // type 1, while "0", an empty text and "4x" all give 11. Motion stays 1 even with "0". A
    // plugin signal is 15 without any device, and an unknown name gives 0.
    for (const Case& c : cases) {
        TMacro macro = conversionMacro(1, "m");
        conversionAddSignal(macro, c.name, c.deviceId);
        MacroModel model;
        ASSERT_TRUE(converter.macroToModel(macro, model, {}));
        ASSERT_EQ(model.signalsModel.items.size(), 1U);
        EXPECT_EQ(model.signalsModel.items[0].sourceType, c.type) << c.name << " " << c.deviceId;
    }
}

TEST_F(MacroConversionTest, RowsTakeTheCoreParametersInNameOrder)
{
    TMacro macro = conversionMacro(1, "m");
    conversionAddSignal(macro, "Motion", "5");
    auto* action = new TAction("plugin.Lights.Dim", true);
    // The arguments are name, type and value. The type "integer" is given on purpose: the model
    // row below still has "string", so the type of an action parameter is not carried over.
    action->setParameter("pluginurl", "integer", "/plugins/lights");
    action->setString("Value", "50");
    {
        // The block ends the write lock right after the Add, before the macro is converted.
        kova::TWriteLocker writer(*macro.actions.lock);
        macro.actions.Add(action);
    }
    MacroModel model;
    ASSERT_TRUE(converter.macroToModel(macro, model, {}));
    const MacroSignalModel& signal = model.signalsModel.items.at(0);
    EXPECT_EQ(signal.name, "Motion");
    std::vector<std::string> names;
    for (const MacroParameter& p : signal.parameters) {
        names.push_back(p.name);
    }
    // Only deviceid was set by the test; the other names come from the engine signal's own
    // defaults. They appear in name order, not in the order they were set.
    EXPECT_THAT(names, ::testing::ElementsAre("deviceid", "devicelocation", "devicetype", "extravalue",
                                              "parametervalue", "serverid", "value"));
    const MacroActionModel& row = model.actionsModel.items.at(0);
    EXPECT_EQ(row.sourceType, 8);
    ASSERT_EQ(row.parameters.size(), 2U);
    // The order compares characters by code, so the capital V of "Value" sorts before the small p
    // of "pluginurl".
    EXPECT_EQ(row.parameters[0], MacroParameter("Value", "50", "string"));
    EXPECT_EQ(row.parameters[1], MacroParameter("pluginurl", "/plugins/lights", "string"));
    EXPECT_FALSE(model.signalsText.empty());
    EXPECT_FALSE(model.actionsText.empty());
}

TEST_F(MacroConversionTest, ModelToMacroSendsActionsWithoutServerToAllServers)
{
    MacroModel model;
    model.id = 8;
    model.name = "Out";
    model.timeout = 4;
    // A single marked byte in the middle of the uid shows that the uid arrives in the macro's tag
    // at the same position.
    model.uid.data[3] = 0x42;
    model.signalsModel.items.push_back(fixtureSignal("Motion", {{"deviceid", "5"}}));
    // Built by hand so that serverid is missing altogether. The second action has it as "0" and
    // the third names a real server, which covers the three situations the conversion tells apart.
    MacroActionModel withoutServer;
    withoutServer.name = "SwitchLayout";
    withoutServer.parameters = {{"value", "Entrance", "string"}};
    model.actionsModel.items = {withoutServer, fixtureAction("SwitchLayout", {{"serverid", "0"}}),
                                fixtureAction("GoToPreset", {{"serverid", "7"}})};
    TMacro macro;
    KovaMacroConverter::modelToMacro(model, macro);
    EXPECT_EQ(macro.id, 8);
    EXPECT_EQ(macro.name, "Out");
    EXPECT_EQ(macro.timeout, 4);
    EXPECT_EQ(macro.tag[3], 0x42);
    ASSERT_EQ(macro.expectedSignals.Count(), 1);
    EXPECT_EQ(macro.expectedSignals[0]->text, "Motion");
    EXPECT_EQ(macro.expectedSignals[0]->getString("deviceid"), "5");
    ASSERT_EQ(macro.actions.Count(), 3);
    // The missing serverid and the "0" both end as "1" with type "string". The count is asserted
    // first, because at() throws when the key is absent.
    for (int i : {0, 1}) {
        ASSERT_EQ(macro.actions[size_t(i)]->parameters.count("serverid"), 1U) << i;
        EXPECT_EQ(macro.actions[size_t(i)]->parameters.at("serverid").value, "1");
        EXPECT_EQ(macro.actions[size_t(i)]->parameters.at("serverid").type, "string");
    }
    // A server that was named is left alone, and so are the action's other parameters, such as the
    // value checked next.
    EXPECT_EQ(macro.actions[2]->getString("serverid"), "7");
    EXPECT_EQ(macro.actions[0]->getString("value"), "Entrance");
}

namespace {

// Supplies a filled model and a temporary directory for the key files. The directory is a member,
// so it outlives the key file object that each test creates inside its body.
class MacroIniTest : public ::testing::Test {
protected:
    void SetUp() override { client_macros_test::app(); }

    // One signal with three parameters and one action with two, none of them in name order
    // throughout, so the written text shows whether the model's order is kept. The flags are mixed
    // so that both 1 and 0 appear.
    static MacroModel iniModel()
    {
        MacroModel model;
        model.id = 7;
        model.name = "Gate alarm";
        model.timeout = 30;
        model.profileId = 2;
        model.conditionAnd = false;
        model.active = true;
        model.valid = false;
        // Set explicitly to all zero bytes so that the tag line in the expected text is fixed.
        model.uid = boost::uuids::uuid{};
        MacroSignalModel signal;
        signal.name = "Motion";
        signal.parameters = {{"serverid", "5", "integer"}, {"deviceid", "3", "string"}, {"value", "20", "string"}};
        model.signalsModel.items.push_back(signal);
        MacroActionModel action;
        action.name = "SwitchLayout";
        action.parameters = {{"serverid", "1", "string"}, {"value", "Entrance", "string"}};
        model.actionsModel.items.push_back(action);
        return model;
    }

    vexor::test::TempDir dir;
    KovaMacroConverter converter{1};
};

}  // namespace

TEST_F(MacroIniTest, TheTextIsOneEncryptedSectionInTheIniKeyOrder)
{
    // Has to exist before modelToIni runs, since writing without a site key fails.
    vexor::test::ScopedTestKeyFile keys(dir);
    // Starts with other text to show that the result replaces the string and is not appended to
    // it.
    std::string out = "stale";
    ASSERT_TRUE(KovaMacroConverter::modelToIni(iniModel(), out));
    // rfind with position 0 can only match at the very start, so this tests for the prefix.
    EXPECT_EQ(out.rfind("RYXENC_", 0), 0U);
    // Only the site set decrypts it: the server does not have this client's local keys.
    EXPECT_EQ(crypto::decrypt(out, crypto::KeySet::local), "");
    const std::string plain = crypto::decrypt(out, crypto::KeySet::site);
    // Keys are sorted by name, lines end in CRLF and an empty line closes the section. Parameters
    // keep the model's order through their index, so serverid is number 0 and deviceid number 1.
    // Signal parameters have a type key and action parameters do not. Flags are written as 1 or 0.
    EXPECT_EQ(plain, "[macro]\r\n"
                     "action.0.name=SwitchLayout\r\n"
                     "action.0.parameter.0.name=serverid\r\n"
                     "action.0.parameter.0.value=1\r\n"
                     "action.0.parameter.1.name=value\r\n"
                     "action.0.parameter.1.value=Entrance\r\n"
                     "action.0.parameter.count=2\r\n"
                     "action.count=1\r\n"
                     "active=1\r\n"
                     "conditionaland=0\r\n"
                     "id=7\r\n"
                     "name=Gate alarm\r\n"
                     "profileId=2\r\n"
                     "signal.0.name=Motion\r\n"
                     "signal.0.parameter.0.name=serverid\r\n"
                     "signal.0.parameter.0.type=integer\r\n"
                     "signal.0.parameter.0.value=5\r\n"
                     "signal.0.parameter.1.name=deviceid\r\n"
                     "signal.0.parameter.1.type=string\r\n"
                     "signal.0.parameter.1.value=3\r\n"
                     "signal.0.parameter.2.name=value\r\n"
                     "signal.0.parameter.2.type=string\r\n"
                     "signal.0.parameter.2.value=20\r\n"
                     "signal.0.parameter.count=3\r\n"
                     "signal.count=1\r\n"
                     "tag=AAAAAAAAAAAAAAAAAAAAAA==\r\n"
                     "timeout=30\r\n"
                     "valid=0\r\n"
                     "\r\n");
}

TEST_F(MacroIniTest, AnEmptyMacroHasZeroCountsAndNoIndexedKeys)
{
    vexor::test::ScopedTestKeyFile keys(dir);
    MacroModel model;
    std::string out;
    ASSERT_TRUE(KovaMacroConverter::modelToIni(model, out));
    // No file stands behind this ini object; its contents come from setText alone.
    kova::TIniFile ini(nullptr, false);
    ini.setText(crypto::decrypt(out, crypto::KeySet::site));
    // The counts are written even when they are 0. The default for reading is an empty text, so a
    // missing key would fail here and not pass as zero.
    EXPECT_EQ(ini.readString("macro", "signal.count", ""), "0");
    EXPECT_EQ(ini.readString("macro", "action.count", ""), "0");
    EXPECT_EQ(ini.readString("macro", "tag", ""), model.uidText());
    EXPECT_FALSE(ini.valueExists("macro", "signal.0.name"));
    EXPECT_FALSE(ini.valueExists("macro", "action.0.name"));
}

TEST_F(MacroIniTest, LineBreaksAndZeroBytesAreRefusedNamingTheField)
{
    vexor::test::ScopedTestKeyFile keys(dir);
    // edit spoils one field of a good model, and field is the text the log must contain for it.
    struct Case {
        void (*edit)(MacroModel&);
        const char* field;
    };
    // An ini value ends at its line break, so "Gate\r\nid=1" would otherwise add a second id line
    // to the section. Names and parameter values of signals and actions are covered as well as the
    // macro's own name. The zero byte case passes the length 3, because a plain literal would end
    // at the zero.
    const Case cases[] = {
        {[](MacroModel& m) {
             // The action already has two parameters, so this one gets index 2, as the expected
             // field text says. Multi-line JSON is refused as a whole, not joined into one line.
             m.actionsModel.items[0].parameters.push_back({"Body", "{\"a\":1,\n\"b\":2}", "string"});
         },
         "action.0.parameter.2.value (Body)"},
        {[](MacroModel& m) { m.name = "Gate\r\nid=1"; }, "name"},
        {[](MacroModel& m) { m.signalsModel.items[0].parameters[2].value = std::string("a\0b", 3); },
         "signal.0.parameter.2.value (value)"},
        {[](MacroModel& m) { m.signalsModel.items[0].name = "Motion\nactive=0"; }, "signal.0.name"},
    };
    for (const Case& c : cases) {
        // Every case starts from a fresh model, so only one field is bad at a time and the log can
        // only name that one.
        MacroModel model = iniModel();
        c.edit(model);
        vexor::test::ScopedLogCapture log;
        std::string out = "stale";
        EXPECT_FALSE(KovaMacroConverter::modelToIni(model, out)) << c.field;
        // A refusal also empties the output, so the caller is not left with the earlier text.
        EXPECT_EQ(out, "");
        EXPECT_TRUE(log->contains(c.field)) << c.field;
    }
}

TEST_F(MacroIniTest, WithoutASiteKeyNothingIsWritten)
{
    // The key file is made without the site set. The local set does not serve as a replacement:
    // writing fails, the output is emptied and the log gives the reason.
    vexor::test::ScopedTestKeyFile keys(dir, true, false);
    vexor::test::ScopedLogCapture log;
    std::string out = "stale";
    EXPECT_FALSE(KovaMacroConverter::modelToIni(iniModel(), out));
    EXPECT_EQ(out, "");
    EXPECT_TRUE(log->contains("no site key"));
}

TEST_F(MacroIniTest, TheEngineReadsBackWhatWasWritten)
{
    vexor::test::ScopedTestKeyFile keys(dir);
    std::vector<MacroModel> table;
    // A stored macro keeps its tag; an untagged one would be given a new one when it is read.
    table.push_back(iniModel());
    // With id 7 and a nil uid, reading back would draw a new uid and the comparison further down
    // would fail.
    table.back().uid.data[5] = 0x5A;
    MacroModel wide = iniModel();
    // Characters outside ASCII have to survive writing, encryption and reading unchanged.
    wide.name = "Wide – ünïcode";
    wide.conditionAnd = true;
    wide.valid = true;
    // Marks the first and the last byte, so a tag that is cut short or shifted on the way would be
    // noticed.
    wide.uid.data[0] = 0xFE;
    wide.uid.data[15] = 0x01;
    // Adds four rows of each kind to the one already there, making five, with values that differ
    // so that swapped rows show.
    for (int i = 0; i < 4; ++i) {
        wide.actionsModel.items.push_back(
            fixtureAction("GoToPreset", {{"serverid", "5"}, {"value", std::to_string(i)}}));
        wide.signalsModel.items.push_back(fixtureSignal("VideoLost", {{"deviceid", std::to_string(i + 1)}}));
    }
    table.push_back(wide);
    // Covers the macro without signals, where the reader has only the zero counts to go by.
    MacroModel bare;
    bare.signalsModel.items.clear();
    table.push_back(bare);

    for (const MacroModel& original : table) {
        std::string out;
        ASSERT_TRUE(KovaMacroConverter::modelToIni(original, out)) << original.name;
        kova::TIniFile ini(nullptr, false);
        ini.setText(crypto::decrypt(out, crypto::KeySet::site));
        TMacro macro;
        // The engine's own reader parses the section, and only then does the converter build a
        // model, so both ends of the format are tested together.
        vms_common::kova_core::readMacroIni("macro", ini, macro);
        MacroModel back;
        ASSERT_TRUE(converter.macroToModel(macro, back, {}));
        EXPECT_EQ(back.id, original.id);
        EXPECT_EQ(back.name, original.name);
        EXPECT_EQ(back.timeout, original.timeout);
        EXPECT_EQ(back.profileId, original.profileId);
        EXPECT_EQ(back.conditionAnd, original.conditionAnd);
        EXPECT_EQ(back.active, original.active);
        EXPECT_EQ(back.valid, original.valid);
        EXPECT_EQ(back.uid, original.uid);
        // Turns parameters into sorted texts such as "serverid=5:integer", or "serverid=5" without
        // types. Sorting is needed because the model comes back in name order while the original
        // has the order it was written in. The vector is taken by value and the original stays
        // untouched.
        auto sorted = [](std::vector<MacroParameter> parameters, bool withTypes) {
            std::vector<std::string> texts;
            for (const MacroParameter& p : parameters) {
                texts.push_back(p.name + "=" + p.value + (withTypes ? ":" + p.type : std::string()));
            }
            std::sort(texts.begin(), texts.end());
            return texts;
        };
        ASSERT_EQ(back.signalsModel.items.size(), original.signalsModel.items.size());
        for (size_t i = 0; i < back.signalsModel.items.size(); ++i) {
            EXPECT_EQ(back.signalsModel.items[i].name, original.signalsModel.items[i].name);
            // The engine's signal starts with its own defaults; every written parameter is there as written.
            const auto backTexts = sorted(back.signalsModel.items[i].parameters, true);
            // Checked in one direction only: each written parameter must be found, while
            // additional ones in the row that was read are accepted.
            for (const std::string& text : sorted(original.signalsModel.items[i].parameters, true)) {
                EXPECT_THAT(backTexts, ::testing::Contains(text)) << original.name;
            }
        }
        // Equal sizes are asserted first, since the loop uses one index for both lists.
        ASSERT_EQ(back.actionsModel.items.size(), original.actionsModel.items.size());
        for (size_t i = 0; i < back.actionsModel.items.size(); ++i) {
            EXPECT_EQ(back.actionsModel.items[i].name, original.actionsModel.items[i].name);
            // Action entries carry no type key: they read back as texts.
            EXPECT_EQ(sorted(back.actionsModel.items[i].parameters, false),
                      sorted(original.actionsModel.items[i].parameters, false));
        }
    }
}
