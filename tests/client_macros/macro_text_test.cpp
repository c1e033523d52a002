/*
 * Checks the text a KovaMacroConverter writes for a macro's signals and actions, and the source
 * types it gives to action names. The fixture fills a small server list and lends it to the
 * converter; its two line helpers put a single signal or action into the model, convert it and cut
 * off the header, so a table case spells out just its numbered line. A conversion reads the items
 * of a model and writes signalsText or actionsText of that same model, so items are set before the
 * call and texts read after it. Names come from the servers, monitors and layouts pointers that a
 * test sets on the converter. The last test installs a Qt translator to see how translated phrases
 * get their arguments.
 */
#include "client/macros/convert/kova_macro_converter.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/layouts/layout_lists.h"
#include "client/viewer/panels/viewer_panel.h"
#include "common/base/ini/ini_file.h"
#include "tests/client_macros/client_macros_fixtures.h"
#include "tests/client_macros/client_macros_test_support.h"

#include <QCoreApplication>
#include <QString>
#include <QTranslator>

#include <gtest/gtest.h>

#include <string>

using client_macros_test::fixtureAction;
using client_macros_test::FixtureMonitors;
using client_macros_test::FixtureServers;
using client_macros_test::fixtureSignal;

namespace {

// The line helpers cut by the length of these headers, so a new wording in the converter has to be
// repeated here or the remaining text starts at the wrong character.
const char* const kTextAnyHeader = "If any of the following conditions are met:\n";
const char* const kTextActionsHeader = "Perform the following actions:\n";

class MacroTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        client_macros_test::app();
        // An unchecked loop reads "12a" as 12 * 10 + ('a' - '0') = 120 + 49 = 169, which is where
        // the id of the second server comes from.
        main = fixture.addServer(5, "Main");
        // The id an unchecked digit loop makes of "12a": such a text must never name this server.
        fixture.addServer(169, "Wrong");
        // Presets are numbered by their place in this comma list, counted from 1: a stored "2" is
        // shown as 'Gate', while "3" is past the end.
        FixtureServers::addCamera(main, 5, "Gate cam")->DomePresetList->setText("Door,Gate");
        FixtureServers::addCamera(main, 6, "Yard");
        FixtureServers::addModule(main, 9, "Door I/O", "6060");
        // The converter keeps just a pointer. fixture is declared before converter, so the list is
        // destroyed after its user.
        converter.servers = &fixture.servers;
        // Selects the "any" header, whose length signalLine relies on.
        model.conditionAnd = false;
    }

    std::string signalLine(const MacroSignalModel& signal)
    {
        // The items are replaced and not appended to, so the result starts with "1: " on each call
        // and the cases of a table don't affect one another.
        model.signalsModel.items = {signal};
        converter.conditionsToText(model);
        // The cut goes by length alone and doesn't compare the header's words. substr throws
        // std::out_of_range when the text is shorter than the header, as an empty text would be.
        return model.signalsText.substr(std::string(kTextAnyHeader).size());
    }

    std::string actionLine(const MacroActionModel& action)
    {
        model.actionsModel.items = {action};
        converter.actionsToText(model);
        return model.actionsText.substr(std::string(kTextActionsHeader).size());
    }

    FixtureServers fixture;
    client_macros_test::TKovaServer* main = nullptr;
    // Mode 1 is also the mode of the converter called server in the source type test; mode 2 gives
    // some actions other types.
    KovaMacroConverter converter{1};
    MacroModel model;
};

}  // namespace

// Names are shown through the core texts' translator, which gives identifiers their display form.
TEST_F(MacroTextTest, ASignalLineNamesServerDeviceAndLocation)
{
    model.signalsModel.items = {
        fixtureSignal("VideoLost", {{"serverid", "5"}}),
        fixtureSignal("Motion", {{"serverid", "5"}, {"deviceid", "5"}, {"devicelocation", "Hall"}}),
    };
    converter.conditionsToText(model);
    // The device phrase brings its own trailing blank and a signal's location phrase has none, so
    // the first line ends in a blank and the second doesn't.
    EXPECT_EQ(model.signalsText, std::string(kTextAnyHeader) + "1: On server 'Main' Video lost \n" +
                                     "2: On server 'Main' Motion on device 'Gate cam' on location 'Hall'\n");
}

TEST_F(MacroTextTest, EmptyListsGiveEmptyTexts)
{
    // Old text in both fields shows that an empty list clears them: a conversion that returned
    // early without assigning would leave "old" behind.
    model.signalsText = "old";
    model.actionsText = "old";
    converter.conditionsToText(model);
    converter.actionsToText(model);
    EXPECT_EQ(model.signalsText, "");
    EXPECT_EQ(model.actionsText, "");
}

TEST_F(MacroTextTest, AtMostSixLinesThenEllipsis)
{
    // Six is the last count that fits: seven signals still give six numbered lines, with "..." in
    // place of the seventh.
    for (size_t count : {6U, 7U}) {
        model.signalsModel.items.assign(count, fixtureSignal("Motion", {}));
        converter.conditionsToText(model);
        std::string expected = kTextAnyHeader;
        for (int i = 1; i <= 6; ++i) {
            expected += std::to_string(i) + ": Motion \n";
        }
        if (count == 7) {
            expected += "...\n";
        }
        EXPECT_EQ(model.signalsText, expected) << count;
    }
}

TEST_F(MacroTextTest, AllConditionsHeaderCarriesTheTimeout)
{
    // signalLine is of no use here, because it cuts off the length of the "any" header; the whole
    // text is compared instead.
    model.conditionAnd = true;
    model.timeout = 30;
    model.signalsModel.items = {fixtureSignal("Motion", {})};
    converter.conditionsToText(model);
    EXPECT_EQ(model.signalsText, "If all of the following conditions are met within 30 seconds:\n1: Motion \n");
}

// Server ids follow four rules: "1" reads as all servers, "0" or a blank leaves the server out, a
// listed id gives its name, and other text is quoted as stored. For devices a negative or blank id
// drops the phrase and an unlisted one such as 42 is quoted.
TEST_F(MacroTextTest, SignalPhrases)
{
    struct Case {
        MacroSignalModel signal;
        const char* line;
    };
    // A parametervalue goes before value, so "20" with ">30" shows '>30'. A value equal to the
    // device's name isn't repeated: device 6 with "Yard" gives the device phrase alone. When
    // extravalue is present, value moves into the action phrase and extravalue takes the value
    // phrase.
    const Case cases[] = {
        {fixtureSignal("Motion", {{"serverid", "1"}}), "1: On all servers Motion \n"},
        {fixtureSignal("Motion", {{"serverid", "77"}}), "1: On server '77' Motion \n"},
        {fixtureSignal("Motion", {{"serverid", "0"}}), "1: Motion \n"},
        {fixtureSignal("Motion", {{"serverid", " "}, {"deviceid", " "}}), "1: Motion \n"},
        {fixtureSignal("Motion", {{"serverid", "12a"}}), "1: On server '12a' Motion \n"},
        {fixtureSignal("Motion", {{"serverid", "5"}, {"deviceid", "134217731"}}),
         "1: On server 'Main' Motion on any device \n"},
        {fixtureSignal("Motion", {{"serverid", "5"}, {"deviceid", "-3"}}), "1: On server 'Main' Motion \n"},
        {fixtureSignal("Motion", {{"serverid", "5"}, {"deviceid", "42"}}),
         "1: On server 'Main' Motion on device '42' \n"},
        // "6x" is no device id: shown as written, never as device 6.
        {fixtureSignal("Motion", {{"serverid", "5"}, {"deviceid", "6x"}}),
         "1: On server 'Main' Motion on device '6x' \n"},
        {fixtureSignal("Motion", {{"serverid", "5"}, {"deviceid", "6"}, {"value", "Yard"}}),
         "1: On server 'Main' Motion on device 'Yard' \n"},
        {fixtureSignal("Motion", {{"value", "20"}, {"parametervalue", ">30"}}), "1: Motion with value '>30' \n"},
        {fixtureSignal("Motion", {{"value", "20"}}), "1: Motion with value '20' \n"},
        {fixtureSignal("Motion", {{"devicelocation", "All locations"}}), "1: Motion on all locations\n"},
        {fixtureSignal("AlarmInputHigh", {{"serverid", "5"}, {"deviceid", "9"}, {"value", "DI 1"}}, 12),
         "1: On server 'Main' Alarm input high with value 'DI 1' on device 'Door I/O' \n"},
        {fixtureSignal("CounterEvent", {{"value", "tag"}, {"extravalue", "3"}}),
         "1: Counter event with action 'tag' with value '3' \n"},
        {fixtureSignal("", {{"deviceid", "0"}}), "1: \n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(signalLine(c.signal), c.line);
    }
}

// A preset number is looked up on the camera: "2" becomes 'Gate', "3" finds nothing and leaves
// empty quotes, and "0" is no position and stays '0'. A value equal to the device's name, as in
// the last case, drops the value phrase. Unlike a signal's line, an action's line keeps a blank
// after its location.
TEST_F(MacroTextTest, ActionPhrases)
{
    struct Case {
        MacroActionModel action;
        const char* line;
    };
    const Case cases[] = {
        {fixtureAction("GoToPreset", {{"serverid", "5"}, {"deviceid", "5"}, {"value", "2"}}),
         "1: On server 'Main' Go to preset with value 'Gate' on device 'Gate cam' \n"},
        {fixtureAction("GoToPreset", {{"serverid", "5"}, {"deviceid", "5"}, {"value", "3"}}),
         "1: On server 'Main' Go to preset with value '' on device 'Gate cam' \n"},
        {fixtureAction("GoToPreset", {{"serverid", "5"}, {"deviceid", "5"}, {"value", "0"}}),
         "1: On server 'Main' Go to preset with value '0' on device 'Gate cam' \n"},
        {fixtureAction("SelectMonitor", {{"serverid", "0"}, {"value", "1"}}), "1: Select monitor with value '' \n"},
        {fixtureAction("Bandwidth", {{"serverid", "0"}, {"value", "Stream 1"}, {"extravalue", "512"}}),
         "1: Bandwidth with action 'Stream 1' with value '512' \n"},
        {fixtureAction("SwitchLayout", {{"serverid", "0"}, {"devicelocation", "All locations"}}),
         "1: Switch layout on all locations \n"},
        {fixtureAction("SwitchLayout", {{"serverid", "0"}, {"value", "Entrance"}, {"devicelocation", "Hall"}}),
         "1: Switch layout with value 'Entrance' on location 'Hall' \n"},
        {fixtureAction("TriggerAlarmOutput", {{"serverid", "5"}, {"deviceid", "9"}, {"value", "DO 2"}}, 7),
         "1: On server 'Main' Trigger alarm output with value 'DO 2' on device 'Door I/O' \n"},
        {fixtureAction("GoToPreset", {{"serverid", "5"}, {"deviceid", "5"}, {"value", "Gate cam"}}),
         "1: On server 'Main' Go to preset on device 'Gate cam' \n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(actionLine(c.action), c.line);
    }
}

TEST_F(MacroTextTest, MonitorsAreNamedByTheLastMatchingIdentifier)
{
    // Value "1" matches both Right and Wall, and the later entry wins; the shown text joins its
    // name and address. The list is local to this test, so calls that look up monitors through the
    // converter belong inside this body.
    FixtureMonitors monitors({{"Left", "10.0.0.1", "0"}, {"Right", "10.0.0.1", "1"}, {"Wall", "10.0.0.2", "1"}});
    converter.monitors = &monitors;
    EXPECT_EQ(actionLine(fixtureAction("SelectMonitor", {{"serverid", "0"}, {"value", "1"}})),
              "1: Select monitor with value 'Wall 10.0.0.2' \n");
    EXPECT_EQ(converter.monitorName("7"), "");
}

TEST_F(MacroTextTest, WithoutServersNoNamesAreLookedUp)
{
    // With the list set, the same two ids read 'Main' and 'Gate cam'. Without it the ids are
    // quoted as stored, and the direct lookups return an empty string.
    converter.servers = nullptr;
    EXPECT_EQ(signalLine(fixtureSignal("Motion", {{"serverid", "5"}, {"deviceid", "5"}})),
              "1: On server '5' Motion on device '5' \n");
    EXPECT_EQ(converter.deviceName(5, 5, false), "");
    EXPECT_EQ(converter.presetName(5, 5, 0), "");
}

TEST(MacroActionTypes, TableByModeAndUnknownNames)
{
    KovaMacroConverter server(1);
    KovaMacroConverter viewer(2);
    // A plug-in action gets 8 from the form of its name and isn't added to the table, as the count
    // at the end of the test shows.
    EXPECT_EQ(server.actionSourceType("plugin.Lights.Dim"), 8);
    EXPECT_EQ(server.actionSourceType("SwitchProfile"), 4);
    EXPECT_EQ(viewer.actionSourceType("SwitchProfile"), 5);
    EXPECT_EQ(server.actionSourceType("Wait"), 4);
    EXPECT_EQ(viewer.actionSourceType("Wait"), 3);
    EXPECT_EQ(server.actionSourceType("LicenseToWhiteList"), 4);
    // Counted in the table instead of asked for by name, since asking for an unknown name adds it,
    // as NoSuchAction shows on the other converter.
    EXPECT_EQ(viewer.actionTypes.count("LicenseToWhiteList"), 0U);
    EXPECT_EQ(server.actionSourceType("DetectColor"), 2);
    EXPECT_EQ(server.actionSourceType("TriggerAlarmOutput"), 7);
    EXPECT_EQ(server.actionSourceType("DELETE"), 9);
    EXPECT_EQ(server.actionSourceType("GOV"), 10);
    EXPECT_EQ(server.actionSourceType("SetOSM4"), 1);
    EXPECT_EQ(server.actionSourceType("SelectOSMStyle"), 3);
    EXPECT_EQ(server.actionSourceType("NoSuchAction"), 0);
    // The count has to come before the operator[] below, which would insert a missing key with 0
    // itself and hide that the lookup hadn't stored it.
    ASSERT_EQ(server.actionTypes.count("NoSuchAction"), 1U);
    EXPECT_EQ(server.actionTypes["NoSuchAction"], 0);
    EXPECT_EQ(server.actionTypes.count("plugin.Lights.Dim"), 0U);
}

TEST_F(MacroTextTest, CounterEventsNameTheirPanelByTag)
{
    auto ini = std::make_shared<kova::TIniFile>(nullptr, false);
    ini->setText("[Hall]\r\nVersion=2\r\nPanelCount=1\r\nPanel.1.Left=0\r\nPanel.1.Top=0\r\nPanel.1.Width=90\r\n"
                 "Panel.1.Height=90\r\nPanel.1.Type=29\r\nPanel.1.Name=Entrance count\r\n\r\n");
    LayoutList layouts(true);
    auto* layout = new TLayout();
    layout->sectionName = "Hall";
    layout->iniFile = ini;
    layouts.Add(layout);
    // The null entry makes sure that a search through the layouts gets past a slot without one.
    layouts.Add(nullptr);
    converter.layouts = &layouts;
    // The panels are made from the stored settings first; their tags are theirs from then on.
    EXPECT_EQ(converter.counterName("no such tag"), "no such tag");
    // The failed lookup above has already loaded the panels. The tag isn't part of the stored
    // settings, so it can be read from the panel only after that.
    ASSERT_TRUE(layout->panelsLoaded);
    ASSERT_EQ(layout->panels.Count(), 1);
    const std::string tag = layout->panels[0]->getTagText().toStdString();
    EXPECT_EQ(signalLine(fixtureSignal("CounterEvent", {{"value", tag}, {"extravalue", "up"}})),
              "1: Counter event with action 'Entrance count' with value 'up' \n");
}

namespace {

// Translates the converter's phrases to the patterns it holds, each with its markers where a translator put
// them; every other text stays untranslated.
class PhrasePatternTranslator : public QTranslator {
public:
    // A QTranslator without a loaded file counts as empty, and installTranslator returns false for
    // an empty one; the override lets the assertion on installing hold.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char* /*disambiguation*/,
                      int /*n*/) const override
    {
        // A null QString tells Qt that this translator has no answer, so the search goes on and
        // ends with the source text.
        if (std::string(context) != "KovaMacroConverter") {
            return QString();
        }
        // The source text is the lookup key and must match to the last character, trailing blank
        // included.
        if (std::string(sourceText) == "with action '%1' with value '%2' ") {
            return twoMarkers;
        }
        if (std::string(sourceText) == "on location '%1'") {
            return oneMarker;
        }
        return QString();
    }

    QString twoMarkers;
    QString oneMarker;
};

}  // namespace

// Translations may order, repeat or number their markers otherwise: each line reads as QString::arg makes
// the phrase, and an argument's own "%1" or "%2" is never taken for a marker.
TEST_F(MacroTextTest, TranslatedPhrasesFillTheirMarkersAsQtDoes)
{
    // arg gives its first argument to the lowest marker number, whatever that number is. With
    // action "Tor %2" and value "a%1", "%2 dann %3 " becomes "Tor %2 dann a%1 ", and "Wert '%2'
    // bei '%1' " becomes "Wert 'a%1' bei 'Tor %2' ". A pattern without markers comes back
    // unchanged.
    const char* const patterns[] = {
        "with action '%1' with value '%2' ",
        "Wert '%2' bei '%1' ",
        "%1/%1 und %2 ",
        "%2 dann %3 ",
        "%L1 und %L2 ",
        "100% %1 %2 ",
        "%10 vor %9 ",
        "nur %1 ",
        "keine Marken ",
        "%1%2",
        "%0 und %1 ",
        "%123 %1 ",
        "%1234 %1 ",
    };
    const QString action = QStringLiteral("Tor %2");
    const QString value = QStringLiteral("a%1");
    const QString location = QStringLiteral("Halle %1");
    // The pattern translator has no answer for this name, so one lookup serves for all patterns.
    const std::string counter = converter.translator.translate("Signal", "CounterEvent") + " ";
    for (const char* pattern : patterns) {
        PhrasePatternTranslator translator;
        translator.twoMarkers = QString::fromUtf8(pattern);
        translator.oneMarker = QString::fromUtf8(pattern);
        ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
        // A converter keeps the translations it looked up: a new one sees this pattern.
        KovaMacroConverter translating(1);
        model.signalsModel.items = {fixtureSignal("CounterEvent", {{"value", action.toStdString()},
                                                                   {"extravalue", value.toStdString()},
                                                                   {"devicelocation", location.toStdString()}})};
        translating.conditionsToText(model);
        // Removed once the text is made, so that the next pass meets its own pattern alone.
        QCoreApplication::removeTranslator(&translator);
        const QString pattern16 = QString::fromUtf8(pattern);
        // QString::arg itself builds the expected text. The two-argument call fills both markers
        // in one pass, which keeps the "%2" inside the action from being replaced by the value.
        // The location phrase uses the same pattern with one argument, so a second marker stays in
        // the text: "%2 dann %3 " gives "Halle %1 dann %3 ".
        const std::string expected = std::string(kTextAnyHeader) + "1: " + counter +
                                     pattern16.arg(action, value).toStdString() +
                                     pattern16.arg(location).toStdString() + "\n";
        EXPECT_EQ(model.signalsText, expected) << pattern;
    }
}
