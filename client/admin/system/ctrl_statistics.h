// The controller of the setup mode's "Statistics" page: one row per device of a recording server in name
// order (digit runs by value, letters without regard to case), and an "Overall" row that totals them.
//
//   CtrlStatistics statistics;
//   statistics.setParentWidget(page);
//   statistics.onStatisticSelected = [&](int deviceId) { ... };
//   statistics.init();
//   statistics.update(&server.processStatistics, &server.processStatisticsMutex);   // each report
//
// update holds the list's lock from the sort to the totals row, so the records cannot change while they
// are sorted and shown; the sort reorders the server's own list. A table that already has the rows keeps
// them, and with them the selection. UI thread only.
#pragma once

#include "client/admin/statistics_page.h"
#include "client/views/setup/setup_record_models.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

class QWidget;

namespace vms_common::kova_core {
class TProcessStatistics;
}

class CtrlStatistics {
public:
    CtrlStatistics();
    ~CtrlStatistics();
    CtrlStatistics(const CtrlStatistics&) = delete;
    CtrlStatistics& operator=(const CtrlStatistics&) = delete;

    // Adds the view to the page's layout (nothing without one).
    void setParentWidget(QWidget* page);
    // Registers the view with the model, hides it, lets it build its table (the no-statistics state) and
    // binds its selection to statisticSelected.
    void init();
    // Calls onStatisticSelected with the device id when it is set.
    void statisticSelected(int id);
    // A null list: no rows and the no-statistics state. Otherwise the records, sorted in place, and the
    // totals row; `lock` (may be null when nothing else touches the list) is held throughout.
    void update(std::vector<vms_common::kova_core::TProcessStatistics*>* list, std::mutex* lock);

    TfoStatistics& view() { return view_; }
    StatisticsModel& model() { return model_; }
    // How long the last update held the list's lock.
    std::chrono::nanoseconds lastLockHold() const { return lastLockHold_; }

    std::function<void(int)> onStatisticSelected;

private:
    void showTotals(const std::vector<vms_common::kova_core::TProcessStatistics*>& list, int row);

    StatisticsModel model_;
    TfoStatistics view_;
    std::chrono::nanoseconds lastLockHold_{0};
};
