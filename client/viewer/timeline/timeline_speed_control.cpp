#include "client/viewer/timeline/timeline_speed_control.h"

#include "client/widgets/controls/custom_slider.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QCursor>
#include <QSignalBlocker>
#include <QToolTip>

#include <utility>

namespace {

// The speed slider's tool tip by position; positions outside -9..8 read as "Slow".
const char* timelineSpeedText(int position)
{
    static const char* const texts[] = {
        "Skip back more", "Skip back many", "Skip back", "Back fastest", "Back faster", "Back fast", "Back fast (fine)",
        "Back normal",    "Back slow",      "Slow",      "Normal",       "Fast (fine)", "Fast",      "Faster",
        "Fastest",        "Skip",           "Skip many", "Skip more"};
    // Position 0 ("Slow") sits at index 9: the table has no entry for a position between -1 and 0.
    if (position >= 0 && position <= 8) {
        return texts[position + 9];
    }
    if (position >= -9 && position <= -1) {
        return texts[position + 9];
    }
    return "Slow";
}

}  // namespace

void TimelineSpeedControl::attach(QCustomSlider* slider, QAbstractButton* backwards, QAbstractButton* forward,
                                  std::function<void(int code)> applied)
{
    slider_ = slider;
    backwards_ = backwards;
    forward_ = forward;
    applied_ = std::move(applied);
    QObject::connect(slider, &QCustomSlider::clicked, slider, [this](double position) { jump(position); });
    QObject::connect(slider, &QCustomSlider::activated, slider, [this](int position) { jump(position); });
    // A knob dragged to another step asks for that step's speed when it is let go (a click on the knob or
    // the groove has asked already, through clicked).
    QObject::connect(slider, &QAbstractSlider::sliderReleased, slider, [this] {
        slider_->clearFocus();
        if (slider_->value() != appliedPosition_) {
            jump(slider_->value());
        }
    });
}

void TimelineSpeedControl::jump(double position)
{
    const double rounded = position >= 0 ? position + 0.5 : position - 0.5;
    jump(static_cast<int>(rounded));
}

void TimelineSpeedControl::jump(int position)
{
    updateToolTip(position);
    apply(position);
}

void TimelineSpeedControl::updateToolTip(int position)
{
    // The panel's translation context: the texts are the panel's own.
    const QString text = QCoreApplication::translate("TfoViewerPanelTimeline", timelineSpeedText(position));
    if (playing_) {
        backwards_->setChecked(position < 0);
        forward_->setChecked(position >= 0);
    }
    slider_->setToolTip(text);
    if (slider_->hasFocus()) {
        QToolTip::showText(QCursor::pos() - QPoint(0, 1), text, slider_);
    }
}

void TimelineSpeedControl::apply(int position)
{
    const QSignalBlocker blocker(slider_);
    appliedPosition_ = position;
    const int code = codeOf(position);
    if (onSpeed) {
        onSpeed(code);
    }
    if (applied_) {
        applied_(code);
    }
}

void TimelineSpeedControl::setSpeed(int code)
{
    const int position = positionOf(code);
    appliedPosition_ = position;
    slider_->setValue(position);
    updateToolTip(position);
}
