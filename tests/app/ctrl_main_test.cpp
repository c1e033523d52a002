// The main controller's frame: the client identifier, the exit step and the entry points the event
// filters call.
#include "client/app/ctrl_main.h"
#include "client/app/main_event_dispatcher.h"
#include "client/app/main_exit.h"

#include "client/app/app_events.h"
#include "client/app/win_event_filter.h"
#include "common/base/ini/ini_file.h"
#include "common/http/login/http_current_login.h"
#include "common/model/environment/client_environment.h"
#include "common/system/crypto/crypto_ini_cipher.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/test_support.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>

namespace {

using vms_common::kova_core_client::ClientEnvironment;

class MainController : public ::testing::Test {
protected:
    MainController() : app_(argc_, argv_)
    {
        ClientEnvironment::instance().setConfigDir(root_.path());
        std::filesystem::create_directories(settingsDirectory());
        sink_ = std::make_shared<vexor::test::RecordingLogSink>();
        vms_common::logger::Logger::instance().addSink(sink_);
    }
    ~MainController() override
    {
        vms_common::logger::Logger::instance().removeSink(sink_);
        CurrentLogin::instance().reset();
    }

    static std::string settingsDirectory() { return ClientEnvironment::instance().directories.settingsDirectory; }
    static std::string storedId()
    {
        kova::TIniFile ini(settingsDirectory() + "kovaclientsettings.ini", crypto::settingsIniCipher(), false);
        return ini.readString("Settings", "UniqueId", "");
    }

    // Runs the event loop with the step; the loop's result.
    int runLoop(const std::function<void()>& step)
    {
        QTimer::singleShot(0, &app_, step);
        QTimer::singleShot(10000, &app_, [] { QCoreApplication::exit(99); });
        return QCoreApplication::exec();
    }

    static inline int argc_ = 1;
    static inline char name_[] = "app_tests";
    static inline char* argv_[] = {name_, nullptr};
    QApplication app_;
    vexor::test::TempDir root_;
    std::shared_ptr<vexor::test::RecordingLogSink> sink_;
};

TEST_F(MainController, ClientIdIsMadeOnceAndKept)
{
    uint64_t first = 0;
    {
        TCtrlMain ctrl(51410, 51413, 51400);
        first = ctrl.clientSettings().clientId();
        EXPECT_NE(first, 0u);
        // Saved at once, not only at the end.
        EXPECT_EQ(storedId(), std::to_string(first));
    }
    TCtrlMain again(51410, 51413, 51400);
    EXPECT_EQ(again.clientSettings().clientId(), first);
}

TEST_F(MainController, StoredZeroGetsANewIdentifier)
{
    vexor::test::writeFile(settingsDirectory() + "kovaclientsettings.ini", "[Settings]\r\nUniqueId=0\r\nName=x\r\n");
    TCtrlMain ctrl(1, 2, 3);
    EXPECT_NE(ctrl.clientSettings().clientId(), 0u);
    EXPECT_EQ(ctrl.clientSettings().name(), "x");
}

TEST(MainControllerExitCodes, Texts)
{
    EXPECT_STREQ(exitCodeText(0), "No error");
    EXPECT_STREQ(exitCodeText(-2), "Query end session");
    EXPECT_STREQ(exitCodeText(-100), "Insufficient memory");
    EXPECT_STREQ(exitCodeText(-1), "Unknown error");
    EXPECT_STREQ(exitCodeText(2), "Unknown error");
}

TEST_F(MainController, SessionEndLogsItsCodeAndEndsTheLoopWithZero)
{
    TCtrlMain ctrl(51410, 51413, 51400);
    ctrl.init("");
    bool handled = false;
    const int result = runLoop([&] {
        NativeMessage end;
        end.kind = NativeMessage::Kind::endSession;
        ctrl.winEvents().handleMessage(end, handled);
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(handled);
    EXPECT_TRUE(sink_->contains("info", "Exiting with error: -2, Query end session"));
    EXPECT_FALSE(sink_->contains("CloseProgram"));
}

TEST_F(MainController, NormalExitWritesTheAuditLineWithTheOperator)
{
    CurrentLogin::instance().update([](CurrentLogin::Record& r) { r.userName = "ann;LoggedIn\r\nx"; });
    TCtrlMain ctrl(51410, 51413, 51400);
    EXPECT_EQ(runLoop([&] { ctrl.programExit().requestExit(0); }), 0);
    EXPECT_TRUE(sink_->contains("user", "CloseProgram;Operator;OperatorName=ann LoggedIn  x;"));
    EXPECT_FALSE(sink_->contains("Exiting with error"));
}

TEST_F(MainController, BeforeInitTheSessionEndIsLeftToTheSystem)
{
    TCtrlMain ctrl(51410, 51413, 51400);
    NativeMessage end;
    end.kind = NativeMessage::Kind::queryEndSession;
    bool handled = true;
    ctrl.winEvents().handleMessage(end, handled);
    EXPECT_FALSE(handled);
}

// Until the monitors controller exists there is no monitor window whose close could end the program.
TEST_F(MainController, NoWindowCloseEndsTheProgramYet)
{
    TCtrlMain ctrl(51410, 51413, 51400);
    ctrl.init("");
    int marker = 0;
    NativeMessage close;
    close.kind = NativeMessage::Kind::sysCommand;
    close.command = NativeMessage::kCloseCommand;
    close.window = &marker;
    bool handled = true;
    ctrl.winEvents().handleMessage(close, handled);
    EXPECT_FALSE(handled);
    EXPECT_FALSE(sink_->contains("CloseProgram"));
}

TEST_F(MainController, PostedFunctionRunsAndFailuresStayInside)
{
    TCtrlMain ctrl(51410, 51413, 51400);
    int ran = 0;
    ObjectPostEvent run(112, std::make_shared<std::function<void()>>([&] { ++ran; }));
    EXPECT_TRUE(ctrl.objectEvents.handle(run.code(), run.object()));
    EXPECT_EQ(ran, 1);

    ObjectPostEvent throwing(112, std::make_shared<std::function<void()>>([] { throw std::runtime_error("boom"); }));
    EXPECT_TRUE(ctrl.objectEvents.handle(throwing.code(), throwing.object()));
    EXPECT_TRUE(sink_->contains("error", "TCtrlMain::handleObjectEvent failed with exception: boom"));

    ObjectPostEvent empty(112, std::make_shared<std::function<void()>>());
    EXPECT_TRUE(ctrl.objectEvents.handle(empty.code(), empty.object()));
    EXPECT_TRUE(sink_->contains("warning", "empty function"));

    // A code without an action is consumed too (each code's payload has its own type: 97 carries a status).
    ObjectPostEvent other(106, std::make_shared<int>(1));
    EXPECT_TRUE(ctrl.objectEvents.handle(other.code(), other.object()));
}

TEST_F(MainController, AMessageTheDispatcherDoesNotKnowIsNotHandled)
{
    TCtrlMain ctrl(51410, 51413, 51400);
    KovaEvent message(95, 0, 0);
    EXPECT_FALSE(ctrl.dispatcher().handleEvent(message));
    EXPECT_FALSE(operatorActivityWatched());
    EXPECT_TRUE(ctrl.programExit().confirmDiscardSettings());
}

}  // namespace
