// Session end and window close: the handler's decisions on the platform-free record, and the filter that
// turns SIGTERM, SIGINT and the window system's close into those records.
#include "client/app/win_event_filter.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

namespace {

struct HandlerCase {
    const char* name;
    NativeMessage::Kind kind;
    uint64_t command;
    bool monitorWindow;
    bool bindCanExit;
    bool canExitAnswer;
    bool bindExit;
    bool expectedHandled;
    std::vector<int> expectedExits;
};

class SessionEndDecisions : public ::testing::TestWithParam<HandlerCase> {};

TEST_P(SessionEndDecisions, Decide)
{
    const HandlerCase& c = GetParam();
    WinEventsMessageHandler handler;
    std::vector<int> exits;
    int asked = 0;
    if (c.bindExit) {
        handler.onExitRequest = [&](int32_t code) { exits.push_back(code); };
    }
    if (c.bindCanExit) {
        handler.canExit = [&] {
            ++asked;
            return c.canExitAnswer;
        };
    }
    int monitor = 0;
    handler.isMonitorWindow = [&](const void* window) { return c.monitorWindow && window == &monitor; };
    NativeMessage message;
    message.kind = c.kind;
    message.command = c.command;
    message.window = &monitor;
    bool handled = false;
    handler.handleMessage(message, handled);
    EXPECT_EQ(handled, c.expectedHandled);
    EXPECT_EQ(exits, c.expectedExits);
    // The operator is asked only about the end of the session, never about a window command.
    if (c.kind == NativeMessage::Kind::sysCommand) {
        EXPECT_EQ(asked, 0);
    }
}

using K = NativeMessage::Kind;
constexpr uint64_t kClose = NativeMessage::kCloseCommand;

INSTANTIATE_TEST_SUITE_P(
    Table, SessionEndDecisions,
    ::testing::Values(
        HandlerCase{"EndSession", K::endSession, 0, false, true, true, true, true, {-2}},
        HandlerCase{"QuerySession", K::queryEndSession, 0, false, true, true, true, true, {-2}},
        HandlerCase{"OperatorCancels", K::endSession, 0, false, true, false, true, false, {}},
        HandlerCase{"NoQuestionBound", K::endSession, 0, false, false, true, true, false, {}},
        HandlerCase{"NoExitBound", K::queryEndSession, 0, false, true, true, false, false, {}},
        HandlerCase{"MonitorWindowClose", K::sysCommand, kClose, true, true, true, true, true, {0}},
        HandlerCase{"MonitorCloseWithLowBit", K::sysCommand, kClose | 1, true, true, true, true, false, {}},
        HandlerCase{"MonitorMinimise", K::sysCommand, 0xF020, true, true, true, true, false, {}},
        // Closing a dialog or any other window is no request to end the program.
        HandlerCase{"OtherWindowClose", K::sysCommand, kClose, false, true, true, true, false, {}},
        HandlerCase{"CloseWithoutExitBound", K::sysCommand, kClose, true, true, true, false, false, {}},
        HandlerCase{"UpperBitsIgnored", K::sysCommand, 0x1234'0000'0000'F060ull, true, true, true, true, true, {0}}),
    [](const ::testing::TestParamInfo<HandlerCase>& info) { return std::string(info.param.name); });

TEST(SessionEndDecisions, OtherMessagesLeaveTheFlag)
{
    WinEventsMessageHandler handler;
    handler.onExitRequest = [](int32_t) { FAIL(); };
    NativeMessage other;
    bool handled = true;
    handler.handleMessage(other, handled);
    EXPECT_TRUE(handled);
}

// A second end-of-session request while the operator is still being asked about changed settings is
// dropped: one question, one exit request.
TEST(SessionEndDecisions, OneRequestAtATime)
{
    WinEventsMessageHandler handler;
    std::vector<int> exits;
    int asked = 0;
    NativeMessage end;
    end.kind = NativeMessage::Kind::endSession;
    bool innerHandled = true;
    handler.onExitRequest = [&](int32_t code) { exits.push_back(code); };
    handler.canExit = [&] {
        ++asked;
        handler.handleMessage(end, innerHandled);  // arrives through the question's own event loop
        return true;
    };
    bool handled = false;
    handler.handleMessage(end, handled);
    EXPECT_TRUE(handled);
    EXPECT_FALSE(innerHandled);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(exits, std::vector<int>{-2});
    // Once done, the next request is handled again.
    handler.handleMessage(end, handled);
    EXPECT_EQ(asked, 2);
}

class SessionEndFilter : public ::testing::Test {
protected:
    SessionEndFilter() : app_(argc_, argv_) {}

    // Runs an event loop until quit() or the time runs out; false after the time-out.
    bool runUntilQuit()
    {
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &loop_, [this] { loop_.exit(1); });
        guard.start(10000);
        return loop_.exec() == 0;
    }
    static inline int argc_ = 1;
    static inline char name_[] = "app_tests";
    static inline char* argv_[] = {name_, nullptr};
    QApplication app_;
    QEventLoop loop_;
};

TEST_F(SessionEndFilter, SignalsBecomeEndOfSessionRequestsOnTheUiThread)
{
    struct sigaction before = {};
    sigaction(SIGTERM, nullptr, &before);
    std::vector<NativeMessage::Kind> kinds;
    int count = 0;
    {
        WinEventFilter filter;
        filter.onNativeMessage = [&](const NativeMessage& message, bool& handled) {
            kinds.push_back(message.kind);
            ++count;
            handled = true;
            if (count == 2) {
                loop_.quit();
            }
        };
        ASSERT_TRUE(filter.install());
        ASSERT_EQ(raise(SIGTERM), 0);  // would end the test program without the filter
        ASSERT_EQ(raise(SIGINT), 0);
        ASSERT_TRUE(runUntilQuit());
        EXPECT_EQ(kinds, (std::vector<NativeMessage::Kind>{K::endSession, K::endSession}));

        // While the entry point has emptied the function, a signal is taken and dropped.
        filter.onNativeMessage = nullptr;
        ASSERT_EQ(raise(SIGTERM), 0);
        QCoreApplication::processEvents();
        EXPECT_EQ(count, 2);
    }
    // The filter gone, the signal's earlier action is back.
    struct sigaction after = {};
    sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

// The window system's close of a monitor window becomes the request; the window stays open. Other windows,
// and a close the program asks for itself, close as usual.
TEST_F(SessionEndFilter, WindowSystemCloseOfAMonitorWindow)
{
    QWidget monitor;
    QWidget dialog;
    monitor.show();
    dialog.show();
    WinEventsMessageHandler handler;
    std::vector<int> exits;
    handler.onExitRequest = [&](int32_t code) { exits.push_back(code); };
    handler.isMonitorWindow = [&](const void* window) { return window == &monitor; };
    WinEventFilter filter;
    filter.onNativeMessage = [&](const NativeMessage& m, bool& handled) { handler.handleMessage(m, handled); };
    ASSERT_TRUE(filter.install());

    // What the platform does on the title bar's close button: a close event to the window.
    QCloseEvent fromWindowSystem;
    QCoreApplication::sendEvent(monitor.windowHandle(), &fromWindowSystem);
    EXPECT_EQ(exits, std::vector<int>{0});
    EXPECT_TRUE(monitor.isVisible());

    QCloseEvent dialogClose;
    QCoreApplication::sendEvent(dialog.windowHandle(), &dialogClose);
    EXPECT_EQ(exits, std::vector<int>{0});
    EXPECT_FALSE(dialog.isVisible());

    monitor.close();  // the program's own close is no request
    EXPECT_EQ(exits, std::vector<int>{0});
    EXPECT_FALSE(monitor.isVisible());
}

}  // namespace
