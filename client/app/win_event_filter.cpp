#include "client/app/win_event_filter.h"

#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"

#include <QApplication>
#include <QCloseEvent>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QWidget>

#include <csignal>
#include <cstring>
#include <exception>

namespace {

// Resets the busy flag however the step ends.
class WinEventsBusy {
public:
    explicit WinEventsBusy(bool& busy) : busy_(busy) { busy_ = true; }
    ~WinEventsBusy() { busy_ = false; }
    WinEventsBusy(const WinEventsBusy&) = delete;
    WinEventsBusy& operator=(const WinEventsBusy&) = delete;

private:
    bool& busy_;
};

}  // namespace

void WinEventsMessageHandler::handleMessage(const NativeMessage& message, bool& handled)
{
    switch (message.kind) {
    case NativeMessage::Kind::queryEndSession:
    case NativeMessage::Kind::endSession: {
        if (busy_ || !canExit) {
            handled = false;
            return;
        }
        WinEventsBusy busy(busy_);
        if (!canExit() || !onExitRequest) {
            handled = false;
            return;
        }
        onExitRequest(-2);
        handled = true;
        return;
    }
    case NativeMessage::Kind::sysCommand: {
        const bool closeCommand = (message.command & 0xFFFFFFFFu) == NativeMessage::kCloseCommand;
        const bool monitorWindow = isMonitorWindow && isMonitorWindow(message.window);
        if (!closeCommand || !monitorWindow || !onExitRequest) {
            handled = false;
            return;
        }
        // The window stays open while the exit request runs (it may be refused).
        handled = true;
        if (busy_) {
            return;
        }
        WinEventsBusy busy(busy_);
        onExitRequest(0);
        return;
    }
    case NativeMessage::Kind::other:
        return;
    }
}

WinEventFilter::WinEventFilter() = default;

WinEventFilter::~WinEventFilter()
{
    if (qApp) {
        qApp->removeEventFilter(this);
    }
    notifier_.reset();
}

bool WinEventFilter::install()
{
    if (qApp) {
        qApp->installEventFilter(this);
        QObject::connect(qApp, &QGuiApplication::commitDataRequest, this,
                         [this](QSessionManager& manager) { commitData(manager); });
    }
    if (const int error = endSignals_.install()) {
        vms_common::logger::Logger::instance().errorf(
            "%s: SIGTERM and SIGINT cannot be caught (%s); they end the program without asking", "WinEventFilter",
            std::strerror(error));
        return false;
    }
    notifier_ = std::make_unique<QSocketNotifier>(endSignals_.readFd(), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { readSignals(); });
    vms_common::logger::Logger::instance().debugf("%s: SIGTERM and SIGINT now go through the exit request",
                                                  "WinEventFilter");
    return true;
}

bool WinEventFilter::deliver(const NativeMessage& message)
{
    bool handled = false;
    if (!onNativeMessage) {
        return false;
    }
    try {
        onNativeMessage(message, handled);
    } catch (...) {
        vms_common::logger::logCaughtException("WinEventFilter");
    }
    return handled;
}

void WinEventFilter::readSignals()
{
    for (const int signo : endSignals_.takePending()) {
        vms_common::logger::Logger::instance().infof("Signal %d (%s) received: the session ends", signo,
                                                     signo == SIGINT ? "SIGINT" : "SIGTERM");
        NativeMessage message;
        message.kind = NativeMessage::Kind::endSession;
        deliver(message);
    }
}

void WinEventFilter::commitData(QSessionManager& manager)
{
    NativeMessage message;
    message.kind = NativeMessage::Kind::queryEndSession;
    if (!deliver(message) && onNativeMessage && manager.allowsInteraction()) {
        // The operator kept the program running: the session must not end under it.
        manager.cancel();
    }
}

bool WinEventFilter::eventFilter(QObject* object, QEvent* event)
{
    // Only the window system's close of a top-level widget (spontaneous); a close the program asks for
    // itself is never a request to end the program.
    if (event->type() != QEvent::Close || !event->spontaneous() || !object->isWidgetType() ||
        !static_cast<QWidget*>(object)->isWindow()) {
        return false;
    }
    NativeMessage message;
    message.kind = NativeMessage::Kind::sysCommand;
    message.command = NativeMessage::kCloseCommand;
    message.window = object;
    if (!deliver(message)) {
        return false;
    }
    event->ignore();
    return true;
}
