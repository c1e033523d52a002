// The profile calendar model over a schedule and a shared profile list.
#include "client/views/calendar/calendar_model.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/analytics/profiles/profile.h"
#include "common/model/analytics/profiles/profile_list.h"
#include "common/system/datetime/date_time.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

using vms_common::kova_core::TProfile;
using vms_common::kova_core::TProfileList;

namespace {

std::shared_ptr<TProfileList> profileList(std::initializer_list<std::pair<int32_t, int32_t>> idsAndColors)
{
    auto list = std::make_shared<TProfileList>(true);
    for (const auto& [id, color] : idsAndColors) {
        auto* profile = new TProfile("");
        profile->setId(id);
        profile->setName("P" + std::to_string(id));
        profile->setColor(color);
        list->Add(profile);
    }
    return list;
}

struct CalendarCountingView : GenericView {
    void update(const GenericModel*) override { ++updates; }
    int updates = 0;
};

kova::TDateTime timeOfDay(uint16_t hour, uint16_t minute)
{
    kova::TDateTime time;
    time.encodeDateTime(2024, 3, 4, hour, minute, 0, 0);
    return time;
}

class Calendar : public ::testing::Test {
protected:
    Calendar() { model.addView(&view); }
    ~Calendar() override { model.removeView(&view); }

    // Monday 13:45 (slot 55) holds profile 4, Tuesday 00:00 profile 6; every other slot profile 1.
    void loadWeek(bool enabled)
    {
        model.setCalendarIniText(std::string("[Settings]\r\nEnabled=") + (enabled ? "1" : "0") +
                                 "\r\n[Monday]\r\n1345=4\r\n[Tuesday]\r\n0000=6\r\n");
    }

    CalendarModel model;
    CalendarCountingView view;
};

}  // namespace

TEST_F(Calendar, ANewModelIsDisabledWithTheEmptyProfile)
{
    EXPECT_EQ(model.currentProfile, 1);
    EXPECT_EQ(model.currentColor, 0);
    EXPECT_FALSE(model.enabled);
    EXPECT_EQ(model.getValue(0, 0), -1);  // the schedule has no slots until one is read
}

TEST_F(Calendar, SlotAccessIsBounded)
{
    loadWeek(false);
    EXPECT_EQ(model.getValue(0, 55), 4);
    EXPECT_EQ(model.getValue(0, 96), -1);
    EXPECT_EQ(model.getValue(7, 0), -1);
    EXPECT_EQ(model.getValue(-1, 0), -1);
    model.setValue(0, 96, 9);
    model.setValue(7, 0, 9);
    model.setValue(2, 10, 9);
    EXPECT_EQ(model.getValue(2, 10), 9);
    EXPECT_EQ(model.getValue(2, 95), 1);
    EXPECT_EQ(view.updates, 1);  // only the loading's setEnabled notified
}

TEST_F(Calendar, ClearingTheCurrentProfileAndTheWholeWeek)
{
    loadWeek(false);
    EXPECT_TRUE(model.isCurrentProfileUnused());  // current profile 1 counts as unused, though slots hold 1
    model.setCurrentProfile(4);
    EXPECT_FALSE(model.isCurrentProfileUnused());
    EXPECT_FALSE(model.isCalendarClear());
    model.clearCurrentProfile();
    EXPECT_EQ(model.getValue(0, 55), 1);
    EXPECT_EQ(model.getValue(1, 0), 6);
    EXPECT_TRUE(model.isCurrentProfileUnused());
    model.clearCalendar();
    EXPECT_TRUE(model.isCalendarClear());
    EXPECT_TRUE(model.isCurrentProfileUnused());
}

TEST_F(Calendar, LoadingAndEnablingKeepModelAndScheduleFlagsEqual)
{
    loadWeek(true);
    EXPECT_TRUE(model.enabled);
    EXPECT_TRUE(model.calendar.isEnabled());
    EXPECT_TRUE(model.calendar.isActive());
    model.setEnabled(false);
    EXPECT_FALSE(model.enabled);
    EXPECT_FALSE(model.calendar.isEnabled());
    EXPECT_FALSE(model.calendar.isActive());
    EXPECT_EQ(view.updates, 2);

    model.calendar.setEnabled(true);
    model.calendar.setActive(true);
    model.calendar.setSelectedProfile(6);
    model.reload();
    EXPECT_TRUE(model.enabled);
    EXPECT_EQ(model.currentProfile, 6);
    EXPECT_EQ(model.currentColor, 2346434);  // no list: the schedule's fall-back colour
    EXPECT_EQ(view.updates, 3);
}

TEST_F(Calendar, ChangingTheCurrentProfileTakesItsColour)
{
    auto list = profileList({{1, 0x111111}, {4, 0x00FF00}, {6, 0x0000FF}});
    model.setProfiles(list);
    EXPECT_EQ(view.updates, 0);  // a list is followed by the caller's reload
    model.setCurrentProfile(4);
    EXPECT_EQ(model.currentColor, 0x00FF00);
    EXPECT_EQ(model.currentProfileColor(), 0x00FF00);
    EXPECT_EQ(view.updates, 1);

    // An id the list does not hold leaves the colour and still notifies.
    model.setCurrentProfile(9);
    EXPECT_EQ(model.currentProfile, 9);
    EXPECT_EQ(model.currentColor, 0x00FF00);
    EXPECT_EQ(view.updates, 2);

    model.setCurrentProfile(6);
    model.setProfileColor(0x123456);
    EXPECT_EQ(model.currentColor, 0x123456);
    EXPECT_EQ(list->findProfile(6)->color(), 0x123456);
    list->findProfile(6)->setColor(0x654321);
    const int before = view.updates;
    model.refreshProfileColor();
    EXPECT_EQ(model.currentColor, 0x654321);
    EXPECT_EQ(view.updates, before + 2);

    model.setProfiles(nullptr);
    EXPECT_EQ(view.updates, before + 3);
}

TEST_F(Calendar, ListLookupsWithoutAList)
{
    loadWeek(false);
    EXPECT_EQ(model.indexOfProfile(4), -1);
    EXPECT_EQ(model.profileIdAt(0), -1);
    EXPECT_EQ(model.colorAt(0, 55), 0);
    EXPECT_EQ(model.profileColor(4), 0);
    EXPECT_EQ(model.currentProfileColor(), 0);
    EXPECT_FALSE(model.profileAt(0, 55).has_value());
}

TEST_F(Calendar, ListLookupsWithAList)
{
    model.setProfiles(profileList({{1, 0x111111}, {4, 0x00FF00}}));
    loadWeek(false);
    EXPECT_EQ(model.indexOfProfile(4), 1);
    EXPECT_EQ(model.indexOfProfile(5), -1);
    EXPECT_EQ(model.profileIdAt(1), 4);
    EXPECT_EQ(model.profileIdAt(2), 0);
    EXPECT_EQ(model.profileIdAt(-1), 0);
    EXPECT_EQ(model.colorAt(0, 55), 0x00FF00);
    EXPECT_EQ(model.colorAt(0, 54), 0x111111);
    EXPECT_EQ(model.colorAt(1, 0), 0x111111);  // 6 is not in the list: the schedule read it as 1
    const auto profile = model.profileAt(0, 55);
    ASSERT_TRUE(profile.has_value());
    EXPECT_EQ(profile->id, 4);
    EXPECT_EQ(profile->name, "P4");
    EXPECT_EQ(profile->color, 0x00FF00);
}

TEST_F(Calendar, EntryAtNamesTheDayAndTheQuarterHoursProfile)
{
    loadWeek(false);
    const auto monday = model.entryAt(0, timeOfDay(13, 50));
    EXPECT_EQ(monday.first, "Monday");
    EXPECT_EQ(monday.second, 4);  // slot 55
    EXPECT_EQ(model.entryAt(0, timeOfDay(13, 44)).second, 1);
    EXPECT_EQ(model.entryAt(6, timeOfDay(0, 0)).first, "Sunday");
    EXPECT_EQ(model.entryAt(7, timeOfDay(0, 0)), (std::pair<std::string, int32_t>{"", 0}));
}

TEST(CalendarThreads, TheSharedListChangesWhileColoursAreWrittenAndRead)
{
    auto list = profileList({{1, 1}, {4, 4}, {6, 6}});
    CalendarModel model;
    model.setProfiles(list);
    model.setCalendarIniText("[Settings]\r\nEnabled=1\r\n[Monday]\r\n0000=4\r\n");
    model.setCurrentProfile(4);

    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int round = 0; !stop.load(); ++round) {
            kova::TWriteLocker locker(*list->lock);
            if (round % 2 == 0) {
                auto* extra = new TProfile("");
                extra->setId(100 + round % 50);
                list->Add(extra);
            } else if (list->Count() > 3) {
                list->DeleteLast();
            }
            list->findProfile(4)->setColor(round);
        }
    });
    for (int i = 0; i < 2000; ++i) {
        model.setProfileColor(i);
        EXPECT_GE(model.colorAt(0, 0), 0);
        model.profileAt(0, 0);
        model.indexOfProfile(6);
    }
    stop = true;
    writer.join();
}
