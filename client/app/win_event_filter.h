// How the end of the desktop session and the close command of a window reach the main controller's exit
// request instead of simply ending the program.
//
// WinEventFilter turns the platform's requests into NativeMessage records:
// - SIGTERM (sent by the session manager or systemd at log-off and shutdown) and SIGINT (a terminal), caught
//   through a self-pipe and read on the UI thread: an end of session;
// - the session manager's request to save before the session ends (QGuiApplication::commitDataRequest):
//   a query whether the session may end;
// - the window system's close of a top-level window (title-bar button, Alt+F4): a close command for that
//   window.
// WinEventsMessageHandler, a member of the main controller, decides on each record. Both live on the UI
// thread; requests are handled one at a time (a second one while the operator is still being asked about
// changed settings is dropped).
#pragma once

#include "common/platform/platform_session_signals.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>

class QSessionManager;
class QSocketNotifier;

// One request of the window system or the session, free of platform types.
struct NativeMessage {
    enum class Kind {
        other,
        queryEndSession,  // may the session end? (the session manager asks before it ends)
        endSession,  // the session ends now
        sysCommand,  // a window command; command holds which
    };
    static constexpr uint64_t kCloseCommand = 0xF060;

    Kind kind = Kind::other;
    uint64_t command = 0;
    // The window the request is for (a top-level QWidget), or null.
    const void* window = nullptr;
};

class WinEventsMessageHandler {
public:
    WinEventsMessageHandler() = default;
    WinEventsMessageHandler(const WinEventsMessageHandler&) = delete;
    WinEventsMessageHandler& operator=(const WinEventsMessageHandler&) = delete;

    // Decides on one request and sets handled:
    // - query or end of session: canExit (false: refused, handled false), then onExitRequest(-2), handled
    //   true; false when either callback is missing;
    // - the close command exactly (0xF060, no bits masked) of a monitor window with onExitRequest set:
    //   onExitRequest(0), handled true, so the window stays open; any other window closes as usual
    //   (handled false);
    // - anything else: handled is left as it is.
    void handleMessage(const NativeMessage& message, bool& handled);

    // Bound by the main controller: its exit request with the code.
    std::function<void(int32_t code)> onExitRequest;
    // Bound by the main controller: false when the operator cancels the question about changed settings.
    std::function<bool()> canExit;
    // Bound by the main controller: whether the window is one of the monitor windows, whose close ends the
    // program. Unset: no window is.
    std::function<bool(const void* window)> isMonitorWindow;

private:
    bool busy_ = false;  // a request is being handled (the operator may be asked inside it)
};

class WinEventFilter : public QObject {
public:
    WinEventFilter();
    // Stops watching; SIGTERM and SIGINT get their earlier actions (ending the program) back.
    ~WinEventFilter() override;

    // Starts watching the signals, the session manager and the close requests of top-level windows. Call
    // once, on the UI thread, after the QApplication exists. False when the signals cannot be caught
    // (logged); the rest is watched all the same.
    bool install();

    bool eventFilter(QObject* object, QEvent* event) override;

    // Runs for each request with its handled flag (starting false). Emptied by the entry point when the
    // event loop has returned; while empty, every request gets Qt's (or the system's) usual handling.
    std::function<void(const NativeMessage& message, bool& handled)> onNativeMessage;

private:
    void readSignals();
    void commitData(QSessionManager& manager);
    bool deliver(const NativeMessage& message);

    vexor::platform::SessionEndSignals endSignals_;
    std::unique_ptr<QSocketNotifier> notifier_;
};
