// The root controller of the client. The entry point builds exactly one on the UI thread, after the
// application, logging, the message poster, fonts and the style sheet exist, runs init, binds its two event
// filters to it, and after the event loop has returned stops and destroys it. It owns the top-level
// controllers, wires them together and is the one place every request to end the program passes through.
//
//   auto ctrlMain = std::make_unique<TCtrlMain>(commandPort, listenPort, httpPort);
//   ctrlMain->init(videoDecoderType);
//   ...                                   // event loop
//   ctrlMain->stop();
//   ctrlMain.reset();
//
// Not a QObject; UI thread only. Worker threads reach it only through posted events.
#pragma once

#include "client/app/client_settings.h"
#include "client/app/ctrl_main_object_events.h"

#include <cstdint>
#include <memory>
#include <string>

class KovaEvent;
class ObjectPostEvent;
class QKeyEvent;
class WinEventsMessageHandler;
struct NativeMessage;

namespace vms_common::kova_core {
class TSignal;
}
namespace vms_common::network {
class HttpRequestPayload;
}

class TCtrlMain {
public:
    // The command port goes to the server list and the login, the listen port to the command API; the
    // HTTP port is not used. Builds the members in declaration order, makes the client identifier when
    // none is stored. No window is shown.
    TCtrlMain(int const& commandPort, int const& listenPort, int const& httpPort);
    // Destroys the members: the Windows message handler first, the client settings last.
    ~TCtrlMain();
    TCtrlMain(const TCtrlMain&) = delete;
    TCtrlMain& operator=(const TCtrlMain&) = delete;

    // Runs once after construction with the decoder type of the command line; binds the session-end
    // handler to the exit request.
    void init(const std::string& videoDecoderType);
    // Stops the long-running parts; called by the entry point after the event loop has returned.
    void stop();

    // When the client settings hold no identifier, makes one from four random 16-bit values (the first in
    // the top bits) and saves the settings.
    void ensureClientId();

    // The five entry points of the event filters.
    // A posted message to the dispatcher; false while there is none.
    bool handleKovaEvent(KovaEvent& event);
    // A key press to the dispatcher's key handler; false while there is none.
    bool handleKeyPress(QKeyEvent& event);
    // Operator activity restarts the automatic-logout count-down.
    void userActivity();
    // A posted object: code 112 carries a function (std::function<void()>) that runs here; every code is
    // consumed.
    bool handleObjectEvent(ObjectPostEvent& event);
    // A request of the window system or the session to the Windows message handler.
    void handleWindowsMessage(const NativeMessage& message, bool& handled);
    // Whether the application filter reports operator activity (automatic logout enabled).
    bool isActivityWatched() const;

    // False when the operator cancels the question about changed settings; true when nothing changed or
    // there is nothing that could have.
    bool confirmDiscardSettings();
    // The exit request: when changed settings may be dropped, the user is logged out and exit(code) runs.
    void requestExit(int32_t code);
    // Logs why the program ends ("Exiting with error: %d, %s" for a code other than 0, the audit line
    // "CloseProgram;Operator;OperatorName=%s;" for 0) and ends the event loop with 0.
    void exit(int32_t code);
    // Whether the window is a monitor window, whose close ends the program.
    bool isMonitorWindow(const void* window) const;

    ClientSettings& clientSettings() { return clientSettings_; }
    uint32_t tickCount() const { return tickCount_; }

    // Object events and the dispatcher
    // Writes the signal into a packet of command 0x4011006F for the first recording server of the servers
    // controller; nothing is sent without a server.
    void sendSignalToServer(vms_common::kova_core::TSignal& signal);
    // A device status notification: when its next path segment is "devices", its XML body goes to the
    // status lists; anything else is ignored.
    void handleDeviceStatusNotification(vms_common::network::HttpRequestPayload& notification);
    // What handleObjectEvent does with each code, with its targets (set in init) and the late-device list,
    // which lives as long as the main controller, across logouts.
    MainObjectEvents objectEvents;

private:
    ClientSettings clientSettings_;  // 1
    std::unique_ptr<WinEventsMessageHandler> winEventsMessageHandler_;  // 11
    // The main timer's state (it counts ticks, runs the first tick's work once and paces the memory report).
    uint32_t tickCount_ = 0;  // 16: main-timer ticks since start
    [[maybe_unused]] bool firstTickDone_ = false;  // 17
    [[maybe_unused]] uint32_t memoryLogDivider_ = 0;  // 18
};

// "No error" (0), "Query end session" (-2), "Insufficient memory" (-100), "Unknown error" (any other).
const char* exitCodeText(int32_t code);
