/*
 * Runs the port side of a keyboard: it opens the port with the stored line settings, makes one
 * bounded read per poll and reports connection changes. Received bytes gather in input_ and go to
 * the virtual parseInput, while a read without bytes goes to the virtual tick. Both setActive and
 * poll end a change of state with reportConnectionChange, which compares the present state with
 * the last reported one, so repeated polls in the same state stay quiet.
 */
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

// Text beyond 255 characters is cut off, since vsnprintf keeps the last byte of the buffer for the
// terminator.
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
    // Stored before the handler runs, so a handler that throws does not make the next check report
    // the same change again.
    reportedConnected_ = isConnected();
    if (onConnectionChanged) {
        onConnectionChanged(reportedConnected_);
    }
}

void TKeyboardBase::reportConnectionChange()
{
    if (isConnected() != reportedConnected_) {
        reportConnection();
    }
}

void TKeyboardBase::setActive(bool on)
{
    if (port_ == nullptr) {
        return;
    }
    if (on) {
        // The settings go to the port before open(), on each activation, so a changed setting
        // reaches the port with the next setActive(true).
        port_->setBaudRate(baudIndex_);
        port_->setDataBits(dataBits_);
        port_->setSpareSetting(spareSetting_);
        port_->setParity(parity_);
        port_->setStopBits(stopBits_);
        port_->open();
    } else {
        port_->close();
    }
    // Taken from the port rather than from the request: an open that failed leaves the keyboard
    // inactive.
    active_ = port_->isOpen();
    // A port opened again waits for the keyboard to speak again.
    answered_ = false;
    reportConnectionChange();
}

int32_t TKeyboardBase::poll()
{
    if (port_ == nullptr) {
        return -1;
    }
    const int32_t got = port_->read(buffer_.data(), kBufferSize);
    if (got > 0) {
        // Set before parsing, so the connection is reported before the handlers receive the first
        // keys.
        answered_ = true;
        reportConnectionChange();
        input_.insert(input_.end(), buffer_.begin(), buffer_.begin() + got);
        // With 4000 bytes waiting and 200 just read, the oldest 104 are erased and 4096 remain.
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
    // A negative count is a failed read. Closing here also clears answered_, so the keyboard
    // counts as connected again only after a new open and new bytes.
    port_->close();
    active_ = port_->isOpen();
    answered_ = false;
    reportConnectionChange();
    return -1;
}

}  // namespace vms_common::Keyboard
