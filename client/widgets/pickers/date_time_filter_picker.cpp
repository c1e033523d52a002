#include "client/widgets/pickers/date_time_filter_picker.h"

#include "ui_date_time_filter_picker.h"

DateTimeFilterPicker::DateTimeFilterPicker(QWidget* parent) : QWidget(parent), ui_(new Ui::DateTimeFilterPicker)
{
    ui_->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
}

DateTimeFilterPicker::~DateTimeFilterPicker()
{
    delete ui_;
}

QDateTime DateTimeFilterPicker::startDateTime() const
{
    return QDateTime(ui_->rangeSelectableCalendar->rangeStart(), ui_->startTimeEdit->time(), Qt::LocalTime);
}

QDateTime DateTimeFilterPicker::endDateTime() const
{
    return QDateTime(ui_->rangeSelectableCalendar->rangeEnd(), ui_->endTimeEdit->time(), Qt::LocalTime);
}

RangeSelectableCalendar* DateTimeFilterPicker::calendar() const
{
    return ui_->rangeSelectableCalendar;
}

QTimeEdit* DateTimeFilterPicker::startTimeEdit() const
{
    return ui_->startTimeEdit;
}

QTimeEdit* DateTimeFilterPicker::endTimeEdit() const
{
    return ui_->endTimeEdit;
}
