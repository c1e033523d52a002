// ExportPlanner on its own: the video export dialog, a mock of the servers' export handle and the range
// and destination it fills for the run.
#include "client/export/controller/export_planner.h"

#include "client/export/video/video_export_destination_step.h"
#include "client/export/video/video_export_dialog.h"
#include "client/export/video/video_export_range_step.h"
#include "common/model/devices/device_settings.h"
#include "common/recorded_video/export/export_synchronizer.h"
#include "common/recorded_video/export/export_video_data.h"
#include "tests/export/export_parts_mocks.h"
#include "tests/export/export_test_support.h"
#include "ui_video_export_dialog.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

namespace kcc = vms_common::kova_core_client;
namespace kc = vms_common::kova_core;
using ::testing::_;
using ::testing::NiceMock;
using ::testing::Return;

// The dialog shows whole seconds.
constexpr double kPlannerSecond = 1.0 / 86400;

class ExportPlannerFixture : public ::testing::Test, public export_test::WithApp {
protected:
    ExportPlannerFixture() : devices(true, true)
    {
        for (int32_t id : {1, 2}) {
            auto* device = new kc::TDeviceSettings();
            device->serverId = 7;
            device->id->setValue(id);
            devices.add(device);
        }
        ON_CALL(storage, getDeviceList()).WillByDefault(Return(&devices));
        dialog.init();
        const double now = kova::TDateTime::nowUtc().value();
        record.rangeStart = now - 1.0;
        record.rangeEnd = now - 1.0 / 24;
        record.position = now - 2.0 / 24;
    }

    ExportPlanner makePlanner(kcc::IStorageExport* handle)
    {
        return ExportPlanner({handle, synchronizer, exportStart, exportEnd, destination, askQuestion, chooseFolder},
                             [this]() -> TfoVideoExportDlg& { return dialog; });
    }

    kcc::TDeviceSettingsList devices;
    NiceMock<export_test::MockStorageExport> storage;
    std::shared_ptr<kcc::TExportSynchronizer> synchronizer;
    double exportStart = 0;
    double exportEnd = 0;
    std::string destination;
    std::function<bool(const QString&)> askQuestion;
    std::function<std::string(const std::string&)> chooseFolder;
    TfoVideoExportDlg dialog;
    ExportVideoData record;
};

// "Full range" forgets the record's range and the size: the dialog shows the union of what the servers
// recorded, and the size of that union is asked for after each answer.
TEST_F(ExportPlannerFixture, FullRangeIsTheUnionOfTheServersAnswersAndItsSizeIsAskedFor)
{
    ExportPlanner planner = makePlanner(&storage);
    planner.propose(record, 7, 0, true, "");
    EXPECT_NEAR(exportStart, record.position.value() - ExportPlanner::proposalHalfRange, 1e-9);
    EXPECT_NEAR(exportEnd, record.position.value() + ExportPlanner::proposalHalfRange, 1e-9);
    planner.setExportDataSize(500);
    ASSERT_EQ(planner.expectedDataSize(), 500u);

    const double now = kova::TDateTime::nowUtc().value();
    ON_CALL(storage, getExportRangeStart(1)).WillByDefault(Return(kova::TDateTime(now - 0.5)));
    ON_CALL(storage, getExportRangeEnd(1)).WillByDefault(Return(kova::TDateTime(now - 0.2)));
    ON_CALL(storage, getExportRangeStart(2)).WillByDefault(Return(kova::TDateTime(now - 0.7)));
    ON_CALL(storage, getExportRangeEnd(2)).WillByDefault(Return(kova::TDateTime(now - 0.3)));
    EXPECT_CALL(storage, requestExportRange()).Times(1);
    std::vector<std::pair<double, double>> asked;
    EXPECT_CALL(storage, requestExportDataSize(_, _))
        .Times(2)
        .WillRepeatedly([&](const kova::TDateTime& start, const kova::TDateTime& end) {
            asked.emplace_back(start.value(), end.value());
        });

    planner.getFullRange();
    EXPECT_EQ(planner.expectedDataSize(), 0u);
    EXPECT_EQ(dialog.destination().dataSize(), 0u);
    planner.addExportRange(1);
    planner.addExportRange(2);

    EXPECT_NEAR(dialog.range().startTime().value(), now - 0.7, kPlannerSecond);
    EXPECT_NEAR(dialog.range().endTime().value(), now - 0.2, kPlannerSecond);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_NEAR(asked[0].first, now - 0.5, 1e-9);
    EXPECT_NEAR(asked[0].second, now - 0.2, 1e-9);
    EXPECT_NEAR(asked[1].first, now - 0.7, 1e-9);
    EXPECT_NEAR(asked[1].second, now - 0.2, 1e-9);
    // The record's range is not kept: the dialog is the servers' union.
    EXPECT_GT(dialog.range().startTime().value(), record.rangeStart.value() + 0.25);
}

// The trackbar box shows the markers; unticked, the dialog goes back to the proposal, which stays the
// run's range throughout.
TEST_F(ExportPlannerFixture, TrackbarBoxSwitchesBetweenTheMarkersAndTheProposal)
{
    record.markerStart = record.rangeStart.value() + 0.1;
    record.markerEnd = record.rangeStart.value() + 0.2;
    ExportPlanner planner = makePlanner(&storage);
    planner.propose(record, 7, 0, true, "");
    EXPECT_NEAR(dialog.range().startTime().value(), record.markerStart.value(), kPlannerSecond);
    EXPECT_NEAR(dialog.range().endTime().value(), record.markerEnd.value(), kPlannerSecond);

    dialog.form()->cxUseTrackbarStartEndTime->setChecked(false);
    planner.useTrackbarTimeChanged(false);
    EXPECT_NEAR(dialog.range().startTime().value(), exportStart, kPlannerSecond);
    EXPECT_NEAR(dialog.range().endTime().value(), exportEnd, kPlannerSecond);

    dialog.form()->cxUseTrackbarStartEndTime->setChecked(true);
    planner.useTrackbarTimeChanged(true);
    EXPECT_NEAR(dialog.range().startTime().value(), record.markerStart.value(), kPlannerSecond);
    EXPECT_NEAR(exportStart, record.position.value() - ExportPlanner::proposalHalfRange, 1e-9);
}

// Without the servers' handle (the player before its store) nothing is asked and the answers change
// nothing.
TEST_F(ExportPlannerFixture, WithoutAHandleNothingIsAskedAndAnswersChangeNothing)
{
    ExportPlanner planner = makePlanner(nullptr);
    planner.propose(record, 7, 0, true, "");
    const double shownStart = dialog.range().startTime().value();
    planner.getFullRange();
    planner.addExportRange(1);
    planner.addExportDataSize(1);
    planner.rangeChanged();
    EXPECT_EQ(planner.expectedDataSize(), 0u);
    EXPECT_DOUBLE_EQ(dialog.range().startTime().value(), shownStart);
    // The player's own store still reports its size.
    planner.setExportDataSize(42);
    EXPECT_EQ(planner.expectedDataSize(), 42u);
    EXPECT_EQ(dialog.destination().dataSize(), 42u);
}

}  // namespace
