#include "client/app/qt_message_poster.h"

#include "client/app/app_events.h"

#include <QCoreApplication>

QtMessagePoster::~QtMessagePoster() = default;

bool QtMessagePoster::postMessage(int code, uint64_t value1, uint64_t value2, bool)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) {
        return false;
    }
    QCoreApplication::postEvent(application, new KovaEvent(code, value1, value2), Qt::NormalEventPriority);
    return true;
}

bool QtMessagePoster::postObject(int code, const std::shared_ptr<void>& object, bool)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) {
        return false;
    }
    QCoreApplication::postEvent(application, new ObjectPostEvent(code, object), Qt::NormalEventPriority);
    return true;
}
