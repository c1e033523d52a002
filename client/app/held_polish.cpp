#include "client/app/held_polish.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <QWidget>

HeldPolish::HeldPolish(int sliceMs) : sliceMs_(sliceMs), timer_(new QTimer(this))
{
    // A zero interval: one slice each turn of the event loop, after the events that came meanwhile.
    timer_->setInterval(0);
    connect(timer_, &QTimer::timeout, this, [this] { polishSlice(); });
}

HeldPolish::~HeldPolish()
{
    if (QCoreApplication* application = QCoreApplication::instance()) {
        application->removeEventFilter(this);
    }
}

bool HeldPolish::eventFilter(QObject* object, QEvent* event)
{
    if (released_) {
        return false;
    }
    if (event->type() == QEvent::PolishRequest) {
        if (!object->isWidgetType()) {
            return false;
        }
        auto* widget = static_cast<QWidget*>(object);
        if (widget->isVisible()) {
            return false;
        }
        held_.emplace_back(widget);
        return true;
    }
    if (event->type() == QEvent::Paint && object->isWidgetType() && static_cast<QWidget*>(object)->isWindow()) {
        release();
    }
    return false;
}

void HeldPolish::release()
{
    if (released_) {
        return;
    }
    released_ = true;
    if (QCoreApplication* application = QCoreApplication::instance()) {
        application->removeEventFilter(this);
    }
    if (pending() > 0) {
        timer_->start();
    }
}

void HeldPolish::polishSlice()
{
    QElapsedTimer slice;
    slice.start();
    // At least one a turn, however short the slice.
    do {
        // A parent polishes its children with itself: theirs are then no work.
        if (QWidget* widget = held_[next_].data()) {
            widget->ensurePolished();
        }
        ++next_;
    } while (next_ < held_.size() && slice.elapsed() < sliceMs_);
    if (next_ >= held_.size()) {
        timer_->stop();
        held_.clear();
        held_.shrink_to_fit();
        next_ = 0;
    }
}
