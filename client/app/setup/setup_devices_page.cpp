#include "client/app/setup/setup_devices_page.h"

#include "client/app/setup/setup_page_rows.h"
#include "client/app/setup/setup_pages.h"
#include "client/setup/camera/setup_devices_cameras_ctrl.h"
#include "client/setup/devices/devices_page_views.h"
#include "client/setup/devices/setup_devices_intercoms_ctrl.h"
#include "client/setup/devices/setup_devices_io_devices_ctrl.h"
#include "client/setup/devices/setup_devices_onvif_audio_ctrl.h"
#include "client/setup/devices/setup_devices_view.h"
#include "client/views/devices/device_choices.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/analytics/images/database_image.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/intercom/intercom_settings.h"
#include "common/model/iodevices/adam_io_settings.h"
#include "common/server_link/rights/operator_rights.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/server_link/server/kova_server_parts.h"

#include <QPointer>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>
#include <utility>

namespace {

using vms_common::kova_core_client::TDeviceSettingsList;
using vms_common::kova_core_client::TKovaServer;
using vms_common::kova_core_client::TKovaServerList;

// What the page area holds instead of the page frame: the page's view set owns the frame, so the host lets
// go of it before the area's destruction would delete it.
class SetupDevicesPageHost final : public QWidget {
public:
    explicit SetupDevicesPageHost(QWidget* page) : page_(page)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(page);
        // Placed hidden and shown with its tab: a host left visible takes its share of the page area from the
        // page or layout that is shown there.
        hide();
    }
    ~SetupDevicesPageHost() override
    {
        if (page_) {
            page_->hide();
            page_->setParent(nullptr);
        }
    }
    SetupDevicesPageHost(const SetupDevicesPageHost&) = delete;
    SetupDevicesPageHost& operator=(const SetupDevicesPageHost&) = delete;

private:
    QPointer<QWidget> page_;
};

class SetupDevicesPage final : public ISetupDevicesCtrl {
public:
    SetupDevicesPage(const SetupDevicesViews& views, QWidget* widget)
        : views_(views), widget_(widget), devices_(std::make_unique<SetupDevicesCtrl>(views))
    {
    }
    // Over the page's own views: the area gets a host of the page frame.
    explicit SetupDevicesPage(std::unique_ptr<DevicesPageViews> set)
        : set_(std::move(set)), views_(set_->views()), host_(new SetupDevicesPageHost(&set_->page())), widget_(host_),
          devices_(std::make_unique<SetupDevicesCtrl>(views_))
    {
        set_->bind(devices_->cameras());
    }
    ~SetupDevicesPage() override
    {
        if (set_) {
            set_->unbind();
        }
        devices_.reset();
        delete host_.data();
    }
    SetupDevicesPage(const SetupDevicesPage&) = delete;
    SetupDevicesPage& operator=(const SetupDevicesPage&) = delete;

    DevicesPageViews* viewSet() const { return set_.get(); }

    SetupDevicesCtrl& ctrl() override { return *devices_; }
    ISetupCamerasPart& cameras() override { return devices_->cameras(); }

    QWidget* pageWidget() override { return widget_; }
    void showPage(bool show) override
    {
        if (host_ && show) {
            host_->show();
        }
        devices_->setActive(show);
        if (host_ && !show) {
            host_->hide();
        }
    }
    void setPageReadOnly(bool readOnly) override { devices_->setReadOnly(readOnly); }
    void setPageEnabled(bool enabled) override { views_.page->setPageEnabled(enabled); }
    bool isChanged() const override { return devices_->isChanged(); }
    void setChangeCallback(ChangeCallback callback) override { devices_->onChanged = std::move(callback); }
    void setRefusalCallback(RefusalCallback callback) override
    {
        devices_->onRefusalChanged = std::move(callback);
        if (devices_->onRefusalChanged) {
            devices_->onRefusalChanged(devices_->refusal());
        }
    }
    // The bar's Cancel: the shown tab's stored record again, as "No" to the save question.
    void revert() override { devices_->clearChanged(); }

    // ---- Wiring
    void setServerCommand(std::function<void()> command) override
    {
        wired("setServerCommand");
        devices_->findDevicesRequest = std::move(command);
    }
    void setPacketSender(std::function<bool(vms_common::network::TNVPacket*)> sender) override
    {
        wired("setPacketSender");
        // The tabs keep their edits by their own checks; the sender's answer is only the setup mode's.
        devices_->setSendPacket([sender = std::move(sender)](vms_common::network::TNVPacket* packet) {
            if (sender) {
                sender(packet);
            }
        });
    }
    void setDeviceBusyQuestion(std::function<bool(int deviceId)> question) override
    {
        wired("setDeviceBusyQuestion");
        devices_->cameras().exportInProgress = std::move(question);
    }
    void setOpenWebPage(std::function<void(const std::string&, int, int, int)> open) override
    {
        wired("setOpenWebPage");
        devices_->cameras().openWebInterface = [open = std::move(open)](const std::string& address, const int& port,
                                                                        const int& brandId, const int& deviceId) {
            if (open) {
                open(address, port, brandId, deviceId);
            }
        };
    }
    void setDeviceLinkedToPos(std::function<bool(int deviceId)> question) override
    {
        wired("setDeviceLinkedToPos");
        devices_->cameras().pumpAssigned = [question = std::move(question)](const int& deviceId) {
            return question ? question(deviceId) : false;
        };
    }
    void setDeviceRemoved(std::function<void(int deviceId)> removed) override
    {
        wired("setDeviceRemoved");
        devices_->cameras().removePumpAssignments = [removed = std::move(removed)](const int& deviceId) {
            if (removed) {
                removed(deviceId);
            }
        };
    }
    void setDeviceChangedForMacros(std::function<void(uint64_t, int, const std::string&, bool)> changed) override
    {
        wired("setDeviceChangedForMacros");
        devices_->deviceLocationNotifier = std::move(changed);
    }
    // Every preview panel of the camera tab tells the setup mode of the viewer it shows and lets go.
    void setPreviewViewer(ViewerCallback viewer) override
    {
        wired("setPreviewViewer");
        devices_->cameras().setViewerActivatedCallback(std::move(viewer));
    }
    void setPreviewClosed(std::function<void()> closed) override
    {
        wired("setPreviewClosed");
        devices_->cameras().setViewerReleasedCallback(std::move(closed));
    }

    // ---- Server data
    void setIntercomDevices(TKovaServerList* servers) override
    {
        // Five values a camera read out of the servers' own lists under their locks: a merged copy of every
        // camera's settings would be most of the tab's opening on a site of thousands of cameras.
        DeviceChoices cameras;
        if (servers != nullptr) {
            kova::TReadLocker reader(*servers->lock);
            for (TKovaServer* server : *servers) {
                cameras.append(ListsOf(*server).devices.get());
            }
        }
        views_.intercomDetail->setDeviceChoices(cameras);
    }
    // The setup-mode controller holds the list's read lock for the call.
    void setIoDevices(vms_common::kova_core::AdamIOSettingsList* modules) override
    {
        devices_->ioDevices().setList(modules);
    }
    void setIntercoms(vms_common::kova_core::IntercomSettingsList* intercoms) override
    {
        devices_->intercoms().setList(intercoms);
    }
    // The server's snapshot arrived (the dewarping tab's request). The session keeps the device the
    // snapshot is of in the picture's id; the camera tab compares the picture's device id.
    void setServerState(TKovaServer* server) override
    {
        if (server == nullptr || !ListsOf(*server).serverImage) {
            return;
        }
        vms_common::kova_core::TtsDatabaseImage& image = *ListsOf(*server).serverImage;
        std::unique_ptr<vms_common::kova_core::TDatabaseImage> snapshot;
        {
            kova::TReadLocker reader(image.lock());
            snapshot = std::make_unique<vms_common::kova_core::TDatabaseImage>(image);
        }
        snapshot->deviceId = snapshot->id;
        devices_->cameras().pictures().dewarpSnapshotReceived(snapshot.get());
    }
    // A picture of the device arrived in the current server's list, which the caller holds locked
    // exclusively; the camera tab copies the device's pictures under their list's read lock.
    void processesChanged(int deviceId) override
    {
        TKovaServer* server = devices_->server();
        if (server == nullptr || !ListsOf(*server).devices) {
            return;
        }
        const vms_common::kova_core::TDeviceSettings* device = ListsOf(*server).devices->findById(deviceId);
        if (device == nullptr || !device->images) {
            return;
        }
        kova::TReadLocker reader(*device->images->lock);
        devices_->cameras().pictures().imagesReceived(deviceId, device->images.get());
    }

    // ---- Settings bar
    void setRefreshCallback(std::function<void()> refresh) override { devices_->onTabShown = std::move(refresh); }
    // The bar names the selected device only on the ONVIF audio tab.
    QString selectedItemName() override
    {
        return devices_->currentTab() == SetupDevicesModel::OnvifAudioDevices ? devices_->onvifAudio().currentName()
                                                                              : QString();
    }
    SetupPageActions buttonActions() override
    {
        SetupDevicesCtrl* devices = devices_.get();
        SetupPageActions buttons;
        buttons.add = [devices] { devices->addDevice(); };
        buttons.remove = [devices] { devices->deleteDevice(); };
        buttons.copy = [devices] { devices->copyDevice(); };
        buttons.find = [devices] { devices->findDevices(); };
        return buttons;
    }

private:
    // Null unless the page made its own views; they outlive the controller.
    std::unique_ptr<DevicesPageViews> set_;
    SetupDevicesViews views_;
    // Deleted here unless the page area deleted it first.
    QPointer<SetupDevicesPageHost> host_;
    QWidget* widget_;
    std::unique_ptr<SetupDevicesCtrl> devices_;
};

}  // namespace

std::unique_ptr<ISetupDevicesCtrl> makeSetupDevicesPage(const SetupDevicesViews& views, QWidget* widget)
{
    return std::make_unique<SetupDevicesPage>(views, widget);
}

std::unique_ptr<ISetupDevicesCtrl> makeSetupDevicesPageWithViews(const SetupPageContext& context)
{
    return std::make_unique<SetupDevicesPage>(std::make_unique<DevicesPageViews>(context.media, context.thumbnails));
}

DevicesPageViews* setupDevicesPageViews(ISetupDevicesCtrl* page)
{
    auto* devices = dynamic_cast<SetupDevicesPage*>(page);
    return devices != nullptr ? devices->viewSet() : nullptr;
}

SetupDevicesCtrl* setupDevicesPageCtrl(ISetupDevicesCtrl* page)
{
    auto* devices = dynamic_cast<SetupDevicesPage*>(page);
    return devices != nullptr ? &devices->ctrl() : nullptr;
}

// ---- The tab of the setup page table

namespace {

void setupDevicesTooltips(TfoSettings& form, ISetupDevicesCtrl& devices)
{
    switch (devices.ctrl().currentTab()) {
    case 0:
        setupPageTooltips(form, "Add new camera", "Delete selected camera", "Copy selected camera", nullptr);
        form.setButtonToolTip(kSetupPageButtonFindDevices, setupPageTr("Find cameras"));
        break;
    case 1:
        setupPageTooltips(form, "Add new IODevice", "Delete selected IO device", "Copy selected IO Device", nullptr);
        form.setButtonToolTip(kSetupPageButtonFindDevices, setupPageTr("Find IO devices"));
        break;
    case 2:
        setupPageTooltips(form, "Add new intercomServer", "Delete selected intercom server",
                          "Copy selected intercom server", nullptr);
        form.setButtonToolTip(kSetupPageButtonFindDevices, setupPageTr("Find intercom servers"));
        break;
    case 3:
        setupPageTooltips(form, "Add new onvif audio deivce", "Delete selected onvif audio device", nullptr, nullptr);
        // The device's name is outside text: the tooltip shows it as plain text.
        form.setButtonToolTip(
            kSetupPageButtonCopy,
            setupPageTr("Copy onvif audio device %1").arg(devices.selectedItemName().toHtmlEscaped()));
        form.setButtonToolTip(kSetupPageButtonFindDevices, setupPageTr("Find onvif audio device"));
        break;
    default:
        break;
    }
}

void setupDevicesShow(SettingsBarCtrl& bar)
{
    ISetupDevicesCtrl* devices = bar.pages.get<ISetupDevicesCtrl>();
    if (!devices) {
        setupPageMissing(kSetupDevicesTab);
        return;
    }
    TfoSettings& form = bar.form();
    const bool connected = bar.isConnected();
    devices->showPage(true);
    devices->setPageReadOnly(!bar.hasServerManagement());
    devices->ctrl().setConnected(connected);
    if (bar.pages.get<ICtrlServers>() && bar.pages.get<ICtrlServers>()->serverList()) {
        devices->setIntercomDevices(bar.pages.get<ICtrlServers>()->serverList());
    }
    if (!connected) {
        form.setButtonsVisible(kSetupPageMaskNone);
        return;
    }
    form.setButtonsVisible(kSetupPageMaskDevices);
    setupPageTakeActions(form, devices->buttonActions());
    form.setFindDevicesText(setupPageTr("Find Devices"));
    setupDevicesTooltips(form, *devices);
    bar.updateButtons(false);
}

uint16_t setupDevicesButtons(SettingsBarCtrl& bar, bool /*message*/)
{
    if (!bar.isConnected() || !bar.pages.get<ISetupDevicesCtrl>()) {
        return kSetupPageMaskNone;
    }
    return bar.pages.get<ISetupDevicesCtrl>()->ctrl().itemCount() > 0 ? kSetupPageMaskAddDeleteCopyFind
                                                                      : kSetupPageMaskAddFind;
}

void setupDevicesBind(SettingsBarCtrl& bar, const char* name)
{
    if (ISetupDevicesCtrl* devices = bar.pages.get<ISetupDevicesCtrl>()) {
        devices->setRefreshCallback([&bar] { setupDevicesShow(bar); });
    }
    setupPageBindChangeAndRefusal<setupKey<ISetupDevicesCtrl>>(bar, name);
}

}  // namespace

SetupPageRow setupDevicesPageRow()
{
    return setupPage<ISetupDevicesCtrl, ISetupDevicesCtrl>("Devices", SetupPageRight::ServerManagement)
        .hooks(setupDevicesBind, setupDevicesShow, setupDevicesButtons)
        .with(kSetupRowServerPicker | kSetupRowAppliesEdits)
        .feeding(kSetupFeedDeviceNotifications | kSetupFeedProfilesDevice);
}
