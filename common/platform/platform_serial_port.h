// A serial line (a CCTV keyboard's COM port) through QtSerialPort, in blocking use from one thread: no
// event loop, reads that wait a bounded time for the first byte. Settings come as the device-control text
// of the keyboards ("baud=9600 parity=N data=8 stop=1"), parsed here.
//
//   vexor::platform::SerialLine line;
//   auto settings = vexor::platform::parseSerialSettings("baud=9600 parity=N data=8 stop=1");
//   if (line.open(vexor::platform::comPortDevice(1)) == vexor::platform::serialOk && settings &&
//       line.configure(*settings) == vexor::platform::serialOk) {
//       uint8_t buffer[64];
//       int32_t got = line.read(buffer, sizeof buffer, 40);   // 0 after 40 ms of silence, -1 when lost
//   }
//
// Nothing here logs: callers do.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace vexor::platform {

constexpr int serialOk = 0;
// The device could not be opened: missing, already open (by anyone, this process included), no port.
constexpr int serialOpenFailed = 2;
// The line refused a setting.
constexpr int serialSettingsRefused = 4;

struct SerialSettings {
    int32_t baudRate = 9600;
    char parity = 'N';  // 'N', 'E', 'O', 'M' or 'S'
    int32_t dataBits = 8;
    // 10 for one stop bit, 15 for one and a half, 20 for two.
    int32_t stopBitsTimesTen = 10;
};

// "baud=B parity=P data=D stop=S" in any order, blank-separated, keys and parity letters in either case;
// every key once. Nothing when a key is missing, repeated, unknown or its value is not one a line takes.
std::optional<SerialSettings> parseSerialSettings(const std::string& text);

// The device of COM port number (1 based): the environment variable "VEXOR_COM<number>" when it names a
// device, else "/dev/ttyS<number-1>". Empty for numbers below 1.
std::string comPortDevice(int32_t number);

class SerialLine {
public:
    SerialLine();
    ~SerialLine();

    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;

    // Opens the device for reading and writing, alone (a second open of the same device fails):
    // serialOk or serialOpenFailed.
    int open(const std::string& device);
    // Applies the settings to the open line: serialOk, or serialSettingsRefused (also when not open); a
    // refused setting leaves the line open.
    int configure(const SerialSettings& settings);
    // Drops pending input and output and closes; nothing when closed.
    void close();
    bool isOpen() const;

    // Up to count bytes; waits at most timeoutMs for the first. The count read, 0 after a silent wait,
    // -1 when the line is closed or failed (the device went away).
    int32_t read(uint8_t* buffer, int32_t count, int timeoutMs);
    // Writes count bytes, waiting at most timeoutMs for them to leave; the count written (0 when none
    // could be), -1 when the line is closed or failed.
    int32_t write(const uint8_t* buffer, int32_t count, int timeoutMs);

private:
    struct Private;
    std::unique_ptr<Private> d_;
};

}  // namespace vexor::platform
