#include "client/setup/devices/setup_devices_io_devices_ctrl.h"

#include "client/setup/devices/details/device_setup_commands.h"
#include "client/setup/devices/details/device_setup_tab.h"
#include "common/model/functions/model_functions.h"
#include "common/model/iodevices/adam_io_settings.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"

#include <QObject>

#include <array>

using vms_common::kova_core::AdamIOSettings;
using vms_common::kova_core::AdamIOSettingsList;

SetupDevicesIODevicesCtrl::SetupDevicesIODevicesCtrl(IDeviceSetupListView& list, IIODeviceDetailView& detail)
    : listView_(list), detailView_(detail), modules_(std::make_unique<AdamIOSettingsList>(true, false))
{
}

SetupDevicesIODevicesCtrl::~SetupDevicesIODevicesCtrl()
{
    details::detachDeviceSetupViews(*modules_, listView_, detailView_);
}

void SetupDevicesIODevicesCtrl::init()
{
    details::initDeviceSetupViews(
        listView_, detailView_, [this] { onListSelection(); }, [this] { validateDetail(); },
        [this] { fillIODeviceTypes(detailView_); });
}

void SetupDevicesIODevicesCtrl::show(bool visible)
{
    details::showDeviceSetupTab(*modules_, listView_, detailView_, visible);
    active_ = visible;
}

void SetupDevicesIODevicesCtrl::setList(const AdamIOSettingsList* list)
{
    addSent_.clear();
    details::assignDeviceSetupList(*modules_, list, listView_, detailView_);
    setModified(false);
}

void SetupDevicesIODevicesCtrl::filter(const std::string& text)
{
    details::filterDeviceSetupList(*modules_, text, [](const AdamIOSettings& module) {
        return std::array<std::string, 3>{module.getDeviceName(), module.getIpAddress(), module.getDeviceType()};
    });
}

void SetupDevicesIODevicesCtrl::sort(int key)
{
    details::sortDeviceSetupList(*modules_, key);
}

void SetupDevicesIODevicesCtrl::addDevice()
{
    auto* module = new AdamIOSettings();
    module->setDeviceName("New device");
    module->setIpAddress("0.0.0.0");
    module->isNew = true;
    details::addDeviceSetupRecord(*modules_, module);
    validateDetail();
}

void SetupDevicesIODevicesCtrl::copyDevice()
{
    const AdamIOSettings* source = modules_->current;
    if (source == nullptr) {
        return;
    }
    auto* copy = new AdamIOSettings(*source);
    copy->isNew = true;
    copy->hidden = false;
    copy->setId(0);
    modules_->items->Add(copy);
    modules_->current = copy;
    notify(kDeviceViewsListChanged);
}

void SetupDevicesIODevicesCtrl::deleteDevice()
{
    AdamIOSettings* module = modules_->current;
    if (module == nullptr) {
        return;
    }
    if (module->isNew) {
        addSent_.erase(module);
        modules_->remove(module);
        notify(kDeviceViewsListChanged);
        setModified(false);
        return;
    }
    if (details::askDeviceSetupQuestion(kDeleteQuestion) != details::kDeviceSetupYes) {
        return;
    }
    const int32_t id = module->getId();
    modules_->remove(module);
    notify(kDeviceViewsListChanged);
    setModified(false);
    vms_common::network::TNVPacket packet(details::kDeviceSetupDeleteDevice);
    details::addDeviceSetupInt(packet, details::kDeviceSetupIdField, id);
    details::addDeviceSetupInt(packet, details::kDeviceSetupKindField, kDeviceKind);
    if (details::sendDeviceSetupPacket(sendPacket, packet, "SetupDevicesIODevicesCtrl::deleteDevice")) {
        vms_common::logger::Logger::instance().userf("%s;DeleteIODevice;Operator;Setup:deviceId=%d",
                                                     details::deviceSetupOperator().c_str(), id);
    }
}

bool SetupDevicesIODevicesCtrl::save()
{
    AdamIOSettings* module = modules_->current;
    if (module == nullptr) {
        return false;
    }
    if (addSent_.count(module) != 0) {
        vms_common::logger::Logger::instance().infof(
            "SetupDevicesIODevicesCtrl: the new module \"%s\" was sent already; saving again waits for the "
            "server's list",
            module->getDeviceName().c_str());
        setModified(false);
        return false;
    }
    module->setDeviceName(detailView_.name());
    module->setLocationName(detailView_.location());
    module->setDeviceType(detailView_.deviceType());
    module->setIpAddress(detailView_.address());
    if (deviceLocationNotifier && module->getServerId() != 0 && module->getId() != 0) {
        const uint64_t serverId = module->getServerId();
        const int id = module->getId();
        const std::string location = module->getLocationName();
        vms_common::logger::guardedCall("SetupDevicesIODevicesCtrl::deviceLocationNotifier",
                                        [&] { deviceLocationNotifier(serverId, id, location, false); });
    }
    const std::string text = module->toIniText();
    if (text.empty()) {
        vms_common::logger::Logger::instance().errorf(
            "SetupDevicesIODevicesCtrl: no site key; the module \"%s\" is not sent", module->getDeviceName().c_str());
        return false;
    }
    const bool add = module->isNew;
    vms_common::network::TNVPacket packet(add ? details::kDeviceSetupAddDevice : details::kDeviceSetupUpdateDevice);
    details::fillDeviceSetupText(packet, add, module->getId(), text, kDeviceKind);
    if (!details::sendDeviceSetupPacket(sendPacket, packet, "SetupDevicesIODevicesCtrl::save")) {
        return false;
    }
    if (add) {
        addSent_.insert(module);
        // The module reaches the server only now, so this is where its creation is logged.
        vms_common::logger::Logger::instance().userf("%s;AddIODevice;Operator;Setup;deviceId=%d&serverId=%s",
                                                     details::deviceSetupOperator().c_str(), module->getId(),
                                                     std::to_string(module->getServerId()).c_str());
    }
    detailView_.setUserEdited(false);
    setModified(false);
    return true;
}

int SetupDevicesIODevicesCtrl::askSave()
{
    return details::askDeviceSetupSave(
        modified_, kSaveQuestion, [this] { save(); }, [this] { setModified(false); });
}

void SetupDevicesIODevicesCtrl::onListSelection()
{
    askSave();
    modules_->current = details::shownDeviceSetupRecord(*modules_, listView_.currentRow());
    notify(kDeviceViewsCurrentChanged);
}

void SetupDevicesIODevicesCtrl::validateDetail()
{
    const std::string address = detailView_.address();
    if (!vms_common::kova_core::isValidIpAddress(address, false)) {
        detailView_.setAddressWarning(QObject::tr("Address is not valid").toStdString());
        setModified(false);
        return;
    }
    for (const AdamIOSettings* module : *modules_->items) {
        if (module != modules_->current && module->getIpAddress() == address) {
            detailView_.setAddressWarning(QObject::tr("Address is not unique").toStdString());
            setModified(false);
            return;
        }
    }
    detailView_.setAddressWarning(std::string());
    // A new module already sent waits for the server's list before it can be changed again.
    const bool waiting = modules_->current != nullptr && addSent_.count(modules_->current) != 0;
    setModified(!waiting && detailView_.isUserEdited());
}

void SetupDevicesIODevicesCtrl::setModified(bool modified)
{
    modified_ = modified;
    if (onChanged) {
        vms_common::logger::guardedCall("SetupDevicesIODevicesCtrl::onChanged",
                                        [this, modified] { onChanged(modified); });
    }
}

void SetupDevicesIODevicesCtrl::discardChanges()
{
    notify(kDeviceViewsCurrentChanged);
    detailView_.setUserEdited(false);
    setModified(false);
}

void SetupDevicesIODevicesCtrl::notify(int code)
{
    modules_->notifyViews(code);
}
