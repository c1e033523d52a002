// The status values of the servers through the intake: device status documents read off the UI thread and
// stored on it in the order documents and single values came, a value that came while a document was read
// never overwritten by it, a later subscriber seeing what was stored before it, a body that is not XML
// logged and passed over, and nothing stored once the intake is gone.
#include "client/app/device_status_intake.h"

#include "common/link_records/status/status_list.h"
#include "tests/common/recording_log_sink.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
namespace status = vms_common::kova_core_client::status;

// A device status document as a recording server sends it, every camera in the given state.
std::string intakeDocument(const std::string& prefix, int cameras, const std::string& state)
{
    std::string document = "<status>";
    for (int n = 1; n <= cameras; ++n) {
        document += "<device><uniqueid>" + prefix + std::to_string(n) + "</uniqueid><status><name>" + state +
                    "</name></status></device>";
    }
    return document + "</status>";
}

status::Status intakeValue(const std::string& uid, const std::string& value)
{
    return status::Status(uid, value, status::kDeviceStatusType);
}

class DeviceStatusIntakeTest : public ::testing::Test {
protected:
    // Runs the event loop until the intake has stored everything it holds (at most 20 s).
    bool stored(const DeviceStatusIntake& intake)
    {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (intake.waiting() && std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return !intake.waiting();
    }

    // The values a subscriber to the uid is called with, in order (the first is the one stored when it
    // subscribes).
    std::vector<std::string>& follow(const std::string& uid)
    {
        std::vector<std::string>& seen = seen_[uid];
        tokens_.push_back(status::StatusList::get(status::kDeviceStatusType)
                              .subscribe(status::kDeviceStatusType, uid, this,
                                         [&seen](const status::Status* value) { seen.push_back(value->value); }));
        return seen;
    }

    std::string value(const std::string& uid) { return status::StatusList::get(status::kDeviceStatusType).value(uid); }

    static inline int argc_ = 1;
    static inline char name_[] = "app_tests";
    static inline char* argv_[] = {name_, nullptr};
    QCoreApplication app_{argc_, argv_};
    std::map<std::string, std::vector<std::string>> seen_;
    std::vector<std::shared_ptr<void>> tokens_;
};

TEST_F(DeviceStatusIntakeTest, ADocumentIsStoredLaterOnTheUiThreadAndEveryCameraOfItOnce)
{
    DeviceStatusIntake intake;
    std::vector<std::string>& first = follow("read-1");
    const QThread* uiThread = QThread::currentThread();
    const QThread* calledOn = nullptr;
    tokens_.push_back(status::StatusList::get(status::kDeviceStatusType)
                          .subscribe(status::kDeviceStatusType, "read-5000", &calledOn,
                                     [&calledOn](const status::Status*) { calledOn = QThread::currentThread(); }));
    calledOn = nullptr;
    intake.readDocument(intakeDocument("read-", 5000, "CameraNormal"));
    // Not stored while the call runs: the document is read on the worker.
    EXPECT_TRUE(intake.waiting());
    EXPECT_EQ(first, std::vector<std::string>{"ConnectionLost"});
    ASSERT_TRUE(stored(intake));
    EXPECT_EQ(first, (std::vector<std::string>{"ConnectionLost", "CameraNormal"}));
    EXPECT_EQ(value("read-2500"), "CameraNormal");
    EXPECT_EQ(calledOn, uiThread);
}

TEST_F(DeviceStatusIntakeTest, ValuesAndDocumentsAreStoredInTheOrderTheyCame)
{
    DeviceStatusIntake intake;
    std::vector<std::string>& seen = follow("order-1");
    // A large document first, so that the values behind it come while it is read.
    intake.readDocument(intakeDocument("order-", 20000, "Recording"));
    intake.store(intakeValue("order-1", "CameraNormal"));
    intake.readDocument(intakeDocument("order-", 1, "Lost"));
    intake.store(intakeValue("order-1", "CameraOff"));
    intake.store(intakeValue("order-2", "CameraNormal"));
    ASSERT_TRUE(stored(intake));
    EXPECT_EQ(seen, (std::vector<std::string>{"ConnectionLost", "Recording", "CameraNormal", "Lost", "CameraOff"}));
    // The value that came after the document is not overwritten by it.
    EXPECT_EQ(value("order-2"), "CameraNormal");
    EXPECT_EQ(value("order-3"), "Recording");

    // With nothing being read a value is stored at once.
    intake.store(intakeValue("order-1", "CameraNormal"));
    EXPECT_FALSE(intake.waiting());
    EXPECT_EQ(seen.back(), "CameraNormal");
}

TEST_F(DeviceStatusIntakeTest, AValueStoredBeforeTheFirstSubscriberIsWhatItSees)
{
    DeviceStatusIntake intake;
    intake.readDocument(intakeDocument("early-", 100, "CameraNormal"));
    ASSERT_TRUE(stored(intake));
    // A panel or list opened after the document came.
    EXPECT_EQ(follow("early-42"), std::vector<std::string>{"CameraNormal"});
}

TEST_F(DeviceStatusIntakeTest, ABodyThatIsNotXmlIsLoggedAndTheValuesBehindItAreStored)
{
    vexor::test::ScopedLogCapture log;
    DeviceStatusIntake intake;
    intake.store(intakeValue("broken-1", "CameraNormal"));
    intake.readDocument("<status><device><uniqueid>broken-1");
    intake.store(intakeValue("broken-2", "CameraOff"));
    ASSERT_TRUE(stored(intake));
    EXPECT_EQ(value("broken-1"), "CameraNormal");
    EXPECT_EQ(value("broken-2"), "CameraOff");
    EXPECT_TRUE(log->contains("warning", "the device status body is not XML"));
}

TEST_F(DeviceStatusIntakeTest, NothingIsStoredOnceTheIntakeIsGone)
{
    std::vector<std::string>& seen = follow("gone-1");
    {
        DeviceStatusIntake intake;
        intake.readDocument(intakeDocument("gone-", 20000, "CameraNormal"));
        intake.readDocument(intakeDocument("gone-", 10, "Recording"));
        // Gone while the worker reads or has posted what it read.
    }
    // The worker has ended with the intake; whatever it had posted went with the guard. Run what is queued.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(seen, std::vector<std::string>{"ConnectionLost"});
    EXPECT_EQ(value("gone-2"), "");
}

}  // namespace
