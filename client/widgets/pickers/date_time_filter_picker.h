// The period picker: a range calendar with a start and an end time below it (05:00:00 and 23:00:00 until
// edited). The period runs from the range's first day at the start time to its last day at the end time, in
// local time. UI thread only.
#pragma once

#include <QDateTime>
#include <QWidget>

namespace Ui {
class DateTimeFilterPicker;
}

class RangeSelectableCalendar;
class QTimeEdit;

class DateTimeFilterPicker : public QWidget {
    Q_OBJECT

public:
    explicit DateTimeFilterPicker(QWidget* parent = nullptr);
    ~DateTimeFilterPicker() override;

    QDateTime startDateTime() const;
    QDateTime endDateTime() const;

    RangeSelectableCalendar* calendar() const;
    QTimeEdit* startTimeEdit() const;
    QTimeEdit* endTimeEdit() const;

signals:
    // Declared for the screens that listen to it; the picker itself never emits it.
    void dateTimeChanged();

private:
    Ui::DateTimeFilterPicker* ui_;  // Owned; the widgets are children of the picker.
};
