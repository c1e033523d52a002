#include "common/devices/keyboard/keyboard_base.h"

#include "common/devices/serial/serial_port.h"

#include <cstdarg>
#include <cstdio>

namespace vms_common::Keyboard {

TKeyboardBase::TKeyboardBase() = default;

TKeyboardBase::~TKeyboardBase() = default;

void TKeyboardBase::parseInput(std::vector<uint8_t>& input)
{
    input.clear();
}

void TKeyboardBase::logf(const char* format, ...)
{
    if (!onLog) {
        return;
    }
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    onLog(text);
}

void TKeyboardBase::reportConnection()
{
    if (onConnectionChanged) {
        onConnectionChanged(active_);
    }
}

void TKeyboardBase::setActive(bool on)
{
    if (port_ == nullptr) {
        return;
    }
    if (on) {
        port_->setBaudRate(baudIndex_);
        port_->setDataBits(dataBits_);
        port_->setSpareSetting(spareSetting_);
        port_->setParity(parity_);
        port_->setStopBits(stopBits_);
        port_->open();
    } else {
        port_->close();
    }
    active_ = port_->isOpen();
    reportConnection();
}

int32_t TKeyboardBase::poll()
{
    if (port_ == nullptr) {
        return -1;
    }
    const int32_t got = port_->read(buffer_.data(), kBufferSize);
    if (got > 0) {
        input_.insert(input_.end(), buffer_.begin(), buffer_.begin() + got);
        if (input_.size() > kMaxInput) {
            // A device that sends without end: the oldest bytes go.
            input_.erase(input_.begin(), input_.end() - static_cast<std::ptrdiff_t>(kMaxInput));
        }
        parseInput(input_);
        return got;
    }
    if (got == 0) {
        tick();
        return 0;
    }
    port_->close();
    active_ = port_->isOpen();
    reportConnection();
    return -1;
}

}  // namespace vms_common::Keyboard
