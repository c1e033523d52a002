/*
 * These tests exercise a list of shared signal pointers kept in descending order of timestamp,
 * together with its two lookups and its size limit. A small factory makes signals whose time,
 * value, device, server and kind can be changed one at a time, so a failed lookup points at a
 * single field. Signals enter through insertSorted, and the tests then read the order back by
 * iteration or index. The limit is applied by a separate call to trim, so until that call a list
 * may hold more than a thousand entries.
 */
#include "common/macros/signals/signal_gui_list.h"

#include "common/macros/signals/macro_signal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

using vms_common::kova_core::TKovaSignalGUIList;
using vms_common::kova_core::TSignal;

std::shared_ptr<TSignal> makeGuiSignal(double timestamp, const std::string& value = "on", int32_t device = 4,
                                       uint64_t server = 77, const std::string& kind = "Motion")
{
    auto signal = std::make_shared<TSignal>(kind);
    signal->timestamp = timestamp;
    signal->setServerId(server);
    signal->setDeviceId(device);
    signal->setValue(value);
    return signal;
}

std::vector<double> timesOf(const TKovaSignalGUIList& list)
{
    std::vector<double> times;
    for (const auto& signal : list) {
        times.push_back(signal->timestamp);
    }
    return times;
}

TEST(TKovaSignalGUIList, KeepsNewestFirstAndEqualTimesNewestInsertionFirst)
{
    TKovaSignalGUIList list;
    auto five = makeGuiSignal(5);
    auto nine = makeGuiSignal(9);
    auto firstSeven = makeGuiSignal(7);
    list.insertSorted(five);
    list.insertSorted(nine);
    list.insertSorted(firstSeven);
    EXPECT_EQ(timesOf(list), (std::vector<double>{9, 7, 5}));

    auto secondSeven = makeGuiSignal(7);
    list.insertSorted(secondSeven);
    ASSERT_EQ(list.size(), 4u);
    // The later of two equal times goes in front of the earlier one, so the times read 9, 7, 7, 5
    // with the second 7 at index 1.
    EXPECT_EQ(list[1], secondSeven);
    EXPECT_EQ(list[2], firstSeven);

    auto oldest = makeGuiSignal(1);
    list.insertSorted(oldest);
    EXPECT_EQ(list.back(), oldest);
    auto newest = makeGuiSignal(10);
    list.insertSorted(newest);
    EXPECT_EQ(list.front(), newest);
    EXPECT_EQ(timesOf(list), (std::vector<double>{10, 9, 7, 7, 5, 1}));
}

TEST(TKovaSignalGUIList, StaysSortedUnderRandomInsertions)
{
    TKovaSignalGUIList list;
    uint32_t state = 12345;
    for (int i = 0; i < 2000; ++i) {
        state = state * 1103515245u + 12345u;
        // The fixed seed makes the sequence repeatable. The remainder keeps times within 0 to 49,
        // so 2000 insertions must produce many ties.
        list.insertSorted(makeGuiSignal(double((state >> 16) % 50)));
    }
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end(),
                               [](const auto& a, const auto& b) { return a->timestamp > b->timestamp; }));
}

TEST(TKovaSignalGUIList, ContainsEqualComparesServerDeviceTextAndValue)
{
    TKovaSignalGUIList list;
    EXPECT_FALSE(list.containsEqual(*makeGuiSignal(7)));
    list.insertSorted(makeGuiSignal(7, "on"));
    list.insertSorted(makeGuiSignal(7, "x", 5));
    list.insertSorted(makeGuiSignal(7, "y", 4, 78));
    list.insertSorted(makeGuiSignal(8));
    list.insertSorted(makeGuiSignal(6));

    // This entry went in first of the three at time 7 and so stands last among them. The search
    // has to go through the whole run of equal times.
    EXPECT_TRUE(list.containsEqual(*makeGuiSignal(7, "on")));  // the first of three with that time
    EXPECT_FALSE(list.containsEqual(*makeGuiSignal(7, "off")));
    EXPECT_FALSE(list.containsEqual(*makeGuiSignal(7, "on", 5)));
    EXPECT_FALSE(list.containsEqual(*makeGuiSignal(7, "on", 4, 78)));
    EXPECT_FALSE(list.containsEqual(*makeGuiSignal(7, "on", 4, 77, "Input")));
    EXPECT_FALSE(list.containsEqual(*makeGuiSignal(7.5, "on")));
    EXPECT_FALSE(list.containsEqual(*makeGuiSignal(1, "on")));
    // NaN compares unequal to every number, itself included, so no entry can match it.
    EXPECT_FALSE(list.containsEqual(*makeGuiSignal(std::nan(""), "on")));
}

TEST(TKovaSignalGUIList, ContainsLooksForTheSameObject)
{
    TKovaSignalGUIList list;
    auto signal = makeGuiSignal(3);
    list.insertSorted(signal);
    EXPECT_TRUE(list.contains(signal));
    // The copy has the same contents but another address, and contains compares identity.
    EXPECT_FALSE(list.contains(std::make_shared<TSignal>(*signal)));
    EXPECT_FALSE(list.contains(nullptr));
}

TEST(TKovaSignalGUIList, TrimKeepsTheThousandNewestAndReleasesTheRest)
{
    TKovaSignalGUIList list;
    std::weak_ptr<TSignal> oldest;
    for (int i = 0; i < 1005; ++i) {
        auto signal = makeGuiSignal(double(i));
        if (i == 0) {
            // A weak pointer leaves ownership to the list. The local shared pointer ends with its
            // iteration, so expiry after trim shows that the list let go.
            oldest = signal;
        }
        list.insertSorted(signal);
    }
    list.trim();
    ASSERT_EQ(list.size(), 1000u);
    // Times 0 to 1004 went in, so dropping the five oldest leaves 1004 down to 5.
    EXPECT_EQ(list.front()->timestamp, 1004);
    EXPECT_EQ(list.back()->timestamp, 5);
    EXPECT_TRUE(oldest.expired());

    list.trim();
    EXPECT_EQ(list.size(), 1000u);
    list.pop_back();
    list.trim();
    EXPECT_EQ(list.size(), 999u);
}

}  // namespace
