#include "client/widgets/controls/custom_date_time_edit.h"

#include "client/widgets/controls/custom_line_edit.h"
#include "common/system/datetime/date_time.h"

#include <QColor>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

QCustomDateTimeEdit::QCustomDateTimeEdit(QWidget* parent) : QDateTimeEdit(parent)
{
    lineEdit()->installEventFilter(this);
}

bool QCustomDateTimeEdit::eventFilter(QObject* watched, QEvent* event)
{
    // The press has put the cursor into a section; a drag that selected text keeps its selection.
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && !lineEdit()->hasSelectedText()) {
        setSelectedSection(currentSection());
    }
    return QDateTimeEdit::eventFilter(watched, event);
}

void QCustomDateTimeEdit::setTextColor(const QColor& color)
{
    setStyleSheet(textColorStyleSheet(color));
}

void QCustomDateTimeEdit::setTextColor(const QString& colorName)
{
    QColor color;
    color.setNamedColor(colorName);
    setTextColor(color);
}

void QCustomDateTimeEdit::setTextColor(QRgb color)
{
    setTextColor(QColor(color));
}

void QCustomDateTimeEdit::keyPressEvent(QKeyEvent* event)
{
    emit keyDown(event->key());
    QDateTimeEdit::keyPressEvent(event);
}

void QCustomDateTimeEdit::keyReleaseEvent(QKeyEvent* event)
{
    emit keyUp(event->key());
    emit keyPress(event->key());
    QAbstractSpinBox::keyReleaseEvent(event);
}

kova::TDateTime toTDateTime(const QDateTime& dateTime)
{
    const QDate date = dateTime.date();
    const QTime time = dateTime.time();
    kova::TDateTime result;
    result.encodeDateTime(static_cast<uint16_t>(date.year()), static_cast<uint16_t>(date.month()),
                          static_cast<uint16_t>(date.day()), static_cast<uint16_t>(time.hour()),
                          static_cast<uint16_t>(time.minute()), static_cast<uint16_t>(time.second()),
                          static_cast<uint16_t>(time.msec()));
    return result;
}

QDateTime toQDateTime(const kova::TDateTime& dateTime)
{
    QDate date(dateTime.year(), dateTime.month(), dateTime.day());
    int hour = dateTime.hour();
    // A fraction that rounds up to a whole day reads as hour 24: midnight of the next day.
    if (hour >= 24) {
        date = date.addDays(1);
        hour = 0;
    }
    const QTime time(hour, dateTime.minute(), dateTime.second(), dateTime.millisecond());
    return QDateTime(date, time, Qt::LocalTime);
}
