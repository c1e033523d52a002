/*
 * Ties each button to an index into one list of steps, so a single timer serves them all: a press
 * stores the index, a time-out looks the step up, and a release sets the index back to -1.
 */
#include "client/viewer/controls/held_button_repeat.h"

#include <QAbstractButton>
#include <QTimer>

#include <utility>

HeldButtonRepeat::HeldButtonRepeat(QObject* parent, int intervalMs) : QObject(parent), timer_(new QTimer(this))
{
    timer_->setInterval(intervalMs);
    connect(timer_, &QTimer::timeout, this, &HeldButtonRepeat::repeat);
}

void HeldButtonRepeat::hold(QAbstractButton* button, std::function<void()> step)
{
    // An index stays valid when a later hold() makes the vector reallocate; a reference would not.
    const int index = static_cast<int>(steps_.size());
    steps_.push_back(std::move(step));
    connect(button, &QAbstractButton::pressed, this, [this, index] { start(index); });
    connect(button, &QAbstractButton::released, this, &HeldButtonRepeat::stop);
}

void HeldButtonRepeat::start(int step)
{
    if (onPress) {
        onPress();
    }
    held_ = step;
    timer_->start();
}

void HeldButtonRepeat::stop()
{
    timer_->stop();
    held_ = -1;
}

void HeldButtonRepeat::repeat()
{
    if (held_ < 0 || held_ >= static_cast<int>(steps_.size())) {
        return;
    }
    if (steps_[held_]) {
        steps_[held_]();
    }
}
