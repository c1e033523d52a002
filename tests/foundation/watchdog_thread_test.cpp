#include "common/system/threads/watchdog_thread.h"

#include "common/system/os/os_utilities.h"
#include "tests/foundation/threads_test_support.h"

#include <gtest/gtest.h>

#include <future>
#include <string>

namespace {

// A watched item with a name and id of its own and an optional extra text.
class FakeItem : public WatchdogItem {
public:
    FakeItem(const std::string& name, uint32_t id, std::string extra = std::string()) : extra_(std::move(extra))
    {
        setWatchdogIdentity(name, id);
    }
    std::string watchdogText() const override { return extra_; }

private:
    std::string extra_;
};

}  // namespace

TEST(WatchdogThread, StaleOnlyAfterTwiceTheTimeout)
{
    struct Case {
        uint32_t lastBeat;
        uint32_t now;
        bool stale;
    } cases[] = {
        {1000, 1000 + 120000, false},
        {1000, 1000 + 120001, true},
        {1000, 1000, false},
        // A beat "in the future" counts by its distance too.
        {200000, 200000 - 120001, true},
        // Across the wrap of the 32-bit tick count.
        {0xFFFFFF00u, 0x100u, false},
        {0xFFFFFF00u, 0xFFFFFF00u + 120001u, true},
    };
    for (const Case& c : cases) {
        TWatchdogThread watchdog;
        FakeItem item("LogThread", 0x1a2b);
        item.setLastBeat(c.lastBeat);
        watchdog.addItem(&item);
        watchdog.check(c.now);
        EXPECT_EQ(watchdog.status(), c.stale ? -1 : 0) << c.lastBeat << " at " << c.now;
    }
}

TEST(WatchdogThread, ReportListsStaleItemsInOrderWithLowerCaseHexIds)
{
    TWatchdogThread watchdog;
    FakeItem first("LogThread", 0x1A2B);
    FakeItem alive("Alive", 0x10);
    FakeItem second("RepositoryReloadAsync", 0x7, "queue 12");
    first.setLastBeat(0);
    alive.setLastBeat(500000);
    second.setLastBeat(0);
    watchdog.addItem(&first);
    watchdog.addItem(&alive);
    watchdog.addItem(&second);
    watchdog.addItem(&first);  // already watched: not twice

    watchdog.check(500000);
    std::string text = "unchanged";
    EXPECT_EQ(watchdog.statusText(text), -1);
    EXPECT_EQ(text, "Thread(s) LogThread(1a2b) RepositoryReloadAsync(7, queue 12) not running");

    // Once every item beats again the status clears and the text is left alone.
    first.setLastBeat(500000);
    second.setLastBeat(500000);
    watchdog.check(500000);
    text = "unchanged";
    EXPECT_EQ(watchdog.statusText(text), 0);
    EXPECT_EQ(text, "unchanged");
}

TEST(WatchdogThread, RemovedAndEmptyListsReportNothing)
{
    TWatchdogThread watchdog;
    watchdog.check(123456);
    EXPECT_EQ(watchdog.status(), 0);
    FakeItem item("Probe", 1);
    item.setLastBeat(0);
    watchdog.addItem(&item);
    watchdog.removeItem(&item);
    watchdog.removeItem(&item);  // not watched any more: nothing happens
    watchdog.check(500000);
    EXPECT_EQ(watchdog.status(), 0);
}

TEST(WatchdogThread, RunningWatchdogCallsBackWithTheStatus)
{
    TWatchdogThread watchdog;
    watchdog.setCheckInterval(1);
    FakeItem item("Stuck", 0xbeef);
    item.setLastBeat(kova::tickCount() - 300000);
    watchdog.addItem(&item);
    std::promise<std::pair<int32_t, std::string>> reported;
    bool once = false;  // the callback runs under the status lock on the watchdog thread
    watchdog.setStatusCallback([&](int32_t status, const char* text) {
        if (!once) {
            once = true;
            reported.set_value({status, text});
        }
    });
    watchdog.SetActive(true);
    auto future = reported.get_future();
    ASSERT_EQ(future.wait_for(vexor::test::kEventTimeout), std::future_status::ready);
    const auto [status, text] = future.get();
    EXPECT_EQ(status, -1);
    EXPECT_EQ(text, "Thread(s) Stuck(beef) not running");
    // Terminate cuts the wait between checks short, however long it is.
    watchdog.setCheckInterval(10 * 60 * 1000);
    EXPECT_TRUE(vexor::test::finishesWithin([&] { watchdog.Terminate(); }, std::chrono::seconds(5)));
}
