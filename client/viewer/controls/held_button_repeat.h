// Step buttons that repeat while held: a press runs onPress and starts the repeat timer, every time-out runs
// the step of the button held, the release stops it (the button's own click then steps once more). One
// button at a time: a press of another takes the timer over.
//
//   HeldButtonRepeat repeat(form, 400);
//   repeat.onPress = [&] { stopPlayback(); };
//   repeat.hold(ui->btNextFrame, [&] { controller.nextFrame(); });
//
// UI thread only.
#pragma once

#include <QObject>

#include <functional>
#include <vector>

class QAbstractButton;
class QTimer;

class HeldButtonRepeat : public QObject {
    Q_OBJECT

public:
    // The timer is a child of this; the parent owns this.
    HeldButtonRepeat(QObject* parent, int intervalMs);

    // The button's press and release drive the repeat of the step from now on.
    void hold(QAbstractButton* button, std::function<void()> step);
    // Run at every press, before the timer starts.
    std::function<void()> onPress;

    QTimer* timer() const { return timer_; }

private:
    void start(int step);
    void stop();
    void repeat();

    QTimer* timer_ = nullptr;  // Child of this.
    std::vector<std::function<void()>> steps_;
    int held_ = -1;
};
