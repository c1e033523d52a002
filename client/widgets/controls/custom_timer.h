// A timer that calls a function object on each timeout (when one is set); an exception from it is caught
// and logged.
#pragma once

#include <QTimer>

#include <functional>

class QCustomTimer : public QTimer {
    Q_OBJECT

public:
    explicit QCustomTimer(QObject* parent = nullptr);

    std::function<void()> onTimeout;

    // Starts the timer with its first timeout as soon as the event loop runs, not one interval later; the
    // timeouts after it come every interval. Stopped before the event loop runs, it does not time out.
    void startAtOnce(int interval);

private slots:
    void on_this_timeout();
};
