#include "client/views/inputs/key_press_events.h"

#include "common/system/logger/logger_exception.h"

#include <QKeyEvent>

KeyPressEvents::KeyPressEvents(QObject* parent) : QObject(parent)
{
}

bool KeyPressEvents::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const auto handler = handlers.find(key);
        if (handler != handlers.end()) {
            vms_common::logger::guardedCall("KeyPressEvents handler", [&] { handler->second(key); });
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
