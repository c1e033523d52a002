// ExportReportWriter on its own: its worker, a mock of the servers' export handle and no synchroniser, so
// that no picture comes and each report is written without one.
#include "client/export/controller/export_report_writer.h"

#include "client/export/pdf/pdf_export.h"
#include "common/recorded_video/export/export_synchronizer.h"
#include "common/system/asio/asio_thread_pool.h"
#include "common/system/datetime/date_time.h"
#include "tests/common/test_support.h"
#include "tests/export/export_parts_mocks.h"
#include "tests/export/export_test_support.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

namespace kcc = vms_common::kova_core_client;
using ::testing::NiceMock;
using ::testing::Return;

class ReportWriterFixture : public ::testing::Test, public export_test::WithApp {
protected:
    ReportWriterFixture()
        : worker("ReportWriterTest"), writer({&storage, synchronizer, layouts, movePlayback, pictureWait},
                                             [this]() -> vms_common::core::AsioWorker& { return worker; })
    {
        movePlayback = [this](const kova::TDateTime& utc) { moves.push_back(utc.value()); };
    }
    ~ReportWriterFixture() override { worker.sync(); }

    // Writes a report of device 1 on server 7 into path; what its end said, once the worker is through.
    struct Outcome {
        int calls = 0;
        bool written = false;
        int error = 0;
    };
    void write(const std::string& path, Outcome& outcome)
    {
        writer.writeReport({path, {"first line", "second line"}, "case 12", "op1"}, 7, 1, kova::TDateTime(when), false,
                           [&outcome](bool written, int error) {
                               ++outcome.calls;
                               outcome.written = written;
                               outcome.error = error;
                           });
    }

    vexor::test::TempDir folder;
    NiceMock<export_test::MockStorageExport> storage;
    std::shared_ptr<kcc::TExportSynchronizer> synchronizer;
    IExportLayoutCtrl* layouts = nullptr;
    std::function<void(const kova::TDateTime&)> movePlayback;
    std::chrono::milliseconds pictureWait{0};
    std::vector<double> moves;
    const double when = 46000.25;
    vms_common::core::AsioWorker worker;
    ExportReportWriter writer;
};

// The device's picture is asked for at the moment (the playback moves there), and without one the page is
// written once the wait is over.
TEST_F(ReportWriterFixture, ReportIsAskedForItsPictureAndWrittenWithoutOne)
{
    EXPECT_CALL(storage, removeExportDevices(ExportReportWriter::imageExportDisplayType)).Times(testing::AtLeast(1));
    EXPECT_CALL(storage, addExportDevice(7, 1, ExportReportWriter::imageExportDisplayType)).WillOnce(Return(true));
    Outcome outcome;
    const std::string path = folder.path() + "/report.pdf";
    write(path, outcome);
    worker.sync();

    EXPECT_EQ(moves, std::vector<double>{when});
    EXPECT_DOUBLE_EQ(writer.imageTime(), when);
    ASSERT_EQ(outcome.calls, 1);
    EXPECT_TRUE(outcome.written);
    EXPECT_EQ(outcome.error, 0);
    EXPECT_EQ(vexor::test::readFile(path).rfind("%PDF", 0), 0u);
}

// A page that cannot be saved tells its end why, with the system's error number.
TEST_F(ReportWriterFixture, UnwritablePageTellsItsEndTheError)
{
    Outcome outcome;
    write(folder.path() + "/missing/report.pdf", outcome);
    worker.sync();
    ASSERT_EQ(outcome.calls, 1);
    EXPECT_FALSE(outcome.written);
    EXPECT_NE(outcome.error, 0);
}

// A cancelled report writes nothing and its end hears nothing: the run it belonged to has ended.
TEST_F(ReportWriterFixture, CancelledReportWritesNothingAndEndsSilently)
{
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    boost::asio::post(worker.ioContext(), [opened] { opened.wait(); });
    Outcome outcome;
    const std::string path = folder.path() + "/report.pdf";
    write(path, outcome);
    writer.cancelReport();
    gate.set_value();
    worker.sync();
    EXPECT_EQ(outcome.calls, 0);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(ReportWriterTexts, CommentLinesSplitAtLineBreaks)
{
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"", {}},
        {"one", {"one"}},
        {"one\ntwo", {"one", "two"}},
        {"one\n", {"one", ""}},
        {"\n\nthree", {"", "", "three"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExportReportWriter::commentLines(c.text), c.lines) << c.text;
    }
}

}  // namespace
