// The client device list: contents, current item, lookups, locations, filters, sorts and deep copies.
#include "common/model/devices/device_settings_list.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

using vms_common::kova_core::TDeviceSettings;
using vms_common::kova_core_client::TDeviceSettingsList;

namespace {

// Checks the client device list through small lists built in the tests: the current item, lookups,
// location and type filters, sorts, copies, comparison and locking. Records come from the helper
// below, which allocates them with new; a list whose first constructor argument is true takes them
// over, so the tests do not delete them. The second argument decides whether the list has a lock.
// The sort direction is shared by the whole process, so the fixture resets it around its tests.
// Orders are checked by reading names or ids back by position.
TDeviceSettings* device(int id, const std::string& name, const std::string& address = std::string(),
                        const std::string& location = std::string(), const std::string& type = "Unknown",
                        uint64_t serverId = 1)
{
    // The record leaves as a raw pointer, so the caller has to hand it to an owning list; nothing
    // in this helper frees it.
    auto* record = new TDeviceSettings();
    record->serverId = serverId;
    record->id->setValue(id);
    record->CameraName->setText(name);
    record->CameraAddress->setText(address);
    record->LocationName->setText(location);
    record->CameraType->setText(type);
    // The uid follows the id, 8 giving "uid-8", so records that share an id also share a uid, even
    // on different servers.
    record->CameraUid->setText("uid-" + std::to_string(id));
    return record;
}

std::vector<std::string> namesOf(TDeviceSettingsList& list)
{
    // The names come back in list order, so comparing whole vectors checks order and count
    // together.
    return list.getNames().lines;
}

std::vector<int> idsOf(const TDeviceSettingsList& list)
{
    std::vector<int> ids;
    // Walking by position rather than by lookup gives the ids in the current order and shows a
    // repeated id as often as it occurs.
    for (int i = 0; i < list.count(); ++i) {
        ids.push_back(list.get(i)->id->getValue());
    }
    return ids;
}

// The sort direction is process-wide: every test that sorts starts from ascending.
class DeviceList : public ::testing::Test {
protected:
    void SetUp() override { TDeviceSettingsList::sortAscending = true; }
    // Reset again on the way out, because some tests end with a descending sort and a later test
    // in the same process would inherit that direction.
    void TearDown() override { TDeviceSettingsList::sortAscending = true; }
};

}  // namespace

TEST_F(DeviceList, AddKeepsOrderAndMakesCurrent)
{
    TDeviceSettingsList list(true, false);
    // With nothing selected the getters answer in their own terms: -1 for the id and the index, 0
    // for the server id.
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(list.currentId(), -1);
    EXPECT_EQ(list.currentServerId(), 0u);
    EXPECT_EQ(list.currentIndex(), -1);
    list.add(device(3, "Zulu"));
    list.add(device(1, "Alpha"));
    list.add(device(2, "Mike"));
    EXPECT_EQ(namesOf(list), (std::vector<std::string>{"Zulu", "Alpha", "Mike"}));
    // Adding also selects: after ids 3, 1 and 2 the current id is 2, at index 2.
    EXPECT_EQ(list.currentId(), 2);
    EXPECT_EQ(list.currentIndex(), 2);
    EXPECT_EQ(list.currentUid(), "uid-2");
    // Positions run from 0 to count - 1, so with three records both 3 and -1 give null.
    EXPECT_EQ(list.get(3), nullptr);
    EXPECT_EQ(list.get(-1), nullptr);
    // An index past the end is not clamped to the last record; it leaves no current item until a
    // valid index is set.
    list.setCurrentIndex(5);
    EXPECT_EQ(list.current(), nullptr);
    list.setCurrentIndex(0);
    EXPECT_EQ(list.currentId(), 3);
}

TEST_F(DeviceList, RemoveChoosesTheNextCurrent)
{
    TDeviceSettingsList list(true, false);
    list.add(device(1, "A"));
    list.add(device(2, "B"));
    list.add(device(3, "C"));
    // Removing a pointer that the list does not hold must change nothing. This record lives on the
    // stack, so an owning list that deleted it would corrupt the test.
    TDeviceSettings stranger;
    list.remove(&stranger);
    EXPECT_EQ(list.count(), 3);

    // C is current, having been added last. Once B goes, C stands at index 1 and is current; once
    // C goes nothing follows it, so the choice falls back to A; removing A leaves no selection.
    list.remove(list.get(1));
    EXPECT_EQ(list.currentId(), 3);
    list.remove(list.get(1));
    EXPECT_EQ(list.currentId(), 1);
    list.remove(list.get(0));
    EXPECT_EQ(list.current(), nullptr);
    EXPECT_TRUE(list.isEmpty());
}

TEST_F(DeviceList, NonOwningListLeavesRecordsAlive)
{
    TDeviceSettings record;
    {
        // The one stack record goes through remove, clear and the list's destruction, the three
        // points at which an owning list would free it.
        TDeviceSettingsList view(false, false);
        view.add(&record);
        view.remove(&record);
        view.add(&record);
        view.clear();
        view.add(&record);
    }
    // Using the record after the view has gone is the real check, since a freed record would make
    // this an access to dead memory.
    record.CameraName->setText("still here");
    EXPECT_EQ(record.getDisplayName(), "still here");
}

TEST_F(DeviceList, Lookups)
{
    TDeviceSettingsList list(true, false);
    // Id 7 exists on servers 1 and 2, so only server and id together name one record: find(2, 7)
    // gives "Gate", while findById(7) takes the first in list order, the one on server 1.
    list.add(device(7, "", "10.0.0.7", "", "Unknown", 1));
    list.add(device(7, "Gate", "10.0.0.8", "", "Unknown", 2));
    list.add(device(8, "Yard", "10.0.0.9", "", "Unknown", 2));
    EXPECT_EQ(list.find(2, 7)->CameraName->getText(), "Gate");
    EXPECT_EQ(list.indexOf(2, 8), 2);
    EXPECT_EQ(list.indexOf(3, 8), -1);
    EXPECT_EQ(list.find(3, 8), nullptr);
    EXPECT_EQ(list.findById(7)->serverId, 1u);
    EXPECT_EQ(list.findByUid("uid-8")->id->getValue(), 8);
    EXPECT_EQ(list.findByUid("UID-8"), nullptr);
    // Record 0 has no name and shows its address instead, so a search by name finds it under that
    // address.
    EXPECT_EQ(list.findByName("10.0.0.7"), list.get(0));
    EXPECT_EQ(list.findByAddress("10.0.0.9"), list.get(2));
    EXPECT_EQ(list.getName(2, 7), "Gate");
    EXPECT_EQ(list.getName(1, 7), "10.0.0.7");
    EXPECT_EQ(list.getName(5, 7), "");
    EXPECT_EQ(list.indexOfItem(list.get(1)), 1);

    // displayNameOf names the first record of that server and id, even when its display name is empty.
    EXPECT_EQ(list.displayNameOf(2, 7), "Gate");
    EXPECT_EQ(list.displayNameOf(1, 7), "10.0.0.7");
    EXPECT_EQ(list.displayNameOf(5, 7), "");
    // Both new records have server 3 and id 9, the first with neither name nor address.
    // displayNameOf stops at that first one and gives empty text, while getName goes on to
    // "Later".
    list.add(device(9, "", "", "", "Unknown", 3));
    list.add(device(9, "Later", "", "", "Unknown", 3));
    EXPECT_EQ(list.displayNameOf(3, 9), "");
    EXPECT_EQ(list.getName(3, 9), "Later");
}

// The id lookup answers as a walk through the list in its current order would, whatever changed since:
// records added, removed, sorted, copied, or an id changed in place.
TEST_F(DeviceList, FindByIdFollowsEveryChangeOfTheList)
{
    TDeviceSettingsList list(true, false);
    list.add(device(5, "Echo", "", "", "Unknown", 1));
    list.add(device(2, "Bravo", "", "", "Unknown", 1));
    list.add(device(5, "Alpha", "", "", "Unknown", 2));
    // Two records of one id: the first in list order.
    EXPECT_EQ(list.findById(5)->CameraName->getText(), "Echo");
    // The sort puts Alpha before Bravo and Echo, so the first record with id 5 changes from Echo
    // to Alpha. A lookup that remembered positions from before the sort would still answer Echo.
    list.sortByName(true);
    EXPECT_EQ(list.findById(5)->CameraName->getText(), "Alpha");
    // Removing the first holder of id 5 has to uncover the second. An index with room for one
    // record per id must be rebuilt here, or the id would seem to have vanished.
    list.remove(list.findById(5));
    EXPECT_EQ(list.findById(5)->CameraName->getText(), "Echo");
    list.remove(list.findById(5));
    EXPECT_EQ(list.findById(5), nullptr);
    ASSERT_NE(list.findById(2), nullptr);

    // An id written into a record after it joined the list.
    TDeviceSettings* renumbered = list.findById(2);
    // The record is changed directly, without a call to the list, so the lookup must notice by
    // itself: 9 is found at once, and 2 misses until Charlie joins with that id.
    renumbered->id->setValue(9);
    EXPECT_EQ(list.findById(9), renumbered);
    EXPECT_EQ(list.findById(2), nullptr);
    list.add(device(2, "Charlie"));
    EXPECT_EQ(list.findById(2)->CameraName->getText(), "Charlie");

    TDeviceSettingsList copy(true, false);
    copy.copyFrom(list);
    ASSERT_NE(copy.findById(9), nullptr);
    // The copy holds records of its own: the same id and name, but another object than the
    // source's.
    EXPECT_NE(copy.findById(9), renumbered);
    EXPECT_EQ(copy.findById(9)->CameraName->getText(), "Bravo");
    // A caller's own comparison moves records just as the named sorts do, so the id lookup has to
    // follow it too. After clear it must not return a record that was freed.
    copy.sort([](const TDeviceSettings* a, const TDeviceSettings* b) { return a->id->getValue() > b->id->getValue(); });
    EXPECT_EQ(copy.findById(2)->CameraName->getText(), "Charlie");
    copy.clear();
    EXPECT_EQ(copy.findById(2), nullptr);
}

TEST_F(DeviceList, LocationsAndFilters)
{
    TDeviceSettingsList list(true, false);
    list.add(device(1, "one", "", "B", "Axis"));
    list.add(device(2, "two", "", "A", "Kova"));
    list.add(device(3, "three", "", "A", "axis"));
    list.add(device(4, "four", "", "", "Axis"));
    // Each location appears once, in order, behind an entry for all of them; the record without a
    // location adds no line. So location index 0 means no filter, 1 is A and 2 is B.
    EXPECT_EQ(list.getLocations().lines, (std::vector<std::string>{"All locations", "A", "B"}));

    EXPECT_EQ(list.getFilteredNames(0, 0).lines, (std::vector<std::string>{"one", "two", "three", "four"}));
    EXPECT_EQ(list.getFilteredNames(1, 0).lines, (std::vector<std::string>{"two", "three"}));
    // The second index picks a type from the camera type list, where 4 is Axis; 0 lets every type
    // through. "three" was given as "axis" and still matches, because setting a choice stores the
    // list's spelling.
    EXPECT_EQ(list.getFilteredNames(0, 4).lines, (std::vector<std::string>{"one", "three", "four"}));
    EXPECT_EQ(list.getFilteredNames(1, 4).lines, (std::vector<std::string>{"three"}));
    // A location index outside the list selects the records without a location.
    EXPECT_EQ(list.getFilteredNames(9, 0).lines, (std::vector<std::string>{"four"}));

    EXPECT_EQ(list.filteredList(2, 0).size(), 1u);
    // Filtered positions count the matches alone: location A holds "two" and "three", so position
    // 1 is id 3 and position 2 is past the end.
    EXPECT_EQ(list.filteredItem(1, 1, 0)->id->getValue(), 3);
    EXPECT_EQ(list.filteredItem(2, 1, 0), nullptr);
    EXPECT_EQ(list.filteredIndexOf(list.get(2), 1, 0), 1);
    EXPECT_EQ(list.filteredIndexOf(list.get(0), 1, 0), -1);
    // "three" is item 2 of all records and item 1 of location A.
    EXPECT_EQ(list.mapFilteredIndex(2, 0, 1, 0), 1);
    // The result is -1 in two cases: the record found is not in the target filter, as item 0 is in
    // location B, or the position does not exist in the source filter, as 7 does not among four
    // records.
    EXPECT_EQ(list.mapFilteredIndex(0, 0, 1, 0), -1);
    EXPECT_EQ(list.mapFilteredIndex(7, 0, 1, 0), -1);
}

TEST_F(DeviceList, Sorts)
{
    TDeviceSettingsList list(true, false);
    list.add(device(3, "Cam 10", "10.0.0.10", "", "axis"));
    list.add(device(1, "Cam 2", "10.0.0.2", "", "Acti"));
    list.add(device(2, "cam 3", "camera.local", "", "Hikvision"));
    list.add(device(4, "Cam 1", "9.255.255.255", "", "Bosch"));

    list.sortByName(true);
    // Names compare without case and with runs of digits as numbers. Plain character order would
    // put "Cam 10" before "Cam 2" and "cam 3" behind every capital.
    EXPECT_EQ(namesOf(list), (std::vector<std::string>{"Cam 1", "Cam 2", "cam 3", "Cam 10"}));
    EXPECT_EQ(list.sortMode(), TDeviceSettingsList::sortByNameMode);
    list.sortByAddress(true);
    EXPECT_EQ(idsOf(list), (std::vector<int>{4, 1, 3, 2}));
    list.sortByAddress(false);
    EXPECT_EQ(idsOf(list), (std::vector<int>{2, 3, 1, 4}));
    EXPECT_FALSE(TDeviceSettingsList::sortAscending);
    list.sortByType(true);
    EXPECT_EQ(idsOf(list), (std::vector<int>{1, 3, 4, 2}));
    list.sortById(false);
    EXPECT_EQ(idsOf(list), (std::vector<int>{4, 3, 2, 1}));
    list.sort([](const TDeviceSettings* a, const TDeviceSettings* b) {
        return a->CameraName->getText().size() < b->CameraName->getText().size();
    });
    // Sorting with a caller's comparison leaves the mode and direction of the last named sort in
    // place, here by id and descending.
    EXPECT_EQ(list.sortMode(), TDeviceSettingsList::sortByIdMode);
    EXPECT_FALSE(TDeviceSettingsList::sortAscending);
}

// A list sorted and then appended to is sorted whole again: the appended records land among the others,
// in either direction, whether the head was sorted that way or not; alike when the appended records' display
// names are given rather than read (as the merged list gets them from where its copies were made).
TEST_F(DeviceList, SortingAgainAfterAppendingPlacesTheNewRecordsAmongTheOld)
{
    // A row describes how the four head records were sorted before the append and how the whole
    // list is sorted afterwards; firstAscending counts only where sortFirst is set.
    struct Case {
        const char* name;
        bool sortFirst;
        bool firstAscending;
        bool ascending;
        std::vector<std::string> appended;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"appended among",
         true,
         true,
         true,
         {"Cam 15", "Cam 0", "Cam 2"},
         {"Cam 0", "Cam 1", "Cam 2", "Cam 2", "cam 3", "Cam 10", "Cam 15"}},
        {"appended all after",
         true,
         true,
         true,
         {"Cam 20", "Cam 11"},
         {"Cam 1", "Cam 2", "cam 3", "Cam 10", "Cam 11", "Cam 20"}},
        {"descending",
         true,
         false,
         false,
         {"Cam 15", "Cam 0"},
         {"Cam 15", "Cam 10", "cam 3", "Cam 2", "Cam 1", "Cam 0"}},
        {"head never sorted", false, true, true, {"Cam 0"}, {"Cam 0", "Cam 1", "Cam 2", "cam 3", "Cam 10"}},
        {"head sorted the other way", true, true, false, {"Cam 5"}, {"Cam 10", "Cam 5", "cam 3", "Cam 2", "Cam 1"}},
        {"nothing appended", true, true, true, {}, {"Cam 1", "Cam 2", "cam 3", "Cam 10"}},
    };
    for (const Case& test : cases) {
        // Each row runs once with the appended names read from the records and once with them
        // passed in, and both runs must end in the same order.
        for (const bool given : {false, true}) {
            SCOPED_TRACE(std::string(test.name) + (given ? ", names given" : ""));
            TDeviceSettingsList list(true, false);
            list.add(device(3, "Cam 10"));
            list.add(device(1, "Cam 2"));
            list.add(device(2, "cam 3"));
            list.add(device(4, "Cam 1"));
            if (test.sortFirst) {
                list.sortByName(test.firstAscending);
            }
            // Appended ids start at 10, clear of the head's 1 to 4.
            int id = 10;
            for (const std::string& name : test.appended) {
                list.add(device(id++, name));
            }
            if (given) {
                // Passed names belong to the last records in the order these were appended, so the
                // vector that was just added fits as it stands; where nothing was appended it is
                // empty.
                list.sortByName(test.ascending, test.appended);
            } else {
                list.sortByName(test.ascending);
            }
            EXPECT_EQ(namesOf(list), test.expected);
            // The count guards against a merge of head and tail that drops or doubles a record,
            // such as one of the two named "Cam 2".
            EXPECT_EQ(list.count(), static_cast<int32_t>(test.expected.size()));
            EXPECT_EQ(list.sortMode(), TDeviceSettingsList::sortByNameMode);
            EXPECT_EQ(TDeviceSettingsList::sortAscending.load(), test.ascending);
        }
    }
}

// The names given for a sort by name are those of the last records; more names than records are not used,
// and the records' own names decide.
TEST_F(DeviceList, SortingByNameWithMoreNamesGivenThanRecordsReadsTheRecords)
{
    TDeviceSettingsList list(true, false);
    list.add(device(1, "Cam 2"));
    list.add(device(2, "Cam 1"));
    list.sortByName(true, {"Zulu", "Alpha", "Mike"});
    EXPECT_EQ(namesOf(list), (std::vector<std::string>{"Cam 1", "Cam 2"}));
    // As many names as records (now "Cam 1", "Cam 2"): the given names decide the order.
    list.sortByName(true, {"Zulu", "Alpha"});
    // "Zulu" goes to the first record, "Cam 1" with id 2, and "Alpha" to "Cam 2" with id 1, so the
    // ids come out as 1, 2. The records' own names would give 2, 1.
    EXPECT_EQ(idsOf(list), (std::vector<int>{1, 2}));
}

TEST_F(DeviceList, CopyFromSortsAndReselectsTheCurrentId)
{
    TDeviceSettingsList source(true, true);
    source.add(device(5, "Echo"));
    source.add(device(9, "Bravo"));
    source.add(device(7, "Delta"));
    source.add(device(0, "Alpha"));

    TDeviceSettingsList client(true, true);
    client.add(device(7, "old"));
    client.copyFrom(source);
    EXPECT_EQ(namesOf(client), (std::vector<std::string>{"Alpha", "Bravo", "Delta", "Echo"}));
    // The selection follows the id, not the position or the object: the old record 7 is gone, and
    // the copy of Delta with the same id is current.
    EXPECT_EQ(client.currentId(), 7);
    EXPECT_NE(client.current(), source.get(2));
    EXPECT_FALSE(client.equals(source));  // other order
    EXPECT_EQ(client.get(0)->CameraUid->getText(), "uid-0");

    // Current id 0: the record with the largest id.
    client.setCurrentIndex(0);
    client.copyFrom(source);
    EXPECT_EQ(client.currentId(), 9);

    // No current record: none afterwards.
    client.setCurrentIndex(-1);
    client.copyFrom(source);
    EXPECT_EQ(client.current(), nullptr);

    // The direction of the last sort anywhere applies.
    TDeviceSettingsList other(true, false);
    // Sorting an empty, unrelated list is enough to change the shared direction, and the next copy
    // into client comes out descending.
    other.sortById(false);
    client.copyFrom(source);
    EXPECT_EQ(namesOf(client), (std::vector<std::string>{"Echo", "Delta", "Bravo", "Alpha"}));
}

TEST_F(DeviceList, Equality)
{
    TDeviceSettingsList a(true, false);
    TDeviceSettingsList b(true, false);
    a.add(device(1, "one"));
    b.add(device(1, "one"));
    EXPECT_TRUE(a.equals(b));
    // The records are equal, but the current ones are different objects. The view below holds a's
    // own record and passes, so this comparison wants the same current object, not just equal
    // contents.
    EXPECT_FALSE(a.equalsWithCurrent(b));
    TDeviceSettingsList view(false, false);
    view.add(a.get(0));
    EXPECT_TRUE(a.equalsWithCurrent(view));
    b.get(0)->CameraName->setText("changed");
    EXPECT_FALSE(a.equals(b));
    b.add(device(2, "two"));
    EXPECT_FALSE(a.equals(b));
}

TEST_F(DeviceList, LockingIsUpToTheUsers)
{
    using namespace std::chrono_literals;
    // Without a lock the calls do nothing: another thread's writer is never held up.
    TDeviceSettingsList plain(true, false);
    EXPECT_FALSE(plain.isThreadSafe());
    plain.lock();
    auto otherWriter = std::async(std::launch::async, [&plain] {
        plain.lock();
        plain.unlock();
    });
    // A plain expectation lets the test go on to the unlock when it fails. Leaving early with a
    // lock held would hang, because the future's destructor waits for its task.
    EXPECT_EQ(otherWriter.wait_for(10s), std::future_status::ready);
    plain.unlock();

    // With one, readers share it and a writer waits for them.
    TDeviceSettingsList shared(true, true);
    EXPECT_TRUE(shared.isThreadSafe());
    shared.lockShared();
    auto reader = std::async(std::launch::async, [&shared] {
        shared.lockShared();
        shared.unlockShared();
    });
    EXPECT_EQ(reader.wait_for(10s), std::future_status::ready);
    auto writer = std::async(std::launch::async, [&] {
        shared.lock();
        shared.add(device(1, "one"));
        shared.unlock();
    });
    // The timeout is the passing result, so the short wait is spent in full on every good run; the
    // ten-second waits end as soon as their task does.
    EXPECT_EQ(writer.wait_for(200ms), std::future_status::timeout) << "a writer got in beside a reader";
    EXPECT_EQ(shared.count(), 0);
    // The shared lock must go before writer.get(): get waits for the writer, and the writer waits
    // for this lock.
    shared.unlockShared();
    writer.get();
    shared.lockShared();
    EXPECT_EQ(shared.count(), 1);
    shared.unlockShared();
}
