// The video-tag list's range dialog: a start and an end date-time, each a calendar with a time edit down to
// milliseconds. OK is enabled only while the start lies strictly before the end. Frameless; dragged by its
// title.
//
//   DateTimeRangePicker picker(this);
//   picker.setStart(rangeStart);          // 0: the calendar's own day, the current time
//   picker.setEnd(rangeEnd);
//   if (picker.exec() == QDialog::Accepted) { rangeStart = picker.start(); rangeEnd = picker.end(); }
//
// UI thread only.
#pragma once

#include <QDialog>

namespace kova {
class TDateTime;
}
class Ui_DateTimeRangePicker;

class DateTimeRangePicker : public QDialog {
    Q_OBJECT

public:
    explicit DateTimeRangePicker(QWidget* parent = nullptr);
    ~DateTimeRangePicker() override;
    DateTimeRangePicker(const DateTimeRangePicker&) = delete;
    DateTimeRangePicker& operator=(const DateTimeRangePicker&) = delete;

    void setStart(const kova::TDateTime& value);
    void setEnd(const kova::TDateTime& value);
    kova::TDateTime start() const;
    kova::TDateTime end() const;

    Ui_DateTimeRangePicker* form() const { return ui_; }

public slots:
    // OK exactly while start() < end().
    void validate();

private:
    Ui_DateTimeRangePicker* ui_ = nullptr;  // Owned.
};
