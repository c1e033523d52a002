// ExportRun on its own: its planner and report writer over a mock of the servers' export handle, without
// a synchroniser or store task, and the progress messages handed back by the test as the application
// would, one at a time.
#include "client/export/controller/export_run.h"

#include "client/export/controller/export_planner.h"
#include "client/export/controller/export_report_writer.h"
#include "client/export/video/video_export_destination_step.h"
#include "client/export/video/video_export_dialog.h"
#include "client/export/video/video_export_range_step.h"
#include "common/model/devices/device_settings.h"
#include "common/recorded_video/export/export_store_task.h"
#include "common/recorded_video/export/export_synchronizer.h"
#include "common/recorded_video/export/export_video_data.h"
#include "common/server_link/rights/operator_rights.h"
#include "common/system/asio/asio_thread_pool.h"
#include "common/system/datetime/date_time.h"
#include "tests/common/post_recorder.h"
#include "tests/common/test_support.h"
#include "tests/export/export_parts_mocks.h"
#include "tests/export/export_test_support.h"
#include "ui_video_export_dialog.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

namespace kcc = vms_common::kova_core_client;
namespace kc = vms_common::kova_core;
using Code = ExportSteps::Code;
using ::testing::_;
using ::testing::NiceMock;
using ::testing::Return;

class ExportRunFixture : public ::testing::Test, public export_test::WithApp {
protected:
    ExportRunFixture()
        : devices(true, true), rights("", "", 0), worker("ExportRunTest"),
          planner({&storage, synchronizer, exportStart, exportEnd, destination, askQuestion, chooseFolder},
                  [this]() -> TfoVideoExportDlg& { return dialog; }),
          reports({&storage, synchronizer, layouts, movePlayback, pictureWait},
                  [this]() -> vms_common::core::AsioWorker& { return worker; }),
          run({&storage, synchronizer, storeTask, layouts, status, rights, operatorName, exportStart, exportEnd,
               destination, planner, reports, infoCallback, askQuestion, showInformation, showWarningText, showFailure,
               clipServerDropped},
              {[this]() -> TfoVideoExportDlg& { return dialog; },
               [this]() -> vms_common::core::AsioWorker& { return worker; }})
    {
        auto* device = new kc::TDeviceSettings();
        device->serverId = 7;
        device->id->setValue(1);
        devices.add(device);
        ON_CALL(storage, getDeviceList()).WillByDefault(Return(&devices));
        infoCallback = [this](const std::string& text) { infos.push_back(text); };
        showInformation = [this](const QString& text) { boxes.push_back(text.toStdString()); };
        showFailure = [this](const QString& text) { boxes.push_back(text.toStdString()); };
        dialog.init();
        run.init();
    }
    ~ExportRunFixture() override { worker.sync(); }

    // The posted progress messages as (code, step, value).
    std::vector<std::vector<uint64_t>> messages() const
    {
        std::vector<std::vector<uint64_t>> found;
        for (const vexor::test::PostRecorder::Post& post : posts.posts()) {
            found.push_back({static_cast<uint64_t>(post.code), post.first, post.second});
        }
        return found;
    }

    vexor::test::PostRecorder posts;
    vexor::test::TempDir folder;
    kcc::TDeviceSettingsList devices;
    NiceMock<export_test::MockStorageExport> storage;
    std::shared_ptr<kcc::TExportSynchronizer> synchronizer;
    std::shared_ptr<kcc::ExportStoreTask> storeTask;
    IExportLayoutCtrl* layouts = nullptr;
    TfoExportStatus status;
    kcc::OperatorRights rights;
    std::string operatorName = "op1";
    double exportStart = 0;
    double exportEnd = 0;
    std::string destination;
    std::function<void(const std::string&)> infoCallback;
    std::function<bool(const QString&)> askQuestion;
    std::function<void(const QString&)> showInformation;
    std::function<void(const QString&)> showWarningText;
    std::function<void(const QString&)> showFailure;
    std::function<void(uint64_t)> clipServerDropped;
    std::function<std::string(const std::string&)> chooseFolder;
    std::function<void(const kova::TDateTime&)> movePlayback;
    std::chrono::milliseconds pictureWait{0};
    std::vector<std::string> infos;
    std::vector<std::string> boxes;
    TfoVideoExportDlg dialog;
    vms_common::core::AsioWorker worker;
    ExportPlanner planner;
    ExportReportWriter reports;
    ExportRun run;
};

// The accepted dialog's range and destination become the controller's; a stop ends the run with its box,
// and a step's message that comes after the end starts nothing.
TEST_F(ExportRunFixture, StartTakesTheDialogsChoiceAndAStopEndsIt)
{
    ExportVideoData record;
    const double now = kova::TDateTime::nowUtc().value();
    record.rangeStart = now - 1.0;
    record.rangeEnd = now - 1.0 / 24;
    record.position = now - 2.0 / 24;
    planner.propose(record, 7, 0, true, "");
    dialog.destination().setExportPath(folder.path() + "/");
    dialog.range().setStartTime(now - 0.5);
    dialog.range().setEndTime(now - 0.25);
    dialog.form()->cxComments->setChecked(false);
    dialog.form()->cxCreateCompressedFolder->setChecked(false);
    EXPECT_CALL(storage, addExportDevices(_, ExportPlanner::videoExportDisplayType)).Times(testing::AtLeast(1));
    EXPECT_CALL(storage, stopExport()).Times(1);

    run.postStart();
    ASSERT_EQ(messages(), (std::vector<std::vector<uint64_t>>{{Code::StepStarted, 1, 0}}));
    run.onExportMessage(ExportSteps::runStep, Code::StepStarted, 0);
    EXPECT_TRUE(run.running());
    EXPECT_EQ(infos, std::vector<std::string>{"Info: Export started"});
    EXPECT_DOUBLE_EQ(exportStart, dialog.range().startTime().value());
    EXPECT_DOUBLE_EQ(exportEnd, dialog.range().endTime().value());
    EXPECT_EQ(destination, folder.path());
    // Three steps: no comments, no archive.
    EXPECT_EQ(messages().back(), (std::vector<uint64_t>{Code::StepRange, 1, 3}));

    run.onExportMessage(ExportSteps::runStep, Code::RunStopped, 100);
    EXPECT_FALSE(run.running());
    EXPECT_EQ(boxes, std::vector<std::string>{"Export stopped"});
    const size_t before = messages().size();
    run.onExportMessage(ExportSteps::setupStep, Code::StepFinished, 100);
    EXPECT_EQ(messages().size(), before);
}

// A clip export's end: without a clip it is done at once; a device without a clip has no report and the
// end goes on to its done; a second end while one runs is refused and never done.
TEST_F(ExportRunFixture, ClipEndGoesOnPastADeviceWithoutAClipAndRefusesASecondEnd)
{
    int done = 0;
    run.finishClipExport(ExportRun::ClipFinish{}, [&done] { ++done; });
    EXPECT_EQ(done, 1);

    run.setClipExportRunning(true);
    ExportRun::ClipFinish finish;
    finish.folder = folder.path() + "/";
    finish.addComments = true;
    finish.reports = {ExportRun::ClipReport{7, 1, ""}};
    run.finishClipExport(finish, [&done] { ++done; });
    EXPECT_TRUE(run.clipExportFinishing());
    int refused = 0;
    run.finishClipExport(finish, [&refused] { ++refused; });
    ASSERT_EQ(messages(), (std::vector<std::vector<uint64_t>>{{Code::StepProgress, 10, 100}}));

    run.onExportMessage(ExportSteps::reportStep, Code::StepProgress, 100);
    EXPECT_EQ(done, 2);
    EXPECT_EQ(refused, 0);
    EXPECT_FALSE(run.clipExportFinishing());
}

}  // namespace
