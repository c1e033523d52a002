#include "client/widgets/dialogs/drag_event_filter.h"

#include <QMouseEvent>
#include <QWidget>

DragEventFilter::DragEventFilter(QWidget* handle, QWidget* window) : QObject(window), handle_(handle), window_(window)
{
    setObjectName(QStringLiteral("DragEventFilter"));
    if (handle) {
        handle->installEventFilter(this);
    }
}

bool DragEventFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (!enabled || !window_ || !handle_ || watched != handle_) {
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        pressOffset_ = static_cast<QMouseEvent*>(event)->localPos().toPoint();
        handle_->grabMouse();
        break;
    case QEvent::MouseMove: {
        const QPoint moved = static_cast<QMouseEvent*>(event)->localPos().toPoint() - pressOffset_;
        window_->move(window_->mapToParent(moved));
        break;
    }
    case QEvent::MouseButtonRelease:
        handle_->releaseMouse();
        break;
    default:
        break;
    }
    return false;
}
