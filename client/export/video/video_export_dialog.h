// TfoVideoExportDlg: the modal dialog in which the operator sets up a video export: the cameras (moved
// from the offered list on the left to the export list on the right), the time range, the format (native
// store with the player, or MP4 clips cut by the servers), the extras and the destination (folder, optional
// compressed and password-protected archive, optional per-person sub-folder). It checks every choice as it
// is made, shows problems in place and enables OK only for an export that can start; it exports nothing
// itself. The export controller owns the one instance, prepares it before each opening, answers its
// callbacks with sizes, free space and ranges, and reads the choices back after OK from the steps:
//
//   dialog.callbacks.onRangeChanged = [&] { askServersForTheSize(); };  // then destination().setDataSize
//   dialog.init();                                                     // once
//   dialog.reset(); ... dialog.devices().setDisplayDevices(all); dialog.devices().preselectDevices(...);
//   if (dialog.execute()) { export dialog.devices().exportedDevices() from dialog.range().startTime() ... }
//
// Each step of the dialog is a part of its own, which the dialog owns and hands out: the cameras
// (devices()), the range (range()), the format and its options (format()), the destination with its sizes
// (destination()) and the comment (comment()). The steps share the dialog's context (video_export_context.h);
// the dialog makes them, runs them through set-up, reset and opening, checks them together and has the
// others follow a new format.
//
// While shown, the dialog keeps its REST collection client connected to the user server's notifications
// with the user-scheme collection subscribed, so the scheme's export folder ("exportpath") becomes the
// destination when the collection loads.
//
// Date-times cross as kova::TDateTime in UTC; the edits show local time. Texts are UTF-8; sizes in bytes
// (shown in MiB). UI thread only: the REST client's threads reach the dialog through post, which runs the
// work in customEvent.
#pragma once

#include "client/export/video/export_format.h"
#include "client/export/video/video_export_context.h"
#include "client/widgets/base/custom_dialog.h"
#include "client/widgets/base/function_event_receiver.h"

#include <memory>

class ExportUserScheme;
class QEvent;
class QHideEvent;
class QShowEvent;
class QWidget;
class Ui_foVideoExportDlg;
class IUserSchemeService;
class VideoExportCommentStep;
class VideoExportDestinationStep;
class VideoExportDeviceStep;
class VideoExportFormatStep;
class VideoExportRangeStep;

namespace vms_common::kova_core_client {
class OperatorRights;
}

class TfoVideoExportDlg : public FunctionEventReceiver<QCustomDialog> {
    Q_OBJECT

public:
    explicit TfoVideoExportDlg(QWidget* parent = nullptr);
    ~TfoVideoExportDlg() override;

    // ---- Set-up and opening (the controller's order: reset, its path evaluation, the range, the trackbar
    // box, the devices, the preselection, the styles, the path right, the scheme id, execute)

    // Once, after the callbacks are installed.
    void init();
    // Clears what belongs to one export; format, player box, compressed-folder box, trackbar box and paths
    // keep their last values. keepDevicesAndComment keeps the export list and the comment as well (the
    // opening that retries an export that failed).
    void reset(bool keepDevicesAndComment = false);
    // The final preparation, then the modal run; true when the operator pressed OK.
    bool execute();

    // The logged-in user's settings; the steps read the rights "LiftPrivacyMask" and
    // "AllowEmptyVideoExportComment".
    void setUserSettings(const vms_common::kova_core_client::OperatorRights& settings);

    // Shows every step's checks and enables OK only for an export that can start; run after nearly every
    // change.
    void validate();

    // The controller's callbacks, installed once before init (see VideoExportCallbacks).
    VideoExportCallbacks callbacks;

    // ---- REST

    // The dialog's own client of the user-management service (client(), for the scheme service built on it),
    // and the scheme collection with the loaded handler (the destination's applyUserSchemeExportPath).
    ExportUserScheme& userScheme() { return *userScheme_; }
    // The user-scheme collection over userScheme().client(), made at construction (makeUserSchemeService); this
    // replaces it. Subscribed while the dialog is shown. May be null.
    void setUserSchemeService(std::shared_ptr<IUserSchemeService> service);

    // ---- The form and the steps: the controller sets up and reads the export through them

    Ui_foVideoExportDlg* form() const { return ui_; }
    VideoExportDeviceStep& devices() { return *devices_; }
    VideoExportRangeStep& range() { return *range_; }
    VideoExportFormatStep& format() { return *format_; }
    VideoExportDestinationStep& destination() { return *destination_; }
    VideoExportCommentStep& comment() { return *comment_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // A format was chosen: the steps other than the format's follow it.
    void applyFormat(ExportFormat format);
    // A step changed: the checks again, and the compressed folder as the size allows.
    void recheck();

    Ui_foVideoExportDlg* ui_;  // Owned.
    std::unique_ptr<vms_common::kova_core_client::OperatorRights> userSettings_;
    std::unique_ptr<ExportUserScheme> userScheme_;
    // What the steps share; made before them.
    VideoExportContext context_;
    // The steps, made once the form is set up, each after the steps it reads.
    std::unique_ptr<VideoExportDeviceStep> devices_;
    std::unique_ptr<VideoExportRangeStep> range_;
    std::unique_ptr<VideoExportFormatStep> format_;
    std::unique_ptr<VideoExportDestinationStep> destination_;
    std::unique_ptr<VideoExportCommentStep> comment_;
};
