#include "client/widgets/base/function_event.h"

#include "client/widgets/base/widgets_guard.h"
#include "common/system/logger/logger.h"
#include "common/system/threads/sanitizer_hand_over.h"

#include <QCoreApplication>
#include <QObject>

#include <utility>

namespace {

// A posted event crosses threads inside libQt5Core, out of the thread sanitizer's sight: announce the
// hand-over, so that what the poster wrote into the function counts as written before the receiver runs it.
void functionEventPosted(QEvent* event)
{
    vms_common::threads::handOverReleased(event);
}

void functionEventReceived(QEvent* event)
{
    vms_common::threads::handOverAcquired(event);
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
