// TSerialPort: the COM port of a serial CCTV keyboard. The keyboard thread owns one and sets its number;
// the keyboard protocols set the line, open, read, write and close it, all on the keyboard thread.
//
//   TSerialPort port;
//   port.setPort(validPort(1));              // COM1: $VEXOR_COM1 when set, else /dev/ttyS0
//   port.setBaudRate(0); port.setDataBits(1); port.setParity(1); port.setStopBits(0);
//   if (port.open() == 0) {
//       uint8_t buffer[64];
//       int32_t got = port.read(buffer, sizeof buffer);   // 0 after 40 ms without data, -1 when lost
//   }
//
// open results: 0 open, 2 the device could not be opened (missing, in use, port 0), 4 the settings text
// did not parse or the line refused a setting (the port then stays open until close).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vexor::platform {
class SerialLine;
}

namespace vms_common::Keyboard {

// The number when it lies in 1 to 12, else 0.
int32_t validPort(int32_t number);

class TSerialPort {
public:
    // Called after every successful read or write with the bytes and the count read or written.
    using Observer = std::function<void(const uint8_t* bytes, int32_t count)>;

    static constexpr int kReadTimeoutMs = 40;

    TSerialPort();
    ~TSerialPort();

    TSerialPort(const TSerialPort&) = delete;
    TSerialPort& operator=(const TSerialPort&) = delete;

    void setPort(int32_t number) { comPort_ = number; }
    int32_t port() const { return comPort_; }
    // Indexes into the setting tables; they take effect at the next open.
    void setBaudRate(int32_t index) { baudIndex_ = index; }
    int32_t baudRate() const { return baudIndex_; }
    void setParity(int32_t value) { parity_ = value; }
    void setDataBits(int32_t value) { dataBits_ = value; }
    void setStopBits(int32_t value) { stopBits_ = value; }
    void setSpareSetting(int32_t value) { spareSetting_ = value; }

    // "baud=9600 parity=N data=8 stop=1" for the keyboards' settings; a value outside its table gives
    // an empty text after its key.
    std::string deviceControlText() const;

    int32_t open();
    bool isOpen() const { return opened_; }
    int32_t status() const { return status_; }
    void close();
    // Up to count bytes: the count read (0 after 40 ms without data) or -1 when the read failed or no
    // port is open.
    int32_t read(uint8_t* buffer, int32_t count);
    // The count written (0 when nothing could be written).
    int32_t write(const uint8_t* buffer, int32_t count);

    Observer readObserver;
    Observer writeObserver;

private:
    int32_t comPort_ = 0;
    int32_t baudIndex_ = 0;
    int32_t parity_ = 0;
    int32_t dataBits_ = 0;
    int32_t stopBits_ = 0;
    int32_t spareSetting_ = 0;
    bool opened_ = false;
    int32_t status_ = 0;
    std::unique_ptr<vexor::platform::SerialLine> line_;
};

}  // namespace vms_common::Keyboard
