// The timeline's speed slider: positions -9..8, each a speed step ("Back normal" -2, "Normal" 1), the
// speed code of a position being position + 1 from 0 up and the position itself below. A click at a
// fraction of a step asks for the nearer step (half away from zero), a knob let go on another step asks for
// that one; the tool tip names the step, and while the panel plays the play buttons follow the direction.
// What the controller sets is shown and never asked for again.
//
//   TimelineSpeedControl speed(panel.playing);
//   speed.attach(form->tbSpeed, form->btPlayBackwards, form->btPlayForward, [&](int code) { audio(code); });
//   speed.onSpeed = [&](int code) { playback.setSpeed(code); };
//
// UI thread only.
#pragma once

#include <functional>

class QAbstractButton;
class QCustomSlider;

class TimelineSpeedControl {
public:
    // playing is the panel's flag (it outlives this).
    explicit TimelineSpeedControl(const bool& playing) : playing_(playing) {}

    // Once the form exists: the slider and the play buttons (not owned; they outlive this). applied hears
    // every speed code asked for, after onSpeed.
    void attach(QCustomSlider* slider, QAbstractButton* backwards, QAbstractButton* forward,
                std::function<void(int code)> applied);
    // A click on the slider at a fraction of a step: rounded half away from zero.
    void jump(double position);
    void jump(int position);
    // Asks for the speed of the position (onSpeed, then applied), the slider's signals blocked.
    void apply(int position);
    // The controller's speed code, shown (never asked for).
    void setSpeed(int code);
    // The step's name in the tool tip (shown at once while the slider has the focus); the play buttons
    // follow the direction while the panel plays.
    void updateToolTip(int position);

    std::function<void(int code)> onSpeed;

    // The speed code of a slider position and back.
    static int codeOf(int position) { return position >= 0 ? position + 1 : position; }
    static int positionOf(int code) { return code > 0 ? code - 1 : code; }

private:
    const bool& playing_;  // Not owned.
    QCustomSlider* slider_ = nullptr;  // Not owned.
    QAbstractButton* backwards_ = nullptr;  // Not owned.
    QAbstractButton* forward_ = nullptr;  // Not owned.
    std::function<void(int code)> applied_;
    // The position last asked for or set by the controller (1, "Normal", at construction).
    int appliedPosition_ = 1;
};
