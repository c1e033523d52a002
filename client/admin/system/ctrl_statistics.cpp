/*
 * Sorts a server's statistics records and shows them in the page's table, with a totals row below.
 * The owner calls init before the first update, since init builds the table that update fills.
 * Selections travel the other way, from the view through statisticSelected to the owner's
 * callback.
 */
#include "client/admin/system/ctrl_statistics.h"

#include "common/base/text/text_conversions.h"
#include "common/model/analytics/statistics/process_statistics.h"

#include <QLayout>
#include <QWidget>

#include <algorithm>

using vms_common::kova_core::TProcessStatistics;

CtrlStatistics::CtrlStatistics() = default;

CtrlStatistics::~CtrlStatistics()
{
    // Cleared first so that a selection change during teardown no longer reaches the owner. The
    // model is declared before the view and outlives it, so the view has to be taken off here.
    onStatisticSelected = nullptr;
    model_.removeView(&view_);
}

void CtrlStatistics::setParentWidget(QWidget* page)
{
    if (page != nullptr && page->layout() != nullptr) {
        // Qt makes the page the view's parent while the view stays a member here, so this
        // controller must be destroyed before the page.
        page->layout()->addWidget(&view_);
    }
}

void CtrlStatistics::init()
{
    model_.addView(&view_);
    view_.hide();
    view_.initialize();
    view_.onDeviceSelected = [this](int id) { statisticSelected(id); };
}

void CtrlStatistics::statisticSelected(int id)
{
    if (onStatisticSelected) {
        onStatisticSelected(id);
    }
}

void CtrlStatistics::update(std::vector<TProcessStatistics*>* list, std::mutex* lock)
{
    if (list == nullptr) {
        view_.clearRows();
        view_.setTableVisible(false);
        return;
    }
    // Stays empty without a lock; otherwise it holds the mutex until the function returns.
    std::unique_lock<std::mutex> guard;
    if (lock != nullptr) {
        guard = std::unique_lock<std::mutex>(*lock);
    }
    // Taken after the lock is acquired, so time spent waiting for it is not counted.
    const auto lockedAt = std::chrono::steady_clock::now();
    // Null records (none are expected) go last and show nothing.
    std::sort(list->begin(), list->end(), [](const TProcessStatistics* a, const TProcessStatistics* b) {
        // Two nulls compare as equal, which keeps the strict ordering std::sort requires.
        if (a == nullptr || b == nullptr) {
            return a != nullptr && b == nullptr;
        }
        return kova::naturalLess(a->name, b->name);
    });
    const auto records = static_cast<int>(
        std::count_if(list->begin(), list->end(), [](const TProcessStatistics* r) { return r != nullptr; }));
    // With 3 records there are 4 rows: records in 0 to 2, totals in 3. As nulls were sorted last,
    // the first 3 list entries can be dereferenced.
    const int rows = records + 1;
    if (view_.rowCount() != rows) {
        view_.setTableVisible(false);
        view_.clearRows();
        while (view_.rowCount() < rows) {
            view_.appendRow();
        }
        view_.setTableVisible(true);
    }
    for (int i = 0; i < records; ++i) {
        view_.setRow(i, *(*list)[static_cast<size_t>(i)], false);
    }
    showTotals(*list, records);
    lastLockHold_ = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - lockedAt);
}

void CtrlStatistics::showTotals(const std::vector<TProcessStatistics*>& list, int row)
{
    TProcessStatistics totals;
    totals.clearValues();
    for (TProcessStatistics* record : list) {
        if (record != nullptr) {
            totals.accumulate(*record);
        }
    }
    // Not finish(): the capacity it adds asks the disk of this computer, which is not the server's.
    totals.updatePercentage();
    totals.fixFirstTime();
    totals.deviceId = 0;
    view_.setRow(row, totals, true);
}
