// A calendar in which a click picks one day and a shift-click extends the choice to a range of up to four
// days (the days at most 3 apart), highlighted in the range colour. A shift-click farther from the anchor
// collapses the choice to the clicked day. UI thread only.
#pragma once

#include <QCalendarWidget>
#include <QDate>
#include <QTextCharFormat>

class RangeSelectableCalendar : public QCalendarWidget {
    Q_OBJECT

public:
    // The most days apart the two ends of a range may be.
    static constexpr int kMaxRangeDays = 3;

    explicit RangeSelectableCalendar(QWidget* parent = nullptr);

    // The earlier and the later end of the range.
    QDate rangeStart() const;
    QDate rangeEnd() const;

    // Applies the format to every day of the range; a range wider than kMaxRangeDays collapses to the
    // selected date and nothing is formatted.
    void highlightRange(const QTextCharFormat& format);

    // The format of the days of a range: background rgb(189, 228, 61), black text.
    const QTextCharFormat& rangeFormat() const { return rangeFormat_; }

private:
    void dayClicked(const QDate& day);

    QDate start_;  // the anchor: the day clicked last without shift
    QDate end_;  // the other end
    QTextCharFormat rangeFormat_;
};
