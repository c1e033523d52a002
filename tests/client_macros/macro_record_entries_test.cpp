// Records made from rows with the parameters of replaced records: whatever the old records held, each new
// one holds what setting its row's parameters in turn on an empty record gives, and nothing of the old.
#include "client/macros/convert/macro_record_entries.h"
#include "client/macros/models/macro_models.h"
#include "client/macros/pages/server_macros_config_ctrl.h"
#include "common/base/threads/thread_locks.h"
#include "common/macros/actions/macro_action.h"
#include "common/macros/macro/kova_macro.h"
#include "common/macros/signals/macro_signal.h"
#include "common/server_link/server/kova_server_lists.h"
#include "tests/client_macros/client_macros_fixtures.h"
#include "tests/client_macros/client_macros_test_support.h"
#include "tests/client_macros/plugin_api_fake.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using vms_common::kova_core::TAction;
using vms_common::kova_core::TMacro;
using vms_common::kova_core::TSignal;
using Parameters = MacroRecordEntries::Parameters;

// What setting each parameter in turn on an empty record leaves.
Parameters entriesSetInTurn(const std::vector<MacroParameter>& row)
{
    // The expected values come from setParameter itself, applied in row order, so a row that
    // repeats a name is judged by what a second call for that name leaves and not by a rule
    // restated here.
    kova::NamedParameters record;
    for (const MacroParameter& parameter : row) {
        record.setParameter(parameter.name, parameter.type, parameter.value);
    }
    return record.parameters;
}

// A failed ASSERT returns from this helper alone, so the calling test goes on to its next check or
// row. The label is what ties such a failure to its row.
void expectSameParameters(const Parameters& made, const Parameters& expected, const std::string& label)
{
    // The loop below walks the expected names, so by itself it would miss a parameter left over
    // from an old record. Equal sizes close that gap: a row of deviceid and value built over a
    // record that still kept zoom would give 3 against 2.
    ASSERT_EQ(made.size(), expected.size()) << label;
    for (const auto& [name, parameter] : expected) {
        // The lookups with at() below need the name to exist, so a missing one has to end the
        // helper here.
        ASSERT_EQ(made.count(name), 1U) << label << ": " << name;
        EXPECT_EQ(made.at(name).value, parameter.value) << label << ": " << name;
        EXPECT_EQ(made.at(name).type, parameter.type) << label << ": " << name;
    }
}

// A macro of one action and one signal holding these parameters, all with the value "old", and each record
// in a state no new record has: a time, flags, a macro chain, an executor.
std::unique_ptr<TMacro> oldMacro(const std::vector<std::string>& names)
{
    auto macro = std::make_unique<TMacro>();
    auto* action = new TAction("Old", false);
    auto* signal = new TSignal("Old");
    for (const std::string& name : names) {
        // The type is part of the trap as well as the value: most rows hold strings, so an
        // "integer" left behind shows up even where a value has been replaced.
        action->setParameter(name, "integer", "old");
        signal->setParameter(name, "integer", "old");
    }
    // The constructor was given "Old" and the name is then changed apart from it, so a reused
    // record has to get back both its text and its name.
    action->name = "changed";
    action->timestamp = 3;
    action->available = true;
    action->proceed = true;
    action->endOfSequence = true;
    action->report = true;
    // An empty lambda still makes the executor test true, which is what expectNewState looks at.
    action->executor = [](TAction*) {};
    action->macroChain = {"Outer"};
    signal->name = "changed";
    signal->timestamp = 4;
    signal->recordId = 9;
    signal->handled = true;
    signal->triggered = true;
    signal->macroChain = {"Outer"};
    macro->actions.Add(action);
    macro->expectedSignals.Add(signal);
    return macro;
}

// Whether the records are those a new TSignal(name) and TAction() of that kind are, but for parameters.
void expectNewState(const TSignal& signal, const TAction& action, const std::string& label)
{
    // The name is compared with that of a freshly built signal, while the text is compared with
    // the literal, so this helper suits records requested as "Motion" and "SwitchLayout" and no
    // others.
    const TSignal newSignal("Motion");
    EXPECT_EQ(signal.name, newSignal.name) << label;
    EXPECT_EQ(signal.text, "Motion") << label;
    EXPECT_EQ(signal.timestamp, 0.0) << label;
    EXPECT_EQ(signal.recordId, 0U) << label;
    EXPECT_FALSE(signal.handled) << label;
    EXPECT_FALSE(signal.triggered) << label;
    EXPECT_TRUE(signal.macroChain.empty()) << label;
    // This action is built without a kind, so it can supply the expected name and isServerAction
    // but not the text, which is checked against the literal.
    const TAction newAction;
    EXPECT_EQ(action.name, newAction.name) << label;
    EXPECT_EQ(action.text, "SwitchLayout") << label;
    EXPECT_EQ(action.timestamp, 0.0) << label;
    EXPECT_FALSE(action.available) << label;
    EXPECT_FALSE(action.proceed) << label;
    EXPECT_FALSE(action.endOfSequence) << label;
    EXPECT_EQ(action.isServerAction, newAction.isServerAction) << label;
    EXPECT_FALSE(action.report) << label;
    EXPECT_FALSE(action.executor) << label;
    EXPECT_TRUE(action.macroChain.empty()) << label;
}

// What a new signal holds after setting each parameter in turn: the defaults and the row's.
Parameters signalSetInTurn(const std::vector<MacroParameter>& row)
{
    // Starting from a constructed signal, and not from a bare NamedParameters as entriesSetInTurn
    // does, brings the constructor's defaults into the expectation. For the empty row the signal
    // must hold exactly those defaults, while the action must hold nothing.
    TSignal signal("Motion");
    for (const MacroParameter& parameter : row) {
        signal.setParameter(parameter.name, parameter.type, parameter.value);
    }
    return signal.parameters;
}

}  // namespace

TEST(MacroRecordEntries, EachRecordIsNewAndHoldsItsRowWhateverTheOldRecordHeld)
{
    // These names are in sorted order, the order in which an ordered row can be matched against
    // the old parameters one by one.
    const std::vector<std::string> oldNames = {"deviceid", "serverid", "value", "zoom"};
    // Against the old names, row 0 has the same set and row 1 lacks serverid and zoom. Row 2 adds
    // names before, between and after them, and row 3 shares none. Row 4 is out of name order, row
    // 5 repeats a name with another type, row 6 repeats old values and types while two names must
    // go, and row 7 is empty.
    const std::vector<std::vector<MacroParameter>> rows = {
        {{"deviceid", "5", "string"},
         {"serverid", "7", "string"},
         {"value", "Gate", "string"},
         {"zoom", "2", "string"}},
        {{"deviceid", "5", "string"}, {"value", "Gate", "string"}},
        {{"aaa", "1", "string"}, {"deviceid", "5", "string"}, {"extra", "e", "string"}, {"zzz", "9", "integer"}},
        {{"alpha", "a", "string"}, {"beta", "b", "string"}},
        {{"value", "Gate", "string"}, {"deviceid", "5", "string"}},
        {{"value", "first", "string"}, {"value", "second", "integer"}},
        {{"deviceid", "old", "integer"}, {"value", "old", "integer"}},
        {},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::string label = "row " + std::to_string(i);
        // Both the entries and the old macro are made again for each row, so every row meets a
        // full old record and not one already rewritten for the row before.
        MacroRecordEntries entries;
        std::unique_ptr<TMacro> old = oldMacro(oldNames);
        // takeFrom moves the records out of the macro, which is why both of its lists must be
        // empty afterwards.
        entries.takeFrom(*old);
        EXPECT_EQ(old->actions.Count(), 0) << label;
        EXPECT_EQ(old->expectedSignals.Count(), 0) << label;
        // actionFor and signalFor return raw pointers whose ownership passes to the caller, hence
        // the unique_ptr around each.
        const std::unique_ptr<TAction> action(entries.actionFor("SwitchLayout", rows[i]));
        const std::unique_ptr<TSignal> signal(entries.signalFor("Motion", rows[i]));
        expectSameParameters(action->parameters, entriesSetInTurn(rows[i]), label + " action");
        expectSameParameters(signal->parameters, signalSetInTurn(rows[i]), label + " signal");
        expectNewState(*signal, *action, label);
    }
}

TEST(MacroRecordEntries, OldRecordsAreHandedOnInOrderThenNewOnesMade)
{
    MacroRecordEntries entries;
    // The two old macros hold different names, and the row used below, b and c, shares one name
    // with each. Both reused actions therefore have to drop or gain a parameter.
    std::unique_ptr<TMacro> first = oldMacro({"a", "b"});
    std::unique_ptr<TMacro> second = oldMacro({"c"});
    // The addresses are noted before takeFrom, because the macros' lists are empty after it.
    const TAction* firstAction = first->actions[0];
    const TAction* secondAction = second->actions[0];
    entries.takeFrom(*first);
    entries.takeFrom(*second);
    EXPECT_EQ(entries.spareActions(), 2U);
    EXPECT_EQ(entries.spareSignals(), 2U);
    const std::vector<MacroParameter> row = {{"b", "1", "string"}, {"c", "2", "string"}};
    std::vector<std::unique_ptr<TAction>> made;
    // Two spare actions serve three requests, so the third one has to be a new object with the
    // same contents.
    for (int i = 0; i < 3; ++i) {
        made.emplace_back(entries.actionFor("SwitchLayout", row));
        expectSameParameters(made.back()->parameters, entriesSetInTurn(row), "action " + std::to_string(i));
    }
    // Equal addresses show that the old objects themselves are handed out, first taken first, and
    // not copies of them.
    EXPECT_EQ(made[0].get(), firstAction);
    EXPECT_EQ(made[1].get(), secondAction);
    EXPECT_EQ(entries.spareActions(), 0U);
    // Actions and signals are kept apart: three action requests leave both spare signals in place.
    EXPECT_EQ(entries.spareSignals(), 2U);
    // A row out of name order is made anew in the next old record.
    const std::vector<MacroParameter> unordered = {{"c", "2", "string"}, {"b", "1", "string"}};
    const std::unique_ptr<TSignal> signal(entries.signalFor("Motion", unordered));
    expectSameParameters(signal->parameters, signalSetInTurn(unordered), "unordered");
    EXPECT_EQ(entries.spareSignals(), 1U);
}

// The page rebuilds its server's macros over the ones it built before: after rows lose, gain and change
// parameters, every record is the one its row makes set in turn on a new record (with the signal's defaults,
// and an action without a server sent to all servers).
TEST(MacroRecordEntries, ThePagesRebuildEqualsAFreshConversionOfItsRows)
{
    client_macros_test::app();
    client_macros_test::FixtureServers servers;
    auto* server = servers.addServer(5, "Main");
    client_macros::ServerMacrosConfigCtrl page(std::make_unique<client_macros_test::FakePluginApi>(
        std::map<std::string, client_macros_test::FakePluginApi::Reply>{}));
    page.editorContext.servers = &servers.servers;
    page.server = server;
    page.serverId = 5;
    page.init();
    // rebuildMacros writes into this list, and the checks below read the result back through the
    // same pointer.
    page.macroList = server->Lists().macros.get();

    // Each row gets exactly one signal and one action, which is what lets the checks below use
    // items[0] and expect counts of 1. Passing empty parameters still makes a record.
    const auto macroOf = [](int id, std::vector<MacroParameter> signal, std::vector<MacroParameter> action) {
        MacroModel model;
        model.id = id;
        model.name = "M" + std::to_string(id);
        MacroSignalModel signalRow;
        signalRow.name = "Motion";
        signalRow.parameters = std::move(signal);
        model.signalsModel.items.push_back(signalRow);
        MacroActionModel actionRow;
        actionRow.name = "GoToPreset";
        actionRow.parameters = std::move(action);
        model.actionsModel.items.push_back(actionRow);
        return model;
    };
    // From round 0 to round 1, the signal of macro 1 loses serverid and zone and its deviceid goes
    // from integer 3 to string 4, macro 2 gains a signal parameter and loses its action's, and
    // macro 3 is new with its signal out of name order. Round 2 shrinks the list to one macro
    // whose signal has no parameters.
    const std::vector<std::vector<MacroModel>> rounds = {
        {macroOf(1, {{"deviceid", "3", "integer"}, {"serverid", "5", "string"}, {"zone", "A", "string"}},
                 {{"deviceid", "3", "string"}, {"serverid", "5", "string"}, {"value", "2", "string"}}),
         macroOf(2, {{"value", "x", "string"}}, {{"value", "Entrance", "string"}})},
        {macroOf(1, {{"deviceid", "4", "string"}}, {{"serverid", "0", "string"}, {"value", "3", "string"}}),
         macroOf(2, {{"alpha", "a", "string"}, {"value", "y", "string"}}, {}),
         macroOf(3, {{"zone", "B", "string"}, {"deviceid", "9", "string"}}, {{"deviceid", "1", "string"}})},
        {macroOf(1, {}, {{"value", "4", "string"}})},
    };
    for (size_t round = 0; round < rounds.size(); ++round) {
        // Only the rows are replaced here. The macro list still holds the macros of the round
        // before, so from round 1 on the rebuild runs over old records.
        page.listModel.clear();
        page.listModel.setMacros(rounds[round]);
        page.rebuildMacros();
        // The lock is taken after the rebuild has returned and is released at the end of this
        // round, before the next rebuild starts.
        kova::TReadLocker reader(*page.macroList->lock);
        // The count has to match before the loop indexes the list. It also catches macros left
        // behind when round 2 goes from three macros to one.
        ASSERT_EQ(page.macroList->Count(), static_cast<int>(rounds[round].size())) << round;
        for (size_t m = 0; m < rounds[round].size(); ++m) {
            const MacroModel& row = rounds[round][m];
            TSignal signal(row.signalsModel.items[0].name);
            for (const MacroParameter& parameter : row.signalsModel.items[0].parameters) {
                signal.setParameter(parameter.name, parameter.type, parameter.value);
            }
            TAction action;
            for (const MacroParameter& parameter : row.actionsModel.items[0].parameters) {
                action.setParameter(parameter.name, parameter.type, parameter.value);
            }
            // An action whose server id reads as 0, such as the one with serverid "0" in round 1,
            // is expected with serverid "1". Macro 1 of round 0 names server 5 and keeps it. The
            // signal gets no such change.
            if (action.getServerId() == 0) {
                action.setParameter("serverid", "string", "1");
            }
            // The list must follow the order of the rows, since macro m is compared with row m.
            const TMacro& built = *(*page.macroList)[m];
            const std::string label = "round " + std::to_string(round) + " macro " + std::to_string(m);
            EXPECT_EQ(built.id, row.id) << label;
            ASSERT_EQ(built.expectedSignals.Count(), 1) << label;
            ASSERT_EQ(built.actions.Count(), 1) << label;
            EXPECT_EQ(built.expectedSignals[0]->text, "Motion") << label;
            EXPECT_EQ(built.actions[0]->text, "GoToPreset") << label;
            expectSameParameters(built.expectedSignals[0]->parameters, signal.parameters, label + " signal");
            expectSameParameters(built.actions[0]->parameters, action.parameters, label + " action");
        }
    }
}

// A list that does not own its macros leaves them to their owner: the rebuild takes nothing from them.
TEST(MacroRecordEntries, MacrosOfAListThatDoesNotOwnThemKeepTheirRecords)
{
    client_macros_test::app();
    client_macros_test::FixtureServers servers;
    auto* server = servers.addServer(5, "Main");
    client_macros::ServerMacrosConfigCtrl page(std::make_unique<client_macros_test::FakePluginApi>(
        std::map<std::string, client_macros_test::FakePluginApi::Reply>{}));
    page.editorContext.servers = &servers.servers;
    page.server = server;
    page.serverId = 5;
    page.init();
    client_macros::ServerMacrosConfigCtrl::MacroList borrowed(false);
    std::unique_ptr<TMacro> owned = oldMacro({"deviceid", "value"});
    // The unique_ptr remains the owner, so a rebuild that freed this macro would lead to a second
    // delete at the end of the test.
    borrowed.Add(owned.get());
    page.macroList = &borrowed;
    MacroModel row;
    // The id tells the built macro from the borrowed one, whose id oldMacro leaves as constructed.
    row.id = 4;
    MacroActionModel action;
    action.name = "GoToPreset";
    // The names equal those of the old action but the values differ, so a rebuild that reused the
    // old record would visibly change it.
    action.parameters = {{"deviceid", "3", "string"}, {"value", "2", "string"}};
    row.actionsModel.items.push_back(action);
    page.listModel.setMacros({row});
    page.rebuildMacros();
    {
        kova::TReadLocker reader(*borrowed.lock);
        ASSERT_EQ(borrowed.Count(), 1);
        EXPECT_EQ(borrowed[0]->id, 4);
        // The list made the new macro but does not free it: this test does.
        delete borrowed[0];
    }
    // Had its records been taken, as takeFrom does in the first test, both counts would be 0. The
    // "old" values below show that the records were not rewritten in place either.
    ASSERT_EQ(owned->actions.Count(), 1);
    ASSERT_EQ(owned->expectedSignals.Count(), 1);
    EXPECT_EQ(owned->actions[0]->getString("value"), "old");
    EXPECT_EQ(owned->expectedSignals[0]->getString("deviceid"), "old");
}
