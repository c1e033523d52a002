#include "client/setup/profiles/profile_settings_tab.h"

#include "client/widgets/controls/custom_slider.h"

#include <cmath>
#include <utility>

void ProfileSettingsTab::connectSlider(QCustomSlider* slider, std::function<void(int value)> set)
{
    connect(slider, &QCustomSlider::clicked, this, [set](double value) { set(static_cast<int>(std::lround(value))); });
    connect(slider, &QCustomSlider::keyRelease, this, std::move(set));
}

void ProfileSettingsTab::connectSlider(QCustomSlider* slider, ProfileControl control)
{
    connectSlider(slider, [this, slider, control](int value) {
        slider->setValue(value);
        host_.reportChange(control);
    });
}

void ProfileSettingsTab::reportOnRelease(QSlider* slider, ProfileControl control)
{
    connect(slider, &QSlider::sliderReleased, this, [this, control] { host_.reportRelease(control); });
}
