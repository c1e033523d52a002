// Polled answers into both status checkers, as the model service hands them over: whatever the text, a
// checker reports at most one state, only the states of its kind, and Idle for everything once stopped.
#include <cstdint>
#include <string>
#include <vector>

#include "client/edge/service/edge_status_checkers.h"
#include "fuzz/fuzz_check.h"

namespace {

using edge_recording::RecordingsState;

std::vector<RecordingsState> edgeCheckerFuzzReports(edge_recording::StatusChecker& checker, const std::string& text)
{
    std::vector<RecordingsState> reported;
    checker.setCallback([&reported](RecordingsState state) { reported.push_back(state); });
    checker.evaluate(text);
    checker.setCallback(nullptr);
    return reported;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    edge_recording::SearchStatusChecker search;
    edge_recording::SyncStatusChecker sync;

    const auto searched = edgeCheckerFuzzReports(search, text);
    fuzzCheck(searched.size() <= 1);
    for (RecordingsState state : searched) {
        fuzzCheck(state == edge_recording::Idle || state == edge_recording::Searching);
    }
    const auto synced = edgeCheckerFuzzReports(sync, text);
    fuzzCheck(synced.size() <= 1);
    for (RecordingsState state : synced) {
        fuzzCheck(state == edge_recording::Idle || state == edge_recording::Syncing);
    }

    // Stopped: Idle, whatever the text says.
    search.stopped();
    sync.stopped();
    const auto stoppedSearch = edgeCheckerFuzzReports(search, text);
    const auto stoppedSync = edgeCheckerFuzzReports(sync, text);
    fuzzCheck(stoppedSearch.size() == 1 && stoppedSearch[0] == edge_recording::Idle);
    fuzzCheck(stoppedSync.size() == 1 && stoppedSync[0] == edge_recording::Idle);
    return 0;
}
