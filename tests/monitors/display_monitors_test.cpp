// The display enumeration's collector and the monitors' order: tables of cases, and the enumeration over
// the screens Qt reports.
#include "client/monitors/display_monitors.h"
#include "client/monitors/kova_monitor.h"
#include "tests/mainwindow/mainwindow_test_support.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {

// The collector and the enumeration take an integer as their last argument. The list's address
// travels in it, so the list has to outlive each call made with the value.
intptr_t dataOf(DisplayMonitorList& list)
{
    return reinterpret_cast<intptr_t>(&list);
}

// Exact match on all four edges, so two rectangles of equal size at different places differ: {0,
// 0, 1920, 1080} against {1920, 0, 3840, 1080}.
bool sameRect(const DisplayRect& a, const DisplayRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Distinct handles the collector stores without looking at them.
std::vector<int> handleTargets(size_t count)
{
    // The address of each element serves as one handle, so the vector must not grow or be moved
    // from while handles are compared. A count of 0 gives no handle at all.
    return std::vector<int>(count, 0);
}

struct CollectCase {
    const char* name;
    // How often the collector is called; it may be more than the list can hold.
    int monitors;
    // What the list must hold afterwards: the number of calls, but at most 16.
    int expectedCount;
    // The result of each call, in order.
    std::vector<int> results;
};

class DisplayCollect : public ::testing::TestWithParam<CollectCase> {};

TEST_P(DisplayCollect, StoresUpToSixteenAndThenEndsTheEnumeration)
{
    const CollectCase& c = GetParam();
    // The empty braces matter: the count has to start at 0, and the entries left unfilled are
    // compared with null further down.
    DisplayMonitorList list{};
    std::vector<int> targets = handleTargets(static_cast<size_t>(c.monitors));
    std::vector<int> results;
    for (int i = 0; i < c.monitors; ++i) {
        // The screens stand side by side, so each index has its own rectangle: index 2 spans 3840
        // to 5760. An entry stored in the wrong slot would show.
        const DisplayRect rect = displayRectOf(i * 1920, 0, 1920, 1080);
        // The loop goes on after a 0, where an enumeration would stop, so repeated calls on a full
        // list are covered too. With 20 monitors, the last four calls each return 0 and the count
        // stays 16.
        results.push_back(collectDisplayMonitor(&targets[static_cast<size_t>(i)], nullptr, &rect, dataOf(list)));
    }
    EXPECT_EQ(results, c.results);
    EXPECT_EQ(list.count, c.expectedCount);
    // Runs over the whole capacity and not just the count, so a write behind the last counted
    // entry is noticed.
    for (int i = 0; i < DisplayMonitorList::kCapacity; ++i) {
        const DisplayMonitorEntry& entry = list.entries[static_cast<size_t>(i)];
        if (i < c.expectedCount) {
            EXPECT_EQ(entry.monitor, &targets[static_cast<size_t>(i)]) << i;
            EXPECT_TRUE(sameRect(entry.rect, displayRectOf(i * 1920, 0, 1920, 1080))) << i;
        } else {
            // Entries not filled stay zero.
            EXPECT_EQ(entry.monitor, nullptr) << i;
            EXPECT_TRUE(sameRect(entry.rect, DisplayRect{})) << i;
        }
    }
}

std::vector<int> ones(int count)
{
    return std::vector<int>(static_cast<size_t>(count), 1);
}

// The expected answers for a list that runs full: onesThenZeros(16, 4) is sixteen 1s, which ask
// for the next monitor, then four 0s, which end the enumeration.
std::vector<int> onesThenZeros(int onesCount, int zeros)
{
    std::vector<int> all = ones(onesCount);
    all.insert(all.end(), static_cast<size_t>(zeros), 0);
    return all;
}

// The counts meet the capacity from both sides. The sixteenth call fills the last slot and still
// returns 1; the seventeenth finds no room and is the first to return 0.
INSTANTIATE_TEST_SUITE_P(Counts, DisplayCollect,
                         ::testing::Values(CollectCase{"None", 0, 0, {}}, CollectCase{"One", 1, 1, ones(1)},
                                           CollectCase{"Two", 2, 2, ones(2)}, CollectCase{"Sixteen", 16, 16, ones(16)},
                                           CollectCase{"Seventeen", 17, 16, onesThenZeros(16, 1)},
                                           CollectCase{"Twenty", 20, 16, onesThenZeros(16, 4)}),
                         [](const ::testing::TestParamInfo<CollectCase>& info) { return info.param.name; });

TEST(DisplayCollectRect, NegativeCornersLeftOfAndAboveThePrimaryScreenAreKept)
{
    DisplayMonitorList list{};
    int left = 0;
    int above = 0;
    // The right edge is left plus width: -1280 + 1280 = 0, where the primary screen begins. The
    // second rectangle does the same vertically with -1080 + 1080.
    const DisplayRect leftRect = displayRectOf(-1280, 0, 1280, 1024);
    const DisplayRect aboveRect = displayRectOf(0, -1080, 1920, 1080);
    // Fatal checks, because the entries read below mean something only if both calls stored
    // theirs.
    ASSERT_EQ(collectDisplayMonitor(&left, nullptr, &leftRect, dataOf(list)), 1);
    ASSERT_EQ(collectDisplayMonitor(&above, nullptr, &aboveRect, dataOf(list)), 1);
    EXPECT_EQ(list.entries[0].rect.left, -1280);
    EXPECT_EQ(list.entries[0].rect.right, 0);
    EXPECT_EQ(list.entries[1].rect.top, -1080);
    EXPECT_EQ(list.entries[1].rect.bottom, 0);
}

// The far edges are exclusive: 1280 + 1920 = 3200 and 16 + 1080 = 1096. Width is therefore right
// minus left, with nothing to add.
TEST(DisplayRectOf, RightAndBottomLieJustOutsideTheScreen)
{
    const DisplayRect rect = displayRectOf(1280, 16, 1920, 1080);
    EXPECT_TRUE(sameRect(rect, DisplayRect{1280, 16, 3200, 1096}));
}

// ---- The order of monitors

std::unique_ptr<TKovaMonitor> monitorOf(int kind, int screenIndex)
{
    auto monitor = std::make_unique<TKovaMonitor>(TKovaMonitor::MediaServiceRef(), TKovaMonitor::ThumbnailRef());
    // Kinds 1 to 3 only store the value; kind 0 would make a window, which the order does not need.
    if (kind != ILayoutMonitorView::kLocalScreen) {
        // A kind of -1 goes through here as well and is read back as -1 by the sort test. A kind
        // of 0 skips the call and leaves the new monitor at -1, so a case with kLocalScreen would
        // not test what it says.
        monitor->setType(kind);
    }
    monitor->setScreenIndex(screenIndex);
    return monitor;
}

struct OrderCase {
    int kindA;
    int indexA;
    int kindB;
    int indexB;
    bool less;
};

class MonitorOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(MonitorOrder, KindFirstThenScreenIndex)
{
    const OrderCase& c = GetParam();
    const auto a = monitorOf(c.kindA, c.indexA);
    const auto b = monitorOf(c.kindB, c.indexB);
    EXPECT_EQ(monitorOrderLess(a.get(), b.get()), c.less);
}

// The first six cases are three pairs, each asked in both directions. std::sort needs a strict
// order: if a is less than b, then b must not be less than a.
INSTANTIATE_TEST_SUITE_P(Pairs, MonitorOrder,
                         ::testing::Values(OrderCase{1, 5, 2, 0, true},  // smaller kind, larger index
                                           OrderCase{2, 0, 1, 5, false},  // larger kind
                                           OrderCase{1, 0, 1, 1, true},  // same kind, smaller index
                                           OrderCase{1, 1, 1, 0, false},
                                           OrderCase{2, -1, 2, 0, true},  // no screen index comes first
                                           OrderCase{2, 0, 2, -1, false},
                                           OrderCase{3, 4, 3, 4, false},  // equal keys: neither is less
                                           OrderCase{-1, 9, 1, -1, true}));  // a monitor not yet set

TEST(MonitorOrderSort, GroupsByKindAndThenByScreenIndex)
{
    // Owns the monitors for the whole test; the sorted list holds plain pointers, since that is
    // what monitorOrderLess compares, and the sort moves only those.
    std::vector<std::unique_ptr<TKovaMonitor>> owned;
    // Added out of order in both keys: kind 2 comes before kind 1, and within kind 1 index 1 comes
    // before index 0.
    owned.push_back(monitorOf(2, -1));
    owned.push_back(monitorOf(1, 1));
    owned.push_back(monitorOf(1, 0));
    owned.push_back(monitorOf(-1, 3));
    owned.push_back(monitorOf(3, -1));
    std::vector<TKovaMonitor*> list;
    for (const auto& monitor : owned) {
        list.push_back(monitor.get());
    }
    std::sort(list.begin(), list.end(), monitorOrderLess);
    std::vector<std::pair<int, int>> keys;
    for (TKovaMonitor* monitor : list) {
        keys.emplace_back(monitor->kind(), monitor->screenIndex());
    }
    EXPECT_EQ(keys, (std::vector<std::pair<int, int>>{{-1, 3}, {1, 0}, {1, 1}, {2, -1}, {3, -1}}));
}

// std::sort is undefined for a comparison that calls an element less than itself, as one written
// with "less or equal" would.
TEST(MonitorOrderSelf, AMonitorIsNotLessThanItself)
{
    const auto monitor = monitorOf(1, 2);
    EXPECT_FALSE(monitorOrderLess(monitor.get(), monitor.get()));
}

// ---- The enumeration over Qt's screens

struct Reported {
    // Runs parallel to rects: the same index in both belongs to the same call.
    std::vector<DisplayMonitorHandle> handles;
    std::vector<DisplayRect> rects;
    // The default of -1 equals no size, so the recorder lets the enumeration run to its end.
    int stopAfter = -1;
};

// Has the collector's signature and can stand in its place. It copies the rectangle, so nothing
// depends on the pointer after the call, and returns 0 on the call whose number equals stopAfter,
// otherwise 1.
int recordDisplay(DisplayMonitorHandle monitor, void* deviceContext, const DisplayRect* rect, intptr_t data)
{
    auto* reported = reinterpret_cast<Reported*>(data);
    EXPECT_EQ(deviceContext, nullptr);
    reported->handles.push_back(monitor);
    reported->rects.push_back(*rect);
    return static_cast<int>(reported->handles.size()) == reported->stopAfter ? 0 : 1;
}

class DisplayEnumeration : public ::testing::Test, protected mainwindow_test::WithApp {};

TEST_F(DisplayEnumeration, ReportsEveryScreenOfQtInItsOrderWithItsRectangle)
{
    Reported reported;
    EXPECT_TRUE(enumDisplayMonitors(recordDisplay, reinterpret_cast<intptr_t>(&reported)));
    const QList<QScreen*> screens = QGuiApplication::screens();
    ASSERT_EQ(reported.handles.size(), static_cast<size_t>(screens.size()));
    // With no screen at all the loop below would check nothing and the test would pass empty.
    ASSERT_FALSE(screens.isEmpty());
    for (int i = 0; i < screens.size(); ++i) {
        const QRect geometry = screens.at(i)->geometry();
        EXPECT_EQ(reported.handles[static_cast<size_t>(i)], screens.at(i));
        const DisplayRect& rect = reported.rects[static_cast<size_t>(i)];
        EXPECT_EQ(rect.left, geometry.x());
        EXPECT_EQ(rect.top, geometry.y());
        // Added up by hand because QRect::right() is x + width - 1: for a screen 1920 wide at 0 it
        // gives 1919, not the exclusive 1920.
        EXPECT_EQ(rect.right, geometry.x() + geometry.width());
        EXPECT_EQ(rect.bottom, geometry.y() + geometry.height());
    }
}

TEST_F(DisplayEnumeration, EndsWhenTheCallbackSaysSo)
{
    Reported reported;
    reported.stopAfter = 1;
    // The result is false even if Qt has a single screen and the callback's 0 comes at the last
    // one, so the test does not depend on the number of screens.
    EXPECT_FALSE(enumDisplayMonitors(recordDisplay, reinterpret_cast<intptr_t>(&reported)));
    EXPECT_EQ(reported.handles.size(), 1U);
}

TEST_F(DisplayEnumeration, FillsTheListWithOneEntryPerScreen)
{
    DisplayMonitorList list{};
    // True means that no call returned 0, which holds for up to 16 screens.
    EXPECT_TRUE(enumDisplayMonitors(collectDisplayMonitor, dataOf(list)));
    EXPECT_EQ(list.count, static_cast<int>(QGuiApplication::screens().size()));
    EXPECT_EQ(list.entries[0].monitor, QGuiApplication::screens().at(0));
}

}  // namespace
