// The tab base: results kept newest first without repeats, in pooled records that go back to their pool only
// when the results table lets them go too, the limit of results a tab keeps, and the whole of it under four
// delivering threads while the UI thread clears and reads.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>
#include <mutex>
#include <ostream>
#include <random>
#include <thread>
#include <vector>

#include "client/search/search_events_tab.h"
#include "client/search/search_form.h"
#include "client/search/search_result_list.h"
#include "common/base/threads/thread_locks.h"
#include "tests/common/recording_log_sink.h"
#include "tests/search/search_test_support.h"
#include "tests/widgets/widgets_test_support.h"

namespace {

using namespace search_test;

// The values of a tab's results, newest first.
std::vector<std::string> tabBaseValues(CtrlSearchBasic& tab)
{
    std::vector<std::string> values;
    kova::TReadLocker reader(tab.results()->rwLock);
    tab.results()->value.forEach([&](const SearchResult& result) { values.push_back(result->getValue()); });
    return values;
}

class SearchTabBase : public ::testing::Test, public widgets_test::WithApp {};

TEST_F(SearchTabBase, OrderAndRepeats)
{
    struct Case {
        const char* what;
        std::vector<SignalViewer> signals_;
        std::vector<std::string> values;
    };
    const double t = 45000.5;
    const double ms = 1.0 / 86400000.0;
    const std::vector<Case> cases = {
        {"a repeat is dropped", {serverSignal("Motion", t, 1, 2, "a"), serverSignal("Motion", t, 1, 2, "a")}, {"a"}},
        {"same time, another value: both, the later added first",
         {serverSignal("Motion", t, 1, 2, "a"), serverSignal("Motion", t, 1, 2, "b")},
         {"b", "a"}},
        {"same time and value from another server or device or event",
         {serverSignal("Motion", t, 1, 2, "a"), serverSignal("Motion", t, 3, 2, "a"),
          serverSignal("Motion", t, 1, 4, "a"), serverSignal("Tamper", t, 1, 2, "a")},
         {"a", "a", "a", "a"}},
        {"an older one goes to the end",
         {serverSignal("Motion", t, 1, 2, "new"), serverSignal("Motion", t - ms, 1, 2, "old")},
         {"new", "old"}},
        {"a newer one goes first",
         {serverSignal("Motion", t, 1, 2, "old"), serverSignal("Motion", t + ms, 1, 2, "new")},
         {"new", "old"}},
        {"a repeat found among several of its time",
         {serverSignal("Motion", t, 1, 2, "a"), serverSignal("Motion", t, 1, 2, "b"),
          serverSignal("Motion", t, 1, 2, "c"), serverSignal("Motion", t, 1, 2, "a")},
         {"c", "b", "a"}},
    };
    for (const Case& c : cases) {
        CtrlSearchEvents tab;
        tab.setSearchedSpanUnbounded();
        for (const SignalViewer& s : c.signals_) {
            tab.addSignal(s);
        }
        EXPECT_EQ(tabBaseValues(tab), c.values) << c.what;
    }
}

// A tab takes the signals of its last search's span only (both ends included): the live events that every
// tab receives since the login are none of its results, nor are those after the span's end.
struct SearchSpanCase {
    const char* what;
    double from;
    double to;
    std::vector<std::string> taken;
};

void PrintTo(const SearchSpanCase& c, std::ostream* out)
{
    *out << c.what;
}

class SearchTabBaseSpan : public SearchTabBase, public ::testing::WithParamInterface<SearchSpanCase> {};

TEST_P(SearchTabBaseSpan, TakesTheSignalsOfTheSearchedSpanOnly)
{
    const SearchSpanCase& c = GetParam();
    CtrlSearchEvents tab;
    if (c.from <= c.to) {
        tab.setSearchedSpan(kova::TDateTime(c.to), kova::TDateTime(c.from));
    }
    for (const auto& [time, value] : {std::pair{44999.5, "before"},
                                      {45000.0, "at the start"},
                                      {45000.5, "inside"},
                                      {45001.0, "at the end"},
                                      {45001.25, "after"}}) {
        tab.addSignal(serverSignal("CamAlarmInputHigh", time, 1, 2, value));
    }
    EXPECT_EQ(tabBaseValues(tab), c.taken) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Spans, SearchTabBaseSpan,
    ::testing::Values(SearchSpanCase{"no search yet", 1, 0, {}},
                      SearchSpanCase{"a day", 45000.0, 45001.0, {"at the end", "inside", "at the start"}},
                      SearchSpanCase{"the first half", 45000.0, 45000.5, {"inside", "at the start"}},
                      SearchSpanCase{"an instant", 45000.5, 45000.5, {"inside"}}));

TEST_F(SearchTabBase, ASearchWithoutTimeTakesEveryTime)
{
    CtrlSearchEvents tab;
    tab.setSearchedSpan(kova::TDateTime(45000.0), kova::TDateTime(45000.1));
    tab.setSearchedSpanUnbounded();
    tab.addSignal(serverSignal("Motion", 1.0, 1, 2, "long ago"));
    tab.addSignal(serverSignal("Motion", 90000.0, 1, 2, "far ahead"));
    EXPECT_EQ(tabBaseValues(tab), (std::vector<std::string>{"far ahead", "long ago"}));
}

TEST_F(SearchTabBase, ClearingAnEmptyTabDoesNothing)
{
    CtrlSearchEvents tab;
    tab.clear();
    tab.clearResults();
    EXPECT_TRUE(tab.results()->value.empty());
    EXPECT_EQ(tab.createdRecordCount(), 0u);
}

TEST_F(SearchTabBase, RecordsReturnOnlyWhenTheTableLetsGoToo)
{
    CtrlSearchEvents tab;
    tab.setSearchedSpanUnbounded();
    for (int i = 0; i < 3; ++i) {
        tab.addSignal(serverSignal("Motion", 45000.0 + i, 1, 2, std::to_string(i)));
    }
    EXPECT_EQ(tab.createdRecordCount(), 3u);
    TfoKovaSearch form;
    {
        kova::TReadLocker reader(tab.results()->rwLock);
        form.setResults(&tab.results()->value);
    }
    tab.clearResults();
    EXPECT_EQ(tab.freeRecordCount(), 0u) << "the table still shows them";
    EXPECT_EQ(form.resultsModel().rowCount(), 3);
    EXPECT_EQ(form.currentResult(), nullptr);
    form.clearResultDisplay();
    EXPECT_EQ(tab.freeRecordCount(), 3u);
    // Warm: the next search takes them again.
    for (int i = 0; i < 3; ++i) {
        tab.addSignal(serverSignal("Motion", 46000.0 + i, 1, 2, std::to_string(i)));
    }
    EXPECT_EQ(tab.createdRecordCount(), 3u);
    EXPECT_EQ(tab.freeRecordCount(), 0u);
    // A record comes back cleared.
    tab.clearResults();
    EXPECT_EQ(tabBaseValues(tab), std::vector<std::string>());
}

TEST_F(SearchTabBase, TheTableMayOutliveItsTab)
{
    auto form = std::make_unique<TfoKovaSearch>();
    {
        auto tab = std::make_unique<CtrlSearchEvents>();
        tab->setSearchedSpanUnbounded();
        for (int i = 0; i < 5; ++i) {
            tab->addSignal(serverSignal("Motion", 45000.0 + i, 1, 2, "v" + std::to_string(i)));
        }
        kova::TReadLocker reader(tab->results()->rwLock);
        form->setResults(&tab->results()->value);
    }
    // The pool is gone: the rows' records are deleted when the model lets them go (checked by the address
    // sanitizer run of this program).
    ASSERT_EQ(form->resultsModel().rowCount(), 5);
    EXPECT_EQ(form->resultsModel().resultAt(0)->getValue(), "v4");
    form.reset();
}

TEST_F(SearchTabBase, WithoutServerListNamesAreDashes)
{
    CtrlSearchEvents tab;
    tab.setSearchedSpanUnbounded();
    tab.addSignal(serverSignal("Motion", 45000.0, 9, 3, "x"));
    kova::TReadLocker reader(tab.results()->rwLock);
    const SearchResult& result = tab.results()->value.oldest();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->serverName, "-");
    EXPECT_EQ(result->deviceName, "-");
    EXPECT_EQ(result->displayText(1), "-");
    EXPECT_EQ(result->displayText(2), "-");
    EXPECT_EQ(result->displayText(3), "Motion");
    EXPECT_EQ(result->displayText(4), "x");
    EXPECT_EQ(result->displayTextCount, 5u);
}

TEST_F(SearchTabBase, SignalsWithoutAUsableTimeAreDropped)
{
    CtrlSearchEvents tab;
    tab.setSearchedSpanUnbounded();
    tab.addSignal(serverSignal("Motion", std::numeric_limits<double>::quiet_NaN(), 1, 2, "nan"));
    tab.addSignal(serverSignal("Motion", std::numeric_limits<double>::infinity(), 1, 2, "inf"));
    tab.addSignal(serverSignal("Motion", 45000.0, 1, 2, "ok"));
    EXPECT_EQ(tabBaseValues(tab), std::vector<std::string>({"ok"}));
}

TEST_F(SearchTabBase, KeepsAtMostTheLimitAndLogsOncePerSearch)
{
    auto sink = std::make_shared<vexor::test::RecordingLogSink>();
    vms_common::logger::Logger::instance().addSink(sink);
    CtrlSearchEvents tab;
    tab.setSearchedSpanUnbounded();
    const size_t limit = CtrlSearchBasic::kMaxResults;
    for (size_t i = 0; i <= limit; ++i) {
        tab.addSignal(serverSignal("Motion", 45000.0 + static_cast<double>(i) / 86400.0, 1, 2, std::to_string(i)));
    }
    // One older than all kept: not taken at all.
    tab.addSignal(serverSignal("Motion", 44000.0, 1, 2, "ancient"));
    {
        kova::TReadLocker reader(tab.results()->rwLock);
        ASSERT_EQ(tab.results()->value.size(), limit);
        EXPECT_EQ(tab.results()->value.oldest()->getValue(), "1");
        EXPECT_EQ(tab.results()->value.at(0)->getValue(), std::to_string(limit));
    }
    EXPECT_EQ(tab.createdRecordCount(), limit + 1);
    size_t lines = 0;
    for (const auto& line : sink->lines()) {
        lines += line.text.find("results, the oldest are not kept") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(lines, 1u);
    // The next search logs again.
    tab.clearResults();
    vms_common::logger::Logger::instance().removeSink(sink);
}

// Four delivering threads of 10,000 signals each, one in ten a repeat of an earlier one of the same thread,
// while the UI thread reads the results (copying the pointers, as the table does) and clears them now and
// then.
TEST_F(SearchTabBase, ConcurrentAddSignal)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 10000;
    CtrlSearchEvents tab;
    tab.setSearchedSpanUnbounded();
    std::atomic<int> running{kThreads};
    std::atomic<bool> clearing{true};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::mt19937 random(static_cast<unsigned>(t) + 17u);
            std::vector<SignalViewer> sent;
            for (int i = 0; i < kPerThread; ++i) {
                if (i % 10 == 9) {
                    tab.addSignal(sent[random() % sent.size()]);
                    continue;
                }
                // Times shuffled within the thread, distinct across threads (server id = thread).
                const double time = 45000.0 + static_cast<double>(random() % 100000) / 86400.0;
                sent.push_back(serverSignal("Motion", time, static_cast<uint64_t>(t + 1), i % 7, std::to_string(i)));
                tab.addSignal(sent.back());
            }
            --running;
        });
    }
    // The UI thread: read and check the order, clear every fifth read, until the threads are done.
    size_t maxHeldCopies = 0;
    int reads = 0;
    while (running.load() > 0) {
        std::vector<SearchResult> copies;
        {
            kova::TReadLocker reader(tab.results()->rwLock);
            tab.results()->value.appendTo(copies);
        }
        maxHeldCopies = std::max(maxHeldCopies, copies.size());
        // No ASSERT while the threads run: they use this frame until they are joined.
        EXPECT_TRUE(std::is_sorted(copies.begin(), copies.end(), [](const SearchResult& a, const SearchResult& b) {
            return a->timestamp > b->timestamp;
        }));
        copies.clear();
        if (clearing && ++reads % 5 == 0) {
            tab.clearResults();
        }
        QCoreApplication::processEvents();
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    clearing = false;
    // Every accepted signal after the last clear is there once, and the times never increase.
    std::vector<SearchResult> finalList;
    {
        kova::TReadLocker reader(tab.results()->rwLock);
        tab.results()->value.appendTo(finalList);
    }
    for (size_t i = 1; i < finalList.size(); ++i) {
        EXPECT_LE(finalList[i]->timestamp, finalList[i - 1]->timestamp);
    }
    // A pool that makes a record only when none is free never made more than were alive at once: at most
    // the most the list held, the copies the UI thread held and one record being prepared on each thread.
    EXPECT_LE(tab.createdRecordCount(), tab.peakResultCount() + maxHeldCopies + kThreads);
    finalList.clear();

    // The UI thread reads without clearing: the exact count. 4 x 9,000 distinct signals (the repeats dropped).
    CtrlSearchEvents counted;
    counted.setSearchedSpanUnbounded();
    threads.clear();
    running = kThreads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::mt19937 random(static_cast<unsigned>(t) + 99u);
            std::vector<SignalViewer> sent;
            for (int i = 0; i < kPerThread; ++i) {
                if (i % 10 == 9) {
                    counted.addSignal(sent[random() % sent.size()]);
                    continue;
                }
                const double time = 45000.0 + static_cast<double>(random() % 1000) / 86400.0;
                sent.push_back(serverSignal("Motion", time, static_cast<uint64_t>(t + 1), i, "v"));
                counted.addSignal(sent.back());
            }
            --running;
        });
    }
    size_t lastSize = 0;
    while (running.load() > 0) {
        std::vector<SearchResult> copies;
        {
            kova::TReadLocker reader(counted.results()->rwLock);
            counted.results()->value.appendTo(copies);
        }
        // Results only come: a read never sees fewer than the one before. (No ASSERT here: the threads use
        // this frame until they are joined.)
        EXPECT_GE(copies.size(), lastSize);
        lastSize = copies.size();
        EXPECT_TRUE(std::is_sorted(copies.begin(), copies.end(), [](const SearchResult& a, const SearchResult& b) {
            return a->timestamp > b->timestamp;
        }));
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    kova::TReadLocker reader(counted.results()->rwLock);
    EXPECT_EQ(counted.results()->value.size(), static_cast<size_t>(kThreads * kPerThread * 9 / 10));
    // A repeat is dropped at insertion: its record, prepared meanwhile, goes straight back to the pool.
    EXPECT_LE(counted.createdRecordCount(), counted.results()->value.size() + kThreads);
    std::vector<SearchResult> all;
    counted.results()->value.appendTo(all);
    for (size_t i = 1; i < all.size(); ++i) {
        ASSERT_LE(all[i]->timestamp, all[i - 1]->timestamp);
    }
}

// The result list against a plain reference: a stable sort by descending time of the insertion sequence
// reversed (among equal times the later insertion first), for arrival orders that fill and split blocks.
TEST(SearchResultList, KeepsTheOrderOfASortedListInEveryArrivalOrder)
{
    struct Order {
        const char* what;
        std::function<double(int)> time;
    };
    const int count = static_cast<int>(SearchResultList::kBlockSize) * 7 + 13;
    const std::vector<Order> orders = {
        {"newest first", [](int i) { return static_cast<double>(count - i); }},
        {"oldest first", [](int i) { return static_cast<double>(i); }},
        {"shuffled", [](int i) { return static_cast<double>((i * 7919) % 1009); }},
        {"many equal", [](int i) { return static_cast<double>(i % 5); }},
        {"all equal", [](int) { return 1.0; }},
    };
    for (const Order& order : orders) {
        SearchResultList list;
        std::vector<std::pair<double, int>> reference;
        for (int i = 0; i < count; ++i) {
            auto record = std::make_shared<SignalViewer>("Motion");
            record->timestamp = order.time(i);
            record->recordId = static_cast<uint64_t>(i);
            list.insertSorted(record);
            reference.emplace_back(record->timestamp, i);
        }
        std::reverse(reference.begin(), reference.end());
        std::stable_sort(reference.begin(), reference.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        std::vector<SearchResult> held;
        list.appendTo(held);
        ASSERT_EQ(held.size(), reference.size()) << order.what;
        ASSERT_EQ(list.size(), reference.size()) << order.what;
        for (size_t i = 0; i < held.size(); ++i) {
            ASSERT_EQ(held[i]->recordId, static_cast<uint64_t>(reference[i].second)) << order.what << " at " << i;
        }
        EXPECT_EQ(list.at(held.size() - 1), list.oldest()) << order.what;
        // Letting the oldest go keeps the rest in order.
        list.removeOldest();
        EXPECT_EQ(list.size(), reference.size() - 1) << order.what;
        EXPECT_EQ(list.oldest(), held[held.size() - 2]) << order.what;
    }
}

TEST(SearchResultList, FindsAnEqualResultAcrossBlocks)
{
    SearchResultList list;
    // More results of one time than a block holds: the equal one lies in a later block.
    const int count = static_cast<int>(SearchResultList::kBlockSize) * 3;
    for (int i = 0; i < count; ++i) {
        auto record = std::make_shared<SignalViewer>(serverSignal("Motion", 2.0, 1, 1, std::to_string(i)));
        list.insertSorted(record);
    }
    list.insertSorted(std::make_shared<SignalViewer>(serverSignal("Motion", 1.0, 1, 1, "older")));
    for (const int i : {0, 1, count / 2, count - 1}) {
        EXPECT_TRUE(list.containsEqual(serverSignal("Motion", 2.0, 1, 1, std::to_string(i)))) << i;
    }
    EXPECT_TRUE(list.containsEqual(serverSignal("Motion", 1.0, 1, 1, "older")));
    EXPECT_FALSE(list.containsEqual(serverSignal("Motion", 2.0, 1, 1, "missing")));
    EXPECT_FALSE(list.containsEqual(serverSignal("Motion", 1.5, 1, 1, "0")));
    EXPECT_FALSE(list.containsEqual(serverSignal("Motion", 3.0, 1, 1, "0")));
    EXPECT_FALSE(list.containsEqual(serverSignal("Motion", 0.5, 1, 1, "older")));
    list.clear();
    EXPECT_FALSE(list.containsEqual(serverSignal("Motion", 1.0, 1, 1, "older")));
    EXPECT_EQ(list.oldest(), nullptr);
}

}  // namespace
