#include "common/devices/serial/serial_port.h"

#include "common/platform/platform_serial_port.h"

#include <optional>

namespace vms_common::Keyboard {

namespace {

const char* tableText(const char* const* table, int32_t size, int32_t index)
{
    return index >= 0 && index < size ? table[index] : "";
}

constexpr const char* kBaudTexts[] = {"9600", "4800", "2400", "19200", "38400", "115200"};
constexpr const char* kParityTexts[] = {"", "N", "E", "O"};
constexpr const char* kDataBitsTexts[] = {"7", "8"};
constexpr const char* kStopBitsTexts[] = {"1", "2"};

constexpr int32_t kWriteTimeoutMs = 200;
constexpr int32_t kWriteTimeoutPerByteMs = 200;

}  // namespace

int32_t validPort(int32_t number)
{
    return number >= 1 && number <= 12 ? number : 0;
}

TSerialPort::TSerialPort() : line_(std::make_unique<vexor::platform::SerialLine>())
{
}

TSerialPort::~TSerialPort()
{
    close();
    readObserver = nullptr;
    writeObserver = nullptr;
}

std::string TSerialPort::deviceControlText() const
{
    return std::string("baud=") + tableText(kBaudTexts, 6, baudIndex_) +
           " parity=" + tableText(kParityTexts, 4, parity_) + " data=" + tableText(kDataBitsTexts, 2, dataBits_) +
           " stop=" + tableText(kStopBitsTexts, 2, stopBits_);
}

int32_t TSerialPort::open()
{
    close();
    if (line_->open(vexor::platform::comPortDevice(comPort_)) != vexor::platform::serialOk) {
        status_ = 2;
        return status_;
    }
    // The text stays the one source of the settings: a value outside its table leaves a text that does not
    // parse, and the port is not used.
    const std::optional<vexor::platform::SerialSettings> settings =
        vexor::platform::parseSerialSettings(deviceControlText());
    status_ = settings && line_->configure(*settings) == vexor::platform::serialOk ? 0 : 4;
    opened_ = status_ == 0;
    return status_;
}

void TSerialPort::close()
{
    line_->close();
    opened_ = false;
}

int32_t TSerialPort::read(uint8_t* buffer, int32_t count)
{
    const int32_t got = line_->read(buffer, count, kReadTimeoutMs);
    if (got >= 0 && readObserver) {
        readObserver(buffer, got);
    }
    return got;
}

int32_t TSerialPort::write(const uint8_t* buffer, int32_t count)
{
    const int32_t written = line_->write(buffer, count, kWriteTimeoutMs + kWriteTimeoutPerByteMs * count);
    if (written < 0) {
        return 0;
    }
    if (writeObserver) {
        writeObserver(buffer, written);
    }
    return written;
}

}  // namespace vms_common::Keyboard
