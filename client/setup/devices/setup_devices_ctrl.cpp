#include "client/setup/devices/setup_devices_ctrl.h"

#include "client/setup/camera/setup_devices_cameras_ctrl.h"
#include "client/setup/devices/setup_devices_intercoms_ctrl.h"
#include "client/setup/devices/setup_devices_io_devices_ctrl.h"
#include "client/setup/devices/setup_devices_onvif_audio_ctrl.h"
#include "client/widgets/dialogs/custom_message_box.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/intercom/intercom_settings.h"
#include "common/model/iodevices/adam_io_settings.h"
#include "common/server_link/server/kova_server.h"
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
    cameras_->sendPacket = send;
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
    }
    cameras_->init();
    intercoms_->init();
    ioDevices_->init();
    setViewCallbacks();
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
    cameras_->setServer(server);
    if (server == nullptr) {
        intercoms_->setList(nullptr);
        ioDevices_->setList(nullptr);
        return;
    }
    {
        const DevicesPageReadHold hold(server->intercoms->lock.get());
        intercoms_->setList(server->intercoms.get());
    }
    const DevicesPageReadHold hold(server->ioDevices->lock.get());
    ioDevices_->setList(server->ioDevices.get());
}

void SetupDevicesCtrl::clearServer()
{
    if (views_.discovery != nullptr && views_.discovery->isOpen()) {
        views_.discovery->closeRejected();
    }
    server_ = nullptr;
    cameras_->setServer(nullptr);
    cameras_->setDeviceList(nullptr);
    intercoms_->setList(nullptr);
    views_.intercomDetail->setDeviceList(nullptr);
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
    if (cameras_->isDuplicateAddress() && cameras_->duplicateAddressCheck()) {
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
    const std::vector<std::string> names = cameras_->duplicateAddressNames();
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
        if (cameras_->isPrivacyModified() && views_.cameras.privacyMask != nullptr) {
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
    changed_ = false;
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

void SetupDevicesCtrl::setChanged(bool changed)
{
    changed_ = changed;
    if (clearing_) {
        return;
    }
    if (onChanged) {
        vms_common::logger::guardedCall("SetupDevicesCtrl::onChanged", [this, changed] { onChanged(changed); });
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
