/*
 * Keeps one playback position and shows it on two sliders, one over all recordings and one over
 * the local day, and in labels. Times are held in UTC and become local only for display, for the
 * date field and for finding the day. An operator's seek sets the position, stops playback and
 * reports through onPlaybackDateTimeChanged; play, speed, step and export buttons just call their
 * callbacks. In the other direction setPlaybackDateTime() redraws without reporting, and is
 * ignored while a report is running. Slider values and speeds differ by one on the forward side,
 * because there is no speed 0.
 */
#include "client/viewer/controls/playback_form.h"

#include "ui_playback_form.h"

#include "client/viewer/controls/held_button_repeat.h"
#include "client/widgets/controls/custom_date_time_edit.h"
#include "common/system/logger/logger.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QLocale>
#include <QScreen>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

constexpr int kPlaybackRepeatMs = 400;

// The speed a slider value stands for.
int playbackSliderSpeed(int value)
{
    // Slider 0 is speed 1 and slider 8 is speed 9, while -1 stays -1. setPlaybackSpeed() is the
    // inverse and must change along with this.
    return value >= 0 ? value + 1 : value;
}

// "%g" without the locale: the shortest of fixed and exponent form, 6 significant digits.
QString playbackGrooveNumber(double value)
{
    char text[32];
    // Six significant digits fit easily into the buffer, so the error code is not tested.
    // to_chars() writes no closing zero, hence the length taken from result.ptr.
    const auto result = std::to_chars(text, text + sizeof(text), value, std::chars_format::general, 6);
    return QString::fromLatin1(text, static_cast<int>(result.ptr - text));
}

QString playbackLocalText(const kova::TDateTime& utc, int kind)
{
    return QString::fromStdString(utc.utcToLocal().toString(kind));
}

}  // namespace

TfoPlayback::TfoPlayback(QWidget* parent)
    : TfoUtility(parent), clock([] { return kova::TDateTime::nowUtc(); }), ui(new Ui_foPlayback()),
      datePicker(new QCalendarWidget(nullptr)), stepRepeat(new HeldButtonRepeat(this, kPlaybackRepeatMs))
{
    position = clock();
    ui->setupUi(this);
    // The calendar has no parent and opens as a window of its own; as a popup it closes on a click
    // elsewhere.
    datePicker->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    connect(datePicker, &QCalendarWidget::clicked, this, &TfoPlayback::setSelectedDate);
    // A held step button stops playback and steps every 400 ms until its release.
    stepRepeat->onPress = [this] { on_btStop_clicked(); };
    // The callback is looked up at each step, so one installed after construction is used too.
    // Holding a button for one second steps at 400 and 800 ms and once more by its click on
    // release: three steps.
    stepRepeat->hold(ui->btNextFrame, [this] {
        if (onNextFrame) {
            onNextFrame();
        }
    });
    stepRepeat->hold(ui->btNextBlock, [this] {
        if (onNextBlock) {
            onNextBlock();
        }
    });
    stepRepeat->hold(ui->btPreviousFrame, [this] {
        if (onPreviousFrame) {
            onPreviousFrame();
        }
    });
    stepRepeat->hold(ui->btPreviousBlock, [this] {
        if (onPreviousBlock) {
            onPreviousBlock();
        }
    });
    // These signals come from the custom slider class and lead to slots whose names Qt cannot
    // match, so they are connected by hand.
    connect(ui->tbDateTime, &QCustomSlider::clicked, this, &TfoPlayback::jumpDate);
    connect(ui->tbHighResDateTime, &QCustomSlider::clicked, this, &TfoPlayback::jumpHighResDate);
    connect(ui->tbSpeed, &QCustomSlider::clicked, this, &TfoPlayback::jumpPlaybackSpeed);
    connect(ui->tbSpeed, &QCustomSlider::keyRelease, this, &TfoPlayback::keyPlaybackSpeed);
}

TfoPlayback::~TfoPlayback()
{
    // No parent deletes the calendar; stepRepeat is a child of this and needs no delete.
    delete datePicker;
    delete ui;
}

// ---- Reporting

void TfoPlayback::reportPosition()
{
    notReporting = false;
    if (onPlaybackDateTimeChanged) {
        onPlaybackDateTimeChanged(position);
    }
    notReporting = true;
}

void TfoPlayback::reportSpeed(int speed)
{
    if (onPlaybackSpeedChanged) {
        onPlaybackSpeedChanged(speed);
    }
}

// ---- Display

void TfoPlayback::updateDateTimeSlider()
{
    // A position outside the recordings leaves the slider where it is, and an empty range is kept
    // from the division. A quarter of the way through, a slider with maximum 1000 is set to 250.
    if (recordingsStart <= position && position <= recordingsEnd && recordingsEnd > recordingsStart) {
        const double share =
            (position.value() - recordingsStart.value()) / (recordingsEnd.value() - recordingsStart.value());
        ui->tbDateTime->setValue(static_cast<int>(ui->tbDateTime->maximum() * share));
    }
}

void TfoPlayback::updateHighResSlider()
{
    const double local = position.utcToLocal().value();
    // TDateTime counts in days, so the fraction of the local value is the time of day: 18:00 gives
    // 0.75, three quarters of the slider.
    const double fraction = local - std::floor(local);
    ui->tbHighResDateTime->setValue(static_cast<int>(ui->tbHighResDateTime->maximum() * fraction));
}

void TfoPlayback::updateDateTimeLabels()
{
    // Runs for every played picture: what has not changed since the last picture is not formatted again
    // (the recordings' ends, the date search field's minute, the repeated-hour test of the local hour).
    if (recordingsStart != labelledStart || !labelsValid) {
        labelledStart = recordingsStart;
        ui->laStartDateTime->setText(playbackLocalText(recordingsStart, 0));
    }
    if (recordingsEnd != labelledEnd || !labelsValid) {
        labelledEnd = recordingsEnd;
        ui->laEndDateTime->setText(playbackLocalText(recordingsEnd, 0));
    }
    // Until this is set, both end labels are written even if the range equals the initial values.
    labelsValid = true;
    const kova::TDateTime local = position.utcToLocal();
    ui->laCurrentDateTime->setText(QString::fromStdString(local.toString(1)));
    const double minute = std::floor(local.value() * 1440);
    // The date field is left alone while its panel is open, or playback would overwrite what the
    // operator is entering. Setting dateEditMinute to -1 elsewhere forces the next refresh.
    if (!ui->paDateTimeSelection->isVisible() && minute != dateEditMinute) {
        dateEditMinute = minute;
        ui->dtpDate->setDateTime(toQDateTime(local));
    }
    const double hour = std::floor(local.value() * 24);
    // A local hour occurs twice when the clocks go back. The two buttons that tell these hours
    // apart show only then.
    if (hour != testedHour) {
        testedHour = hour;
        const bool repeated = local.isInRepeatedHour();
        ui->btSelectFormerHour->setVisible(repeated);
        ui->btSelectLatterHour->setVisible(repeated);
    }
}

// Common end of the slider jumps and of initialize(). Playback stops before the report, so the
// handler finds it stopped, and the display is drawn last from the position as it then stands. The
// former blocking state of each slider is put back rather than simply cleared, so a caller's own
// blocking survives.
void TfoPlayback::applyPlaybackDateTime()
{
    const bool blockedDays = ui->tbDateTime->blockSignals(true);
    const bool blockedDay = ui->tbHighResDateTime->blockSignals(true);
    on_btStop_clicked();
    reportPosition();
    updateDateTimeSlider();
    updateHighResSlider();
    updateDateTimeLabels();
    ui->tbHighResDateTime->blockSignals(blockedDay);
    ui->tbDateTime->blockSignals(blockedDays);
}

// Converts the midnight that begins the position's local day to UTC and adds the fraction of a
// day. With the position at 15:30 local time and a fraction of 0.25, the result lies six hours
// after that midnight.
kova::TDateTime TfoPlayback::inLocalDay(double fraction) const
{
    const double local = position.utcToLocal().value();
    return kova::TDateTime(std::floor(local)).localToUtc() + fraction;
}

// Paints the groove grey up to g percent, green from g to h, and grey again after h. The outer
// parts drop out when the green touches an end, which gives the four cases. With g = 25 and h =
// 75, green runs from 0.25001 to 0.75 and grey resumes at 0.75001.
QString TfoPlayback::grooveStyle(double g, double h)
{
    // Export markers may lie outside the recordings, while gradient stops must stay between 0 and
    // 1. Clamping also yields exactly 0 or 100 there, so the equality tests below hold.
    g = std::clamp(g, 0.0, 100.0);
    h = std::clamp(h, 0.0, 100.0);
    QString style;
    if (g == 0 && h == 100) {
        return QStringLiteral("QSlider::groove:horizontal { background: #C2CD23; }");
    }
    if (g == 0) {
        style = QStringLiteral(
            "QSlider::groove:horizontal { background: qlineargradient(spread:pad, x1:0, y1:0.5, x2:1, y2:0.5, "
            "stop:0 rgba(194, 205, 35, 255), stop:EndSecondPart rgba(194, 205, 35, 255), stop:StartThirdPart "
            "rgba(42, 42, 42, 255), stop:1 rgba(42, 42, 42, 255)); }");
    } else if (h == 100) {
        style = QStringLiteral(
            "QSlider::groove:horizontal { background: qlineargradient(spread:pad, x1:0, y1:0.5, x2:1, y2:0.5, "
            "stop:0 rgba(42, 42, 42, 255), stop:EndFirstPart rgba(42, 42, 42, 255), stop:StartSecondPart "
            "rgba(194, 205, 35, 255), stop:1 rgba(194, 205, 35, 255)); }");
    } else {
        style = QStringLiteral(
            "QSlider::groove:horizontal { background: qlineargradient(spread:pad, x1:0, y1:0.5, x2:1, y2:0.5, "
            "stop:0 rgba(42, 42, 42, 255), stop:EndFirstPart rgba(42, 42, 42, 255), stop:StartSecondPart "
            "rgba(194, 205, 35, 255), stop:EndSecondPart rgba(194, 205, 35, 255), stop:StartThirdPart rgba(42, "
            "42, 42, 255), stop:1 rgba(42, 42, 42, 255)); }");
    }
    // A name that the chosen template lacks is not found and changes nothing, so all four
    // replacements can run in every case.
    style.replace(QStringLiteral("EndFirstPart"), playbackGrooveNumber(g / 100));
    // The tiny step between two neighbouring stops makes a sharp edge instead of a blend. Six
    // digits are enough to keep them apart: 0.25 and 0.25001.
    style.replace(QStringLiteral("StartSecondPart"), playbackGrooveNumber((g + 0.001) / 100));
    style.replace(QStringLiteral("EndSecondPart"), playbackGrooveNumber(h / 100));
    style.replace(QStringLiteral("StartThirdPart"), playbackGrooveNumber((h + 0.001) / 100));
    return style;
}

void TfoPlayback::updateExportRange()
{
    const double span = recordingsEnd.value() - recordingsStart.value();
    // An empty range would divide by zero below. isHidden() is true only when the frame itself was
    // hidden, so the range is drawn even while the whole form is not on screen.
    if (span == 0 || ui->frVideoExportControls->isHidden() || !ui->btShowExportRange->isChecked()) {
        ui->tbDateTime->setStyleSheet(QStringLiteral("QSlider::groove:horizontal { background: #2A2A2A; }"));
    } else {
        // Percent of the recordings: with ten days recorded and the marker 2.5 days in, 2.5 / 0.1
        // = 25.
        const double g = (exportStart.value() - recordingsStart.value()) / (span / 100);
        const double h = (exportStop.value() - recordingsStart.value()) / (span / 100);
        ui->tbDateTime->setStyleSheet(grooveStyle(g, h));
    }
    ui->tbDateTime->setToolTip(QStringLiteral("Export start time: %1 \nExport end time: %2")
                                   .arg(playbackLocalText(exportStart, 1), playbackLocalText(exportStop, 1)));
}

// ---- Operations of the controller

void TfoPlayback::setRecordingsRange(const kova::TDateTime& start, const kova::TDateTime& end)
{
    recordingsStart = start;
    recordingsEnd = end;
    bool moved = false;
    // The position is pulled into the new range. Only then is it reported, after the redraw, since
    // the controller did not choose that position itself.
    if (position < recordingsStart) {
        position = recordingsStart;
        moved = true;
    } else if (position > recordingsEnd) {
        position = recordingsEnd;
        moved = true;
    }
    updateDateTimeSlider();
    updateHighResSlider();
    updateDateTimeLabels();
    if (moved) {
        reportPosition();
    }
}

void TfoPlayback::setPlaybackDateTime(const kova::TDateTime& value)
{
    if (!notReporting) {
        return;
    }
    position = value;
    // Playback may run past the known end. The range then grows with it, so the slider stays at
    // its maximum instead of losing the position.
    if (value > recordingsEnd) {
        recordingsEnd = value;
    }
    updateDateTimeSlider();
    updateHighResSlider();
    updateDateTimeLabels();
}

void TfoPlayback::setPlaybackSpeed(int speed)
{
    // Speed 1 becomes slider 0, speed 4 becomes 3 and -3 stays -3. The change updates the speed
    // name through on_tbSpeed_valueChanged() but is not reported back.
    ui->tbSpeed->setValue(speed > 0 ? speed - 1 : speed);
}

void TfoPlayback::updatePlayButtons(bool playing)
{
    // The slider's sign gives the direction, and 0 counts as forward. A later change of speed
    // moves the check mark by itself.
    ui->btPlayForward->setChecked(playing && ui->tbSpeed->value() >= 0);
    ui->btPlayBackward->setChecked(playing && ui->tbSpeed->value() < 0);
}

// Clears the marks only; on_btStop_clicked() also calls onStopPlayback.
void TfoPlayback::clearPlayButtons()
{
    ui->btPlayForward->setChecked(false);
    ui->btPlayBackward->setChecked(false);
}

void TfoPlayback::setAudioChecked(bool checked)
{
    ui->btAudio->setChecked(checked);
}

void TfoPlayback::setExportVisible(bool visible)
{
    ui->btExportVideo->setVisible(visible);
    ui->btShowExportRange->setVisible(visible);
}

void TfoPlayback::setExportImageVisible(bool visible)
{
    ui->btExportImage->setVisible(visible);
}

// The marker buttons do not store a marker themselves. They ask through onExportStartChanged and
// onExportStopChanged, and the groove changes when the controller calls this or setExportStop().
void TfoPlayback::setExportStart(const kova::TDateTime& value)
{
    exportStart = value;
    updateExportRange();
}

void TfoPlayback::setExportStop(const kova::TDateTime& value)
{
    exportStop = value;
    updateExportRange();
}

// Goes back to the present moment. This stops playback and reports the position, so the callbacks
// meant to hear of it must be installed before.
void TfoPlayback::initialize()
{
    // Qt's own pattern for the locale's short date and time (no "tt" to translate).
    ui->dtpDate->setDisplayFormat(QLocale().dateTimeFormat(QLocale::ShortFormat));
    position = clock();
    // Set directly because the label update skips the field while its panel is open, and the panel
    // is hidden only further down.
    ui->dtpDate->setDateTime(toQDateTime(position.utcToLocal()));
    dateEditMinute = -1;
    applyPlaybackDateTime();
    ui->paDateTimeSelection->hide();
    ui->frVideoExportControls->hide();
}

QString TfoPlayback::speedName(int sliderValue)
{
    static const char* const forward[] = {"Slow",    "Normal", "Fast (fine)", "Fast",     "Faster",
                                          "Fastest", "Skip",   "Skip many",   "Skip more"};
    static const char* const backward[] = {"Back slow", "Back normal",    "Back fast (fine)",
                                           "Back fast", "Back faster",    "Back fastest",
                                           "Skip back", "Skip back many", "Skip back more"};
    const char* name = "Slow";
    if (sliderValue >= 0 && sliderValue <= 8) {
        name = forward[sliderValue];
    } else if (sliderValue <= -1 && sliderValue >= -9) {
        // Slider -1 reads entry 0 and -9 reads entry 8. Values beyond either table keep the name
        // "Slow".
        name = backward[-sliderValue - 1];
    }
    return QCoreApplication::translate("TfoPlayback", name);
}

// ---- Operator input

void TfoPlayback::jumpDate(double x)
{
    // x is in slider units: half the maximum on ten days of recordings gives the start plus five
    // days.
    position = recordingsStart + x / ui->tbDateTime->maximum() * (recordingsEnd.value() - recordingsStart.value());
    applyPlaybackDateTime();
}

void TfoPlayback::jumpHighResDate(double x)
{
    // An x of 1000 gives 0.5, the middle of the position's local day.
    position = inLocalDay(x / 2000);
    applyPlaybackDateTime();
}

void TfoPlayback::jumpPlaybackSpeed(double x)
{
    reportSpeed(playbackSliderSpeed(static_cast<int>(x)));
}

void TfoPlayback::keyPlaybackSpeed(int value)
{
    reportSpeed(playbackSliderSpeed(value));
}

void TfoPlayback::on_tbSpeed_sliderMoved(int value)
{
    reportSpeed(playbackSliderSpeed(value));
}

// Runs for changes made by the program too, so it reports no speed; otherwise setPlaybackSpeed()
// would echo to the controller. With neither play button checked nothing is playing, and both stay
// unchecked.
void TfoPlayback::on_tbSpeed_valueChanged(int value)
{
    ui->laSpeed->setText(speedName(value));
    if (ui->btPlayForward->isChecked() || ui->btPlayBackward->isChecked()) {
        ui->btPlayBackward->setChecked(value < 0);
        ui->btPlayForward->setChecked(value >= 0);
    }
}

void TfoPlayback::on_btPlayForward_clicked()
{
    const int v = ui->tbSpeed->value();
    // Keeps the size of the speed and turns its sign: slider 3 gives 4, and slider -4 gives 4 as
    // well. It is reported before the start, so playback begins in the right direction, and the
    // buttons are set after it because a handler that moves the slider can change them.
    reportSpeed(v >= 0 ? v + 1 : -v);
    ui->btPlayBackward->setChecked(false);
    ui->btPlayForward->setChecked(true);
    if (onStartPlayback) {
        onStartPlayback();
    }
}

void TfoPlayback::on_btPlayBackward_clicked()
{
    const int v = ui->tbSpeed->value();
    // The mirror case: slider -4 gives -4, and slider 3 gives -(3 + 1) = -4.
    reportSpeed(v < 0 ? v : -(v + 1));
    ui->btPlayForward->setChecked(false);
    ui->btPlayBackward->setChecked(true);
    if (onStartPlayback) {
        onStartPlayback();
    }
}

// Also called by the seeks and steps, so onStopPlayback may run when nothing is playing.
void TfoPlayback::on_btStop_clicked()
{
    ui->btPlayForward->setChecked(false);
    ui->btPlayBackward->setChecked(false);
    if (onStopPlayback) {
        onStopPlayback();
    }
}

void TfoPlayback::on_btAudio_clicked()
{
    if (onAudioChanged) {
        onAudioChanged(ui->btAudio->isChecked());
    }
}

void TfoPlayback::on_btNextFrame_clicked()
{
    on_btStop_clicked();
    if (onNextFrame) {
        onNextFrame();
    }
}

void TfoPlayback::on_btPreviousFrame_clicked()
{
    on_btStop_clicked();
    if (onPreviousFrame) {
        onPreviousFrame();
    }
}

void TfoPlayback::on_btNextBlock_clicked()
{
    on_btStop_clicked();
    if (onNextBlock) {
        onNextBlock();
    }
}

void TfoPlayback::on_btPreviousBlock_clicked()
{
    on_btStop_clicked();
    if (onPreviousBlock) {
        onPreviousBlock();
    }
}

QTimer* TfoPlayback::repeatTimer() const
{
    return stepRepeat->timer();
}

void TfoPlayback::on_tbDateTime_actionTriggered(int action)
{
    // Action 0 is Qt's SliderNoAction: the slider has not moved.
    if (action == 0) {
        return;
    }
    // The slider's value follows the action only after this signal; its position already has it.
    const double share = static_cast<double>(ui->tbDateTime->sliderPosition()) / ui->tbDateTime->maximum();
    position = recordingsStart + share * (recordingsEnd.value() - recordingsStart.value());
    on_btStop_clicked();
    vms_common::logger::Logger::instance().infof("tbDateTime_actionTriggered start=%s end=%s current=%s",
                                                 recordingsStart.utcToLocal().dateTimeStringMs().c_str(),
                                                 recordingsEnd.utcToLocal().dateTimeStringMs().c_str(),
                                                 position.utcToLocal().dateTimeStringMs().c_str());
    reportPosition();
    // Only the other slider is redrawn. This one is still carrying out the operator's action and
    // takes its value after the signal.
    updateHighResSlider();
    updateDateTimeLabels();
}

void TfoPlayback::on_tbHighResDateTime_actionTriggered(int action)
{
    if (action == 0) {
        return;
    }
    const int value = ui->tbHighResDateTime->sliderPosition();
    // At the maximum the fraction would be 1, which is midnight of the next day, and the slider
    // would then stand for that day. The position is kept instead.
    if (value != ui->tbHighResDateTime->maximum()) {
        position = inLocalDay(static_cast<double>(value) / ui->tbHighResDateTime->maximum());
    }
    on_btStop_clicked();
    reportPosition();
    updateDateTimeSlider();
    updateDateTimeLabels();
}

void TfoPlayback::on_btGotoBeginning_clicked()
{
    on_btStop_clicked();
    if (notReporting) {
        // Redraws but reports nothing, hence the separate report below.
        setPlaybackDateTime(recordingsStart);
    }
    reportPosition();
}

void TfoPlayback::on_btGotoEnd_clicked()
{
    on_btStop_clicked();
    if (notReporting) {
        setPlaybackDateTime(recordingsEnd);
    }
    reportPosition();
}

void TfoPlayback::on_btShowDateTimeSelection_clicked()
{
    // The panel opens on the current position. It and the label of the current time take turns:
    // each call hides one and shows the other.
    ui->dtpDate->setDateTime(toQDateTime(position.utcToLocal()));
    dateEditMinute = -1;
    ui->paDateTimeSelection->setVisible(ui->paDateTimeSelection->isHidden());
    ui->laCurrentDateTime->setVisible(ui->laCurrentDateTime->isHidden());
}

void TfoPlayback::on_btGotoDateTime_clicked()
{
    kova::TDateTime value = toTDateTime(ui->dtpDate->dateTime()).localToUtc();
    // The entry is held within the recordings. std::clamp() needs its lower bound not above the
    // upper one, which std::max() ensures even if the end lies before the start.
    value = std::clamp(value, recordingsStart, std::max(recordingsStart, recordingsEnd));
    if (notReporting) {
        setPlaybackDateTime(value);
    }
    reportPosition();
    ui->paDateTimeSelection->setVisible(ui->paDateTimeSelection->isHidden());
    ui->laCurrentDateTime->setVisible(ui->laCurrentDateTime->isHidden());
    // The panel closed without its own button being clicked, so the button's check mark is taken
    // off here.
    ui->btShowDateTimeSelection->setChecked(false);
}

void TfoPlayback::on_btDatePicker_clicked()
{
    datePicker->adjustSize();
    const QPoint cursor = QCursor::pos();
    QScreen* screen =
        QApplication::activeWindow() ? QApplication::activeWindow()->screen() : QApplication::primaryScreen();
    const int screenHeight = screen ? screen->geometry().height() : 0;
    // A calendar that would pass the bottom is moved up to end 9 pixels above it. On a screen 1080
    // high with a calendar of 200, a cursor at y = 1000 gives 1080 - 200 - 9 = 871.
    if (cursor.y() + datePicker->height() > screenHeight) {
        datePicker->move(cursor.x(), screenHeight - datePicker->height() - 9);
    } else {
        datePicker->move(cursor);
    }
    datePicker->setSelectedDate(ui->dtpDate->date());
    datePicker->show();
}

void TfoPlayback::setSelectedDate(const QDate& date)
{
    // Replaces the date and keeps the time in the field. Playback does not move until the operator
    // confirms with btGotoDateTime.
    ui->dtpDate->setDate(date);
    dateEditMinute = -1;
    datePicker->hide();
}

void TfoPlayback::on_btSelectFormerHour_clicked()
{
    // Set explicitly, so a second click on the checked button does not leave both unchecked.
    ui->btSelectFormerHour->setChecked(true);
    ui->btSelectLatterHour->setChecked(false);
}

void TfoPlayback::on_btSelectLatterHour_clicked()
{
    ui->btSelectLatterHour->setChecked(true);
    ui->btSelectFormerHour->setChecked(false);
}

void TfoPlayback::on_btExportVideo_clicked()
{
    // Emptied first because the markers are filled in only while the range is shown, and those of
    // an earlier export must not stay. The callback gets a pointer to this member, which the next
    // click fills anew.
    exportData.clear();
    exportData.rangeStart = recordingsStart;
    exportData.rangeEnd = recordingsEnd;
    exportData.position = position;
    if (ui->btShowExportRange->isChecked()) {
        exportData.markerStart = exportStart;
        exportData.markerEnd = exportStop;
    }
    if (onExportVideo) {
        onExportVideo(&exportData);
    }
}

void TfoPlayback::on_btExportImage_clicked()
{
    if (onExportImage) {
        onExportImage();
    }
}

void TfoPlayback::on_btBookmark_clicked()
{
    if (onBookmark) {
        onBookmark();
    }
}

void TfoPlayback::on_btShowExportRange_clicked()
{
    // Must precede updateExportRange(), which draws the range only while this frame is not hidden.
    ui->frVideoExportControls->setVisible(ui->frVideoExportControls->isHidden());
    updateExportRange();
}

void TfoPlayback::on_btSetExportStart_clicked()
{
    // A stop that is unset (0) or not after the position moves to the end of the recordings. With
    // the stop at 10:00 and the position at 11:00, the stop goes first and then the start becomes
    // 11:00, so the two are never reported in reversed order.
    if (exportStop.value() == 0 || !(position < exportStop)) {
        if (onExportStopChanged) {
            onExportStopChanged(recordingsEnd);
        }
    }
    if (onExportStartChanged) {
        onExportStartChanged(position);
    }
}

void TfoPlayback::on_btSetExportStop_clicked()
{
    // The mirror case: a start that is unset or not before the position goes back to the start of
    // the recordings.
    if (exportStart.value() == 0 || !(position > exportStart)) {
        if (onExportStartChanged) {
            onExportStartChanged(recordingsStart);
        }
    }
    if (onExportStopChanged) {
        onExportStopChanged(position);
    }
}

void TfoPlayback::on_btClearExportRange_clicked()
{
    if (onExportStartChanged) {
        // 0 means that a marker is unset, as the two setters above test for it.
        onExportStartChanged(kova::TDateTime(0.0));
    }
    if (onExportStopChanged) {
        onExportStopChanged(kova::TDateTime(0.0));
    }
}

void TfoPlayback::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
    }
    TfoUtility::changeEvent(event);
}
