#include "client/widgets/base/function_event.h"

#include "client/widgets/base/widgets_guard.h"
#include "common/system/logger/logger.h"

#include <QCoreApplication>
#include <QObject>

#include <utility>

FunctionEvent::FunctionEvent(std::function<void()> function) : QEvent(kType), function_(std::move(function))
{
}

FunctionEvent::~FunctionEvent() = default;

void FunctionEvent::run()
{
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
    QCoreApplication::postEvent(receiver, new FunctionEvent(std::move(function)), priority);
    return true;
}
