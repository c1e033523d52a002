#include "client/widgets/base/function_event.h"

#include "client/widgets/base/widgets_guard.h"
#include "common/system/logger/logger.h"

#include <QCoreApplication>
#include <QObject>

#include <utility>

// Qt hands a posted event to the receiving thread under a lock inside libQt5Core, which is not built with the
// thread sanitizer and so cannot show it that hand-over. Under the sanitizer the hand-over is announced here
// (released by the poster, acquired by the receiver before it touches the event), so that what the poster
// wrote into the function counts as written before the receiver runs it. Elsewhere this compiles to nothing.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VEXOR_FUNCTION_EVENT_TSAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__) && !defined(VEXOR_FUNCTION_EVENT_TSAN)
#define VEXOR_FUNCTION_EVENT_TSAN 1
#endif

#ifdef VEXOR_FUNCTION_EVENT_TSAN
#include <sanitizer/tsan_interface.h>
#endif

namespace {

void functionEventPosted(QEvent* event)
{
#ifdef VEXOR_FUNCTION_EVENT_TSAN
    __tsan_release(event);
#else
    (void)event;
#endif
}

void functionEventReceived(QEvent* event)
{
#ifdef VEXOR_FUNCTION_EVENT_TSAN
    __tsan_acquire(event);
#else
    (void)event;
#endif
}

}  // namespace

FunctionEvent::FunctionEvent(std::function<void()> function) : QEvent(kType), function_(std::move(function))
{
}

FunctionEvent::~FunctionEvent() = default;

void FunctionEvent::run()
{
    functionEventReceived(this);
    // Taken out first, so the function runs at most once and what it captured goes when it has run.
    std::function<void()> function = std::move(function_);
    function_ = nullptr;
    if (!function) {
        vms_common::logger::Logger::instance().warningf("%s: empty function skipped", "FunctionEvent::run");
        return;
    }
    widgets::details::guardedCall("FunctionEvent::run", function);
}

bool FunctionEvent::dispatch(QEvent* event)
{
    functionEventReceived(event);
    auto* functionEvent = dynamic_cast<FunctionEvent*>(event);
    if (!functionEvent) {
        return false;
    }
    functionEvent->run();
    functionEvent->accept();
    return true;
}

bool postFunction(QObject* receiver, std::function<void()> function, int priority)
{
    if (!receiver) {
        return false;
    }
    auto* event = new FunctionEvent(std::move(function));
    functionEventPosted(event);
    QCoreApplication::postEvent(receiver, event, priority);
    return true;
}
