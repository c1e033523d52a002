#include "client/setup/devices/setup_devices_ctrl.h"

#include "client/setup/camera/setup_devices_cameras_ctrl.h"
#include "client/setup/device_commands.h"
#include "client/setup/devices/details/device_setup_commands.h"
#include "client/setup/devices/driver_defaults.h"
#include "client/setup/devices/new_camera_settings.h"
#include "client/setup/devices/setup_devices_intercoms_ctrl.h"
#include "client/setup/devices/setup_devices_io_devices_ctrl.h"
#include "client/setup/devices/setup_devices_onvif_audio_ctrl.h"
#include "client/views/devices/device_choices.h"
#include "client/widgets/dialogs/custom_message_box.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/discovery/device_description.h"
#include "common/model/environment/client_environment.h"
#include "common/model/functions/model_functions.h"
#include "common/model/functions/peer_text_cipher.h"
#include "common/model/intercom/intercom_settings.h"
#include "common/model/iodevices/adam_io_settings.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/server_link/server/kova_server_parts.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"

#include <QCoreApplication>
#include <QMessageBox>

#include <utility>

namespace {

constexpr int kDevicesPageYes = 0x4000;

// Holds a list's read lock, when the list has one, for the scope.
class DevicesPageReadHold {
public:
    explicit DevicesPageReadHold(kova::TReadWriteLock* lock) : lock_(lock)
    {
        if (lock_ != nullptr) {
            lock_->lockRead();
        }
    }
    ~DevicesPageReadHold()
    {
        if (lock_ != nullptr) {
            lock_->unlockRead();
        }
    }
    DevicesPageReadHold(const DevicesPageReadHold&) = delete;
    DevicesPageReadHold& operator=(const DevicesPageReadHold&) = delete;

private:
    kova::TReadWriteLock* lock_;
};

bool devicesPagePlain(const std::string& text)
{
    return text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

bool devicesPageSameIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (fold(a[i]) != fold(b[i])) {
            return false;
        }
    }
    return true;
}

std::string devicesPageLower(const std::string& text)
{
    std::string lower = text;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

}  // namespace

SetupDevicesCtrl::SetupDevicesCtrl(const SetupDevicesViews& views) : views_(views)
{
    onvifAudio_ = std::make_unique<SetupDevicesOnvifAudioCtrl>(*views_.onvifList, *views_.onvifAdd, *views_.onvifEdit);
    cameras_ = std::make_unique<SetupDevicesCamerasCtrl>(views_.cameras);
    intercoms_ = std::make_unique<SetupDevicesIntercomsCtrl>(*views_.intercomList, *views_.intercomDetail);
    ioDevices_ = std::make_unique<SetupDevicesIODevicesCtrl>(*views_.ioList, *views_.ioDetail);
}

SetupDevicesCtrl::~SetupDevicesCtrl()
{
    model_.removeView(views_.page);
    ioDevices_.reset();
    intercoms_.reset();
    cameras_.reset();
    onvifAudio_.reset();
}

void SetupDevicesCtrl::setSendPacket(std::function<void(vms_common::network::TNVPacket*)> send)
{
    send_ = send;
    cameras_->commands().sendPacket = send;
    intercoms_->sendPacket = send;
    ioDevices_->sendPacket = std::move(send);
}

void SetupDevicesCtrl::init()
{
    views_.page->setShown(false);
    views_.page->prepare();
    model_.addView(views_.page);
    model_.notifyViews();
    if (views_.discovery != nullptr) {
        views_.discovery->setShown(false);
        views_.discovery->prepare();
        IDeviceDiscoveryDialog::Callbacks callbacks;
        callbacks.find = [this] { searchAgain(); };
        callbacks.addressCheck = [this](const std::string& address, bool& ok, bool showMessage) {
            validateDeviceAddress(address, ok, showMessage);
        };
        views_.discovery->setCallbacks(std::move(callbacks));
    }
    cameras_->init();
    intercoms_->init();
    ioDevices_->init();
    setViewCallbacks();
}

QString SetupDevicesCtrl::refusal() const
{
    for (const QString* reason : {&cameras_->check().refusal(), &intercoms_->refusal(), &ioDevices_->refusal()}) {
        if (!reason->isEmpty()) {
            return *reason;
        }
    }
    return QString();
}

void SetupDevicesCtrl::setViewCallbacks()
{
    ISetupDevicesPageView::Callbacks callbacks;
    callbacks.askSave = [this] { return askSaveChanges(); };
    callbacks.tabClicked = [this](int tab) { setCurrentTab(tab); };
    callbacks.deleteKey = [this] { deleteDevice(); };
    callbacks.searchChanged = [this] { applySearchText(); };
    callbacks.sortChosen = [this] { applySortOrder(); };
    views_.page->setCallbacks(std::move(callbacks));
    const auto changed = [this](bool on) { setChanged(on); };
    const auto refused = [this](const QString&) {
        if (onRefusalChanged) {
            onRefusalChanged(refusal());
        }
    };
    cameras_->check().onRefusalChanged = refused;
    intercoms_->onRefusalChanged = refused;
    ioDevices_->onRefusalChanged = refused;
    cameras_->onChanged = changed;
    intercoms_->onChanged = changed;
    ioDevices_->onChanged = changed;
    onvifAudio_->onChanged = changed;
    cameras_->locationChanged = [this](const uint64_t& serverId, const int& deviceId, const std::string& location,
                                       const bool& isCamera) {
        notifyDeviceLocation(serverId, deviceId, location, isCamera);
    };
    ioDevices_->deviceLocationNotifier = [this](uint64_t serverId, int deviceId, const std::string& location,
                                                bool isCamera) {
        notifyDeviceLocation(serverId, deviceId, location, isCamera);
    };
}

void SetupDevicesCtrl::setServer(vms_common::kova_core_client::TKovaServer* server)
{
    server_ = server;
    serverLists_ = ListsOf(server);
    cameras_->setServer(server);
    if (server == nullptr) {
        intercoms_->setList(nullptr);
        ioDevices_->setList(nullptr);
        return;
    }
    {
        const DevicesPageReadHold hold(serverLists_->intercoms->lock.get());
        intercoms_->setList(serverLists_->intercoms.get());
    }
    const DevicesPageReadHold hold(serverLists_->ioDevices->lock.get());
    ioDevices_->setList(serverLists_->ioDevices.get());
}

void SetupDevicesCtrl::clearServer()
{
    if (views_.discovery != nullptr && views_.discovery->isOpen()) {
        views_.discovery->closeRejected();
    }
    server_ = nullptr;
    serverLists_ = nullptr;
    cameras_->setServer(nullptr);
    cameras_->setDeviceList(nullptr);
    intercoms_->setList(nullptr);
    views_.intercomDetail->setDeviceChoices(DeviceChoices());
    ioDevices_->setList(nullptr);
}

SetupDevicesCtrl::Tab SetupDevicesCtrl::activeTab() const
{
    if (cameras_->isActive()) {
        return Tab::cameras;
    }
    if (intercoms_->isActive()) {
        return Tab::intercoms;
    }
    if (ioDevices_->isActive()) {
        return Tab::ioDevices;
    }
    if (onvifAudio_->isActive()) {
        return Tab::onvifAudio;
    }
    return Tab::none;
}

void SetupDevicesCtrl::showTab(int tab)
{
    switch (tab) {
    case SetupDevicesModel::Cameras:
        cameras_->setActive(true);
        break;
    case SetupDevicesModel::IoDevices:
        ioDevices_->show(true);
        break;
    case SetupDevicesModel::Intercoms:
        intercoms_->show(true);
        break;
    case SetupDevicesModel::OnvifAudioDevices:
        onvifAudio_->show(true);
        break;
    default:
        break;
    }
}

void SetupDevicesCtrl::setActive(bool show)
{
    views_.page->setShown(show);
    intercoms_->show(false);
    ioDevices_->show(false);
    cameras_->setActive(false);
    onvifAudio_->show(false);
    if (show) {
        showTab(model_.kind);
    }
}

void SetupDevicesCtrl::setReadOnly(bool readOnly)
{
    views_.page->setReadOnly(readOnly);
    views_.intercomDetail->setReadOnly(readOnly);
    views_.ioDetail->setReadOnly(readOnly);
}

void SetupDevicesCtrl::setConnected(bool connected)
{
    cameras_->enableView(connected && cameras_->cameras().count() > 0);
    views_.intercomDetail->setViewEnabled(connected && intercoms_->list().items->Count() > 0);
    views_.ioDetail->setViewEnabled(connected && ioDevices_->list().items->Count() > 0);
    views_.page->setPageEnabled(connected);
}

int SetupDevicesCtrl::itemCount() const
{
    switch (activeTab()) {
    case Tab::cameras:
        return cameras_->cameras().count();
    case Tab::intercoms:
        return intercoms_->list().items->Count();
    case Tab::ioDevices:
        return ioDevices_->list().items->Count();
    case Tab::onvifAudio:
        return onvifAudio_->collectionRowCount();
    case Tab::none:
        break;
    }
    return 0;
}

bool SetupDevicesCtrl::saveActivePage()
{
    switch (activeTab()) {
    case Tab::cameras:
        saveCameraPage();
        break;
    case Tab::intercoms:
        intercoms_->save();
        break;
    case Tab::ioDevices:
        ioDevices_->save();
        break;
    default:
        break;
    }
    return cameras_->isModified() || intercoms_->isModified() || ioDevices_->isModified();
}

void SetupDevicesCtrl::saveCameraPage()
{
    if (cameras_->check().isDuplicateAddress() && cameras_->check().duplicateAddressCheck()) {
        QCustomMessageBox box(QMessageBox::Question, QCoreApplication::translate("SetupDevicesCtrl", kDuplicateTitle),
                              QString::fromStdString(duplicateAddressText()), QMessageBox::Yes | QMessageBox::No,
                              nullptr, Qt::FramelessWindowHint);
        box.messageBox()->setDefaultButton(QMessageBox::No);
        box.messageBox()->setTextInteractionFlags(Qt::TextSelectableByMouse);
        if (box.exec() != kDevicesPageYes) {
            return;
        }
    }
    cameras_->save();
}

std::string SetupDevicesCtrl::duplicateAddressText() const
{
    std::string text =
        QCoreApplication::translate("SetupDevicesCtrl",
                                    "The following device(s) in your devicelist already have the same IP-address:\n")
            .toStdString();
    const std::vector<std::string> names = cameras_->check().duplicateAddressNames();
    for (size_t i = 0; i < names.size() && i < kDuplicateNamesShown; ++i) {
        text += "- " + names[i] + "\n";
    }
    text +=
        QCoreApplication::translate("SetupDevicesCtrl", "\nAre you sure you want to add another one?").toStdString();
    return text;
}

void SetupDevicesCtrl::clearChanged()
{
    clearing_ = true;
    switch (activeTab()) {
    case Tab::cameras:
        // As "No" to the save question: the stored camera shown again, names restored, masks reverted.
        if (cameras_->analytics().isPrivacyModified() && views_.cameras.privacyMask != nullptr) {
            views_.cameras.privacyMask->revert();
        }
        cameras_->restoreNames();
        if (views_.cameras.detail != nullptr) {
            views_.cameras.detail->showCamera(cameras_->currentCamera());
            views_.cameras.detail->setEdited(false);
        }
        cameras_->setModified(false);
        break;
    case Tab::intercoms:
        intercoms_->discardChanges();
        break;
    case Tab::ioDevices:
        ioDevices_->discardChanges();
        break;
    default:
        break;
    }
    clearing_ = false;
    changed_ = anyTabModified();
}

void SetupDevicesCtrl::addDevice()
{
    switch (activeTab()) {
    case Tab::cameras:
        cameras_->addCamera();
        cameras_->enableView(true);
        break;
    case Tab::intercoms:
        intercoms_->addDevice();
        views_.intercomDetail->setViewEnabled(true);
        break;
    case Tab::ioDevices:
        ioDevices_->addDevice();
        views_.ioDetail->setViewEnabled(true);
        break;
    case Tab::onvifAudio:
        onvifAudio_->addDevice();
        break;
    case Tab::none:
        break;
    }
}

void SetupDevicesCtrl::copyDevice()
{
    switch (activeTab()) {
    case Tab::cameras:
        cameras_->copyCamera();
        break;
    case Tab::intercoms:
        intercoms_->copyDevice();
        break;
    case Tab::ioDevices:
        ioDevices_->copyDevice();
        break;
    default:
        break;
    }
}

void SetupDevicesCtrl::deleteDevice()
{
    switch (activeTab()) {
    case Tab::cameras:
        cameras_->deleteCamera();
        break;
    case Tab::intercoms:
        intercoms_->deleteDevice();
        break;
    case Tab::ioDevices:
        ioDevices_->deleteDevice();
        break;
    case Tab::onvifAudio:
        onvifAudio_->deleteDevice();
        break;
    case Tab::none:
        break;
    }
}

int SetupDevicesCtrl::askSaveChanges()
{
    if (cameras_->isActive() && cameras_->isModified()) {
        return cameras_->askSaveChanges();
    }
    if (intercoms_->isActive() && intercoms_->isModified()) {
        return intercoms_->askSave();
    }
    if (ioDevices_->isActive() && ioDevices_->isModified()) {
        return ioDevices_->askSave();
    }
    return -1;
}

void SetupDevicesCtrl::setCurrentTab(int tab)
{
    askSaveChanges();
    model_.kind = tab;
    model_.notifyViews();
    intercoms_->show(false);
    ioDevices_->show(false);
    cameras_->setActive(false);
    onvifAudio_->show(false);
    showTab(tab);
    if (onTabShown) {
        vms_common::logger::guardedCall("SetupDevicesCtrl::onTabShown", [this] { onTabShown(); });
    }
}

bool SetupDevicesCtrl::anyTabModified() const
{
    return cameras_->isModified() || intercoms_->isModified() || ioDevices_->isModified();
}

void SetupDevicesCtrl::setChanged(bool changed)
{
    // A tab that saved or dropped its edits does not clear the edits another tab still holds (a camera save
    // that did not go out keeps its changes while the intercom tab is saved).
    const bool pending = changed || anyTabModified();
    changed_ = pending;
    if (clearing_) {
        return;
    }
    if (onChanged) {
        vms_common::logger::guardedCall("SetupDevicesCtrl::onChanged", [this, pending] { onChanged(pending); });
    }
}

void SetupDevicesCtrl::applySearchText()
{
    const std::string text = devicesPageLower(views_.page->searchText());
    switch (activeTab()) {
    case Tab::cameras:
        cameras_->filter(text);
        break;
    case Tab::intercoms:
        intercoms_->filter(text);
        break;
    case Tab::ioDevices:
        ioDevices_->filter(text);
        break;
    default:
        break;
    }
}

void SetupDevicesCtrl::applySortOrder()
{
    const int key = views_.page->sortKey();
    switch (activeTab()) {
    case Tab::cameras:
        cameras_->sort(key);
        break;
    case Tab::intercoms:
        intercoms_->sort(key);
        break;
    case Tab::ioDevices:
        ioDevices_->sort(key);
        break;
    default:
        break;
    }
}

void SetupDevicesCtrl::notifyDeviceLocation(uint64_t serverId, int deviceId, const std::string& location, bool isCamera)
{
    if (deviceLocationNotifier) {
        vms_common::logger::guardedCall("SetupDevicesCtrl::deviceLocationNotifier",
                                        [&] { deviceLocationNotifier(serverId, deviceId, location, isCamera); });
    }
}

// ---- Devices found on the server's network

std::string SetupDevicesCtrl::defaultsPath() const
{
    if (!driverDefaultsPath.empty()) {
        return driverDefaultsPath;
    }
    return vms_common::kova_core_client::ClientEnvironment::instance().directories.settingsDirectory +
           kDriverDefaultsFile;
}

void SetupDevicesCtrl::findDevices()
{
    askSaveChanges();
    if (findDevicesRequest) {
        vms_common::logger::guardedCall("SetupDevicesCtrl::findDevicesRequest", [this] { findDevicesRequest(); });
    }
    if (views_.discovery != nullptr && views_.discovery->exec() == 1) {
        addCheckedDevices();
    }
}

void SetupDevicesCtrl::searchAgain()
{
    if (findDevicesRequest) {
        vms_common::logger::guardedCall("SetupDevicesCtrl::findDevicesRequest", [this] { findDevicesRequest(); });
    }
    if (views_.discovery != nullptr) {
        views_.discovery->clearRows();
        views_.discovery->showSearching();
    }
}

void SetupDevicesCtrl::showDiscoveredDevices()
{
    if (server_ == nullptr || views_.discovery == nullptr) {
        return;
    }
    views_.discovery->clearRows();
    {
        const DevicesPageReadHold hold(serverLists_->discoveredDevices->lock.get());
        for (const vms_common::kova_core::TDeviceDescription* device : *serverLists_->discoveredDevices) {
            if (device != nullptr) {
                views_.discovery->addRow(*device);
            }
        }
    }
    views_.discovery->finishSearching();
}

void SetupDevicesCtrl::validateDeviceAddress(const std::string& address, bool& ok, bool showMessage)
{
    ok = !address.empty() && vms_common::kova_core::isValidIpAddress(address, false);
    if (ok && server_ != nullptr) {
        const DevicesPageReadHold hold(serverLists_->ioDevices->lock.get());
        for (const vms_common::kova_core::AdamIOSettings* module : *serverLists_->ioDevices->items) {
            if (devicesPageSameIgnoringCase(module->getIpAddress(), address)) {
                ok = false;
                break;
            }
        }
    }
    if (ok && server_ != nullptr) {
        const DevicesPageReadHold hold(serverLists_->intercoms->lock.get());
        for (const vms_common::kova_core::IntercomSettings* intercom : *serverLists_->intercoms->items) {
            if (intercom->ipAddress == address) {
                ok = false;
                break;
            }
        }
    }
    if (showMessage && !ok) {
        showAddressError(address);
    }
}

void SetupDevicesCtrl::showAddressError(const std::string& address)
{
    const QString text = QCoreApplication::translate("SetupDevicesCtrl", "Incorrect device address: ") +
                         QString::fromStdString(address) +
                         QCoreApplication::translate("SetupDevicesCtrl", "\nAddress is not unique.");
    QCustomMessageBox box(QMessageBox::Information, QString(), text, QMessageBox::Ok, nullptr, Qt::FramelessWindowHint);
    box.exec();
}

void SetupDevicesCtrl::addCheckedDevices()
{
    if (views_.discovery == nullptr) {
        return;
    }
    const std::vector<std::string> addresses = views_.discovery->checkedAddresses();
    for (size_t i = 0; i < addresses.size(); ++i) {
        addDiscoveredDevice(addresses[i], i + 1 == addresses.size());
    }
}

bool SetupDevicesCtrl::sendNewDevice(const std::string& text, int32_t kind)
{
    if (text.empty()) {
        vms_common::logger::Logger::instance().errorf("SetupDevicesCtrl: no site key; a discovered device of kind "
                                                      "%d is not added",
                                                      kind);
        return false;
    }
    vms_common::network::TNVPacket packet(device_commands::kAddDevice);
    details::fillDeviceSetupText(packet, true, 0, text, kind);
    if (kind == 1) {
        // Not a copy of another camera.
        details::addDeviceSetupInt(packet, 0x40110151, -1);
    }
    return details::sendDeviceSetupPacket(send_, packet, "SetupDevicesCtrl::addDiscoveredDevice");
}

void SetupDevicesCtrl::addDiscoveredDevice(const std::string& address, bool last)
{
    if (server_ == nullptr) {
        return;
    }
    const DevicesPageReadHold hold(serverLists_->discoveredDevices->lock.get());
    const vms_common::kova_core::TDeviceDescription* device = nullptr;
    for (const vms_common::kova_core::TDeviceDescription* candidate : *serverLists_->discoveredDevices) {
        if (candidate != nullptr && candidate->ipAddress == address) {
            device = candidate;
            break;
        }
    }
    if (device == nullptr) {
        return;
    }
    // These texts come from the server's discovery and go into line-oriented settings texts.
    if (!devicesPagePlain(device->driver) || !devicesPagePlain(device->deviceBrand) ||
        !devicesPagePlain(device->type) || !devicesPagePlain(device->ipAddress)) {
        vms_common::logger::Logger::instance().warningf(
            "SetupDevicesCtrl: a discovered device of kind %d holds a line break or NUL in its driver, brand, "
            "model or address; it is not added",
            device->kind);
        return;
    }
    int tab = -1;
    switch (device->kind) {
    case vms_common::kova_core::TDeviceDescription::kindIntercom: {
        vms_common::kova_core::IntercomSettings intercom;
        intercom.deviceName = device->ipAddress;
        intercom.ipAddress = device->ipAddress;
        intercom.deviceType = device->deviceBrand;
        intercom.port = 17600;
        sendNewDevice(intercom.toIniText(), 2);
        tab = SetupDevicesModel::Intercoms;
        break;
    }
    case vms_common::kova_core::TDeviceDescription::kindIoDevice: {
        vms_common::kova_core::AdamIOSettings module;
        module.setDeviceName(device->ipAddress);
        module.setIpAddress(device->ipAddress);
        module.setDeviceType(device->type);
        sendNewDevice(module.toIniText(), 3);
        tab = SetupDevicesModel::IoDevices;
        break;
    }
    case vms_common::kova_core::TDeviceDescription::kindCamera: {
        const DriverDefaults defaults = readDriverDefaults(defaultsPath(), device->driver);
        NewCameraSettings camera;
        camera.CameraName = device->ipAddress;
        camera.CameraType = device->driver;
        camera.DeviceBrand = device->deviceBrand;
        camera.DeviceModel = device->type;
        camera.CameraAddress = device->ipAddress;
        camera.CameraAdminName = defaults.adminName;
        camera.CameraAdminPassword = defaults.adminPassword;
        camera.CameraPort = defaults.cameraPort;
        camera.CameraStreamPort = defaults.streamPort;
        camera.EventUrl = defaults.eventUrl;
        if (!camera.isPlainText()) {
            vms_common::logger::Logger::instance().warningf(
                "SetupDevicesCtrl: the driver defaults hold a line break or NUL; the camera is not added");
            return;
        }
        sendNewDevice(vms_common::kova_core::encipherForPeer(camera.toText(), "SetupDevicesCtrl::addDiscoveredDevice"),
                      1);
        tab = SetupDevicesModel::Cameras;
        break;
    }
    default:
        // No add device is defined for other kinds.
        return;
    }
    if (!last) {
        return;
    }
    const bool changedTab = model_.kind != tab;
    model_.kind = tab;
    if (changedTab && onTabShown) {
        model_.notifyViews();
        vms_common::logger::guardedCall("SetupDevicesCtrl::onTabShown", [this] { onTabShown(); });
    }
    switch (tab) {
    case SetupDevicesModel::IoDevices:
        views_.ioDetail->setViewEnabled(true);
        break;
    case SetupDevicesModel::Intercoms:
        views_.intercomDetail->setViewEnabled(true);
        break;
    default:
        cameras_->enableView(true);
        if (views_.cameras.list != nullptr) {
            views_.cameras.list->refilter();
        }
        break;
    }
}
