// The "Devices" page of the setup mode: four tabs (cameras, I/O modules, intercoms, ONVIF audio devices),
// each run by its own controller, bound to the recording server the setup mode selected. The page routes
// the bar's commands (add, copy, delete, save, cancel) and the page view's search and sort to the tab that
// is shown, asks before a tab switch leaves unsaved edits, and tells the settings bar whether edits are
// pending.
//
//   SetupDevicesCtrl devices(views);                       // the views outlive the controller
//   devices.onChanged = [&](bool pending) { bar.enableSaveAndCancel(pending); };
//   devices.setSendPacket([&](TNVPacket* p) { current->SendPacket(p); });
//   devices.init();
//   devices.setServer(server);                             // and the server's lists as they arrive
//   devices.setActive(true);
//
// "Find Devices" asks the server to search its network and lists the result in the discovery dialog; each
// checked row becomes one add device to the server (cameras with the driver's defaults from the
// configuration folder's "devicedefaults.ini"). A discovered device whose texts hold CR, LF or NUL is not
// added (logged).
//
// Cancel (clearChanged) drops the edits of the tab shown: its detail view shows the stored record again,
// and on the camera tab the names are restored and the privacy-mask editor reverts, as "No" to the save
// question does.
//
// UI thread only. The server's intercom and I/O lists are read under their read locks.
#pragma once

#include "client/setup/camera/camera_setup_views.h"
#include "client/setup/devices/devices_setup_ctrl.h"
#include "client/setup/devices/devices_setup_views.h"
#include "client/views/setup/setup_record_models.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class AddView;
class EditView;
class IOnvifAudioListView;
class SetupDevicesCamerasCtrl;
class SetupDevicesIntercomsCtrl;
class SetupDevicesIODevicesCtrl;
class SetupDevicesOnvifAudioCtrl;

namespace vms_common::network {
class TNVPacket;
}
namespace vms_common::kova_core_client {
class KovaServerLists;
class TKovaServer;
}  // namespace vms_common::kova_core_client
namespace vms_common::kova_core {
class TDeviceDescription;
}

// The page view ("foDevices"): the tab buttons, the search field and the sort choice around the tabs'
// views. It observes the page's SetupDevicesModel (the tab shown).
class ISetupDevicesPageView : public GenericView {
public:
    struct Callbacks {
        // The search field was pressed: settle unsaved edits first.
        std::function<int()> askSave;
        std::function<void(int tab)> tabClicked;
        // Delete or Backspace, unless read-only.
        std::function<void()> deleteKey;
        std::function<void()> searchChanged;
        std::function<void()> sortChosen;
    };
    // Fills the sort list and the tab buttons.
    virtual void prepare() = 0;
    virtual void setShown(bool shown) = 0;
    virtual void setPageEnabled(bool enabled) = 0;
    virtual void setReadOnly(bool readOnly) = 0;
    virtual std::string searchText() const = 0;
    // 0 name, 1 IP address, 2 brand, 3 id.
    virtual int sortKey() const = 0;
    virtual void setCallbacks(Callbacks callbacks) = 0;

protected:
    ~ISetupDevicesPageView() = default;
};

// The dialog of the devices found on the server's network: one row per description, with a check box
// the administrator ticks for each device to add; a row whose address the address check refuses has its
// check box disabled.
class IDeviceDiscoveryDialog {
public:
    struct Callbacks {
        // Its "Find" button.
        std::function<void()> find;
        // (address, ok, show message): the check of a row's address as it is added or checked.
        std::function<void(const std::string& address, bool& ok, bool showMessage)> addressCheck;
    };
    virtual void prepare() = 0;
    virtual void setShown(bool shown) = 0;
    virtual void setCallbacks(Callbacks callbacks) = 0;
    // Runs modally, its rows cleared and searching shown first; QDialog::Accepted when "OK" ended it.
    virtual int exec() = 0;
    virtual bool isOpen() const = 0;
    // Ends a running dialog as rejected (nothing is added).
    virtual void closeRejected() = 0;
    virtual void clearRows() = 0;
    virtual void showSearching() = 0;
    virtual void addRow(const vms_common::kova_core::TDeviceDescription& device) = 0;
    // The result count and the select-all boxes.
    virtual void finishSearching() = 0;
    // The addresses (first column) of the checked rows, in row order.
    virtual std::vector<std::string> checkedAddresses() const = 0;

protected:
    ~IDeviceDiscoveryDialog() = default;
};

// Everything the page drives; none is owned.
struct SetupDevicesViews {
    ISetupDevicesPageView* page = nullptr;
    IDeviceDiscoveryDialog* discovery = nullptr;
    CameraSetupViews cameras;
    IDeviceSetupListView* intercomList = nullptr;
    IIntercomDetailView* intercomDetail = nullptr;
    IDeviceSetupListView* ioList = nullptr;
    IIODeviceDetailView* ioDetail = nullptr;
    IOnvifAudioListView* onvifList = nullptr;
    AddView* onvifAdd = nullptr;
    EditView* onvifEdit = nullptr;
};

class SetupDevicesCtrl : public IDevicesSetupCtrl {
public:
    static constexpr const char* kDuplicateTitle = "Duplicate IP address";
    // The other cameras a duplicate question names at most.
    static constexpr size_t kDuplicateNamesShown = 5;

    // Every view of `views` must be there.
    explicit SetupDevicesCtrl(const SetupDevicesViews& views);
    ~SetupDevicesCtrl() override;
    SetupDevicesCtrl(const SetupDevicesCtrl&) = delete;
    SetupDevicesCtrl& operator=(const SetupDevicesCtrl&) = delete;

    // ---- Installed from outside; an empty one is not called.
    std::function<void(bool)> onChanged;
    // Told whenever refusal() changes.
    std::function<void(const QString& reason)> onRefusalChanged;
    std::function<void()> findDevicesRequest;
    std::function<void()> onTabShown;
    std::function<void(uint64_t serverId, int deviceId, const std::string& location, bool isCamera)>
        deviceLocationNotifier;

    // ---- The setup root
    // Every NVPacket of the camera, intercom and I/O tabs goes through it.
    void setSendPacket(std::function<void(vms_common::network::TNVPacket*)> send);
    void init() override;
    void setServer(vms_common::kova_core_client::TKovaServer* server) override;
    void clearServer() override;
    vms_common::kova_core_client::TKovaServer* server() const { return server_; }
    void applySearchText();

    // ---- The settings bar
    void setActive(bool show);
    void setReadOnly(bool readOnly);
    void setConnected(bool connected) override;
    int itemCount() const override;
    // Saves the tab shown; true while a tab still holds unsaved edits.
    bool saveActivePage() override;
    void clearChanged();
    void addDevice();
    void copyDevice();
    void deleteDevice();

    // ---- The page view and the tabs
    int askSaveChanges();
    void setCurrentTab(int tab);
    int currentTab() const override { return model_.kind; }
    // A tab's report; the page stays changed while any tab holds edits.
    void setChanged(bool changed);
    bool isChanged() const { return changed_; }
    void applySortOrder();
    void notifyDeviceLocation(uint64_t serverId, int deviceId, const std::string& location, bool isCamera);
    std::string duplicateAddressText() const;

    // ---- Devices found on the server's network
    // The driver defaults file; empty: "devicedefaults.ini" of the configuration folder.
    std::string driverDefaultsPath;
    void findDevices();
    void searchAgain();
    // The current server reported a search result.
    void showDiscoveredDevices() override;
    // Refuses an address that is not a valid IPv4 address or that an I/O module or intercom of the
    // current server has (cameras are caught by the duplicate question when saved).
    void validateDeviceAddress(const std::string& address, bool& ok, bool showMessage);
    void showAddressError(const std::string& address);
    void addCheckedDevices();
    // Sends one add device for the discovered device at the address; the last one shows its kind's tab.
    void addDiscoveredDevice(const std::string& address, bool last);

    // The reason of the first refusing field of the camera, intercom or I/O module form (in that order);
    // empty when every field takes its input.
    QString refusal() const;
    SetupDevicesCamerasCtrl& cameras() { return *cameras_; }
    SetupDevicesIntercomsCtrl& intercoms() { return *intercoms_; }
    SetupDevicesIODevicesCtrl& ioDevices() { return *ioDevices_; }
    SetupDevicesOnvifAudioCtrl& onvifAudio() { return *onvifAudio_; }

private:
    enum class Tab { none, cameras, intercoms, ioDevices, onvifAudio };
    Tab activeTab() const;
    bool anyTabModified() const;
    void showTab(int tab);
    void setViewCallbacks();
    void saveCameraPage();
    std::string defaultsPath() const;
    bool sendNewDevice(const std::string& text, int32_t kind);

    SetupDevicesViews views_;
    SetupDevicesModel model_;
    vms_common::kova_core_client::TKovaServer* server_ = nullptr;  // Not owned.
    // The lists of server_, set and cleared with it.
    vms_common::kova_core_client::KovaServerLists* serverLists_ = nullptr;
    std::unique_ptr<SetupDevicesOnvifAudioCtrl> onvifAudio_;
    bool changed_ = false;
    // While the bar's Cancel runs: the tabs' change reports do not reach onChanged.
    bool clearing_ = false;
    std::unique_ptr<SetupDevicesCamerasCtrl> cameras_;
    std::unique_ptr<SetupDevicesIntercomsCtrl> intercoms_;
    std::unique_ptr<SetupDevicesIODevicesCtrl> ioDevices_;
    std::function<void(vms_common::network::TNVPacket*)> send_;
};
