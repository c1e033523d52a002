#include "client/widgets/controls/custom_timer.h"

#include "client/widgets/base/widgets_guard.h"

QCustomTimer::QCustomTimer(QObject* parent) : QTimer(parent)
{
    connect(this, &QTimer::timeout, this, &QCustomTimer::on_this_timeout);
}

void QCustomTimer::on_this_timeout()
{
    if (onTimeout) {
        widgets::details::guardedCall("QCustomTimer::onTimeout", [this] { onTimeout(); });
    }
}
