// The statistics page controller over records of its own: name order with digit runs by value, the
// "Overall" row, the no-statistics state, rows rewritten in place (keeping the selection) or rebuilt, and
// the device id of a selected row.
#include "client/admin/system/ctrl_statistics.h"

#include "common/model/analytics/statistics/process_statistics.h"
#include "tests/admin/admin_test_app.h"

#include "ui_statistics_page.h"

#include <QLabel>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using vms_common::kova_core::TProcessStatistics;

class CtrlStatisticsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        adminTestApp();
        ctrl = std::make_unique<CtrlStatistics>();
        ctrl->onStatisticSelected = [this](int id) { selected.push_back(id); };
        ctrl->init();
    }

    TProcessStatistics* record(const std::string& name, int id)
    {
        owned.push_back(std::make_unique<TProcessStatistics>());
        owned.back()->name = name;
        owned.back()->deviceId = id;
        return owned.back().get();
    }
    QTableWidget& table() { return *ctrl->view().form().twStatistics; }
    std::vector<std::string> firstColumn()
    {
        std::vector<std::string> texts;
        for (int row = 0; row < table().rowCount(); ++row) {
            QTableWidgetItem* item = table().item(row, 0);
            texts.push_back(item != nullptr ? item->text().toStdString() : "<none>");
        }
        return texts;
    }

    std::vector<std::unique_ptr<TProcessStatistics>> owned;
    std::unique_ptr<CtrlStatistics> ctrl;
    std::vector<int> selected;
    std::mutex listLock;
};

TEST_F(CtrlStatisticsTest, InitShowsTheNoStatisticsState)
{
    EXPECT_TRUE(ctrl->view().isHidden());
    EXPECT_TRUE(table().isHidden());
    EXPECT_FALSE(ctrl->view().form().noStatistics->isHidden());
}

TEST_F(CtrlStatisticsTest, NamesInNaturalOrderWithTheOverallRowLast)
{
    std::vector<TProcessStatistics*> list = {record("Camera 10", 10), record("Camera 2", 2), record("Camera 1", 1)};
    ctrl->update(&list, &listLock);
    EXPECT_EQ(firstColumn(), (std::vector<std::string>{"Camera 1", "Camera 2", "Camera 10", "Overall"}));
    // The server's own list is sorted, so later readers see the name order.
    EXPECT_EQ(list[0]->deviceId, 1);
    EXPECT_EQ(list[2]->deviceId, 10);
    EXPECT_FALSE(table().isHidden());
    EXPECT_TRUE(ctrl->view().form().noStatistics->isHidden());
    EXPECT_GT(ctrl->lastLockHold().count(), 0);
    // The lock is free again.
    EXPECT_TRUE(listLock.try_lock());
    listLock.unlock();
}

TEST_F(CtrlStatisticsTest, NamesDifferingInCaseEndUpNextToEachOther)
{
    std::vector<TProcessStatistics*> list = {record("gate", 1), record("Yard", 2), record("Gate", 3),
                                             record("Door 9", 4)};
    ctrl->update(&list, nullptr);
    const std::vector<std::string> names = firstColumn();
    ASSERT_EQ(names.size(), 5u);
    EXPECT_EQ(names[0], "Door 9");
    EXPECT_TRUE((names[1] == "gate" && names[2] == "Gate") || (names[1] == "Gate" && names[2] == "gate"));
    EXPECT_EQ(names[3], "Yard");
}

TEST_F(CtrlStatisticsTest, NullListEmptiesTheTableAndEmptyListGivesOnlyOverall)
{
    std::vector<TProcessStatistics*> list = {record("A", 1), record("B", 2)};
    ctrl->update(&list, &listLock);
    ASSERT_EQ(table().rowCount(), 3);
    ctrl->update(nullptr, nullptr);
    EXPECT_EQ(table().rowCount(), 0);
    EXPECT_TRUE(table().isHidden());
    EXPECT_FALSE(ctrl->view().form().noStatistics->isHidden());

    std::vector<TProcessStatistics*> empty;
    ctrl->update(&empty, &listLock);
    EXPECT_EQ(firstColumn(), std::vector<std::string>{"Overall"});
    EXPECT_FALSE(table().isHidden());
}

TEST_F(CtrlStatisticsTest, SameCountRewritesInPlaceAndKeepsTheSelection)
{
    std::vector<TProcessStatistics*> list = {record("A", 1), record("B", 2)};
    ctrl->update(&list, &listLock);
    table().setCurrentCell(1, 0);
    ASSERT_EQ(selected, std::vector<int>{2});
    QTableWidgetItem* before = table().item(0, 0);
    std::vector<TProcessStatistics*> next = {record("D", 4), record("C", 3)};
    ctrl->update(&next, &listLock);
    EXPECT_EQ(table().item(0, 0), before);  // the same item, rewritten
    EXPECT_EQ(firstColumn(), (std::vector<std::string>{"C", "D", "Overall"}));
    EXPECT_EQ(table().currentRow(), 1);
    EXPECT_TRUE(table().item(1, 0)->isSelected());

    // Another count rebuilds the rows.
    std::vector<TProcessStatistics*> more = {record("E", 5), record("F", 6), record("G", 7)};
    ctrl->update(&more, &listLock);
    EXPECT_EQ(firstColumn(), (std::vector<std::string>{"E", "F", "G", "Overall"}));
    EXPECT_TRUE(table().selectedItems().isEmpty());
}

TEST_F(CtrlStatisticsTest, SelectedRowGivesItsDeviceId)
{
    std::vector<TProcessStatistics*> list = {record("Camera 10", 10), record("Camera 2", 2)};
    ctrl->update(&list, &listLock);
    table().setCurrentCell(1, 0);
    table().setCurrentCell(0, 3);
    table().setCurrentCell(2, 0);  // "Overall"
    EXPECT_EQ(selected, (std::vector<int>{10, 2, 0}));
    // Without a handler nothing happens.
    ctrl->onStatisticSelected = nullptr;
    table().setCurrentCell(1, 0);
    ctrl->statisticSelected(5);
    EXPECT_EQ(selected.size(), 3u);
}

TEST_F(CtrlStatisticsTest, RecordsChangedByTheServersThreadAreShownWhole)
{
    std::vector<TProcessStatistics*> list;
    for (int i = 0; i < 50; ++i) {
        list.push_back(record("Camera " + std::to_string(i + 1), i + 1));
    }
    // The server's network thread reorders and renames its records under the list's lock, as new figures
    // arrive; every update must see one consistent state.
    std::atomic<bool> stop{false};
    std::thread server([&] {
        std::mt19937 random(3);
        int round = 0;
        while (!stop.load()) {
            std::lock_guard<std::mutex> guard(listLock);
            std::shuffle(list.begin(), list.end(), random);
            ++round;
            for (TProcessStatistics* r : list) {
                r->name = "Camera " + std::to_string(r->deviceId + (round % 2) * 100);
            }
        }
    });
    struct Join {
        std::atomic<bool>& stop;
        std::thread& thread;
        ~Join()
        {
            stop = true;
            thread.join();
        }
    } join{stop, server};
    for (int i = 0; i < 200; ++i) {
        ctrl->update(&list, &listLock);
        const std::vector<std::string> names = firstColumn();
        ASSERT_EQ(names.size(), 51u);
        ASSERT_EQ(names.back(), "Overall");
        // One round's names only, in natural order.
        const bool low = names.front() == "Camera 1";
        for (int row = 0; row < 50; ++row) {
            ASSERT_EQ(names[static_cast<size_t>(row)], "Camera " + std::to_string(row + 1 + (low ? 0 : 100)));
        }
    }
}

}  // namespace
