#include "client/widgets/pickers/date_time_range_picker.h"

#include "ui_date_time_range_picker.h"

#include "client/widgets/dialogs/drag_event_filter.h"
#include "common/system/datetime/date_time.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTime>
#include <QTimeEdit>

namespace {

void showDateTime(const kova::TDateTime& value, QCalendarWidget* calendar, QTimeEdit* time)
{
    if (value.value() == 0.0) {
        // Unset: the calendar keeps its own day (today unless chosen), the time is now.
        time->setTime(QTime::currentTime());
        return;
    }
    uint16_t year = 0;
    uint16_t month = 0;
    uint16_t day = 0;
    uint16_t hour = 0;
    uint16_t minute = 0;
    uint16_t second = 0;
    uint16_t millisecond = 0;
    value.decodeDateTime(year, month, day, hour, minute, second, millisecond);
    calendar->setSelectedDate(QDate(year, month, day));
    time->setTime(QTime(hour, minute, second, millisecond));
}

kova::TDateTime readDateTime(const QCalendarWidget* calendar, const QTimeEdit* time)
{
    const QDate date = calendar->selectedDate();
    const QTime clock = time->time();
    kova::TDateTime value;
    value.encodeDateTime(static_cast<uint16_t>(date.year()), static_cast<uint16_t>(date.month()),
                         static_cast<uint16_t>(date.day()), static_cast<uint16_t>(clock.hour()),
                         static_cast<uint16_t>(clock.minute()), static_cast<uint16_t>(clock.second()),
                         static_cast<uint16_t>(clock.msec()));
    return value;
}

}  // namespace

DateTimeRangePicker::DateTimeRangePicker(QWidget* parent) : QDialog(parent), ui_(new Ui_DateTimeRangePicker())
{
    ui_->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint);
    new DragEventFilter(ui_->laTitleBar, this);
    connect(ui_->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui_->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(ui_->cwStartDate, &QCalendarWidget::selectionChanged, this, &DateTimeRangePicker::validate);
    connect(ui_->cwEndDate, &QCalendarWidget::selectionChanged, this, &DateTimeRangePicker::validate);
    connect(ui_->teStartTime, &QTimeEdit::timeChanged, this, &DateTimeRangePicker::validate);
    connect(ui_->teEndTime, &QTimeEdit::timeChanged, this, &DateTimeRangePicker::validate);
}

DateTimeRangePicker::~DateTimeRangePicker()
{
    delete ui_;
}

void DateTimeRangePicker::setStart(const kova::TDateTime& value)
{
    showDateTime(value, ui_->cwStartDate, ui_->teStartTime);
}

void DateTimeRangePicker::setEnd(const kova::TDateTime& value)
{
    showDateTime(value, ui_->cwEndDate, ui_->teEndTime);
}

kova::TDateTime DateTimeRangePicker::start() const
{
    return readDateTime(ui_->cwStartDate, ui_->teStartTime);
}

kova::TDateTime DateTimeRangePicker::end() const
{
    return readDateTime(ui_->cwEndDate, ui_->teEndTime);
}

void DateTimeRangePicker::validate()
{
    ui_->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(start() < end());
}
