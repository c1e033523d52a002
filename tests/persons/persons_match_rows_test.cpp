// The match table's rows: at most the first 1000 positions, ids of 0 and below skipped, the later device
// name winning, the person's names from the model, the selection kept on the same match across a refill,
// and a refill while the server's thread keeps replacing the list.
#include "client/search/persons/match_rows.h"

#include "client/search/persons/person_model.h"
#include "common/base/strings/string_list.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/analytics/persons/person_list.h"
#include "common/model/analytics/process/plavik_data.h"
#include "common/model/devices/device_name_lookup.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace persons_match_rows_test {

using vms_common::kova_core::TPlavikMatch;
using vms_common::kova_core_types::TDeviceNameLookup;

TPlavikMatch* matchRowsMatch(int32_t id, int32_t deviceId, uint64_t serverId, int32_t personId)
{
    auto* match = new TPlavikMatch();
    match->setId(id);
    match->setDeviceId(deviceId);
    match->setServerId(serverId);
    match->setPersonId(personId);
    match->setTime(kova::TDateTime(46000.5));
    return match;
}

class MatchLayout : public ::testing::Test {
protected:
    MatchLayout()
    {
        persons.loadFromList(
            kova::StringList(std::vector<std::string>{"1;Ann;Lee;;;;;;;;;;;;;;", "2;Bob;;;;;;;;;;;;;;;"}));
        model.reload(&persons);
    }

    MatchList matches{true};
    MatchDeviceNames names{true};
    vms_common::kova_core::TPersonList persons{true};
    PersonModel model;
};

TEST_F(MatchLayout, Cap1000)
{
    for (int i = 0; i < 1500; ++i) {
        // Every tenth position holds an id of 0 or below.
        const int32_t id = i % 10 == 4 ? -(i % 3) : i + 1;
        matches.Add(matchRowsMatch(id, 7, 3, 1));
    }
    const MatchRefill refill = collectMatchRows(matches, names, model);
    EXPECT_EQ(refill.listCount, 1500);
    EXPECT_EQ(refill.considered, 1000);
    ASSERT_EQ(refill.rows.size(), 900u);
    EXPECT_EQ(refill.rows.front().match, matches[0]);
    EXPECT_EQ(refill.rows.back().match, matches[999]);
    for (const MatchRow& row : refill.rows) {
        ASSERT_GT(row.match->id(), 0);
    }
    EXPECT_EQ(refill.rows[0].type, "Plavik");
    EXPECT_EQ(refill.rows[0].time, matches[0]->DateTimeString());
}

TEST_F(MatchLayout, SelectionArithmetic)
{
    struct Case {
        const char* name;
        int selected, rowsBefore, considered, listCount, row;
    };
    const Case cases[] = {
        {"row 3 of 10, two new on top", 3, 10, 12, 12, 5},
        {"row 9, a list of five", 9, 10, 5, 5, 4},
        {"nothing selected", -1, 0, 4, 4, 0},
        {"nothing selected, empty list", -1, 0, 0, 0, 0},
        {"row 0 of an emptied list", 0, 3, 0, 0, -1},
        {"same list again", 3, 10, 10, 10, 3},
        {"list at the cap, new on top", 3, 1000, 1000, 1001, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(matchSelectionRow(c.selected, c.rowsBefore, c.considered, c.listCount), c.row) << c.name;
    }
}

TEST_F(MatchLayout, DeviceNamesTheLaterEntryWins)
{
    names.Add(new TDeviceNameLookup{7, 3, "Gate", "", "", "", ""});
    names.Add(new TDeviceNameLookup{7, 4, "Other server", "", "", "", ""});
    names.Add(new TDeviceNameLookup{7, 3, "Gate renamed", "", "", "", ""});
    matches.Add(matchRowsMatch(1, 7, 3, 1));
    matches.Add(matchRowsMatch(2, 8, 3, 1));
    const MatchRefill refill = collectMatchRows(matches, names, model);
    ASSERT_EQ(refill.rows.size(), 2u);
    EXPECT_EQ(refill.rows[0].device, "Gate renamed");
    EXPECT_EQ(refill.rows[1].device, "");
}

TEST_F(MatchLayout, PersonCellsFromTheModel)
{
    matches.Add(matchRowsMatch(1, 7, 3, 2));
    matches.Add(matchRowsMatch(2, 7, 3, 1));
    matches.Add(matchRowsMatch(3, 7, 3, 99));
    const MatchRefill refill = collectMatchRows(matches, names, model);
    ASSERT_EQ(refill.rows.size(), 3u);
    EXPECT_EQ(refill.rows[0].person, "Bob ");
    EXPECT_EQ(refill.rows[1].person, "Ann Lee");
    EXPECT_EQ(refill.rows[2].person, " ");
    EXPECT_EQ(refill.rows[2].texts().lines, (std::vector<std::string>{"Plavik", refill.rows[2].time, "", " "}));
    // The last row's person is the model's current one afterwards.
    EXPECT_EQ(model.currentId(), -1);
}

TEST_F(MatchLayout, RefillsWhileTheServersThreadReplacesTheList)
{
    for (int i = 1; i <= 50; ++i) {
        matches.Add(matchRowsMatch(i, 7, 3, 1));
    }
    std::thread server([this] {
        for (int round = 0; round < 300; ++round) {
            kova::TWriteLocker writer(*matches.lock);
            matches.Clear();
            for (int i = 1; i <= 50 + round % 7; ++i) {
                matches.Add(matchRowsMatch(i, 7, 3, i % 3));
            }
        }
    });
    for (int round = 0; round < 300; ++round) {
        const MatchRefill refill = collectMatchRows(matches, names, model);
        ASSERT_GE(refill.listCount, 50);
        ASSERT_EQ(static_cast<int>(refill.rows.size()), refill.considered);
    }
    server.join();
}

}  // namespace persons_match_rows_test
