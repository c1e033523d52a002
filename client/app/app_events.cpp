#include "client/app/app_events.h"

namespace {

QEvent::Type postedType(int code)
{
    return static_cast<QEvent::Type>(kPostedEventTypeBase + code);
}

}  // namespace

KovaEvent::KovaEvent(int code, uint64_t value1, uint64_t value2)
    : QEvent(postedType(code)), code_(code), value1_(value1), value2_(value2)
{
}

KovaEvent::~KovaEvent() = default;

ObjectPostEvent::ObjectPostEvent(int code, std::shared_ptr<void> object)
    : QEvent(postedType(code)), code_(code), object_(std::move(object))
{
}

ObjectPostEvent::~ObjectPostEvent() = default;
