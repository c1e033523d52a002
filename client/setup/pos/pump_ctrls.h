// The controllers of the fuel-pump setup. Each is the model its view observes: PumpCtrl the POS page's
// overview of all links; PumpDetailCtrl the "Add POS settings" dialog, in which PumpListCtrl edits the
// pumps, PumpDeviceListCtrl the domes of the selected pump and PumpDeviceSettingsCtrl the selected link,
// with the dome's live preview, its pad and presets, and a still image per preset.
//
// Values go down by copying models into the level below when a selection changes, and back up before the
// selection moves on; events go up through callbacks that each level forwards unchanged.
//
//   detail.assignFrom(pumps);  detail.pumpList().selectByKey(overview.getSelectedPumpId());
//   if (detail.exec()) detail.copyTo(pumps);        // true after any edit, even when not accepted
//
// The live preview is reached through IPumpPreview (the live viewer panel of the link's camera, its
// dome driver and device settings). Pad moves are throttled by an injectable monotonic clock. UI thread
// only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "client/setup/pos/pump_models.h"
#include "common/devices/dome/dome_base.h"

class PumpDeviceListView;
class PumpDeviceSettingsView;
class PumpListView;
class PumpOverView;
class QLayout;
class QString;
class QWidget;
class TDatabaseImageViewer;
class TfoAddPumpSettingsDlg;

namespace vms_common::kova_core {
class TDatabaseImage;
}  // namespace vms_common::kova_core
namespace vms_common::kova_core_client {
class TDeviceSettingsList;
}  // namespace vms_common::kova_core_client

// What the link settings need of the live preview of the linked camera.
class IPumpPreview {
public:
    virtual ~IPumpPreview() = default;
    // The widget shown in the preview frame.
    virtual QWidget* widget() = 0;
    // Stops the shown video.
    virtual void deactivate() = 0;
    // Starts live video of the device.
    virtual void showDevice(uint64_t serverId, int32_t deviceId) = 0;
    // Shows no device, with the status text.
    virtual void clearDevice(const QString& statusText) = 0;
    virtual void closePreview() = 0;
    // The dome driver of the shown camera; null without a device or for a fixed camera.
    virtual std::shared_ptr<vms_common::dome::TDomeBase> dome() = 0;
    // The shown camera's "ReverseControls" and "HomePreset" settings.
    virtual bool reverseControls() = 0;
    virtual int32_t homePreset() = 0;
};

class PumpDeviceSettingsCtrl : public PumpDeviceModel {
public:
    using Clock = std::function<int64_t()>;
    // Pad moves reach the dome at most once per this many milliseconds.
    static constexpr int64_t kPadMoveIntervalMs = 51;

    // clock: monotonic milliseconds (the system's when empty).
    PumpDeviceSettingsCtrl(std::unique_ptr<IPumpPreview> preview, Clock clock = {});
    ~PumpDeviceSettingsCtrl() override;
    PumpDeviceSettingsCtrl(const PumpDeviceSettingsCtrl&) = delete;
    PumpDeviceSettingsCtrl& operator=(const PumpDeviceSettingsCtrl&) = delete;

    void load(const PumpDeviceModel& link);
    // Copies the shown values into the link, then clears.
    void saveTo(PumpDeviceModel& link);
    // No video, the placeholders, the view disabled and emptied.
    void clear();
    void setServerId(uint64_t id);
    void setDeviceSettingsList(vms_common::kova_core_client::TDeviceSettingsList* list);
    void requestPresetImage(int preset);
    // An image of preset (0: the home preset) for the shown link; other presets are ignored.
    void showPresetImage(int preset, const vms_common::kova_core::TDatabaseImage& image);
    void markModified();
    void addToLayout(QLayout* layout);
    PumpDeviceSettingsView& view() { return *view_; }

    // The view's handlers.
    void refreshPreview();
    void applyPreset1();
    void applyPreset2();
    void applyPreset2Time();
    void applyGrabImageWaitTime();
    void applyPresetHomeTime();
    void goToPreset();
    void storePreset();
    void goToHomePreset();
    void setHomePreset();
    void moveDome(int x, int y, vms_common::dome::TZoom code);

    uint64_t serverId = 0;
    bool modified = false;
    int64_t lastPadMoveTick = 0;
    std::function<void()> onHomePresetSet;
    std::function<void(int)> onPresetImageRequested;

private:
    void refreshView();
    void restartLiveVideo();

    std::unique_ptr<PumpDeviceSettingsView> view_;
    std::unique_ptr<IPumpPreview> preview_;
    Clock clock_;
    bool padMoved_ = false;
    std::unique_ptr<TDatabaseImageViewer> preset1Image_;
    std::unique_ptr<TDatabaseImageViewer> preset2Image_;
    std::unique_ptr<TDatabaseImageViewer> homePresetImage_;
    // The preset whose image each viewer waits for.
    int awaitedPreset1_ = 1;
    int awaitedPreset2_ = 2;
};

class PumpDeviceListCtrl : public PumpDevicesModel {
public:
    PumpDeviceListCtrl(std::unique_ptr<IPumpPreview> preview, PumpDeviceSettingsCtrl::Clock clock = {});
    ~PumpDeviceListCtrl() override;
    PumpDeviceListCtrl(const PumpDeviceListCtrl&) = delete;
    PumpDeviceListCtrl& operator=(const PumpDeviceListCtrl&) = delete;

    void setDevices(const PumpDevicesModel& model);
    // Stores the shown link, copies the links out, then clears the views.
    void copyTo(PumpDevicesModel& out);
    void selectDevice(int row);
    void setSelectedIndex(int row);
    // -1 does nothing.
    void selectById(int deviceId);
    void clear();
    void setServerId(uint64_t id);
    void setDeviceSettingsList(vms_common::kova_core_client::TDeviceSettingsList* list);
    void setModified(bool value);
    void markModified();
    void addToLayout(QLayout* layout);
    void addDevice();
    void removeDevice();
    PumpDeviceListView& view() { return *view_; }
    PumpDeviceSettingsCtrl& settings() { return settings_; }

    vms_common::kova_core_client::TDeviceSettingsList* deviceSettingsList = nullptr;  // Not owned.
    uint64_t serverId = 0;
    bool modified = false;
    std::function<void()> onHomePresetSet;
    std::function<void(int)> onPresetImageRequested;

private:
    void showSelected();

    std::unique_ptr<PumpDeviceListView> view_;
    PumpDeviceSettingsCtrl settings_;
};

class PumpListCtrl : public PumpsModel {
public:
    PumpListCtrl(std::unique_ptr<IPumpPreview> preview, PumpDeviceSettingsCtrl::Clock clock = {});
    ~PumpListCtrl() override;
    PumpListCtrl(const PumpListCtrl&) = delete;
    PumpListCtrl& operator=(const PumpListCtrl&) = delete;

    void setPumps(const PumpsModel& model);
    void copyTo(PumpsModel& out);
    void selectPump(int row);
    void setSelectedIndex(int row);
    // -1 does nothing; an id no pump has stores the shown links and leaves no pump selected.
    void selectByKey(int id);
    void setModified(bool value);
    void markModified();
    void addToLayout(QLayout* layout);
    void addPump();
    void removePump();
    PumpListView& view() { return *view_; }
    PumpDeviceListCtrl& devices() { return devices_; }

    bool modified = false;
    std::function<void()> onHomePresetSet;
    std::function<void(int)> onPresetImageRequested;

private:
    void showSelected();

    std::unique_ptr<PumpListView> view_;
    PumpDeviceListCtrl devices_;
};

class PumpDetailCtrl : public PumpsModel {
public:
    PumpDetailCtrl(std::unique_ptr<IPumpPreview> preview, PumpDeviceSettingsCtrl::Clock clock = {});
    ~PumpDetailCtrl() override;
    PumpDetailCtrl(const PumpDetailCtrl&) = delete;
    PumpDetailCtrl& operator=(const PumpDetailCtrl&) = delete;

    void assignFrom(const PumpsModel& model);
    void copyTo(PumpsModel& out);
    // Runs the dialog; true when anything was edited in it, accepted or not.
    bool exec();
    void setServerId(uint64_t id);
    void setDeviceSettingsList(vms_common::kova_core_client::TDeviceSettingsList* list);
    // Reaches all four levels.
    void setModified(bool value);
    TfoAddPumpSettingsDlg& dialog() { return *dialog_; }
    PumpListCtrl& pumpList() { return pumpList_; }

    uint64_t serverId = 0;
    bool modified = false;
    bool dialogOpen = false;
    std::function<void()> onAccepted;
    std::function<void()> onHomePresetSet;
    std::function<void(int)> onPresetImageRequested;

private:
    std::unique_ptr<TfoAddPumpSettingsDlg> dialog_;
    PumpListCtrl pumpList_;
};

class PumpCtrl : public PumpsModel {
public:
    PumpCtrl();
    ~PumpCtrl() override;
    PumpCtrl(const PumpCtrl&) = delete;
    PumpCtrl& operator=(const PumpCtrl&) = delete;

    void addToLayout(QLayout* layout);
    void setPumps(const PumpsModel& model);
    void openSettings();
    PumpOverView& view() { return *view_; }

    std::function<void()> onOpen;

private:
    std::unique_ptr<PumpOverView> view_;
};
