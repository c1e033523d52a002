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
// While shown, the dialog keeps its REST collection client connected to the user server's notifications
// with the user-scheme collection subscribed, so the scheme's export folder ("exportpath") becomes the
// destination when the collection loads.
//
// Date-times cross as kova::TDateTime in UTC; the edits show local time. Texts are UTF-8; sizes in bytes
// (shown in MiB). UI thread only: the REST client's threads reach the dialog through post, which runs the
// work in customEvent.
#pragma once

#include "client/export/video/export_format.h"
#include "client/views/devices/device_list_models.h"
#include "client/widgets/base/custom_dialog.h"
#include "client/widgets/base/function_event_receiver.h"
#include "common/model/osm/osm_model.h"

#include <QRegularExpression>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class ExportUserScheme;
class QAction;
class QDateTime;
class QEvent;
class QHideEvent;
class QItemSelection;
class QLabel;
class QMenu;
class QShowEvent;
class Ui_foVideoExportDlg;
class IUserSchemeService;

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
    // The limits the dialog checks.
    static constexpr uint64_t kCompressLimit = 2097152000;  // 2000 MiB: no compressed folder from here on
    static constexpr uint64_t kDataSizeLimit = 107374182400;  // 100 GiB
    static constexpr size_t kDestinationLimit = 250;  // bytes of a destination file's path
    static constexpr int kCommentLines = 12;

    explicit TfoVideoExportDlg(QWidget* parent = nullptr);
    ~TfoVideoExportDlg() override;

    // ---- Set-up and opening (the controller's order: reset, its path evaluation, the range, the trackbar
    // box, the devices, the preselection, the styles, the path right, the scheme id, execute)

    // Once, after the callbacks are installed.
    void init();
    // Clears what belongs to one export; format, player box, compressed-folder box, trackbar box and paths
    // keep their last values.
    void reset();
    // The final preparation, then the modal run; true when the operator pressed OK.
    bool execute();

    // ---- Range (UTC)

    void setStartTime(const kova::TDateTime& utc);
    void setEndTime(const kova::TDateTime& utc);
    kova::TDateTime startTime() const;
    kova::TDateTime endTime() const;
    // Enables and checks the trackbar box, or disables and unchecks it.
    void setTrackbarRangeAvailable(bool available);
    bool isUseTrackbarChecked() const;

    // ---- Devices

    // The offered devices become deep copies of the list's (read under its shared lock); the display
    // list's search field and filters are cleared.
    void setDisplayDevices(vms_common::kova_core_client::TDeviceSettingsList* devices);
    // Adds the offered devices of the server whose id is deviceId (or, with all and device id 0, all of
    // the server; with all and both ids 0, every device). With both ids set the walk stops at the first
    // device added.
    void preselectDevices(uint64_t serverId, int32_t deviceId, bool all);
    // For the video-tag export: every offered device for server id 0, else the server's devices (only the
    // one of that id when deviceId is above 0).
    void addDevices(uint64_t serverId, int32_t deviceId);
    // What the controller exports: every device of the export list, whatever its filters show.
    const vms_common::kova_core_client::TDeviceSettingsList& exportDevices();

    // ---- Extras, destination and sizes

    // Copies the styles (and the current index) and fills the on-screen-message choice again.
    void setOsmStyles(const ryx::mvc::Model<OSMModel>& styles);
    // The right "ExportPathSelection": whether the path field and its folder button are enabled.
    void setExportPathSelectable(bool selectable);
    void setExportPath(const std::string& path);
    std::string exportPath() const;
    void setMediumType(const std::string& medium);
    // Bytes free at the destination as the controller found them; 0 is unknown.
    void setFreeSpace(uint64_t bytes);
    // Bytes the native export will write, as the servers answered; ignored (0) in the clip format.
    void setDataSize(uint64_t bytes);
    // The destination is an optical disc (true), which the export does not write: the warning line shows
    // "Export to CD/DVD not supported" and OK stays disabled until the controller reports another
    // destination (false). Then validates.
    void showWarning(bool show);
    // The text the export's folder (and clip files) are named with after the time stamp, e.g. a video
    // tag's title; empty for none. reset() empties it.
    void setNameSuffix(const std::string& suffix);
    // Whether the export will shorten a name built from that text to fit the file system (the dialog then
    // says so below the destination; OK stays as the other checks decide).
    bool isNameShortened() const;
    void setIncludePlayer(bool include);
    bool includePlayer() const;
    // The logged-in user's settings; the dialog reads the rights "LiftPrivacyMask" and
    // "AllowEmptyVideoExportComment".
    void setUserSettings(const vms_common::kova_core_client::OperatorRights& settings);

    // ---- The choices, read after OK

    ExportFormat exportFormat() const;
    // "all", "alarms", "objects" or "none".
    std::string vcaData() const;
    // The chosen style's id; empty for none.
    std::string osmId() const;
    // Only with the right "LiftPrivacyMask".
    bool liftPrivacyMask() const;
    bool isCompressedFolder() const;
    std::string password() const;
    bool isAddCommentsChecked() const;
    std::string comments() const;
    // The chosen person's reference while the person box is checked, else empty.
    std::string personExportReference() const;

    // ---- Checks (run by validate after nearly every change)

    // Empty when the range is acceptable, else the first failing check's text.
    std::string dateTimeRangeError() const;
    void validate();
    void updateCompressedFolderState();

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
    // The notification client and the scheme collection with the loaded handler (applyUserSchemeExportPath).
    ExportUserScheme& userScheme() { return *userScheme_; }
    // The user-scheme collection over restClient(), made at construction (makeUserSchemeService); this
    // replaces it. Subscribed while the dialog is shown. May be null.
    void setUserSchemeService(std::shared_ptr<IUserSchemeService> service);
    // The loaded handler of the scheme collection: the export folder of the user's scheme (its first
    // "%userprofile%/" becoming the home folder), or the documents folder, becomes the base path.
    void applyUserSchemeExportPath();

    // The form and the two list models, for the controller and for tests.
    Ui_foVideoExportDlg* form() const { return ui_; }
    DeviceListPanelModel& displayModel() { return displayModel_; }
    DeviceListPanelModel& exportModel() { return exportModel_; }
    uint64_t dataSize() const { return dataSize_; }
    uint64_t freeSpace() const { return freeSpace_; }
    const std::string& baseExportPath() const { return baseExportPath_; }

    // ---- Steps the tests reach directly

    void notifyRangeChanged();
    // A new popup menu of the list's locations; choosing one filters the list by it. Not shown.
    QMenu* buildLocationMenu(bool exportList);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Takes the drops onto the export list.
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void onEdSearchDisplayDevicesTextEdited(const QString& text);
    void onEdSearchExportDevicesTextEdited(const QString& text);
    void on_pbDisplayDropDown_clicked();
    void on_pbExportDropDown_clicked();
    void onSelectLocation(QAction* action);
    void onSelectExportLocation(QAction* action);
    void displaySelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void exportSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void on_btAddExportDevice_clicked();
    void onBtRemoveExportDeviceClicked();
    void on_cbFormat_currentIndexChanged(int index);
    void on_cbFormat_activated(int index);
    void on_cbVCAdata_currentIndexChanged(int index);
    void onCbLiftPrivacyMaskClicked();
    void onDtStartTimeDateTimeChanged(const QDateTime& dateTime);
    void on_dtEndTime_dateTimeChanged(const QDateTime& dateTime);
    void on_cxUseTrackbarStartEndTime_clicked();
    void on_btResetRange_clicked();
    void on_btGetFullDateTimeRange_clicked();
    void on_btChooseExportPath_clicked();
    void on_edExportPath_editingFinished();
    void on_cxPersonExportPath_clicked(bool checked);
    void on_cbPersonList_currentIndexChanged(int index);
    void on_cxCreateCompressedFolder_clicked();
    void on_cxComments_clicked();
    void onEdCommentsTextChanged();
    void on_btOk_clicked();
    void on_btCancel_clicked();

private:
    bool isDestinationValid() const;
    // Whether a file of the export (one per device, named as the export names it) would have a path longer
    // than 250 bytes.
    bool isDestinationPathTooLong() const;
    void applyFormat(ExportFormat format);
    void applyPersonExportPath();
    void fillVcaDataChoices();
    void fillOsmChoices();
    void fillPersonList();
    void refreshExportList();
    // Builds the location menu and runs it at the mouse cursor.
    void showLocationMenu(bool exportList);
    // Devices dragged from the display list (their drag text, "Device;<CameraUid>;<name>;0" pieces joined by
    // "/n/r") are added to the export list as the add button adds them; pieces that name no offered device
    // are ignored. True when a device was added.
    bool dropDevices(const QString& dragText);
    // A range edit changed: the trackbar box is unchecked and the range checked again.
    void rangeEdited();
    // The text of the comment split at line breaks (an empty text is one line).
    int commentLineCount() const;
    bool hasLiftPrivacyMaskRight() const;
    bool hasAllowEmptyCommentRight() const;
    // The export list's devices, for the checks.
    const vms_common::kova_core_client::TDeviceSettingsList& exportedDevices() const;
    // After devices were added or removed: the export list shown whole, a new size asked for, checks again.
    void exportListChanged();
    // Adds a deep copy of the device unless the export list holds it already.
    bool addToExportList(const vms_common::kova_core::TDeviceSettings& device);

    Ui_foVideoExportDlg* ui_;  // Owned.
    DeviceListPanelModel displayModel_;
    DeviceListPanelModel exportModel_;
    uint64_t freeSpace_ = 0;
    uint64_t dataSize_ = 0;
    // The controller reported an optical disc as the destination (showWarning(true)).
    bool opticalWarning_ = false;
    std::string baseExportPath_;
    std::string nameSuffix_;
    // Below the destination in the warning's place, shown while no warning is: the title is shortened.
    QLabel* nameNote_ = nullptr;  // Owned by the form.
    QLabel* commentsTitle_ = nullptr;  // Owned by the form.
    QLabel* okReason_ = nullptr;  // Owned by the form.
    std::unique_ptr<vms_common::kova_core_client::OperatorRights> userSettings_;
    std::unique_ptr<ExportUserScheme> userScheme_;
    ryx::mvc::Model<OSMModel> osmStyles_;
    const QRegularExpression passwordExpression_;
};
