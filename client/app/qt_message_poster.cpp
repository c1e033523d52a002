#include "client/app/qt_message_poster.h"

#include "client/app/app_events.h"
#include "common/system/threads/sanitizer_hand_over.h"

#include <QCoreApplication>

namespace {

// The event crosses threads inside libQt5Core, out of the thread sanitizer's sight: the poster announces the
// hand-over, the event filter takes it up (KovaEventFilter::eventFilter), so that what the posting thread
// wrote into the event and its object counts as written before the UI thread reads it.
template <typename Event>
Event* posterHandedOver(Event* event)
{
    vms_common::threads::handOverReleased(event);
    return event;
}

}  // namespace

QtMessagePoster::~QtMessagePoster() = default;

bool QtMessagePoster::postMessage(int code, uint64_t value1, uint64_t value2, bool)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) {
        return false;
    }
    QCoreApplication::postEvent(application, posterHandedOver(new KovaEvent(code, value1, value2)),
                                Qt::NormalEventPriority);
    return true;
}

bool QtMessagePoster::postObject(int code, const std::shared_ptr<void>& object, bool)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) {
        return false;
    }
    QCoreApplication::postEvent(application, posterHandedOver(new ObjectPostEvent(code, object)),
                                Qt::NormalEventPriority);
    return true;
}
