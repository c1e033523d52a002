// VideoExportRangeStep: the time range of the video export dialog: the start and end edits, the box that
// takes the range of the trackbar, the reset and full-range buttons, and the range's check. An edit asks for
// a new size estimate and says changed(); the dialog then checks every choice again. The buttons ask the
// dialog's controller through its callbacks (onUseTrackbarTime, onResetRange, onGetFullRange).
//
// Date-times cross as kova::TDateTime in UTC; the edits show local time. UI thread only.
#pragma once

#include "client/export/video/export_format.h"

#include <QObject>

#include <functional>
#include <string>

class Ui_foVideoExportDlg;
class VideoExportDeviceStep;
class VideoExportFormatStep;
struct VideoExportContext;

namespace kova {
class TDateTime;
}

class VideoExportRangeStep : public QObject {
    Q_OBJECT

public:
    // The context and the steps are the dialog's and outlive the step: the range's limits depend on the
    // format and on the number of devices exported.
    VideoExportRangeStep(const VideoExportContext& context, const VideoExportFormatStep& format,
                         const VideoExportDeviceStep& devices);

    // The system's date-time pattern for the edits; once, from the dialog's init.
    void init();
    void reset();
    // The trackbar's range is offered in the native format only.
    void applyFormat(ExportFormat format);

    void setStartTime(const kova::TDateTime& utc);
    void setEndTime(const kova::TDateTime& utc);
    kova::TDateTime startTime() const;
    kova::TDateTime endTime() const;
    // Enables and checks the trackbar box, or disables and unchecks it.
    void setTrackbarRangeAvailable(bool available);
    bool isUseTrackbarChecked() const;

    // Empty when the range is acceptable for the format and the export list, else the first failing
    // check's text.
    std::string dateTimeRangeError() const;
    // Shows the range's check in the edits' colour and the warning line below them; true when it passed.
    bool check();
    // Asks the dialog's controller for a new size estimate (native format only: the clip format has none).
    void notifyRangeChanged();

signals:
    // The range was edited or asked anew.
    void changed();

private:
    // A range edit changed: the trackbar box is unchecked and the size asked again.
    void edited();
    // A range button: the trackbar box is unchecked and the controller asked for the range.
    void askRange(const std::function<void()>& ask);

    const VideoExportContext& context_;
    const VideoExportFormatStep& format_;
    const VideoExportDeviceStep& devices_;
    Ui_foVideoExportDlg& form_;
};
