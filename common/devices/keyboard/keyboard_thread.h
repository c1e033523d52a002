// vms_common::kova_core_client::TKeyboardThread: the thread "KeyboardThread" that owns the client's one
// CCTV keyboard or joystick. It creates the keyboard of the requested type, gives serial keyboards its
// COM port, keeps the device connected (one attempt a second), polls it and hands every event to the slot
// the owner bound. The owner (the live controls) binds its slots before the first SetActive(true) and
// writes the wanted type and port at any time; they are taken up by the next run step.
//
//   TKeyboardThread keyboards;
//   keyboards.onSelectCamera = [](int32_t n) { postMessage(8, n, 0); };
//   keyboards.onConnectionChanged = [](bool on) { postMessage(46, on, 0); };
//   keyboards.requestedType = 7;       // Pelco
//   keyboards.portNumber = 1;          // COM1
//   keyboards.RequestHandlerUpdate();
//   keyboards.SetActive(true);
//
// Slots and keyboard handlers run on the keyboard thread. A poll holds the thread's lock shared; installing
// or removing handlers and replacing the keyboard hold it exclusively, so handlers never change under a
// running poll. A new keyboard gets its handlers under the same exclusive lock that created it, so its
// first poll loses nothing.
#pragma once

#include "common/base/threads/thread_locks.h"
#include "common/devices/keyboard/keyboard_base.h"
#include "common/devices/serial/serial_port.h"
#include "common/system/threads/named_thread.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace vms_common::kova_core_types {

// The configured keyboard type; the values without a keyboard of their own make the base keyboard, which
// has no device and never becomes active.
enum TKeyboardType : int32_t {
    KeyboardNone = 0,
    KeyboardRyx = 3,
    KeyboardDCZ = 5,
    KeyboardStandardJoyStick = 6,
    KeyboardPelco = 7,
    KeyboardJortekKey1001 = 8,
    KeyboardJortekKey1002 = 9,
    KeyboardJortekKey1003 = 10,
    KeyboardHanwhaSPC7000 = 11,
};

}  // namespace vms_common::kova_core_types

namespace vms_common::kova_core_client {

class TKeyboardThread : public kova::TThread {
public:
    static constexpr int kRetryPauseMs = 1000;

    TKeyboardThread();
    // Stops and joins the thread before anything else goes.
    ~TKeyboardThread() override;

    // Written by the owner at any time. A port number of -1 leaves the port as it is; numbers outside
    // 1 to 12 select port 0, which never opens.
    std::atomic<int32_t> requestedType{0};
    std::atomic<int32_t> portNumber{0};

    // The next run step installs the slots into the keyboard.
    void RequestHandlerUpdate() { handlersChanged_ = true; }
    void SetCustomButtons(bool on);
    // Empties the keyboard's event handlers (its debug lines and connection reports stay).
    void DisableKeyboardEvents();
    // Keyboard texts and caught errors go to the log (debug level) only when verbose; off by default.
    void setVerbose(bool on) { verbose_ = on; }
    // Where joysticks look for their device; "/dev/input" by default. Taken up by the next new keyboard.
    void setJoystickFolder(const std::string& folder);

    int32_t currentType();
    bool keyboardActive();
    // Polls made since the start, for watching the thread from outside.
    uint64_t pollCount() const { return polls_.load(); }

    // The owner's slots, one per event of the shared table, and the connection state.
    VEXOR_KEYBOARD_EVENTS(VEXOR_KEYBOARD_DECLARE_HANDLER)
    std::function<void(bool)> onConnectionChanged;

protected:
    void Execute() override;
    // Paused: the keyboard lets go of its device.
    void onPause() override;

private:
    // Each runs under the exclusive lock held by its caller.
    void installHandlers();
    void reopenPort(int32_t wantedPort);
    void setKeyboardType(int32_t type);
    void applySettings(int32_t wantedPort, int32_t type);
    void EnableKeyboardEvents();
    int32_t wantedPort() const;
    void logCaught(const char* where, const std::exception& error) const;
    // A pause that ends early when the thread is paused or terminated.
    void pause(int milliseconds);

    kova::TReadWriteLock lock_;
    // Guarded by lock_.
    std::unique_ptr<Keyboard::TKeyboardBase> keyboard_;
    int32_t currentType_ = 0;
    std::string joystickFolder_;
    // Used on the keyboard thread only (its number changes under lock_).
    Keyboard::TSerialPort serialPort_;
    std::atomic<bool> verbose_{false};
    std::atomic<bool> customButtons_{false};
    std::atomic<bool> handlersChanged_{false};
    std::atomic<uint64_t> polls_{0};
};

}  // namespace vms_common::kova_core_client
