/*
 * Shows a counter's settings and reports them as one complete CounterConfigInfo after a user's
 * change. The frame's fields hold the rate, offset, mode and times, while the counter dialog holds
 * the rest; reportSettings merges the two, so both have to be loaded by setCounterSettings first.
 * init must run before the time and offset fields report anything. Times travel as fractions of a
 * day.
 */
#include "client/viewer/editor/layout_counter_settings_view.h"

#include "client/widgets/dialogs/modal_runner.h"

#include "ui_layout_manager.h"

#include <QSignalBlocker>
#include <QTime>

#include <cmath>

namespace {

// A kova::TDateTime day count of the time of day on the base day 1899-12-30 (seconds dropped).
double counterSettingsDayCount(const QTime& time)
{
    // 13:30 is 810 minutes, so 810 / 1440.0 = 0.5625; the floating divisor keeps the division from
    // truncating to 0.
    return (time.hour() * 60 + time.minute()) / 1440.0;
}

QTime counterSettingsTimeOfDay(double dayCount)
{
    // floor drops whole days and also suits negative counts: -0.25 gives 0.75, which is 18:00. The
    // small addition below saves a minute that rounding left just under its whole number, and the
    // modulo turns a resulting 1440 into 00:00.
    double fraction = dayCount - std::floor(dayCount);
    // "hh:nn": whole minutes, as the stored time is shown.
    const int minutes = static_cast<int>(std::floor(fraction * 1440.0 + 1e-6)) % 1440;
    return QTime(minutes / 60, minutes % 60);
}

}  // namespace

LayoutCounterSettingsView::LayoutCounterSettingsView(Ui_foLayoutManager& form) : LayoutPanelSettingsView(form)
{
    connect(form_.sbRefreshRate, &QAbstractSpinBox::editingFinished, this, [this] { reportSettings(); });
    connect(form_.pbConfigureCounter, &QAbstractButton::clicked, this, [this] { configure(); });
    connect(form_.cxContinuous, &QAbstractButton::clicked, this, [this](bool checked) { continuousClicked(checked); });
}

QWidget& LayoutCounterSettingsView::frame() const
{
    return *form_.paCounter;
}

bool LayoutCounterSettingsView::servesKind(int code) const
{
    return code == 29;
}

void LayoutCounterSettingsView::init()
{
    form_.cxContinuous->setChecked(true);
    form_.teCounterStartTime->setEnabled(false);
    form_.teCounterEndTime->setEnabled(false);
    // Once, however often the manager starts.
    if (fieldsConnected_) {
        return;
    }
    fieldsConnected_ = true;
    // A second connection would send each change twice. Unlike clicked and editingFinished, these
    // signals also follow changes made by code, hence the blockers in setCounterSettings.
    connect(form_.teCounterStartTime, &QTimeEdit::timeChanged, this, [this] { reportSettings(); });
    connect(form_.teCounterEndTime, &QTimeEdit::timeChanged, this, [this] { reportSettings(); });
    connect(form_.sbCounterOffset, &QSpinBox::textChanged, this, [this] { reportSettings(); });
}

void LayoutCounterSettingsView::setCounterSettings(const CounterConfigInfo& settings)
{
    // Without the blockers, setting the start time would report a mix of the new start and the old
    // end back to the manager. They are released when the function returns.
    const QSignalBlocker refresh(form_.sbRefreshRate);
    const QSignalBlocker offset(form_.sbCounterOffset);
    const QSignalBlocker start(form_.teCounterStartTime);
    const QSignalBlocker end(form_.teCounterEndTime);
    const QSignalBlocker continuous(form_.cxContinuous);
    form_.sbRefreshRate->setValue(settings.refreshRate);
    form_.sbCounterOffset->setValue(settings.offset);
    form_.cxContinuous->setChecked(settings.continuous);
    form_.teCounterStartTime->setEnabled(!settings.continuous);
    form_.teCounterEndTime->setEnabled(!settings.continuous);
    form_.teCounterStartTime->setTime(counterSettingsTimeOfDay(settings.startTime));
    counterDialog_.setConfigInfo(settings);
    form_.teCounterEndTime->setTime(counterSettingsTimeOfDay(settings.endTime));
}

void LayoutCounterSettingsView::reportSettings()
{
    if (!onCounterSettingsChanged) {
        return;
    }
    // Starts from the dialog's copy so that the settings without a field in this frame survive;
    // the frame's values then overwrite theirs. The kind goes out as 0 whatever was loaded.
    CounterConfigInfo info = counterDialog_.configInfo();
    info.kind = 0;
    info.refreshRate = form_.sbRefreshRate->value();
    info.offset = form_.sbCounterOffset->value();
    info.continuous = form_.cxContinuous->isChecked();
    info.startTime = counterSettingsDayCount(form_.teCounterStartTime->time());
    info.endTime = counterSettingsDayCount(form_.teCounterEndTime->time());
    onCounterSettingsChanged(info);
}

void LayoutCounterSettingsView::configure()
{
    if (modal_dialogs::runModal(counterDialog_) == QDialog::Accepted) {
        reportSettings();
    }
}

void LayoutCounterSettingsView::continuousClicked(bool checked)
{
    // Disabled time fields keep their values, and the report still carries them.
    form_.teCounterStartTime->setEnabled(!checked);
    form_.teCounterEndTime->setEnabled(!checked);
    reportSettings();
}
