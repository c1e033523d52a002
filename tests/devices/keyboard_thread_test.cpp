// The keyboard thread end to end over a pseudo-terminal: keyboards of the configured type on COM1, their
// connection reported through the real QtMessagePoster, a Pelco frame from the far end moving a network
// dome whose record a session hands to the recording-server stand-in, type and port changes while it
// runs, being switched off and on, the debug lines it always writes, and the types that never poll.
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
#include "common/network/auth/auth_server_authenticator.h"
#include "common/network/client/nv_message_client.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/messages/message_poster.h"
#include "tests/common/event_wait.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/scoped_env.h"
#include "tests/devices/pty_pair.h"
#include "tests/peers/nvpacket_recording_server.h"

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
            vexor::test::handleEventsOrSleep(50);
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

    // Waits until the keyboard thread has the port open (20 s at most); its keyboard is not connected before
    // something comes on the line.
    bool portOpened()
    {
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (!thread.keyboardActive() && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(10ms);
        }
        return thread.keyboardActive();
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

TEST_F(KeyboardThreadPty, PelcoOnCom1ConnectsAndMovesADomeWhoseRecordReachesTheStandIn)
{
    // The dome's records go through a session logged in to the recording-server stand-in, as a live
    // viewer's dome sends them.
    vexor::test::ScopedEnv plain("VEXOR_DISABLE_TLS", "true");
    vexor::test::NvRecordingServer::Options options;
    options.accounts = {{"op", crypto::hashPassword("secret"), "", "uid-1", true}};
    vexor::test::NvRecordingServer server(options);
    vms_common::kova_core_client::TKovaServer session;
    session.SetHost("127.0.0.1");
    session.SetPorts(server.commandPort(), server.streamPort());
    ASSERT_TRUE(
        session.Connection().Connect(std::make_unique<vms_common::network::FederatedAuthenticator>("uid-1", "op"),
                                     vms_common::network::NVMessageClient::LoggedIn));
    dome.commandSender = [this, &session](const uint8_t* bytes, int32_t count) {
        {
            std::lock_guard<std::mutex> lock(recordsMutex);
            records.emplace_back(bytes, bytes + count);
        }
        session.Commands().SendDeviceData(3, bytes, count);
    };

    thread.requestedType = 7;
    thread.portNumber = 1;
    thread.RequestHandlerUpdate();
    thread.SetActive(true);
    // The port open is no keyboard yet: the keyboard's first frame connects it.
    ASSERT_TRUE(portOpened());
    EXPECT_EQ(seen.count("connected"), 0U);
    ASSERT_TRUE(pty.peerWrite({0xFF, 0x01, 0x00, 0x04, 0x20, 0x00, 0x25}));
    ASSERT_TRUE(catcher.waitFor(true));
    ASSERT_TRUE(seen.waitFor("connected"));
    ASSERT_TRUE(seen.waitFor("ptz"));
    EXPECT_EQ(seen.count("panel 1"), 1U);
    const Bytes expected = {1, 0, 0, 0, 1, 0, 0, 0, 0xC0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0,
                            0, 0, 0, 0, 0, 0, 0, 0, 0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    {
        std::lock_guard<std::mutex> lock(recordsMutex);
        ASSERT_EQ(records.size(), 1U);
        EXPECT_EQ(records[0], expected);
    }
    // At the stand-in: command 0x401100F0 with the device id and the 44 bytes.
    const auto received = server.waitForPacket(0x401100F0, 20s);
    ASSERT_TRUE(received.has_value());
    const vms_common::network::TNVPacket packet = received->packet();
    const auto& items = packet.items();
    ASSERT_EQ(items.size(), 2U);
    EXPECT_EQ(items[0].id, 0x00110003U);
    ASSERT_EQ(items[0].size, 4);
    EXPECT_EQ(Bytes(items[0].data, items[0].data + 4), (Bytes{3, 0, 0, 0}));
    EXPECT_EQ(items[1].id, 0x40110008U);
    ASSERT_EQ(items[1].size, 44);
    EXPECT_EQ(Bytes(items[1].data, items[1].data + 44), expected);
    thread.SetActive(false);
    thread.Terminate();
    session.Connection().Stop();
}

TEST_F(KeyboardThreadPty, SwitchedToDczTheFirstKeyCountsAndSilenceReopensThePort)
{
    thread.requestedType = 7;
    thread.portNumber = 1;
    thread.RequestHandlerUpdate();
    thread.SetActive(true);
    ASSERT_TRUE(portOpened());
    // A byte of no message: the keyboard's line is alive.
    ASSERT_TRUE(pty.peerWrite({0x00}));
    ASSERT_TRUE(seen.waitFor("connected"));
    thread.requestedType = 5;
    // The Pelco keyboard's port closes, the DCZ keyboard opens it again and is connected by its first key.
    ASSERT_TRUE(seen.waitFor("disconnected"));
    ASSERT_TRUE(portOpened());
    EXPECT_EQ(seen.count("connected"), 1U);
    ASSERT_TRUE(pty.peerWrite({'[', 'K', '+', '3', '4', ']'}));
    ASSERT_TRUE(seen.waitFor("keyDone"));
    ASSERT_TRUE(seen.waitFor("connected", 2));
    // Silence: asked for its status after about a second, closed after about four and opened again.
    const auto start = std::chrono::steady_clock::now();
    std::string received;
    ASSERT_TRUE(pty.peerWaitFor("[Status?]", 20s, &received)) << received;
    EXPECT_GE(std::chrono::steady_clock::now() - start, 700ms);
    ASSERT_TRUE(seen.waitFor("disconnected", 2));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 3s);
    // Opened again, it waits for the keyboard again.
    ASSERT_TRUE(portOpened());
    ASSERT_TRUE(pty.peerWrite({'[', 'K', '+', '3', '4', ']'}));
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

TEST_F(KeyboardThreadPty, PortMinusOneKeepsThePortOpenAndAnotherPortMovesTheSameKeyboard)
{
    vexor::test::PtyPair second;
    ASSERT_TRUE(second.start()) << second.error();
    vexor::test::ScopedEnv com2("VEXOR_COM2", second.comPath().c_str());
    thread.requestedType = 7;
    thread.portNumber = 1;
    thread.RequestHandlerUpdate();
    thread.SetActive(true);
    ASSERT_TRUE(portOpened());
    // -1 is no change: the port stays open. The second frame is read by a run step that began after the
    // first frame's handling, so it saw -1 too.
    thread.portNumber = -1;
    ASSERT_TRUE(pty.peerWrite({0xFF, 0x01, 0x00, 0x04, 0x20, 0x00, 0x25}));
    ASSERT_TRUE(seen.waitFor("connected"));
    ASSERT_TRUE(seen.waitFor("ptz"));
    ASSERT_TRUE(pty.peerWrite({0xFF, 0x01, 0x00, 0x02, 0x20, 0x00, 0x23}));
    ASSERT_TRUE(seen.waitFor("ptz", 2));
    EXPECT_EQ(seen.count("disconnected"), 0U);
    EXPECT_EQ(seen.count("connected"), 1U);
    // Port 2: COM1 closes, the same Pelco keyboard opens COM2 and keeps its last speeds (a repeat of the
    // last frame gives nothing, a new one moves).
    thread.portNumber = 2;
    ASSERT_TRUE(seen.waitFor("disconnected"));
    ASSERT_TRUE(portOpened());
    EXPECT_EQ(thread.currentType(), 7);
    ASSERT_TRUE(second.peerWrite({0xFF, 0x01, 0x00, 0x02, 0x20, 0x00, 0x23, 0xFF, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01}));
    ASSERT_TRUE(seen.waitFor("connected", 2));
    ASSERT_TRUE(seen.waitFor("ptz", 3));
    EXPECT_EQ(seen.count("panel 1"), 1U);
    {
        std::lock_guard<std::mutex> lock(recordsMutex);
        ASSERT_EQ(records.size(), 3U);
        // The stop frame: pan 0.
        EXPECT_EQ(Bytes(records[2].begin() + 8, records[2].begin() + 12), (Bytes{0, 0, 0, 0}));
    }
}

TEST_F(KeyboardThreadPty, SwitchedOffTheDeviceIsLetGoAndSwitchedOnTheFirstFrameCounts)
{
    thread.requestedType = 7;
    thread.portNumber = 1;
    thread.RequestHandlerUpdate();
    thread.SetActive(true);
    ASSERT_TRUE(portOpened());
    // A byte of no message: the keyboard's line is alive.
    ASSERT_TRUE(pty.peerWrite({0x00}));
    ASSERT_TRUE(seen.waitFor("connected"));
    // Keyboard control off, as the live controls switch it: paused, the port closed, the events removed.
    thread.SetActive(false);
    ASSERT_TRUE(seen.waitFor("disconnected"));
    thread.DisableKeyboardEvents();
    EXPECT_FALSE(thread.keyboardActive());
    // The port is free while switched off.
    {
        vms_common::Keyboard::TSerialPort probe;
        probe.setPort(1);
        probe.setBaudRate(0);
        probe.setDataBits(1);
        probe.setParity(1);
        EXPECT_EQ(probe.open(), 0);
    }
    // On again: the handlers are asked for, so the first run step installs them before it polls.
    thread.RequestHandlerUpdate();
    thread.SetActive(true);
    ASSERT_TRUE(portOpened());
    ASSERT_TRUE(pty.peerWrite({0xFF, 0x01, 0x00, 0x04, 0x20, 0x00, 0x25}));
    ASSERT_TRUE(seen.waitFor("connected", 2));
    ASSERT_TRUE(seen.waitFor("ptz"));
    EXPECT_EQ(seen.count("panel 1"), 1U);
}

// The keyboard's debug lines are written at debug level even with the thread's keyboard texts off, and an
// unbound connection slot is no error.
TEST_F(KeyboardThreadPty, DebugLinesAreAlwaysWrittenAndAnUnboundConnectionSlotIsSkipped)
{
    vexor::test::ScopedLogCapture log;
    thread.onConnectionChanged = nullptr;
    thread.onFlip = [this] { seen.add("flip"); };
    thread.requestedType = 3;  // Ryx
    thread.portNumber = 1;
    thread.RequestHandlerUpdate();
    thread.SetActive(true);
    // Nothing reports the connection here: its state is watched.
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (!thread.keyboardActive() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(thread.keyboardActive());
    // Ten heartbeats (the tenth is logged), a pan that the keyboard would describe in a keyboard text,
    // then a flip, which is handled after them.
    const Bytes heartbeat = {0x41, 0x20, 0x00, 0x40, 0x01, 0x58, 0x1B, 0x00};
    const Bytes pan = {0x41, 0x20, 0x00, 0x40, 0x02, 0x05, 0x00, 0x00, 0x4F, 0x1B, 0x00};
    const Bytes flip = {0x41, 0x20, 0x00, 0x40, 0x08, 0x01, 0x4F, 0x1B, 0x00};
    Bytes stream;
    for (int i = 0; i < 10; ++i) {
        stream.insert(stream.end(), heartbeat.begin(), heartbeat.end());
    }
    stream.insert(stream.end(), pan.begin(), pan.end());
    stream.insert(stream.end(), flip.begin(), flip.end());
    ASSERT_TRUE(pty.peerWrite(stream));
    ASSERT_TRUE(seen.waitFor("flip"));
    EXPECT_EQ(seen.count("ptz"), 1U);
    EXPECT_TRUE(thread.keyboardActive());
    EXPECT_TRUE(log->contains("debug", "Receiving keyboard data"));
    // Keyboard texts ("Keyboard: Panspeed ...") stay off without verbose.
    EXPECT_FALSE(log->contains("Keyboard: Panspeed"));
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
    ASSERT_TRUE(portOpened());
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
