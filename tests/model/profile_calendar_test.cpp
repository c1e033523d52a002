// The weekly profile calendar: its ini text (golden fresh text, reading with and without a profile list,
// profile colours), slot access, the slot of a time, and the calendar file.
#include "common/model/calendar/profile_calendar.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/base/files/file_functions.h"
#include "common/model/analytics/profiles/profile.h"
#include "common/model/analytics/profiles/profile_list.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/datetime/date_time.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"

using vms_common::kova_core::TCalendar;
using vms_common::kova_core::TCalendarDay;
using vms_common::kova_core::TProfile;
using vms_common::kova_core::TProfileList;

namespace {

// Only parts down to the minute are taken, and zeros are passed for the rest, so a test names a
// time by its minute alone.
kova::TDateTime calendarAt(uint16_t year, uint16_t month, uint16_t day, uint16_t hour, uint16_t minute)
{
    kova::TDateTime time;
    time.encodeDateTime(year, month, day, hour, minute, 0, 0);
    return time;
}

// Names are derived from the id: {5, 0} gives a profile named "P5" with colour 0. The list keeps
// the order of the pairs, so tests can reach a profile by its index. The profiles are handed to
// the list as raw pointers, and no test here deletes one.
std::shared_ptr<TProfileList> profiles(std::initializer_list<std::pair<int32_t, int32_t>> idsAndColors)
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

// Walks all 7 * 96 = 672 quarter hours through getValue. An unread slot reads -1, so a calendar
// that has read no text counts 0 for the default id 1. Tests use the total to prove that nothing
// outside the slots they touched has changed: three changed slots leave 669.
int countSlotsEqualTo(const TCalendar& calendar, int32_t id)
{
    int count = 0;
    for (int day = 0; day < 7; ++day) {
        for (int slot = 0; slot < 96; ++slot) {
            count += calendar.getValue(day, slot) == id ? 1 : 0;
        }
    }
    return count;
}

// A calendar read from a text that sets a few slots and leaves the rest at the default profile.
void readSlots(TCalendar& calendar, const std::string& mondayKeys)
{
    // The fixed part ends with the Monday header, so the given keys land in day 0. The text is
    // passed in plain form, which the calendar reads as well as an enciphered one. With empty keys
    // the slots still get created, all at profile 1, and the calendar is disabled.
    calendar.setCalendarIniText("[Settings]\r\nEnabled=0\r\n[Monday]\r\n" + mondayKeys);
}

}  // namespace

// The calendar text goes to the server enciphered with the site key set: these tests provide one.
class CalendarText_numbers : public ::testing::Test {
protected:
    // Must name the same key set that getCalendarIniText enciphers with, or the tests could not
    // compare the text.
    static std::string plain(const std::string& text) { return crypto::decrypt(text, crypto::KeySet::site); }

    vexor::test::TempDir dir;
    // Built from dir, so it has to be declared after it. Members are destroyed in reverse order,
    // which means the key file object goes while its folder still exists.
    vexor::test::ScopedTestKeyFile keys{dir};
};

TEST_F(CalendarText_numbers, FreshIniTextMatchesGolden)
{
    TCalendar calendar;
    const std::string text = calendar.getCalendarIniText();
    EXPECT_TRUE(crypto::hasEncryptedPrefix(text));
    const std::string expected = vexor::test::readFile(vexor::test::dataDir() + "/model/calendar_fresh.ini");
    // Stops the test on an empty golden text, so a file that gave nothing cannot be taken for a
    // match with an empty result.
    ASSERT_FALSE(expected.empty());
    // The golden file holds the plain text, hence the comparison after deciphering.
    EXPECT_EQ(plain(text), expected);
}

TEST(Calendar_parser, TextThatDoesNotDecipherChangesNothing)
{
    vexor::test::TempDir dir;
    // The flags provide the local key set and leave the site key set out. A text enciphered with
    // the local set is therefore valid in itself, but not readable as a calendar text.
    vexor::test::ScopedTestKeyFile localOnly(dir, true, false);
    TCalendar calendar;
    // Gives the calendar a known state that differs from the refused text in both places checked:
    // disabled against Enabled=-1, and 4 against 9 in Monday's first slot. A partial read would
    // show in either of them.
    calendar.setCalendarIniText("[Settings]\r\nEnabled=0\r\n[Monday]\r\n0000=4\r\n");
    const std::optional<std::string> local =
        crypto::encrypt("[Settings]\r\nEnabled=-1\r\n[Monday]\r\n0000=9\r\n", crypto::KeySet::local);
    ASSERT_TRUE(local.has_value());
    // Starts before both the refused read and the attempt to write, so the message about the
    // missing site key may come from either call.
    vexor::test::ScopedLogCapture capture;
    calendar.setCalendarIniText(*local);
    EXPECT_FALSE(calendar.isEnabled());
    EXPECT_EQ(calendar.getValue(0, 0), 4);
    EXPECT_EQ(calendar.getCalendarIniText(), "");  // no site set: nothing to send
    EXPECT_TRUE(capture->contains("no site key"));
}

// A key is the start of the slot as hour and minute, two digits each: slot / 4 is the hour and
// slot % 4 * 15 the minute. Slot 47 gives 11 and 3 * 15 = 45, so "1145". The last slot, 95, starts
// at 23:45.
TEST(Calendar, SlotKeys)
{
    const std::pair<int, const char*> keys[] = {{0, "0000"},  {1, "0015"},  {3, "0045"}, {4, "0100"},
                                                {47, "1145"}, {94, "2330"}, {95, "2345"}};
    for (const auto& [slot, key] : keys) {
        EXPECT_EQ(TCalendarDay::slotKey(slot), key);
    }
}

TEST(Calendar_parser_numbers, SettingsSectionAloneFillsEverySlotWithTheDefault)
{
    TCalendar calendar;
    EXPECT_EQ(calendar.getValue(0, 0), -1);  // nothing read yet
    // The text has no day sections, yet reading it moves all slots from -1 (unread) to the default
    // profile 1.
    calendar.setCalendarIniText("[Settings]\r\nEnabled=-1\r\n");
    EXPECT_TRUE(calendar.isEnabled());
    EXPECT_EQ(countSlotsEqualTo(calendar, 1), 7 * 96);
    // An empty text is read like any other and does not keep the former state: the missing Enabled
    // key turns the calendar off again, and the slots are filled with the default.
    calendar.setCalendarIniText("");
    EXPECT_FALSE(calendar.isEnabled());
    EXPECT_EQ(countSlotsEqualTo(calendar, 1), 7 * 96);
}

TEST_F(CalendarText_numbers, IniTextRoundTrip)
{
    TCalendar source;
    readSlots(source, "0015=5\r\n2345=7\r\n");
    // Day 6 is Sunday and slot 95 is 23:45. Monday holds 7 under the same key, so the two days
    // would be seen to mix if a value went to the wrong section.
    source.setValue(6, 95, 9);
    source.setEnabled(true);
    const std::string text = plain(source.getCalendarIniText());
    // The 38 characters are 12 for the settings header, 12 for the Enabled line, 10 for the Monday
    // header and the 4 of the first key, line ends included.
    EXPECT_EQ(text.substr(0, 38), "[Settings]\r\nEnabled=-1\r\n[Monday]\r\n0000");
    EXPECT_NE(text.find("[Monday]\r\n0000=1\r\n0015=5\r\n0030=1\r\n"), std::string::npos);
    // Only Sunday can supply this line, because Monday's last slot is 7 and the other days hold 1.
    EXPECT_NE(text.find("2345=9\r\n"), std::string::npos);

    TCalendar copy;
    copy.setCalendarIniText(source.getCalendarIniText());
    EXPECT_TRUE(copy.isEnabled());
    EXPECT_EQ(copy.getValue(0, 1), 5);
    EXPECT_EQ(copy.getValue(0, 95), 7);
    EXPECT_EQ(copy.getValue(6, 95), 9);
    // Three slots were changed, two on Monday and one on Sunday, which leaves 672 - 3 = 669 at the
    // default.
    EXPECT_EQ(countSlotsEqualTo(copy, 1), 7 * 96 - 3);
    // Compares plain texts, so the test does not rely on two encipherings of one text being equal.
    EXPECT_EQ(plain(copy.getCalendarIniText()), text);
}

TEST(Calendar_parser_numbers, UnknownProfilesAndBadNumbersBecomeTheDefault)
{
    TCalendar calendar;
    // The list has to be set before the text is read for ids to be checked during the read. Of the
    // four keys, 5 is in the list and stays. The unknown 9, the text "abc" and the negative id
    // each become 1.
    calendar.setProfiles(profiles({{1, 0}, {5, 0}}));
    readSlots(calendar, "0000=5\r\n0015=9\r\n0030=abc\r\n0045=-1\r\n");
    EXPECT_EQ(calendar.getValue(0, 0), 5);
    EXPECT_EQ(calendar.getValue(0, 1), 1);
    EXPECT_EQ(calendar.getValue(0, 2), 1);
    EXPECT_EQ(calendar.getValue(0, 3), 1);

    TCalendar withoutList;
    readSlots(withoutList, "0015=9\r\n");
    EXPECT_EQ(withoutList.getValue(0, 1), 9);  // nothing to check against
}

TEST(Calendar_parser_numbers, ProfileColoursComeFromTheText)
{
    // The second and third colours start at 11 and 12, unlike the 99 and 98 in the text, so a
    // colour taken from a section that should be ignored would be noticed.
    auto list = profiles({{5, 0}, {6, 11}, {7, 12}});
    TCalendar calendar;
    calendar.setProfiles(list);
    // A section named after a profile is not enough to change it: profile6 has the id -1 and
    // profile7 has no id key, and both keep their colours. Only the section with a matching id is
    // applied.
    calendar.setCalendarIniText("[Settings]\r\nEnabled=0\r\n"
                                "[profile5]\r\nid=5\r\nname=Renamed\r\ncolor=255\r\n"
                                "[profile6]\r\nid=-1\r\ncolor=99\r\n"
                                "[profile7]\r\ncolor=98\r\n");
    EXPECT_EQ((*list)[0]->color(), 255);
    EXPECT_EQ((*list)[0]->name(), "P5");  // names are not read back
    EXPECT_EQ((*list)[1]->color(), 11);
    EXPECT_EQ((*list)[2]->color(), 12);
}

// Other threads read the profiles' colours under the list's read lock, so the calendar writes them
// under its write lock: it waits for a reader to finish.
TEST(Calendar, ColoursAreWrittenUnderTheProfilesWriteLock)
{
    auto list = profiles({{5, 0}});
    TCalendar calendar;
    calendar.setProfiles(list);
    // Taken before the writer starts, otherwise the write could be over before there is a reader
    // to wait for.
    list->lockRead();
    auto writer = std::async(std::launch::async,
                             [&calendar] { calendar.setCalendarIniText("[profile5]\r\nid=5\r\ncolor=255\r\n"); });
    // A timeout is the wanted result. A ready future would mean that the call returned although
    // the read lock was still held.
    EXPECT_EQ(writer.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout)
        << "the colour was written while a reader held the list";
    EXPECT_EQ((*list)[0]->color(), 0);
    // Has to come before writer.get(), which would otherwise wait for a thread that is itself
    // waiting for this lock.
    list->unlockRead();
    writer.get();
    list->lockRead();
    EXPECT_EQ((*list)[0]->color(), 255);
    list->unlockRead();
}

TEST_F(CalendarText_numbers, ProfilesAreWrittenAfterTheDays)
{
    auto list = profiles({{5, 255}});
    (*list)[0]->setName("Night");
    TCalendar calendar;
    calendar.setProfiles(list);
    const std::string text = plain(calendar.getCalendarIniText());
    // No text was read, so the days have no slots and the Sunday header is followed directly by
    // the first profile. The keys of a profile come in the order color, id, name.
    EXPECT_NE(text.find("[Sunday]\r\n[profile5]\r\ncolor=255\r\nid=5\r\nname=Night\r\n"), std::string::npos) << text;
}

TEST(Calendar, SlotAccessOutsideTheDay)
{
    TCalendar calendar;
    // Fills the slots first. Without this a -1 below could mean an unread calendar as well as an
    // index out of range.
    readSlots(calendar, "");
    EXPECT_EQ(calendar.getValue(0, 96), -1);
    EXPECT_EQ(calendar.getValue(0, -1), -1);
    EXPECT_EQ(calendar.getValue(7, 0), -1);
    EXPECT_EQ(calendar.getValue(-1, 0), -1);
    // Days run from 0 to 6 and slots from 0 to 95, and a write outside them is dropped. The count
    // over the whole week also shows that slot 96 of Monday does not spill into Tuesday.
    calendar.setValue(0, 96, 4);
    calendar.setValue(7, 0, 4);
    calendar.setValue(0, -1, 4);
    EXPECT_EQ(countSlotsEqualTo(calendar, 4), 0);
    calendar.setValue(3, 10, 4);
    EXPECT_EQ(calendar.getValue(3, 10), 4);
    EXPECT_EQ(calendar.day(3).slot(10), 4);
    EXPECT_EQ(calendar.day(3).name, "Thursday");
    // An unknown day gives back a day with index -1 instead of failing, so callers can test the
    // index.
    EXPECT_EQ(calendar.day(9).index, -1);
}

TEST(Calendar, ProfileAtPicksDayAndQuarterHour)
{
    TCalendar calendar;
    // With no slots the answer is 0, unlike getValue, which gives -1 for an unread slot.
    EXPECT_EQ(calendar.profileAt(calendarAt(2024, 6, 2, 23, 59)), 0);  // not read yet: no slots
    readSlots(calendar, "");
    calendar.setValue(6, 95, 66);  // Sunday 23:45
    calendar.setValue(0, 0, 10);  // Monday 00:00
    calendar.setValue(0, 1, 11);  // Monday 00:15
    calendar.setValue(5, 40, 55);  // Saturday 10:00
    // The slot is hour * 4 + minute / 15, rounded down: 23:59 gives 92 + 3 = 95. Likewise 00:14 is
    // still slot 0, 00:15 is slot 1, and 10:14 is slot 40. Days count from Monday as 0.
    EXPECT_EQ(calendar.profileAt(calendarAt(2024, 6, 2, 23, 59)), 66);  // a Sunday
    EXPECT_EQ(calendar.profileAt(calendarAt(2024, 6, 3, 0, 14)), 10);  // a Monday
    EXPECT_EQ(calendar.profileAt(calendarAt(2024, 6, 3, 0, 15)), 11);
    EXPECT_EQ(calendar.profileAt(calendarAt(2024, 6, 8, 10, 14)), 55);  // a Saturday
}

TEST(Calendar, ResetsAndReplacements)
{
    TCalendar calendar;
    readSlots(calendar, "0000=4\r\n0015=5\r\n0030=4\r\n");
    // Only slots holding 4 go back to the default, so the 5 between them stays.
    calendar.replaceProfile(4);
    EXPECT_EQ(calendar.getValue(0, 0), 1);
    EXPECT_EQ(calendar.getValue(0, 2), 1);
    EXPECT_EQ(calendar.getValue(0, 1), 5);
    // resetSelectedProfile works on the slots of the selected id. With 5 gone as well, nothing but
    // the default is left.
    calendar.setSelectedProfile(5);
    calendar.resetSelectedProfile();
    EXPECT_EQ(countSlotsEqualTo(calendar, 1), 7 * 96);
    // The id 8 is not the selected one, so clearing it shows that resetAll ignores the selection.
    calendar.setValue(2, 2, 8);
    calendar.resetAll();
    EXPECT_EQ(countSlotsEqualTo(calendar, 1), 7 * 96);
}

TEST(Calendar, SelectedProfileColour)
{
    TCalendar calendar;
    EXPECT_EQ(calendar.selectedProfileColor(), 2346434u);
    calendar.setProfiles(profiles({{5, 0x112233}}));
    calendar.setSelectedProfile(5);
    EXPECT_EQ(calendar.selectedProfileColor(), 0x112233u);
    // Selecting an id that the list lacks gives the same fallback colour as having no list at all.
    calendar.setSelectedProfile(6);
    EXPECT_EQ(calendar.selectedProfileColor(), 2346434u);
    EXPECT_EQ(calendar.profileCount(), 1);
}

TEST(Calendar, SetProfilesRules)
{
    TCalendar calendar;
    readSlots(calendar, "0000=4\r\n");
    calendar.setProfiles(profiles({{4, 0}}));
    EXPECT_EQ(calendar.getValue(0, 0), 4);
    // An empty list is still a list to check against: the id 4 is now unknown and its slot becomes
    // 1.
    calendar.setProfiles(profiles({}));
    EXPECT_EQ(calendar.getValue(0, 0), 1);
    EXPECT_EQ(calendar.profileCount(), 0);
    calendar.setSelectedProfile(9);
    // Taking the list away also puts the selection back to the default 1, whatever was selected
    // before.
    calendar.setProfiles(nullptr);
    EXPECT_EQ(calendar.getSelectedProfile(), 1);
    EXPECT_EQ(calendar.profileCount(), 0);
}

TEST(Calendar, ActiveOnlyWhenEnabled)
{
    TCalendar calendar;
    // A request to activate is ignored while the calendar is disabled, so the test asks again
    // after enabling it.
    calendar.setActive(true);
    EXPECT_FALSE(calendar.isActive());
    calendar.setEnabled(true);
    calendar.setActive(true);
    EXPECT_TRUE(calendar.isActive());
    calendar.setActive(false);
    EXPECT_FALSE(calendar.isActive());
}

TEST(Calendar_parser_numbers, FileRoundTrip)
{
    vexor::test::TempDir dir;
    const std::string path = dir.file("calendar.ini");
    TCalendar calendar;
    // The key 0100 is slot 4, the slot that is overwritten with 2 before the second save.
    readSlots(calendar, "0100=3\r\n");
    calendar.setEnabled(true);
    ASSERT_TRUE(calendar.saveToFile(path));
    EXPECT_TRUE(crypto::hasEncryptedPrefix(vexor::test::readFile(path)));
    // Saving again replaces the file whole.
    calendar.setValue(0, 4, 2);
    ASSERT_TRUE(calendar.saveToFile(path));

    TCalendar loaded;
    loaded.loadFromFile(path);
    EXPECT_EQ(loaded.getFileName(), path);
    EXPECT_TRUE(loaded.isEnabled());
    EXPECT_EQ(loaded.getValue(0, 4), 2);
    // One slot differs from the default, so 672 - 1 = 671 remain. A larger loss would point to a
    // truncated or mixed file.
    EXPECT_EQ(countSlotsEqualTo(loaded, 1), 7 * 96 - 1);

    // Saving does not create missing folders. It reports the failure through its result.
    EXPECT_FALSE(calendar.saveToFile(dir.file("missing/folder/calendar.ini")));
}

TEST(Calendar, CopiesTakeEveryFieldAndShareTheProfiles)
{
    TCalendar source;
    readSlots(source, "0000=4\r\n");
    // The list must contain id 4, since setProfiles would otherwise turn the slot set above into
    // the default.
    auto list = profiles({{4, 7}});
    source.setProfiles(list);
    source.setEnabled(true);
    source.setSelectedProfile(4);
    source.setExtraNumber(1.5f);
    source.setExtraText("extra");
    TCalendar copy(source);
    EXPECT_EQ(copy.getValue(0, 0), 4);
    // Compares the shared pointers themselves: the copy refers to the same list, not to an equal
    // one.
    EXPECT_EQ(copy.getProfiles(), list);
    EXPECT_EQ(copy.getSelectedProfile(), 4);
    EXPECT_FLOAT_EQ(copy.getExtraNumber(), 1.5f);
    EXPECT_EQ(copy.getExtraText(), "extra");
    TCalendar assigned;
    assigned = source;
    EXPECT_TRUE(assigned.isEnabled());
    EXPECT_EQ(assigned.getValue(0, 0), 4);
    // Slots, unlike the profile list, are copied by value, so a later change in the source does
    // not reach the assigned calendar.
    source.setValue(0, 0, 1);
    EXPECT_EQ(assigned.getValue(0, 0), 4);
}

TEST(Calendar, MovedFromDayIsEmpty)
{
    TCalendarDay day(2, "Wednesday");
    day.slotIds.assign(96, 3);
    TCalendarDay moved(std::move(day));
    EXPECT_EQ(moved.slot(95), 3);
    // A defaulted move would leave the number at 2, because moving an int only copies it. The day
    // resets it so that a moved-from day looks like an unknown one.
    EXPECT_EQ(day.index, -1);  // NOLINT(bugprone-use-after-move)
    EXPECT_TRUE(day.name.empty());  // NOLINT(bugprone-use-after-move)
    EXPECT_TRUE(day.slotIds.empty());
    // The 29 characters are 13 for the header and 8 for each of the two slot lines, line ends
    // included.
    EXPECT_EQ(moved.iniText().substr(0, 29), "[Wednesday]\r\n0000=3\r\n0015=3\r\n");
}

// Readers on several threads while the server link replaces the calendar: every day a reader sees is
// whole (no or 96 slots) and holds only ids of one of the two texts.
TEST(Calendar, ReadersSeeWholeDaysWhileTheCalendarIsReplaced)
{
    TCalendar calendar;
    // Built once before the threads start. It lists all 672 slots as 5, while the other text used
    // below leaves them all at 1.
    const std::string allFive = [] {
        std::string text = "[Settings]\r\nEnabled=-1\r\n";
        for (const char* day :
             {"[Monday]", "[Tuesday]", "[Wednesday]", "[Thursday]", "[Friday]", "[Saturday]", "[Sunday]"}) {
            text += std::string(day) + "\r\n";
            for (int slot = 0; slot < 96; ++slot) {
                text += TCalendarDay::slotKey(slot) + "=5\r\n";
            }
        }
        return text;
    }();
    std::atomic<bool> done{false};
    // Readers only count what they find wrong, and the total is judged once after they have been
    // joined.
    std::atomic<int> badReads{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 4; ++r) {
        readers.emplace_back([&calendar, &done, &badReads, r] {
            while (!done) {
                // Works on a copy of its own, so the size and the ids checked below belong to one
                // moment even if the calendar is replaced meanwhile.
                const TCalendarDay day = calendar.day(r);
                if (!day.slotIds.empty() && day.slotIds.size() != 96) {
                    ++badReads;
                }
                for (int32_t id : day.slotIds) {
                    if (id != 1 && id != 5) {
                        ++badReads;
                    }
                }
                // The readers r = 0 to 3 copy days 0 to 3 and read single slots of days 3 to 6,
                // which covers the week between them. The value -1 is allowed because a reader may
                // run before the first text is read.
                const int32_t value = calendar.getValue(r + 3, 50);
                if (value != -1 && value != 1 && value != 5) {
                    ++badReads;
                }
            }
        });
    }
    for (int i = 0; i < 200; ++i) {
        calendar.setCalendarIniText(i % 2 == 0 ? allFive : "[Settings]\r\nEnabled=0\r\n");
        // Writes the id that the text just read does not hold, 1 after the fives and 5 after the
        // ones, so single writes are mixed in without adding a third id.
        calendar.setValue(i % 7, i % 96, i % 2 == 0 ? 1 : 5);
    }
    // Has to be set before the joins, as the readers loop until they see it.
    done = true;
    for (std::thread& reader : readers) {
        reader.join();
    }
    EXPECT_EQ(badReads.load(), 0);
}
