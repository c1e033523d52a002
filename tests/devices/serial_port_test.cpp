// The serial port on a real pseudo-terminal pair (socat): reads that give up after 40 ms, bytes both ways,
// exclusive opens, and the device-control text as the one source of the line settings.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "common/devices/serial/serial_port.h"
#include "common/platform/platform_serial_port.h"
#include "tests/common/scoped_env.h"
#include "tests/devices/pty_pair.h"

namespace {

using namespace std::chrono_literals;
using vexor::platform::parseSerialSettings;
using vms_common::Keyboard::TSerialPort;
using vms_common::Keyboard::validPort;
using Bytes = std::vector<uint8_t>;

// The keyboards' settings: 9600 baud, 8 data bits, no parity, 1 stop bit.
void keyboardSettings(TSerialPort& port)
{
    port.setBaudRate(0);
    port.setDataBits(1);
    port.setParity(1);
    port.setStopBits(0);
    port.setSpareSetting(0);
}

TEST(SerialPort, ValidPortsAreOneToTwelve)
{
    for (int32_t number : {0, 13, -1, 100}) {
        EXPECT_EQ(validPort(number), 0) << number;
    }
    for (int32_t number : {1, 7, 12}) {
        EXPECT_EQ(validPort(number), number);
    }
}

TEST(SerialPort, DeviceControlTextFromTheSettingTables)
{
    TSerialPort port;
    keyboardSettings(port);
    EXPECT_EQ(port.deviceControlText(), "baud=9600 parity=N data=8 stop=1");
    // Index 3 is 19200 baud (a real line speed).
    port.setBaudRate(3);
    port.setParity(2);
    port.setDataBits(0);
    port.setStopBits(1);
    EXPECT_EQ(port.deviceControlText(), "baud=19200 parity=E data=7 stop=2");
    port.setBaudRate(6);
    port.setParity(0);
    EXPECT_EQ(port.deviceControlText(), "baud= parity= data=7 stop=2");
}

TEST(SerialPort_parser, SettingsTexts)
{
    struct Case {
        const char* text;
        bool parses;
        int32_t baud;
        char parity;
        int32_t data;
        int32_t stop;
    };
    const Case cases[] = {
        {"baud=9600 parity=N data=8 stop=1", true, 9600, 'N', 8, 10},
        {"BAUD=115200 Parity=e DATA=7 stop=2", true, 115200, 'E', 7, 20},
        {"stop=1.5 data=5 parity=o baud=2400", true, 2400, 'O', 5, 15},
        {"baud= parity=N data=8 stop=1", false, 0, 0, 0, 0},
        {"baud=9600 parity= data=8 stop=1", false, 0, 0, 0, 0},
        {"baud=9600 parity=N data=9 stop=1", false, 0, 0, 0, 0},
        {"baud=9600 parity=N data=8 stop=3", false, 0, 0, 0, 0},
        {"baud=9600 parity=N data=8", false, 0, 0, 0, 0},
        {"baud=9600 baud=4800 parity=N data=8 stop=1", false, 0, 0, 0, 0},
        {"baud=9600 parity=N data=8 stop=1 flow=x", false, 0, 0, 0, 0},
        {"baud=-9600 parity=N data=8 stop=1", false, 0, 0, 0, 0},
        {"baud=99999999999 parity=N data=8 stop=1", false, 0, 0, 0, 0},
        {"", false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto settings = parseSerialSettings(c.text);
        ASSERT_EQ(settings.has_value(), c.parses);
        if (settings) {
            EXPECT_EQ(settings->baudRate, c.baud);
            EXPECT_EQ(settings->parity, c.parity);
            EXPECT_EQ(settings->dataBits, c.data);
            EXPECT_EQ(settings->stopBitsTimesTen, c.stop);
        }
    }
}

TEST(SerialPort, ComPortDevices)
{
    vexor::test::ScopedEnv unset("VEXOR_COM3", nullptr);
    EXPECT_EQ(vexor::platform::comPortDevice(3), "/dev/ttyS2");
    EXPECT_EQ(vexor::platform::comPortDevice(0), "");
    vexor::test::ScopedEnv named("VEXOR_COM3", "/dev/pts/42");
    EXPECT_EQ(vexor::platform::comPortDevice(3), "/dev/pts/42");
}

TEST(SerialPort, PortZeroAndAMissingDeviceGiveTwo)
{
    TSerialPort port;
    keyboardSettings(port);
    EXPECT_EQ(port.open(), 2);
    EXPECT_FALSE(port.isOpen());
    vexor::test::ScopedEnv missing("VEXOR_COM2", "/nonexistent/tty");
    port.setPort(2);
    EXPECT_EQ(port.open(), 2);
    EXPECT_EQ(port.status(), 2);
    uint8_t buffer[4];
    EXPECT_EQ(port.read(buffer, 4), -1);
    // Closing a closed port only clears the flag.
    port.close();
    EXPECT_FALSE(port.isOpen());
}

class SerialPortPty : public ::testing::Test {
protected:
    // As in the client, an application object exists (the line makes its thread's event dispatcher).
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
    }

    vexor::test::PtyPair pty;
    std::unique_ptr<vexor::test::ScopedEnv> com;
};

TEST_F(SerialPortPty, SilentReadsGiveUpAfterFortyMilliseconds)
{
    TSerialPort port;
    keyboardSettings(port);
    port.setPort(1);
    ASSERT_EQ(port.open(), 0);
    ASSERT_TRUE(port.isOpen());
    uint8_t buffer[16];
    std::chrono::steady_clock::duration fastest = std::chrono::hours(1);
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(port.read(buffer, sizeof buffer), 0);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_GE(took, 30ms);
        EXPECT_LT(took, 1000ms);  // 40 ms asked; generous for one read on a loaded machine
        fastest = std::min(fastest, took);
    }
    // A busy machine may delay any one wake-up, but not every one of five.
    EXPECT_LT(fastest, 150ms);
}

TEST_F(SerialPortPty, BytesBothWaysWithTheirObservers)
{
    TSerialPort port;
    keyboardSettings(port);
    port.setPort(1);
    ASSERT_EQ(port.open(), 0);
    std::vector<Bytes> reads;
    std::vector<Bytes> writes;
    port.readObserver = [&](const uint8_t* bytes, int32_t count) { reads.emplace_back(bytes, bytes + count); };
    port.writeObserver = [&](const uint8_t* bytes, int32_t count) { writes.emplace_back(bytes, bytes + count); };

    const Bytes frame = {0xFF, 0x01, 0x00, 0x04, 0x20, 0x00, 0x25};
    ASSERT_TRUE(pty.peerWrite(frame));
    Bytes got;
    uint8_t buffer[64];
    for (int i = 0; i < 500 && got.size() < frame.size(); ++i) {
        const int32_t n = port.read(buffer, sizeof buffer);
        ASSERT_GE(n, 0);
        got.insert(got.end(), buffer, buffer + n);
    }
    EXPECT_EQ(got, frame);
    // The observer heard the counts read, not the size asked for.
    Bytes observed;
    for (const Bytes& r : reads) {
        observed.insert(observed.end(), r.begin(), r.end());
    }
    EXPECT_EQ(observed, frame);

    const Bytes answer = {'[', 'S', 't', 'a', 't', 'u', 's', '?', ']'};
    EXPECT_EQ(port.write(answer.data(), static_cast<int32_t>(answer.size())), 9);
    EXPECT_EQ(pty.peerRead(answer.size(), 10s), answer);
    ASSERT_EQ(writes.size(), 1U);
    EXPECT_EQ(writes[0], answer);
}

TEST_F(SerialPortPty, ASecondOpenOfTheSamePortGivesTwo)
{
    TSerialPort first;
    keyboardSettings(first);
    first.setPort(1);
    ASSERT_EQ(first.open(), 0);
    TSerialPort second;
    keyboardSettings(second);
    second.setPort(1);
    EXPECT_EQ(second.open(), 2);
    EXPECT_FALSE(second.isOpen());
    first.close();
    EXPECT_EQ(second.open(), 0);
}

TEST_F(SerialPortPty, SettingsThatDoNotParseGiveFour)
{
    TSerialPort port;
    keyboardSettings(port);
    port.setPort(1);
    port.setBaudRate(9);
    EXPECT_EQ(port.open(), 4);
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(port.status(), 4);
    port.close();
    port.setBaudRate(3);
    EXPECT_EQ(port.open(), 0);
}

TEST_F(SerialPortPty, AHangUpFailsTheReadAndTheObserverHearsNothingOfIt)
{
    TSerialPort port;
    keyboardSettings(port);
    port.setPort(1);
    ASSERT_EQ(port.open(), 0);
    int observed = 0;
    port.readObserver = [&](const uint8_t*, int32_t count) {
        ++observed;
        EXPECT_GE(count, 0);
    };
    uint8_t buffer[16];
    EXPECT_EQ(port.read(buffer, sizeof buffer), 0);
    EXPECT_EQ(observed, 1);
    pty.stop();
    int32_t got = 0;
    // The hang-up reaches the line at the next read; a few silent reads may come first.
    for (int i = 0; i < 250 && got >= 0; ++i) {
        got = port.read(buffer, sizeof buffer);
    }
    EXPECT_EQ(got, -1);
    const int before = observed;
    EXPECT_EQ(port.read(buffer, sizeof buffer), -1);
    EXPECT_EQ(observed, before);
}

// The lock files created in the folder since the last call whose names hold one of the words.
std::vector<std::string> lockFilesCreated(int watch, const std::vector<std::string>& words)
{
    std::vector<std::string> names;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(watch, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            const std::string name = event->len > 0 ? std::string(event->name) : std::string();
            for (const std::string& word : words) {
                if (name.rfind("LCK..", 0) == 0 && name.find(word) != std::string::npos) {
                    names.push_back(name);
                }
            }
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return names;
}

// The keyboard tries its port again every second while it cannot have it; an open that is refused (the
// device held by another program, a device that is not there) must not write and remove a lock file each
// time, which is a write to the disk a second for as long as the client runs.
TEST_F(SerialPortPty, RefusedOpensLeaveTheLockFolderAlone)
{
    const std::string lockFolder = "/var/lock";
    if (::access(lockFolder.c_str(), W_OK) != 0) {
        GTEST_SKIP() << "no writable lock folder " << lockFolder;
    }
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0) << errno;
    ASSERT_GE(::inotify_add_watch(watch, lockFolder.c_str(), IN_CREATE | IN_MOVED_TO), 0) << errno;
    const std::string com = pty.comPath();
    const std::string missing = com.substr(0, com.rfind('/')) + "/missing";
    const std::vector<std::string> words{"_com", "missing"};

    // Another program holds the port: its advisory lock, as a second client's line takes it.
    const int holder = ::open(com.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(holder, 0) << errno;
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0) << errno;
    for (const std::string& device : {com, missing}) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            vexor::platform::SerialLine line;
            EXPECT_EQ(line.open(device), vexor::platform::serialOpenFailed) << device;
        }
    }
    EXPECT_EQ(lockFilesCreated(watch, words), std::vector<std::string>{});

    // Once free, the port opens, and its lock file is seen: the watch above could have seen one.
    ::close(holder);
    vexor::platform::SerialLine line;
    EXPECT_EQ(line.open(com), vexor::platform::serialOk);
    EXPECT_FALSE(lockFilesCreated(watch, words).empty());
    ::close(watch);
}

}  // namespace
