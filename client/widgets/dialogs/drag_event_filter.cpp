/*
 * Moves a window while one of its widgets is dragged, by filtering that widget's mouse events. The
 * press picks one of two ways, a move run by the window system or a mouse grab, and the moves and
 * the release that follow act on that choice.
 */
#include "client/widgets/dialogs/drag_event_filter.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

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
        // Where the window system moves windows itself (Wayland ignores a top level's move), it is asked to;
        // otherwise the window follows the mouse here.
        systemMove_ = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && window_->windowHandle() &&
                      window_->windowHandle()->startSystemMove();
        if (!systemMove_) {
            handle_->grabMouse();
        }
        break;
    case QEvent::MouseMove: {
        if (systemMove_) {
            break;
        }
        // After each step the handle lies under the pointer at pressOffset_ again, so moved holds
        // only the new step: press at x 10, pointer now at 14, and the window shifts by 4.
        const QPoint moved = static_cast<QMouseEvent*>(event)->localPos().toPoint() - pressOffset_;
        window_->move(window_->mapToParent(moved));
        break;
    }
    case QEvent::MouseButtonRelease:
        if (!systemMove_) {
            handle_->releaseMouse();
        }
        systemMove_ = false;
        break;
    default:
        break;
    }
    return false;
}
