// TfoVideoExportDlg: the modal dialog in which the operator sets up a video export: the cameras (moved
// from the offered list on the left to the export list on the right), the time range, the format (native
// store with the player, or MP4 clips cut by the servers), the extras and the destination (folder, optional
// compressed and password-protected archive, optional per-person sub-folder). It checks every choice as it
// is made, shows problems in place and enables OK only for an export that can start; it exports nothing
// itself. The export controller owns the one instance, prepares it before each opening, answers its
// callbacks with sizes, free space and ranges, and reads the choices back after OK:
//
//   dialog.onRangeChanged = [&] { askServersForTheSize(); };     // ... later dialog.setDataSize(bytes)
//   dialog.init();                                               // once
//   dialog.reset(); ... dialog.setDisplayDevices(all); dialog.preselectDevices(server, device, false);
//   if (dialog.execute()) { export dialog.exportDevices() from dialog.startTime() to dialog.endTime(); }
//
// Each step of the dialog is a part of its own, which the dialog owns and tests reach through its accessor:
// the cameras (deviceStep), the range (rangeStep), the format and its options (formatStep), the destination
// with its sizes (destinationStep) and the comment (commentStep). The dialog answers the controller for them
// and checks them together.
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
#include "client/widgets/base/custom_dialog.h"
#include "client/widgets/base/function_event_receiver.h"
#include "common/model/osm/osm_model.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class ExportUserScheme;
class QEvent;
class QHideEvent;
class QShowEvent;
class QString;
class QWidget;
class Ui_foVideoExportDlg;
class IUserSchemeService;
class VideoExportCommentStep;
class VideoExportDestinationStep;
class VideoExportDeviceStep;
class VideoExportFormatStep;
class VideoExportRangeStep;

namespace kova {
class TDateTime;
}
namespace vms_common::rest_collection {
class Client;
}
namespace vms_common::kova_core {
class TPersonList;
}
namespace vms_common::kova_core_client {
class OperatorRights;
class TDeviceSettingsList;
}  // namespace vms_common::kova_core_client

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

    // ---- Range (UTC), see VideoExportRangeStep

    void setStartTime(const kova::TDateTime& utc);
    void setEndTime(const kova::TDateTime& utc);
    kova::TDateTime startTime() const;
    kova::TDateTime endTime() const;
    void setTrackbarRangeAvailable(bool available);
    bool isUseTrackbarChecked() const;

    // ---- Devices, see VideoExportDeviceStep

    void setDisplayDevices(vms_common::kova_core_client::TDeviceSettingsList* devices);
    void preselectDevices(uint64_t serverId, int32_t deviceId, bool all);
    void addDevices(uint64_t serverId, int32_t deviceId);
    // What the controller exports: every device of the export list, whatever its filters show.
    const vms_common::kova_core_client::TDeviceSettingsList& exportDevices() const;

    // ---- Extras, destination and sizes, see VideoExportFormatStep and VideoExportDestinationStep

    void setOsmStyles(const ryx::mvc::Model<OSMModel>& styles);
    void setExportPathSelectable(bool selectable);
    void setExportPath(const std::string& path);
    std::string exportPath() const;
    void setMediumType(const std::string& medium);
    void setFreeSpace(uint64_t bytes);
    void setDataSize(uint64_t bytes);
    // An optical disc as the destination (true) keeps OK disabled until another is reported (false).
    void showWarning(bool show);
    // The text the export's folder (and clip files) are named with after the time stamp, e.g. a video
    // tag's title; empty for none. reset() empties it. When the export will shorten a name built from it to
    // fit the file system, the dialog says so below the destination (destinationStep().isNameShortened());
    // OK stays as the other checks decide.
    void setNameSuffix(const std::string& suffix);
    void setIncludePlayer(bool include);
    bool includePlayer() const;
    // The logged-in user's settings; the dialog reads the rights "LiftPrivacyMask" and
    // "AllowEmptyVideoExportComment".
    void setUserSettings(const vms_common::kova_core_client::OperatorRights& settings);

    // ---- The choices, read after OK

    ExportFormat exportFormat() const;
    std::string vcaData() const;
    std::string osmId() const;
    bool liftPrivacyMask() const;
    bool isCompressedFolder() const;
    std::string password() const;
    bool isAddCommentsChecked() const;
    std::string comments() const;
    std::string personExportReference() const;

    // Shows every step's checks and enables OK only for an export that can start; run after nearly every
    // change.
    void validate();

    // ---- Callbacks, installed by the controller once before init; each call site skips an empty one

    std::function<void(const std::string& path)> onExportPathChanged;
    // Asked for a new size estimate (native format only).
    std::function<void()> onRangeChanged;
    std::function<void()> onUseTrackbarTime;
    std::function<void()> onResetRange;
    std::function<void()> onGetFullRange;
    // The person database's list, sorted by reference (the live mode binds the person list holder's
    // sortedByReference); read under the list's lock to fill the person choice.
    std::function<vms_common::kova_core::TPersonList*()> personList;
    // The id of the logged-in user's scheme, set by the controller before each opening.
    std::string userSchemeId;
    // Chooses a folder for the folder button, starting in the given one; "" when cancelled. A directory-only
    // folder dialog by default.
    std::function<QString(QWidget* parent, const QString& start)> chooseFolder;

    // ---- REST

    // The dialog's own client of the user-management service (for the scheme service built on it).
    vms_common::rest_collection::Client& restClient();
    // The notification client and the scheme collection with the loaded handler (the destination's
    // applyUserSchemeExportPath).
    ExportUserScheme& userScheme() { return *userScheme_; }
    // The user-scheme collection over restClient(), made at construction (makeUserSchemeService); this
    // replaces it. Subscribed while the dialog is shown. May be null.
    void setUserSchemeService(std::shared_ptr<IUserSchemeService> service);

    // ---- The form and the steps, for the controller and for tests

    Ui_foVideoExportDlg* form() const { return ui_; }
    VideoExportDeviceStep& deviceStep() { return *devices_; }
    VideoExportRangeStep& rangeStep() { return *range_; }
    VideoExportFormatStep& formatStep() { return *format_; }
    VideoExportDestinationStep& destinationStep() { return *destination_; }
    VideoExportCommentStep& commentStep() { return *comment_; }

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
    // The steps, made once the form is set up.
    std::unique_ptr<VideoExportDeviceStep> devices_;
    std::unique_ptr<VideoExportRangeStep> range_;
    std::unique_ptr<VideoExportFormatStep> format_;
    std::unique_ptr<VideoExportDestinationStep> destination_;
    std::unique_ptr<VideoExportCommentStep> comment_;
};
