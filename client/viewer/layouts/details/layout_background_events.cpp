/*
 * Watches one widget through a Qt event filter and runs a callback when it moves or changes size.
 */
#include "client/viewer/layouts/details/layout_background_events.h"

#include <QEvent>
#include <QWidget>

#include <utility>

namespace layout_details {

BackgroundEvents::BackgroundEvents(QWidget* watched, std::function<void()> onMovedOrResized)
    : QObject(watched), onMovedOrResized_(std::move(onMovedOrResized))
{
    watched->installEventFilter(this);
}

bool BackgroundEvents::eventFilter(QObject* watched, QEvent* event)
{
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && onMovedOrResized_) {
        onMovedOrResized_();
    }
    // The base filter returns false, so the widget still handles the event itself after the
    // callback.
    return QObject::eventFilter(watched, event);
}

}  // namespace layout_details
