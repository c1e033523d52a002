// TfoExportStatus: the frameless dialog in which the operator follows a running export (and a system
// backup or restore, which report on the same progress channel): the step now running with its number out
// of the run's steps, a bar for that step's progress, the exported range, the destination, the medium and
// the sizes. "Run in background" closes it and the run goes on; "Cancel Export" hands the abort request to
// the export controller, which closes the dialog itself.
//
//   TfoExportStatus status;
//   status.init();
//   status.abortHandler = [&] { exports.abort(); };
//   status.onExportMessage(1, 18, 4);        // a run of four steps
//   status.onExportMessage(5, 17, 3);        // "Copy data to location (3/4) "
//
// Apart from the step count the dialog keeps no state of the run: every message of codes 17 to 22 is
// handed to it (shown or not) and it shows the latest. UI thread only.
#pragma once

#include "client/widgets/base/custom_dialog.h"

#include <cstdint>
#include <functional>
#include <string>

class QEvent;
class Ui_foExportStatus;

namespace kova {
class TDateTime;
}

class TfoExportStatus : public QCustomDialog {
    Q_OBJECT

public:
    // The messages of the progress channel (postMessage codes; the first value is the step id).
    enum MessageCode : int32_t {
        StepStarted = 17,  // value: the step's running number within its run
        StepRange = 18,  // value: the step's maximum; for steps 1 and 7 the number of steps of the run
        RunStopped = 19,  // value: the final progress
        StepProgress = 20,
        StepFinished = 21,
        StepFailed = 22,
    };

    explicit TfoExportStatus(QWidget* parent = nullptr);
    ~TfoExportStatus() override;

    // Frameless; called once by the controller while it sets itself up.
    void init();

    // ---- Figures of a run (set when it starts)

    // Both UTC, shown in local time as "<start> - <end>" by the system's date-time pattern.
    void setExportRange(const kova::TDateTime& start, const kova::TDateTime& end);
    // UTF-8 texts.
    void setDestinationDrive(const std::string& destination);
    void setMediumType(const std::string& medium);
    // Byte counts, shown in mebibytes (shifted right by 20, the fraction dropped).
    void setTotalDataSize(uint64_t bytes);
    void setTotalSpace(uint64_t bytes);
    void setAvailableSpace(uint64_t bytes);
    void setUsedSpace(uint64_t bytes);

    // ---- Progress

    // One message of the progress channel, whatever its step.
    void onExportMessage(int32_t stepId, int32_t code, int32_t value);
    // The step label for a step started with that running number; steps 0, 1, 7 and unknown ones change
    // nothing.
    void setStepText(int32_t stepId, int32_t runningNumber);
    // The number of steps of the current run (0 until a range message of step 1 or 7 came).
    int32_t stepCount() const { return stepCount_; }

    // The form, for the controller's figures and for tests.
    Ui_foExportStatus* form() const { return ui_; }

    // The export controller's abort operation; "Cancel Export" does nothing while it is empty.
    std::function<void()> abortHandler;

protected:
    // A language change sets the form's texts again (the step label waits for the next step).
    void changeEvent(QEvent* event) override;

private slots:
    void on_btAbort_clicked();
    void on_btClose_clicked();

private:
    Ui_foExportStatus* ui_;  // Owned.
    int32_t stepCount_ = 0;
};
