// The live event list controller against careful references in the same process, interleaved in rounds and
// timed in thread CPU time (the machine is shared):
// - ten seconds of 1,000 events a second (10,000 events, a 200 ms step after every 200) through addEvent and
//   onTimer with the server filter on (one event in ten passes), into an event list panel; against the same
//   events kept in a std::vector with the same repeat test, filtered by std::string::find on the lower-cased
//   server name, sorted into a shown std::vector at each step and added to a QTableWidget as the same rows;
// - refreshList of 1,000 shown events into the panel, against filling a QTableWidget with the same 1,000 rows
//   of five texts.
// The counter "cpu_ratio" is candidate / reference.
#include "bench/bench_instructions.h"
#include "bench/bench_offscreen_app.h"
#include "client/viewer/controllers/event_list_controller.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/panels/viewer_panel_event_list.h"
#include "common/macros/signals/signal_viewer.h"

#include <QTableWidget>
#include <QTableWidgetItem>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

using vms_common::kova_core_client::SignalViewer;

constexpr int kEventListBenchEvents = 10000;
constexpr int kEventListBenchPerStep = 200;
constexpr int kEventListBenchRounds = 3;

double eventListBenchThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Ten seconds of events of ten servers, each a millisecond after the one before; every third a repeat of
// the previous one (a server that sends twice).
std::vector<SignalViewer> eventListBenchSignals(int round)
{
    std::vector<SignalViewer> made;
    made.reserve(kEventListBenchEvents);
    for (int i = 0; i < kEventListBenchEvents; ++i) {
        const int n = i % 3 == 2 ? i - 1 : i;
        SignalViewer signal(n % 2 == 0 ? "Motion" : "AlarmInput1");
        signal.timestamp = 46037.0 + round + n / 86400000.0;
        signal.setServerId(static_cast<uint64_t>(n % 10 + 1));
        signal.setDeviceId(n % 50 + 1);
        signal.setValue("Zone " + std::to_string(n % 7));
        signal.serverName = n % 10 == 0 ? "North Gate" : "South Yard " + std::to_string(n % 10);
        signal.deviceName = "Camera " + std::to_string(n % 50 + 1);
        made.push_back(signal);
    }
    return made;
}

// The event list as a careful engineer would keep it in plain vectors.
class EventListBenchReference {
public:
    explicit EventListBenchReference(QTableWidget& table) : table_(table)
    {
        pending_.reserve(TCtrlEventList::kMaxEvents + 1);
        shown_.reserve(TCtrlEventList::kMaxEvents + 1);
    }

    void add(const SignalViewer& signal)
    {
        for (const auto& waiting : pending_) {
            if (waiting->timestamp == signal.timestamp && waiting->text == signal.text &&
                waiting->getServerIdText() == signal.getServerIdText() &&
                waiting->getDeviceId() == signal.getDeviceId() && waiting->getValue() == signal.getValue()) {
                return;
            }
        }
        pending_.push_back(std::make_shared<SignalViewer>(signal));
        if (pending_.size() > TCtrlEventList::kMaxEvents) {
            pending_.erase(pending_.begin());
        }
    }

    void step()
    {
        for (const auto& event : pending_) {
            SignalViewer& signal = *event;
            std::string server = signal.serverName;
            std::transform(server.begin(), server.end(), server.begin(),
                           [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
            if (server.find(filter_) == std::string::npos) {
                continue;
            }
            signal.updateDisplayTexts();
            const auto at = std::upper_bound(
                shown_.begin(), shown_.end(), signal.timestamp,
                [](double time, const std::shared_ptr<SignalViewer>& e) { return time > e->timestamp; });
            shown_.insert(at, event);
            table_.insertRow(0);
            for (int column = 0; column < 5; ++column) {
                auto* item = new QTableWidgetItem(QString::fromStdString(signal.displayText(column)));
                item->setForeground(QColor(187, 187, 187));
                table_.setItem(0, column, item);
            }
            while (table_.rowCount() > TfoViewerPanelEventList::kMaxRows) {
                table_.removeRow(table_.rowCount() - 1);
            }
        }
        pending_.clear();
        if (shown_.size() > TCtrlEventList::kMaxEvents) {
            shown_.resize(TCtrlEventList::kMaxEvents);
        }
    }

private:
    QTableWidget& table_;
    const std::string filter_ = "north";
    std::vector<std::shared_ptr<SignalViewer>> pending_;
    std::vector<std::shared_ptr<SignalViewer>> shown_;
};

// A layout with one event list panel and the controller attached to it.
struct EventListBenchLayout {
    EventListBenchLayout()
    {
        panel = dynamic_cast<TfoViewerPanelEventList*>(layout.createPanel(static_cast<TLayout::DisplayType>(3)));
        layout.addPanel(panel);
        events.setLayout(&layout);
    }
    void filterOn(const std::string& serverText)
    {
        panel->setFilterChecked(true);
        panel->setFilterText(EventListColumn::Server, serverText);
        panel->onFilterChanged();
    }
    TLayout layout;
    TfoViewerPanelEventList* panel = nullptr;
    TCtrlEventList events;
};

void eventListIngestBench(benchmark::State& state)
{
    benchOffscreenApplication("viewer_bench");
    for (auto _ : state) {
        double candidateSeconds = 0;
        double referenceSeconds = 0;
        size_t shown = 0;
        for (int round = 0; round < kEventListBenchRounds; ++round) {
            const std::vector<SignalViewer> input = eventListBenchSignals(round);
            EventListBenchLayout list;
            list.filterOn("north");
            vexor::bench::markSideStart();
            double began = eventListBenchThreadSeconds();
            for (int i = 0; i < kEventListBenchEvents; ++i) {
                list.events.addEvent(input[static_cast<size_t>(i)]);
                if ((i + 1) % kEventListBenchPerStep == 0) {
                    list.events.onTimer();
                }
            }
            list.events.onTimer();
            candidateSeconds += eventListBenchThreadSeconds() - began;
            vexor::bench::markSideEnd(vexor::bench::BenchSide::Candidate);
            shown = list.events.shownEvents().size();

            QTableWidget table;
            table.setColumnCount(5);
            EventListBenchReference reference(table);
            vexor::bench::markSideStart();
            began = eventListBenchThreadSeconds();
            for (int i = 0; i < kEventListBenchEvents; ++i) {
                reference.add(input[static_cast<size_t>(i)]);
                if ((i + 1) % kEventListBenchPerStep == 0) {
                    reference.step();
                }
            }
            reference.step();
            referenceSeconds += eventListBenchThreadSeconds() - began;
            vexor::bench::markSideEnd(vexor::bench::BenchSide::Reference);
        }
        state.counters["shown"] = static_cast<double>(shown);
        state.counters["cpu_ratio"] = candidateSeconds / referenceSeconds;
        state.counters["us_per_event"] = candidateSeconds * 1e6 / (kEventListBenchRounds * kEventListBenchEvents);
    }
}

void eventListRefreshBench(benchmark::State& state)
{
    benchOffscreenApplication("viewer_bench");
    EventListBenchLayout list;
    const std::vector<SignalViewer> input = eventListBenchSignals(0);
    // 1,000 distinct events shown; the filter is on and passes them all.
    for (int i = 0; i < kEventListBenchEvents && list.events.shownEvents().size() < TCtrlEventList::kMaxEvents; ++i) {
        if (i % 3 != 2) {
            list.events.addEvent(input[static_cast<size_t>(i)]);
        }
    }
    list.filterOn("");
    std::vector<std::vector<QString>> rows;
    for (const auto& entry : list.events.shownEvents()) {
        const auto event = TCtrlEventList::shownEvent(entry);
        std::vector<QString> texts;
        for (int column = 0; column < 5; ++column) {
            texts.push_back(QString::fromStdString(event->displayText(column)));
        }
        rows.push_back(texts);
    }
    QTableWidget table;
    table.setColumnCount(5);
    for (auto _ : state) {
        double candidateSeconds = 0;
        double referenceSeconds = 0;
        for (int round = 0; round < 10; ++round) {
            vexor::bench::markSideStart();
            double began = eventListBenchThreadSeconds();
            list.events.refreshList();
            candidateSeconds += eventListBenchThreadSeconds() - began;
            vexor::bench::markSideEnd(vexor::bench::BenchSide::Candidate);
            vexor::bench::markSideStart();
            began = eventListBenchThreadSeconds();
            table.setRowCount(0);
            table.setRowCount(static_cast<int>(rows.size()));
            for (size_t row = 0; row < rows.size(); ++row) {
                for (int column = 0; column < 5; ++column) {
                    auto* item = new QTableWidgetItem(rows[row][static_cast<size_t>(column)]);
                    item->setForeground(QColor(187, 187, 187));
                    table.setItem(static_cast<int>(row), column, item);
                }
            }
            referenceSeconds += eventListBenchThreadSeconds() - began;
            vexor::bench::markSideEnd(vexor::bench::BenchSide::Reference);
        }
        state.counters["rows"] = static_cast<double>(rows.size());
        state.counters["cpu_ratio"] = candidateSeconds / referenceSeconds;
    }
}

}  // namespace

BENCHMARK(eventListIngestBench)->Iterations(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(eventListRefreshBench)->Iterations(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
