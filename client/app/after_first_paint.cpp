#include "client/app/after_first_paint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <utility>

AfterFirstPaint::AfterFirstPaint(std::function<void()> work) : work_(std::move(work))
{
}

AfterFirstPaint::~AfterFirstPaint()
{
    if (QCoreApplication* application = QCoreApplication::instance()) {
        application->removeEventFilter(this);
    }
}

bool AfterFirstPaint::eventFilter(QObject* object, QEvent* event)
{
    if (painted_ || event->type() != QEvent::Paint || !object->isWidgetType() ||
        !static_cast<QWidget*>(object)->isWindow()) {
        return false;
    }
    painted_ = true;
    if (QCoreApplication* application = QCoreApplication::instance()) {
        application->removeEventFilter(this);
    }
    // The paint has not run yet: the work follows once it has, and once the window's picture is flushed.
    QTimer::singleShot(0, this, [this] {
        ran_ = true;
        if (work_) {
            work_();
        }
    });
    return false;
}
