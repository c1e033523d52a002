#include "client/widgets/pickers/range_selectable_calendar.h"

#include "client/widgets/base/widgets_guard.h"

#include <QGuiApplication>
#include <QPalette>

#include <cstdlib>

RangeSelectableCalendar::RangeSelectableCalendar(QWidget* parent)
    : QCalendarWidget(parent), start_(QDate::currentDate()), end_(QDate::currentDate())
{
    // A palette of its own for the range's colours; the calendar's palette stays as it is.
    QPalette palette;
    palette.setBrush(QPalette::All, QPalette::Highlight, QBrush(QColor(189, 228, 61), Qt::SolidPattern));
    palette.setBrush(QPalette::All, QPalette::HighlightedText, QBrush(Qt::black, Qt::SolidPattern));
    rangeFormat_.setBackground(palette.brush(QPalette::Highlight));
    rangeFormat_.setForeground(palette.brush(QPalette::HighlightedText));

    connect(this, &QCalendarWidget::clicked, this, [this](const QDate& day) {
        widgets::details::guardedCall("RangeSelectableCalendar::clicked", [&] { dayClicked(day); });
    });
}

QDate RangeSelectableCalendar::rangeStart() const
{
    return start_ <= end_ ? start_ : end_;
}

QDate RangeSelectableCalendar::rangeEnd() const
{
    return start_ <= end_ ? end_ : start_;
}

void RangeSelectableCalendar::highlightRange(const QTextCharFormat& format)
{
    if (std::llabs(start_.daysTo(end_)) > kMaxRangeDays) {
        start_ = selectedDate();
        end_ = start_;
        return;
    }
    const QDate last = rangeEnd();
    for (QDate day = rangeStart(); day.isValid() && day <= last; day = day.addDays(1)) {
        setDateTextFormat(day, format);
    }
}

void RangeSelectableCalendar::dayClicked(const QDate& day)
{
    highlightRange(QTextCharFormat());
    if ((QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) && start_.isValid()) {
        end_ = day;
        highlightRange(rangeFormat_);
    } else {
        start_ = day;
        end_ = day;
    }
}
