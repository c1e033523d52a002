// A date-time edit that reports keys as signals (keyPress follows every key release), and the conversions
// between Qt's date-time and the program's kova::TDateTime that the forms' date-time editors use.
//
// A click into the text selects the section under the pointer (the hour, the day...), so that the digits
// typed next replace it: Qt's edit takes typed digits only over a selected section, and a click alone puts
// the cursor in the middle of one, where every digit is refused.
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
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The calendar fields of the date-time, as it holds them, to the millisecond.
kova::TDateTime toTDateTime(const QDateTime& dateTime);
// A local date-time with the value's calendar fields.
QDateTime toQDateTime(const kova::TDateTime& dateTime);
