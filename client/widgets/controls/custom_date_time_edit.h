// A date-time edit that reports keys as signals (keyPress follows every key release), and the conversions
// between Qt's date-time and the program's kova::TDateTime that the forms' date-time editors use.
#pragma once

#include <QDateTime>
#include <QDateTimeEdit>

namespace kova {
class TDateTime;
}

class QCustomDateTimeEdit : public QDateTimeEdit {
    Q_OBJECT

public:
    explicit QCustomDateTimeEdit(QWidget* parent = nullptr);

    // Replaces the style sheet with "color: <the colour's #rrggbb>".
    void setTextColor(const QColor& color);
    void setTextColor(const QString& colorName);
    void setTextColor(QRgb color);

signals:
    void keyPress(int key);
    void keyUp(int key);
    void keyDown(int key);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
};

// The calendar fields of the date-time, as it holds them, to the millisecond.
kova::TDateTime toTDateTime(const QDateTime& dateTime);
// A local date-time with the value's calendar fields.
QDateTime toQDateTime(const kova::TDateTime& dateTime);
