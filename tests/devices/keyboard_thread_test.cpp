// The keyboard thread end to end over a pseudo-terminal: keyboards of the configured type on COM1, their
// connection reported through the real QtMessagePoster, a Pelco frame from the far end moving a network
// dome, type and port changes while it runs, and the types that never poll.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/app/app_events.h"
#include "client/app/qt_message_poster.h"
#include "common/devices/dome/dome_network.h"
#include "common/devices/keyboard/keyboard_thread.h"
#include "common/system/messages/message_poster.h"
#include "tests/common/scoped_env.h"
#include "tests/devices/pty_pair.h"

namespace {

using namespace std::chrono_literals;
using vms_common::dome::TDomeNetwork;
using vms_common::dome::TZoom;
using vms_common::kova_core_client::TKeyboardThread;
using Bytes = std::vector<uint8_t>;

// Slot calls seen on the keyboard thread, waited for by the test.
class SlotLog {
public:
    void add(const std::string& line)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back(line);
        changed_.notify_all();
    }
    // Waits (20 s at most) until line has been seen count times.
    bool waitFor(const std::string& line, size_t count = 1)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, 20s, [&] { return countLocked(line) >= count; });
    }
    size_t count(const std::string& line)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return countLocked(line);
    }

private:
    size_t countLocked(const std::string& line) const
    {
        size_t n = 0;
        for (const std::string& seen : lines_) {
            n += seen == line;
        }
        return n;
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
};

// Catches the posted connection messages (code 46) on the application object.
//
// Qt's event queue hands the event over under a lock the thread sanitizer cannot see (Qt is not built
// with it), so the keyboard thread posts while holding handOver and the filter takes it before it reads an
// event: the event is queued inside the poster's hold, so the filter's take comes after it.
class ConnectionCatcher : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        {
            std::lock_guard<std::mutex> seen(handOver);
        }
        if (event->type() == static_cast<QEvent::Type>(1000 + 46)) {
            if (auto* posted = dynamic_cast<KovaEvent*>(event)) {
                states.push_back(posted->value1() != 0);
            }
        }
        return QObject::eventFilter(watched, event);
    }
    // Delivers posted events until a state arrived (20 s at most).
    bool waitFor(bool state)
    {
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < end) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            for (bool seen : states) {
                if (seen == state) {
                    return true;
                }
            }
        }
        return false;
    }
    std::vector<bool> states;
    std::mutex handOver;
};

class KeyboardThreadPty : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (QCoreApplication::instance() == nullptr) {
            static int argc = 1;
            static char name[] = "devices_tests";
            static char* argv[] = {name, nullptr};
            static QCoreApplication application(argc, argv);
        }
    }

    void SetUp() override
    {
        if (!pty.start()) {
            if (vexor::test::runningInCi()) {
                FAIL() << pty.error();
            }
            GTEST_SKIP() << pty.error();
        }
        com = std::make_unique<vexor::test::ScopedEnv>("VEXOR_COM1", pty.comPath().c_str());
        thread.onConnectionChanged = [this](bool on) {
            seen.add(on ? "connected" : "disconnected");
            std::lock_guard<std::mutex> posting(catcher.handOver);
            postMessage(46, on ? 1 : 0, 0);
        };
        thread.onKeyDone = [this] { seen.add("keyDone"); };
        thread.onShuttle = [this](int32_t v) { seen.add("shuttle " + std::to_string(v)); };
        thread.onSelectPanel = [this](int32_t n) { seen.add("panel " + std::to_string(n)); };
        thread.onFocus = [this](vms_common::dome::TFocus) { seen.add("focus"); };
        thread.onIris = [this](vms_common::dome::TIris) { seen.add("iris"); };
        thread.onPanTiltZoom = [this](int32_t pan, int32_t tilt, TZoom zoom) {
            // Seen only once the dome has sent its record: the test reads the records when it sees this.
            dome.move(pan, tilt, zoom);
            seen.add("ptz");
        };
        dome.setAddress(1);
        dome.commandSender = [this](const uint8_t* bytes, int32_t count) {
            std::lock_guard<std::mutex> lock(recordsMutex);
            records.emplace_back(bytes, bytes + count);
        };
        catcher.states.clear();
        QCoreApplication::instance()->installEventFilter(&catcher);
        setMessagePoster(&poster);
    }

    void TearDown() override
    {
        thread.SetActive(false);
        thread.Terminate();
        setMessagePoster(nullptr);
        if (QCoreApplication::instance() != nullptr) {
            QCoreApplication::instance()->removeEventFilter(&catcher);
        }
    }

    vexor::test::PtyPair pty;
    std::unique_ptr<vexor::test::ScopedEnv> com;
    QtMessagePoster poster;
    ConnectionCatcher catcher;
    SlotLog seen;
    TDomeNetwork dome;
    std::mutex recordsMutex;
    std::vector<Bytes> records;
    TKeyboardThread thread;  // last: stopped first
};

TEST_F(KeyboardThreadPty, PelcoOnCom1ConnectsAndMovesADome)
{
    thread.requestedType = 7;
    thread.portNumber = 1;
    thread.RequestHandlerUpdate();
    thread.SetActive(true);
    ASSERT_TRUE(catcher.waitFor(true));
    ASSERT_TRUE(seen.waitFor("connected"));
    ASSERT_TRUE(pty.peerWrite({0xFF, 0x01, 0x00, 0x04, 0x20, 0x00, 0x25}));
    ASSERT_TRUE(seen.waitFor("ptz"));
    EXPECT_EQ(seen.count("panel 1"), 1U);
    std::lock_guard<std::mutex> lock(recordsMutex);
    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(records[0], (Bytes{1, 0, 0, 0, 1, 0, 0, 0, 0xC0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0,
                                 0, 0, 0, 0, 0, 0, 0, 0, 0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(KeyboardThreadPty, SwitchedToDczTheFirstKeyCountsAndSilenceReopensThePort)
{
    thread.requestedType = 7;
    thread.portNumber = 1;
    thread.RequestHandlerUpdate();
    thread.SetActive(true);
    ASSERT_TRUE(seen.waitFor("connected"));
    thread.requestedType = 5;
    // The Pelco keyboard's port closes, the DCZ keyboard opens it again.
    ASSERT_TRUE(seen.waitFor("connected", 2));
    EXPECT_EQ(seen.count("disconnected"), 1U);
    ASSERT_TRUE(pty.peerWrite({'[', 'K', '+', '3', '4', ']'}));
    ASSERT_TRUE(seen.waitFor("keyDone"));
    // Silence: asked for its status after about a second, closed after about four and opened again.
    const auto start = std::chrono::steady_clock::now();
    std::string received;
    ASSERT_TRUE(pty.peerWaitFor("[Status?]", 20s, &received)) << received;
    EXPECT_GE(std::chrono::steady_clock::now() - start, 700ms);
    ASSERT_TRUE(seen.waitFor("disconnected", 2));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 3s);
    ASSERT_TRUE(seen.waitFor("connected", 3));
    EXPECT_EQ(thread.currentType(), 5);
}

TEST_F(KeyboardThreadPty, TypesWithoutAKeyboardNeverPoll)
{
    for (int32_t type : {4, 12}) {
        SCOPED_TRACE(type);
        thread.requestedType = type;
        thread.portNumber = 1;
        thread.SetActive(true);
        // The thread takes the type up; the base keyboard never becomes active and is never polled.
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (thread.currentType() != type && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(10ms);
        }
        ASSERT_EQ(thread.currentType(), type);
        EXPECT_FALSE(thread.keyboardActive());
        EXPECT_EQ(thread.pollCount(), 0U);
        // The port is free: nothing opened it.
        vms_common::Keyboard::TSerialPort probe;
        probe.setPort(1);
        probe.setBaudRate(0);
        probe.setDataBits(1);
        probe.setParity(1);
        EXPECT_EQ(probe.open(), 0);
    }
    EXPECT_EQ(seen.count("connected"), 0U);
}

// The UI thread changes type, port and handlers while the keyboard thread polls; run under the thread
// sanitizer this shows the hand-over is guarded.
TEST_F(KeyboardThreadPty, ChangesFromTheUiThreadWhileItPolls)
{
    vexor::test::PtyPair second;
    ASSERT_TRUE(second.start()) << second.error();
    vexor::test::ScopedEnv com2("VEXOR_COM2", second.comPath().c_str());
    thread.requestedType = 5;
    thread.portNumber = 1;
    thread.RequestHandlerUpdate();
    thread.SetActive(true);
    ASSERT_TRUE(seen.waitFor("connected"));
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        while (!stop) {
            pty.peerWrite({'[', 'S', '0', '7', '0', ']'});
            second.peerWrite({'[', 'S', '0', '7', '0', ']', 0xFF, 0x01, 0x00, 0x04, 0x20, 0x00, 0x25});
            std::this_thread::sleep_for(5ms);
        }
    });
    for (int i = 0; i < 40; ++i) {
        thread.requestedType = i % 3 == 0 ? 7 : 5;
        thread.portNumber = i % 2 == 0 ? 2 : 1;
        if (i % 4 == 0) {
            thread.DisableKeyboardEvents();
        }
        thread.RequestHandlerUpdate();
        thread.SetCustomButtons(i % 2 == 0);
        std::this_thread::sleep_for(20ms);
    }
    thread.requestedType = 5;
    thread.portNumber = 2;
    thread.RequestHandlerUpdate();
    const size_t before = seen.count("shuttle 127");
    ASSERT_TRUE(seen.waitFor("shuttle 127", before + 1));
    stop = true;
    writer.join();
}

}  // namespace
