// The playback strip that playback controls panels embed: the span of the recordings, the position on two
// sliders (all recordings, and the current local day) and as text, the speed, play, stop, frame and block
// steps (repeated every 400 ms while held, by a HeldButtonRepeat), a date-time search, the export range with its groove colouring,
// and the export, image, bookmark and audio buttons. It decides nothing: every operator action goes to one
// of the fourteen callbacks that the playback controller of its playbackIndex installs, and the controller
// pushes its state back through the operations below.
//
//   TfoPlayback form(panel);
//   form.onPlaybackSpeedChanged = [&](int speed) { controller.setSpeed(speed); };
//   form.initialize();                                  // stops playback and reports the present moment
//   form.setRecordingsRange(first, last);
//   form.setPlaybackDateTime(position);                 // per played picture
//
// Speeds are -9..-1 backward and 1..9 forward (2 is normal); the speed slider runs from -9 to 8, its value v
// standing for speed v + 1 when v >= 0 and for v otherwise. All date-times are UTC day counts; the labels
// show local time. UI thread only.
#pragma once

#include "client/viewer/controls/utility_form.h"
#include "common/recorded_video/export/export_video_data.h"
#include "common/system/datetime/date_time.h"

#include <QString>

#include <functional>
#include <string>

class HeldButtonRepeat;
class QCalendarWidget;
class QDate;
class QTimer;
class Ui_foPlayback;

class TfoPlayback : public TfoUtility {
    Q_OBJECT

public:
    explicit TfoPlayback(QWidget* parent = nullptr);
    ~TfoPlayback() override;

    // ---- Operations of the playback controller; none reports anything unless said.
    // A position outside the new range moves to its nearer end and is reported.
    void setRecordingsRange(const kova::TDateTime& start, const kova::TDateTime& end);
    // Ignored while the form itself is reporting a position (the controller's echo); a value after the end
    // of the recordings extends them.
    void setPlaybackDateTime(const kova::TDateTime& value);
    void setPlaybackSpeed(int speed);
    void updatePlayButtons(bool playing);
    void clearPlayButtons();
    void setAudioChecked(bool checked);
    virtual void setExportVisible(bool visible);
    void setExportImageVisible(bool visible);
    void setExportStart(const kova::TDateTime& value);
    void setExportStop(const kova::TDateTime& value);
    // Once, after the controller registered the form: the date search format, the present moment reported
    // (with a stop), the date search and export controls hidden.
    void initialize();

    // The name of a speed slider value ("Normal" for 1); "Slow" for values outside -9..8.
    static QString speedName(int sliderValue);
    // The style sheet of the recordings slider's groove for the export range (g and h in percent of the
    // recordings, clamped into 0..100); numbers with 6 significant digits, whatever the locale.
    static QString grooveStyle(double g, double h);

    int playbackIndex = 0;

    std::function<void()> onStartPlayback;
    std::function<void()> onStopPlayback;
    std::function<void(const kova::TDateTime&)> onPlaybackDateTimeChanged;
    std::function<void(int)> onPlaybackSpeedChanged;
    std::function<void()> onNextFrame;
    std::function<void()> onPreviousFrame;
    std::function<void()> onNextBlock;
    std::function<void()> onPreviousBlock;
    std::function<void(ExportVideoData*)> onExportVideo;
    std::function<void()> onExportImage;
    std::function<void()> onBookmark;
    std::function<void(const kova::TDateTime&)> onExportStartChanged;
    std::function<void(const kova::TDateTime&)> onExportStopChanged;
    std::function<void(bool)> onAudioChanged;

    // The UTC clock that initialize reads; tests set their own.
    std::function<kova::TDateTime()> clock;

    const kova::TDateTime& playbackPosition() const { return position; }
    const kova::TDateTime& recordingsStartTime() const { return recordingsStart; }
    const kova::TDateTime& recordingsEndTime() const { return recordingsEnd; }
    // The repeat timer of the step buttons (400 ms).
    QTimer* repeatTimer() const;

public slots:
    void jumpDate(double x);
    void jumpHighResDate(double x);
    void jumpPlaybackSpeed(double x);
    void keyPlaybackSpeed(int value);
    void on_btPlayForward_clicked();
    void on_btStop_clicked();
    void on_btNextFrame_clicked();
    void on_btNextBlock_clicked();
    void on_btPreviousFrame_clicked();
    void on_btPreviousBlock_clicked();
    void on_btPlayBackward_clicked();
    void on_btGotoDateTime_clicked();
    void on_btExportVideo_clicked();
    void on_btExportImage_clicked();
    void on_btBookmark_clicked();
    void on_btShowExportRange_clicked();
    void on_btSetExportStop_clicked();
    void on_btShowDateTimeSelection_clicked();
    void on_btSetExportStart_clicked();
    void on_btClearExportRange_clicked();
    void on_btAudio_clicked();
    void on_btGotoEnd_clicked();
    void on_btGotoBeginning_clicked();
    void on_tbSpeed_sliderMoved(int value);
    void on_tbSpeed_valueChanged(int value);
    void on_tbDateTime_actionTriggered(int action);
    void on_tbHighResDateTime_actionTriggered(int action);
    void on_btSelectFormerHour_clicked();
    void on_btSelectLatterHour_clicked();
    void on_btDatePicker_clicked();
    void setSelectedDate(const QDate& date);

protected:
    void changeEvent(QEvent* event) override;

private:
    void reportPosition();
    void reportSpeed(int speed);
    void updateDateTimeSlider();
    void updateHighResSlider();
    void updateDateTimeLabels();
    void applyPlaybackDateTime();
    void updateExportRange();
    // The UTC moment of the local day of the position, plus the fraction of a day.
    kova::TDateTime inLocalDay(double fraction) const;

    Ui_foPlayback* ui = nullptr;  // Owned.
    QCalendarWidget* datePicker = nullptr;  // Owned; a popup without parent.
    HeldButtonRepeat* stepRepeat = nullptr;  // Child of the form.
    ExportVideoData exportData;
    kova::TDateTime recordingsStart = 0.0;
    kova::TDateTime recordingsEnd = 0.0;
    kova::TDateTime position;
    kova::TDateTime exportStart = 0.0;
    kova::TDateTime exportStop = 0.0;
    bool notReporting = true;
    // What the labels show already (see updateDateTimeLabels); the time zone may change only with a restart.
    bool labelsValid = false;
    kova::TDateTime labelledStart = 0.0;
    kova::TDateTime labelledEnd = 0.0;
    double dateEditMinute = -1;
    double testedHour = -1;
};
