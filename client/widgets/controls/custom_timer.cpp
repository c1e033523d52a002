#include "client/widgets/controls/custom_timer.h"

#include "client/widgets/base/widgets_guard.h"

QCustomTimer::QCustomTimer(QObject* parent) : QTimer(parent)
{
    connect(this, &QTimer::timeout, this, &QCustomTimer::on_this_timeout);
}

void QCustomTimer::startAtOnce(int interval)
{
    start(interval);
    // A call posted now runs before any timer of the event loop's pass, so before the interval's timeout.
    QTimer::singleShot(0, this, [this] {
        if (!isActive()) {
            return;
        }
        // Restarted, so the next timeout is one interval after this one.
        start();
        on_this_timeout();
    });
}

void QCustomTimer::on_this_timeout()
{
    if (onTimeout) {
        widgets::details::guardedCall("QCustomTimer::onTimeout", [this] { onTimeout(); });
    }
}
