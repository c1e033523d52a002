// vms_common::Keyboard::TKeyboardBase: the base of every CCTV keyboard and joystick. A keyboard reads its
// device on the keyboard thread's poll and reports what the operator did through its handlers; it never
// steers a dome or the user interface itself. Serial keyboards are given the keyboard thread's port.
//
//   TKeyboardPelco keyboard;
//   keyboard.setPort(&port);                          // not owned
//   keyboard.onPanTiltZoom = [](int32_t pan, int32_t tilt, TZoom zoom) { ... };
//   keyboard.setActive(true);                         // opens the port
//   keyboard.poll();                                  // one read of at most 40 ms, parsed at once
//
// A serial keyboard is connected once its port is open and the keyboard on it has sent something: a port
// opens whether or not a keyboard is attached, so the open alone tells onConnectionChanged nothing.
//
// Calling an empty handler throws std::bad_function_call (the keyboard thread catches it), except where a
// keyboard skips that handler. Input is bounded: at most 4 KiB wait in the input; older bytes go.
#pragma once

#include "common/devices/dome/dome_base.h"
#include "common/devices/keyboard/keyboard_handlers.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vms_common::Keyboard {

class TSerialPort;

using dome::TFocus;
using dome::TIris;
using dome::TZoom;

class TKeyboardBase {
public:
    static constexpr int32_t kBufferSize = 256;
    static constexpr size_t kMaxInput = 4096;

    using IntHandler = std::function<void(int32_t)>;
    using VoidHandler = std::function<void()>;
    using BoolHandler = std::function<void(bool)>;
    using TextHandler = std::function<void(const std::string&)>;

    TKeyboardBase();
    virtual ~TKeyboardBase();

    TKeyboardBase(const TKeyboardBase&) = delete;
    TKeyboardBase& operator=(const TKeyboardBase&) = delete;

    // Consumes what it can of the received bytes; the base discards them all.
    virtual void parseInput(std::vector<uint8_t>& input);
    // One read of the port: the count read (parsed at once), 0 after a silent read (tick), -1 without a
    // port or when the read failed (the port is closed and the loss reported).
    virtual int32_t poll();
    // Opens (with the keyboard's line settings) or closes the port; reports the connection when it changed.
    virtual void setActive(bool on);
    // Called by every poll that read nothing.
    virtual void tick() {}

    void setPort(TSerialPort* port) { port_ = port; }
    TSerialPort* port() const { return port_; }
    bool isActive() const { return active_; }
    // Active and, on a serial port, answered by the keyboard since the port opened.
    bool isConnected() const { return active_ && (port_ == nullptr || answered_); }
    void setCustomButtons(bool on) { customButtons_ = on; }
    bool customButtons() const { return customButtons_; }

    // The directional speeds (no keyboard-thread slot), the events of the shared table, the keyboard's
    // own log lines, debug lines and connection state.
    IntHandler onPanLeft;
    IntHandler onPanRight;
    IntHandler onTiltUp;
    IntHandler onTiltDown;
    VEXOR_KEYBOARD_EVENTS(VEXOR_KEYBOARD_DECLARE_HANDLER)
    TextHandler onLog;
    TextHandler onDebugLog;
    BoolHandler onConnectionChanged;

protected:
    // A log line through onLog, when it is set; integers only, so no locale reaches the text.
    void logf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Reports the connection as it is now.
    void reportConnection();
    void setActiveFlag(bool active) { active_ = active; }

    std::vector<uint8_t> input_;
    std::array<uint8_t, kBufferSize> buffer_{};
    TSerialPort* port_ = nullptr;  // Not owned: the keyboard thread's.
    int32_t baudIndex_ = 0;
    int32_t dataBits_ = 1;
    int32_t spareSetting_ = 0;
    int32_t parity_ = 1;
    int32_t stopBits_ = 0;

private:
    // Reports the connection when it differs from the last report (none made counts as not connected).
    void reportConnectionChange();

    // Written on the keyboard thread while it holds its lock shared (a poll), read from any thread.
    std::atomic<bool> active_{false};
    // Bytes came from the port since it opened.
    bool answered_ = false;
    bool reportedConnected_ = false;
    bool customButtons_ = false;
};

}  // namespace vms_common::Keyboard
