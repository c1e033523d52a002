#include "client/app/qt_event_interface.h"

#include "common/system/logger/logger_exception.h"

#include <QEvent>
#include <QMoveEvent>
#include <QResizeEvent>

#include <exception>

QtEventInterface::QtEventInterface(QObject* watched) : QObject(watched), watched_(watched)
{
    setObjectName(QStringLiteral("QtEventInterface"));
    if (watched_) {
        watched_->installEventFilter(this);
    }
}

QtEventInterface::~QtEventInterface()
{
    // Moved out and destroyed one by one: a callback's own teardown cannot reach a half-cleared hook.
    {
        auto callback = std::move(onPaint);
    }
    {
        auto callback = std::move(onMove);
    }
    {
        auto callback = std::move(onResize);
    }
    {
        auto callback = std::move(onShow);
    }
    {
        auto callback = std::move(onHide);
    }
    if (watched_) {
        watched_->removeEventFilter(this);
    }
}

void QtEventInterface::enable(bool enabled)
{
    enabled_ = enabled;
}

void QtEventInterface::disable(bool disabled)
{
    enabled_ = !disabled;
}

bool QtEventInterface::eventFilter(QObject* object, QEvent* event)
{
    if (enabled_ && object) {
        try {
            runCallback(event);
        } catch (...) {
            vms_common::logger::logCaughtException("QtEventInterface::eventFilter");
        }
    }
    return QObject::eventFilter(object, event);
}

void QtEventInterface::runCallback(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Paint:
        if (onPaint) {
            onPaint();
        }
        break;
    case QEvent::Move:
        if (auto* move = dynamic_cast<QMoveEvent*>(event); move && onMove) {
            onMove(move->pos().x(), move->pos().y());
        }
        break;
    case QEvent::Resize:
        if (auto* resize = dynamic_cast<QResizeEvent*>(event); resize && onResize) {
            onResize(resize->size().width(), resize->size().height());
        }
        break;
    case QEvent::Show:
        if (onShow) {
            onShow();
        }
        break;
    case QEvent::Hide:
        if (onHide) {
            onHide();
        }
        break;
    default:
        break;
    }
}
