#include "client/setup/profiles/profile_storage_tab.h"

#include "client/views/setup/profile_models.h"

#include "ui_profiles_admin_page.h"

#include <QSignalBlocker>

namespace {

constexpr int kProfileStoragePreEventStep = 30;

}  // namespace

ProfileStorageTab::ProfileStorageTab(Ui_foProfilesAdmin& form, ProfileTabHost& host) : ProfileSettingsTab(form, host)
{
    reportOn(form.cxStorageActive, &QCheckBox::clicked, ProfileControl::storageActive);
    connect(form.rbStorageContinuous, &QRadioButton::clicked, this, &ProfileStorageTab::modeClicked);
    connect(form.rbStorageMotion, &QRadioButton::clicked, this, &ProfileStorageTab::modeClicked);
    connect(form.hsStoragePreEvent, &QSlider::valueChanged, this, &ProfileStorageTab::showPreEvent);
    reportOnRelease(form.hsStoragePreEvent, ProfileControl::storagePreEvent);
    connect(form.hsStoragePostEvent, &QSlider::valueChanged, this, &ProfileStorageTab::showPostEvent);
    reportOnRelease(form.hsStoragePostEvent, ProfileControl::storagePostEvent);
    connect(form.sbStorageInterval, qOverload<int>(&QSpinBox::valueChanged), this, [this] {
        if (!host_.isFilling()) {
            host_.reportChange(ProfileControl::storageInterval);
        }
    });
}

void ProfileStorageTab::init()
{
    connectSlider(form_.hsStoragePreEvent, ProfileControl::storagePreEvent);
    connectSlider(form_.hsStoragePostEvent, ProfileControl::storagePostEvent);
}

void ProfileStorageTab::show(const ProfileDeviceSettingsModel& m)
{
    Ui_foProfilesAdmin& f = form_;
    // The box reports every value change: one set from the settings is no operator's.
    const QSignalBlocker interval(f.sbStorageInterval);
    f.cxStorageActive->setChecked(m.storageActive);
    (m.storageMode == 1 ? f.rbStorageMotion : f.rbStorageContinuous)->setChecked(true);
    if (m.storageMode == 0) {
        f.hsStoragePreEvent->setValue(0);
        f.hsStoragePostEvent->setValue(0);
    } else {
        f.hsStoragePreEvent->setValue(m.storagePreEvent / kProfileStoragePreEventStep);
        f.hsStoragePostEvent->setValue(m.storagePostEvent);
    }
    showPreEvent(f.hsStoragePreEvent->value());
    showPostEvent(f.hsStoragePostEvent->value());
    applyEventSliders();
    f.sbStorageInterval->setValue(m.storageInterval);
}

void ProfileStorageTab::reset()
{
    Ui_foProfilesAdmin& f = form_;
    const QSignalBlocker interval(f.sbStorageInterval);
    f.cxStorageActive->setChecked(false);
    f.rbStorageContinuous->setChecked(true);
    applyEventSliders();
    f.sbStorageInterval->setValue(3600);
}

void ProfileStorageTab::write(ProfileFormValues& v) const
{
    const Ui_foProfilesAdmin& f = form_;
    v.storageActive = f.cxStorageActive->isChecked();
    v.storageMotion = f.rbStorageMotion->isChecked();
    v.storagePreEvent = f.hsStoragePreEvent->value() * kProfileStoragePreEventStep;
    v.storagePostEvent = f.hsStoragePostEvent->value();
    v.storageInterval = f.sbStorageInterval->value();
}

void ProfileStorageTab::applyEnabling()
{
    form_.frStorageEnabled->setEnabled(form_.cxStorageActive->isChecked());
}

void ProfileStorageTab::setMode(int mode)
{
    (mode == 1 ? form_.rbStorageMotion : form_.rbStorageContinuous)->setChecked(true);
    applyEventSliders();
}

void ProfileStorageTab::modeClicked()
{
    applyEventSliders();
    host_.reportChange(ProfileControl::storageMotion);
}

void ProfileStorageTab::showPreEvent(int steps)
{
    form_.laStoragePreEventValue->setText(QStringLiteral("%1 Sec.").arg(steps * kProfileStoragePreEventStep));
}

void ProfileStorageTab::showPostEvent(int seconds)
{
    form_.laStoragePostEventValue->setText(QStringLiteral("%1 Sec.").arg(seconds));
}

void ProfileStorageTab::applyEventSliders()
{
    const bool events = !form_.rbStorageContinuous->isChecked();
    form_.hsStoragePreEvent->setEnabled(events);
    form_.hsStoragePostEvent->setEnabled(events);
}
