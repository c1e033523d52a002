// VideoExportDeviceStep: the cameras of the video export dialog: the offered devices on the left, the export
// list on the right, their search fields and location menus, the add and remove buttons and the drops onto
// the export list. After the export list changed it says changed(); the dialog then asks the range for a new
// size estimate and checks every choice again.
//
// UI thread only, as the dialog it belongs to.
#pragma once

#include "client/export/video/export_format.h"
#include "client/views/devices/device_list_models.h"

#include <QObject>

#include <cstdint>

class QAction;
class QEvent;
class QMenu;
class QString;
class Ui_foVideoExportDlg;
struct VideoExportContext;

namespace vms_common::kova_core {
class TDeviceSettings;
}
namespace vms_common::kova_core_client {
class TDeviceSettingsList;
}

class VideoExportDeviceStep : public QObject {
    Q_OBJECT

public:
    // The context is the dialog's and outlives the step.
    explicit VideoExportDeviceStep(const VideoExportContext& context);

    // Gives the two lists their models and follows their selections; once, from the dialog's init.
    void init();
    // Empties the export list and its filters.
    void reset();
    // The export list's title names what the format makes.
    void applyFormat(ExportFormat format);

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
    // Every device of the export list, whatever its filters show.
    const vms_common::kova_core_client::TDeviceSettingsList& exportedDevices() const;

    DeviceListPanelModel& displayModel() { return displayModel_; }
    DeviceListPanelModel& exportModel() { return exportModel_; }
    // A new popup menu of the list's locations; choosing one filters the list by it. Not shown.
    QMenu* buildLocationMenu(bool exportList);

signals:
    // The export list gained or lost devices.
    void changed();

protected:
    // Takes the drops onto the export list.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void selectLocation(bool exportList, QAction* action);
    // Builds the location menu and runs it at the mouse cursor.
    void showLocationMenu(bool exportList);
    void addSelectedDevices();
    void removeSelectedDevices();
    // Devices dragged from the display list (their drag text, "Device;<CameraUid>;<name>;0" pieces joined by
    // "/n/r") are added to the export list as the add button adds them; pieces that name no offered device
    // are ignored. True when a device was added.
    bool dropDevices(const QString& dragText);
    // Adds a deep copy of the device unless the export list holds it already.
    bool addToExportList(const vms_common::kova_core::TDeviceSettings& device);
    void refreshExportList();
    // After devices were added or removed: the export list shown whole, then changed().
    void exportListChanged();

    const VideoExportContext& context_;
    Ui_foVideoExportDlg& form_;
    DeviceListPanelModel displayModel_;
    DeviceListPanelModel exportModel_;
};
