// A small turning arc that says "waiting for an answer": shown beside a disabled button while its request
// runs, hidden otherwise. It draws itself in the accent colour at any scale (no image), and its timer runs
// only while it is shown and running.
//
//   BusyMark* mark = new BusyMark(form);       // hidden, not running
//   layout->addWidget(mark);
//   mark->setRunning(true);                     // shown, turning
//   ...
//   mark->setRunning(false);                    // hidden again
//
// UI thread only.
#pragma once

#include <QWidget>

class QTimer;

class BusyMark : public QWidget {
    Q_OBJECT

public:
    // The side of the mark in logical pixels.
    static constexpr int kSide = 20;
    // The time between two steps of the arc.
    static constexpr int kStepMs = 80;

    explicit BusyMark(QWidget* parent = nullptr);

    // Shows and turns the mark, or stops and hides it.
    void setRunning(bool running);
    bool running() const { return running_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer* timer_;  // Child of the mark.
    int step_ = 0;
    bool running_ = false;
};
