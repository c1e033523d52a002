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

private slots:
    void on_this_timeout();
};
