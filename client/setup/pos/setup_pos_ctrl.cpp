#include "client/setup/pos/setup_pos_ctrl.h"

#include <QLayout>
#include <QVBoxLayout>
#include <QWidget>

#include "client/setup/pos/pump_device_settings_view.h"
#include "client/setup/pos/pump_over_view.h"
#include "common/macros/ftp/ftp_settings.h"
#include "common/model/pos/pos_settings.h"

SetupPosCtrl::SetupPosCtrl(std::unique_ptr<IPumpPreview> preview, PumpDeviceSettingsCtrl::Clock clock)
    : pumpDetailCtrl(std::move(preview), std::move(clock))
{
}

SetupPosCtrl::~SetupPosCtrl()
{
    model.removeView(&page);
}

void SetupPosCtrl::init()
{
    model.addView(&page);
    page.setPortValidators();
    page.hide();
    pumpCtrl.addToLayout(page.pumpSettingsLayout());
    page.onPosActiveClicked = [this] {
        model.posActive = page.isPosActive();
        changed();
    };
    page.onPosHostChanged = [this] {
        model.posHost = page.getPosHost();
        changed();
    };
    page.onPosPortChanged = [this] {
        model.posPort = page.getPosPort();
        changed();
    };
    page.onPosUsernameChanged = [this] {
        model.posUsername = page.getPosUsername();
        changed();
    };
    page.onPosPasswordChanged = [this] {
        model.posPassword = page.getPosPassword();
        changed();
    };
    page.onFtpActiveClicked = [this] {
        model.ftpActive = page.isFtpActive();
        changed();
    };
    page.onFtpHostChanged = [this] {
        model.ftpHost = page.getFtpHost();
        changed();
    };
    page.onFtpPortChanged = [this] {
        model.ftpPort = page.getFtpPort();
        changed();
    };
    page.onFtpUsernameChanged = [this] {
        model.ftpUsername = page.getFtpUsername();
        changed();
    };
    page.onFtpPasswordChanged = [this] {
        model.ftpPassword = page.getFtpPassword();
        changed();
    };
    page.onFtpPathChanged = [this] {
        model.ftpPath = page.getFtpPath();
        changed();
    };
    pumpCtrl.onOpen = [this] { editPumpSettings(); };
    pumpDetailCtrl.onPresetImageRequested = [this](int preset) { requestPresetImage(preset); };
    pumpDetailCtrl.onAccepted = [this] { forwardAccepted(); };
    pumpDetailCtrl.onHomePresetSet = [this] { forwardHomePresetSet(); };
}

void SetupPosCtrl::attachToWidget(QWidget* container)
{
    if (container == nullptr) {
        return;
    }
    if (container->layout() == nullptr) {
        auto* layout = new QVBoxLayout(container);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    container->layout()->addWidget(&page);
}

void SetupPosCtrl::setReadOnly(bool readOnly)
{
    page.setReadOnly(readOnly);
    pumpCtrl.view().setReadOnly(readOnly);
}

void SetupPosCtrl::setPageEnabled(bool enabled)
{
    page.setConnectionEnabled(enabled);
    pumpCtrl.view().setEnabled(enabled);
}

void SetupPosCtrl::setServerId(uint64_t id)
{
    serverId = id;
    pumpDetailCtrl.setServerId(id);
    converter.serverId = id;
}

void SetupPosCtrl::setDeviceSettingsList(vms_common::kova_core_client::TDeviceSettingsList* list)
{
    deviceList = list;
    pumpDetailCtrl.setDeviceSettingsList(list);
    converter.deviceList = list;
}

void SetupPosCtrl::setPosConnected(bool connected)
{
    model.connected = connected;
}

void SetupPosCtrl::loadPosSettings(const vms_common::pos::TPOSSettings* settings)
{
    PumpSettingsConverter::loadPosConnection(settings, model);
    PumpSettingsConverter::loadPosConnection(settings, heldConnections_);
    model.notifyViews();
    converter.loadPumps(settings, pumps);
    heldPumps_ = pumps;
    pumpsEdited_ = false;
    pumpCtrl.setPumps(pumps);
}

void SetupPosCtrl::loadFtpSettings(const vms_common::kova_core::TFtpSettings* settings)
{
    PumpSettingsConverter::loadFtpConnection(settings, model);
    PumpSettingsConverter::loadFtpConnection(settings, heldConnections_);
    model.notifyViews();
}

std::string SetupPosCtrl::getPosSettingsText() const
{
    return PumpSettingsConverter::makePosSettingsText(model, pumps);
}

std::string SetupPosCtrl::getFtpSettingsText() const
{
    return PumpSettingsConverter::makeFtpSettingsText(model);
}

bool SetupPosCtrl::usesDevice(int deviceId) const
{
    return pumps.containsDevice(deviceId);
}

void SetupPosCtrl::removeDevice(int deviceId)
{
    if (!usesDevice(deviceId)) {
        return;
    }
    pumps.removeDevice(deviceId);
    pumpCtrl.setPumps(pumps);
    pumpsEdited_ = true;
    changed();
}

void SetupPosCtrl::setModified(bool value)
{
    modified = value;
    pumpDetailCtrl.setModified(value);
}

void SetupPosCtrl::keepAsSaved()
{
    heldConnections_ = model;
    heldPumps_ = pumps;
    pumpsEdited_ = false;
    setModified(false);
}

void SetupPosCtrl::revertEdits()
{
    const bool connected = model.connected;
    model = heldConnections_;
    model.connected = connected;
    pumps = heldPumps_;
    pumpsEdited_ = false;
    setModified(false);
    model.notifyViews();
    pumpCtrl.setPumps(pumps);
}

bool SetupPosCtrl::posSettingsChanged() const
{
    const SetupPosModel& a = model;
    const SetupPosModel& b = heldConnections_;
    return pumpsEdited_ || a.posActive != b.posActive || a.posHost != b.posHost || a.posPort != b.posPort ||
           a.posUsername != b.posUsername || a.posPassword != b.posPassword;
}

bool SetupPosCtrl::ftpSettingsChanged() const
{
    const SetupPosModel& a = model;
    const SetupPosModel& b = heldConnections_;
    return a.ftpActive != b.ftpActive || a.ftpHost != b.ftpHost || a.ftpPort != b.ftpPort ||
           a.ftpUsername != b.ftpUsername || a.ftpPassword != b.ftpPassword || a.ftpPath != b.ftpPath;
}

bool SetupPosCtrl::differsFromHeld() const
{
    return posSettingsChanged() || ftpSettingsChanged();
}

void SetupPosCtrl::changed()
{
    model.notifyViews();
    // A field left as it was, or typed back to what the server holds, is no change.
    const bool differs = differsFromHeld();
    if (differs == modified) {
        return;
    }
    modified = differs;
    if (onChanged) {
        onChanged(differs);
    }
}

void SetupPosCtrl::editPumpSettings()
{
    PumpOverView& overview = pumpCtrl.view();
    overview.setRefreshEnabled(false);
    pumpDetailCtrl.assignFrom(pumps);
    pumpDetailCtrl.pumpList().selectByKey(overview.getSelectedPumpId());
    pumpDetailCtrl.pumpList().devices().selectById(overview.getSelectedDeviceId());
    const bool accepted = pumpDetailCtrl.exec();
    pumpDetailCtrl.copyTo(pumps);
    if (accepted) {
        pumpsEdited_ = true;
        changed();
    }
    overview.setRefreshEnabled(true);
    pumpCtrl.setPumps(pumps);
}

int SetupPosCtrl::shownDeviceId()
{
    return pumpDetailCtrl.pumpList().devices().settings().deviceId;
}

void SetupPosCtrl::requestPresetImage(int preset)
{
    if (onPresetImageRequested) {
        onPresetImageRequested(shownDeviceId(), preset, kPresetImageWidth, kPresetImageHeight);
    }
}

void SetupPosCtrl::forwardAccepted()
{
    if (onAccepted) {
        onAccepted(shownDeviceId());
    }
}

void SetupPosCtrl::forwardHomePresetSet()
{
    if (onHomePresetSet) {
        PumpDeviceSettingsView& view = pumpDetailCtrl.pumpList().devices().settings().view();
        onHomePresetSet(shownDeviceId(), view.getSelectedPreset(), view.getHomePresetTimeout());
    }
}
