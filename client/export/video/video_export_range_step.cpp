#include "client/export/video/video_export_range_step.h"

#include "client/export/video/video_export_colours.h"
#include "client/export/video/video_export_context.h"
#include "client/export/video/video_export_device_step.h"
#include "client/export/video/video_export_dialog.h"
#include "client/export/video/video_export_format_step.h"
#include "client/widgets/controls/custom_date_time_edit.h"
#include "common/base/text/text_conversions.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/functions/model_functions.h"
#include "common/system/datetime/date_time.h"

#include "ui_video_export_dialog.h"

#include <cmath>

namespace {

// Durations are compared at 100000 units per day, moments against the clock at 100000000.
constexpr double kVideoExportSpanUnits = 100000.0;
constexpr double kVideoExportNowUnits = 100000000.0;
constexpr double kVideoExportClipLimit = 1.0 / 6.0;  // 4 hours
constexpr double kVideoExportNativeLimit = 1.0;  // 24 hours for all devices together

bool videoExportSpanExceeds(double span, double limit)
{
    return std::trunc(span * kVideoExportSpanUnits) > std::trunc(limit * kVideoExportSpanUnits);
}

bool videoExportEarlierAtNowPrecision(double a, double b)
{
    return std::trunc(a * kVideoExportNowUnits) < std::trunc(b * kVideoExportNowUnits);
}

}  // namespace

VideoExportRangeStep::VideoExportRangeStep(const VideoExportContext& context, const VideoExportFormatStep& format,
                                           const VideoExportDeviceStep& devices)
    : context_(context), format_(format), devices_(devices), form_(context.form)
{
    connect(form_.dtStartTime, &QDateTimeEdit::dateTimeChanged, this, &VideoExportRangeStep::edited);
    connect(form_.dtEndTime, &QDateTimeEdit::dateTimeChanged, this, &VideoExportRangeStep::edited);
    connect(form_.cxUseTrackbarStartEndTime, &QCheckBox::clicked, this, [this] {
        if (context_.callbacks.onUseTrackbarTime) {
            context_.callbacks.onUseTrackbarTime();
        }
    });
    connect(form_.btResetRange, &QPushButton::clicked, this, [this] { askRange(context_.callbacks.onResetRange); });
    connect(form_.btGetFullDateTimeRange, &QPushButton::clicked, this,
            [this] { askRange(context_.callbacks.onGetFullRange); });
}

void VideoExportRangeStep::init()
{
    form_.laWarningDateTime->clear();
    // The system's date-time pattern; without a readable locale the form's own pattern stays.
    const std::string date = kova::localeInfo(kova::LOCALE_ITEM_SHORT_DATE);
    const std::string time = kova::localeInfo(kova::LOCALE_ITEM_TIME_FORMAT);
    if (!date.empty() && !time.empty() && date != "----" && time != "----") {
        std::string format = date + " " + time;
        vms_common::kova_core::toQtTimeFormat(format);
        form_.dtStartTime->setDisplayFormat(QString::fromStdString(format));
        form_.dtEndTime->setDisplayFormat(QString::fromStdString(format));
    }
}

void VideoExportRangeStep::reset()
{
    form_.laWarningDateTime->clear();
}

void VideoExportRangeStep::applyFormat(ExportFormat format)
{
    form_.frTrackbarTimeSelection->setEnabled(format != ExportFormat::Clip);
}

void VideoExportRangeStep::setStartTime(const kova::TDateTime& utc)
{
    form_.dtStartTime->setDateTime(toQDateTime(utc.utcToLocal()));
}

void VideoExportRangeStep::setEndTime(const kova::TDateTime& utc)
{
    form_.dtEndTime->setDateTime(toQDateTime(utc.utcToLocal()));
}

kova::TDateTime VideoExportRangeStep::startTime() const
{
    return toTDateTime(form_.dtStartTime->dateTime()).localToUtc();
}

kova::TDateTime VideoExportRangeStep::endTime() const
{
    return toTDateTime(form_.dtEndTime->dateTime()).localToUtc();
}

void VideoExportRangeStep::setTrackbarRangeAvailable(bool available)
{
    form_.cxUseTrackbarStartEndTime->setEnabled(available);
    form_.cxUseTrackbarStartEndTime->setChecked(available);
}

bool VideoExportRangeStep::isUseTrackbarChecked() const
{
    return form_.cxUseTrackbarStartEndTime->isChecked();
}

std::string VideoExportRangeStep::dateTimeRangeError() const
{
    const double start = startTime().value();
    const double end = endTime().value();
    const double span = std::fabs(end - start);
    if (format_.exportFormat() == ExportFormat::Clip) {
        if (videoExportSpanExceeds(span, kVideoExportClipLimit)) {
            return "Time range is too large, maximum 4 hours";
        }
    } else {
        const double devices = static_cast<double>(devices_.exportedDevices().count());
        if (videoExportSpanExceeds(devices * span, kVideoExportNativeLimit)) {
            return "Time range is too large, maximum 24 hours for all combined clips";
        }
    }
    if (start > end) {
        return TfoVideoExportDlg::tr("enddate is before startdate").toUtf8().toStdString();
    }
    const double now = kova::TDateTime::nowUtc().value();
    if (videoExportEarlierAtNowPrecision(now, start) || videoExportEarlierAtNowPrecision(now, end)) {
        return TfoVideoExportDlg::tr("Start or End time is larger than current time").toUtf8().toStdString();
    }
    return std::string();
}

bool VideoExportRangeStep::check()
{
    const std::string error = dateTimeRangeError();
    const QString colour = QString::fromLatin1(error.empty() ? kVideoExportNormalColour : kVideoExportErrorColour);
    form_.dtStartTime->setTextColor(colour);
    form_.dtEndTime->setTextColor(colour);
    form_.laWarningDateTime->setText(QString::fromStdString(error));
    return error.empty();
}

void VideoExportRangeStep::notifyRangeChanged()
{
    if (format_.exportFormat() == ExportFormat::Native && context_.callbacks.onRangeChanged) {
        context_.callbacks.onRangeChanged();
    }
}

void VideoExportRangeStep::edited()
{
    form_.cxUseTrackbarStartEndTime->setChecked(false);
    notifyRangeChanged();
    emit changed();
}

void VideoExportRangeStep::askRange(const std::function<void()>& ask)
{
    form_.cxUseTrackbarStartEndTime->setChecked(false);
    if (ask) {
        ask();
    }
    emit changed();
}
