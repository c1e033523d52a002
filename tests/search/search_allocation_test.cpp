// Once a tab's pool and result blocks are warm, taking in a result allocates nothing: the pooled record
// keeps the parameter nodes and text buffers of the result it held before, and its display texts are
// written over the ones it kept. The counting replaces the program's operator new
// (tests/common/counting_new.h); this thread's calls are counted.
#include "client/search/search_events_tab.h"
#include "tests/common/counting_new.h"
#include "tests/search/search_test_support.h"
#include "tests/widgets/widgets_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace search_test;

class SearchAllocation : public ::testing::Test, public widgets_test::WithApp {};

std::vector<SignalViewer> searchAllocationSignals(int count, int first)
{
    std::vector<SignalViewer> made;
    for (int n = 0; n < count; ++n) {
        made.push_back(serverSignal("Motion", 46000.0 + (first + n) / 86400.0, 1 + n % 3, n % 50,
                                    "zone " + std::to_string(n % 8)));
    }
    return made;
}

TEST_F(SearchAllocation, AWarmTabTakesResultsWithoutAllocating)
{
    VEXOR_REQUIRE_COUNTING_NEW();
    CtrlSearchEvents tab;
    tab.setSearchedSpanUnbounded();
    // Warm: the pool holds every record and the list its blocks.
    for (const SignalViewer& signal : searchAllocationSignals(2000, 0)) {
        tab.addSignal(signal);
    }
    tab.clearResults();
    const std::vector<SignalViewer> measured = searchAllocationSignals(2000, 100000);

    uint64_t total = 0;
    for (const SignalViewer& signal : measured) {
        vexor::test::AllocationCounter counter;
        tab.addSignal(signal);
        total += counter.count();
    }
    EXPECT_EQ(total, 0u);

    // What was taken in is whole: every result shows its own time, names and value.
    std::vector<std::string> values;
    {
        kova::TReadLocker reader(tab.results()->rwLock);
        EXPECT_EQ(tab.results()->value.size(), measured.size());
        tab.results()->value.forEach([&](const SearchResult& result) {
            values.push_back(result->displayText(4));
            EXPECT_EQ(result->displayTextCount, 5u);
            EXPECT_EQ(result->displayText(1), "-");
        });
    }
    ASSERT_EQ(values.size(), measured.size());
    EXPECT_EQ(values.front(), measured.back().getValue());
    EXPECT_EQ(values.back(), measured.front().getValue());
}

}  // namespace
