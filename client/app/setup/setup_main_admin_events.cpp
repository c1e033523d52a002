// The setup-mode controller's reactions to server events, and the system events not yet closed by an
// operator (shown on the main monitor bar, closed through a question).
#include "client/app/setup/setup_main_admin.h"

#include "client/app/setup/setup_menu_ctrl.h"
#include "client/mainwindow/bar/monitor_bar_view.h"
#include "client/widgets/dialogs/custom_message_box.h"
#include "common/base/streams/memory_stream.h"
#include "common/base/threads/thread_locks.h"
#include "common/macros/signals/signal_viewer.h"
#include "common/model/analytics/images/database_image.h"
#include "common/model/analytics/profiles/profile_list.h"
#include "common/model/analytics/settings/process_settings.h"
#include "common/model/calendar/profile_calendar.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/intercom/intercom_settings.h"
#include "common/server_link/http/http_request_payload.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_dispatch.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/system/datetime/date_time.h"

#include <QMessageBox>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using vms_common::kova_core_client::SignalViewer;
using vms_common::kova_core_client::TKovaServer;

namespace {

enum class SetupEventKind { None, NotClosed, NoRecording, NoStoragePath };

SetupEventKind setupEventKind(const vms_common::kova_core::TSignal& signal)
{
    if (signal.text == "VexorNotClosedGracefully") {
        return SetupEventKind::NotClosed;
    }
    if (signal.text == "Storage") {
        const std::string value = signal.getValue();
        if (value == "NoRecording") {
            return SetupEventKind::NoRecording;
        }
        if (value == "Storage path does not exist!") {
            return SetupEventKind::NoStoragePath;
        }
    }
    return SetupEventKind::None;
}

bool setupSameEvent(const vms_common::kova_core::TSignal& a, const vms_common::kova_core::TSignal& b)
{
    return a.text == b.text && a.getValue() == b.getValue() && a.getServerIdText() == b.getServerIdText();
}

std::string setupTr(const char* text)
{
    return QObject::tr(text).toStdString();
}

// The size of the still images the pump dialog asks for.
constexpr int32_t kSetupAdminPumpImageWidth = 180;
constexpr int32_t kSetupAdminPumpImageHeight = 145;
// The size of the preview picture the profiles page asks for (its perspective and region editors).
constexpr int32_t kSetupAdminProfilesImageWidth = 381;
constexpr int32_t kSetupAdminProfilesImageHeight = 215;

// The still images of a device that a page asked for, sorted by the size each page asks for, in list order;
// the caller holds the device list's lock, the images' own read lock is taken here. Copies, so that the
// pages decode them after every lock is left.
void setupAdminCopyPageImages(const vms_common::kova_core::TDatabaseImageList& images, bool forPumps, bool forProfiles,
                              std::vector<std::unique_ptr<vms_common::kova_core::TDatabaseImage>>& pumps,
                              std::vector<std::string>& profiles)
{
    const kova::TReadLocker reader(*images.lock);
    for (int i = 0; i < images.Count(); ++i) {
        const vms_common::kova_core::TDatabaseImage* image = images[static_cast<size_t>(i)];
        if (image == nullptr) {
            continue;
        }
        if (forPumps && image->width == kSetupAdminPumpImageWidth && image->height == kSetupAdminPumpImageHeight) {
            pumps.push_back(std::make_unique<vms_common::kova_core::TDatabaseImage>(*image));
        } else if (forProfiles && image->width == kSetupAdminProfilesImageWidth &&
                   image->height == kSetupAdminProfilesImageHeight) {
            const TRyxMemoryStream& jpeg = image->jpegData();
            profiles.emplace_back(jpeg.memory(), static_cast<size_t>(jpeg.size()));
        }
    }
}

}  // namespace

// ---- Server events

int TCtrlMainAdmin::deviceListChanged()
{
    loadDeviceLists();
    return 1;
}

int TCtrlMainAdmin::profileListChanged()
{
    if (!currentServer_ || !currentServer_->Lists().profiles) {
        return 1;
    }
    // The shared reference keeps the list alive; each page takes the list's read lock itself while it reads.
    // Holding it here as well would make those locks recursive, and the list's lock is not: a server thread
    // waiting to write between the two would stop the UI thread for good.
    const std::shared_ptr<vms_common::kova_core::TProfileList> profiles = currentServer_->Lists().profiles;
    if (profiles_) {
        profiles_->setProfileList(profiles);
    }
    if (blink_) {
        blink_->setProfileList(profiles);
    }
    if (serverMacros_) {
        serverMacros_->setProfileList(profiles);
    }
    if (blink_) {
        blink_->refreshCalendar();
    }
    if (profiles_) {
        profiles_->setDeviceList(currentServer_->Lists().devices.get());
    }
    return 1;
}

int TCtrlMainAdmin::macroListChanged()
{
    if (!currentServer_ || !serverMacros_) {
        return 1;
    }
    TKovaServer* holder = servers ? servers->macroServerOf(currentServer_) : nullptr;
    if (!holder) {
        serverMacros_->setMacroList(nullptr, 0, nullptr);
        return 1;
    }
    kova::TReadLocker reader(*holder->Lists().macros->lock);
    if (isMacroTab()) {
        serverMacros_->setMacroList(holder, holder->ServerId(), holder->Lists().macros.get());
    }
    return 1;
}

void TCtrlMainAdmin::macroChanged(int macroId)
{
    if (currentServer_ && serverMacros_ && isMacroTab()) {
        serverMacros_->updateMacro(macroId);
    }
}

void TCtrlMainAdmin::calendarChanged()
{
    if (currentServer_ && blink_) {
        blink_->setCalendarText(currentServer_->Lists().calendar->getCalendarIniText());
    }
}

void TCtrlMainAdmin::activeProfileChanged(int profileId)
{
    if (!currentServer_) {
        return;
    }
    if (blink_) {
        blink_->setActiveProfile(profileId);
    }
    if (profiles_) {
        profiles_->setActiveProfile(profileId);
    }
}

void TCtrlMainAdmin::statisticsReceived(TKovaServer* server)
{
    if (server && statistics_ && currentTab() == "Statistics") {
        statistics_->showStatistics(*server);
    }
}

void TCtrlMainAdmin::deviceProcessesChanged(int deviceId)
{
    if (!currentServer_) {
        return;
    }
    vms_common::kova_core_client::TDeviceSettingsList& devices = *currentServer_->Lists().devices;
    bool found = false;
    // The pump dialog's preset images and the profiles page's preview pictures, copied under the locks and
    // decoded by the pages after both are left.
    std::vector<std::unique_ptr<vms_common::kova_core::TDatabaseImage>> pumpImages;
    std::vector<std::string> profileImages;
    devices.lock();
    try {
        const vms_common::kova_core::TDeviceSettings* device = devices.findById(deviceId);
        found = device != nullptr;
        if (found && (pos_ || profiles_)) {
            setupAdminCopyPageImages(*device->images, pos_ != nullptr, profiles_ != nullptr, pumpImages, profileImages);
        }
        if (found && devices_) {
            devices_->processesChanged(deviceId);
        }
    } catch (...) {
        devices.unlock();
        throw;
    }
    devices.unlock();
    // The views read the list under its lock: told only once it is released.
    if (found) {
        devices.notifyViews();
    }
    for (const std::unique_ptr<vms_common::kova_core::TDatabaseImage>& image : pumpImages) {
        if (pos_) {
            pos_->addPumpProcessItem(deviceId, *image);
        }
    }
    for (const std::string& jpeg : profileImages) {
        if (profiles_) {
            profiles_->showPreviewImage(deviceId, jpeg);
        }
    }
}

int TCtrlMainAdmin::processSettingsRequested(int deviceId)
{
    if (!currentServer_) {
        return 0;
    }
    vms_common::kova_core_client::TDeviceSettingsList& devices = *currentServer_->Lists().devices;
    devices.lockShared();
    if (pos_ && pos_->processRequestEnabled()) {
        requestPosProcess(deviceId, pos_->selectedPreset(), kSetupAdminPumpImageWidth, kSetupAdminPumpImageHeight);
    }
    devices.unlockShared();
    return devices_ ? devices_->processSettingsAnswer(deviceId) : 0;
}

void TCtrlMainAdmin::serverDeviceStateChanged()
{
    if (currentServer_ && devices_) {
        devices_->setServerState(currentServer_);
    }
}

void TCtrlMainAdmin::devicesChanged()
{
    if (devices_) {
        devices_->refresh();
    }
}

int TCtrlMainAdmin::pumpsChanged()
{
    if (!currentServer_) {
        return 0;
    }
    if (pos_) {
        pos_->reloadPumps(currentServer_);
    }
    return 1;
}

int TCtrlMainAdmin::pumpDevicesChanged()
{
    if (!currentServer_) {
        return 0;
    }
    if (pos_) {
        pos_->reloadPumpDevices(currentServer_);
    }
    return 1;
}

void TCtrlMainAdmin::posStateChanged(int state)
{
    if (currentServer_ && pos_) {
        pos_->setPosState(state);
    }
}

void TCtrlMainAdmin::profilesTabChanged()
{
    if (profiles_ && currentTab() == "Profiles") {
        profiles_->reloadView();
    }
}

void TCtrlMainAdmin::serverStatusTextChanged()
{
    if (currentServer_ && servers && currentTab() == kServers) {
        servers->setStatusText(currentServer_->Lists().GetSystemStatusText());
    }
}

int TCtrlMainAdmin::intercomsChanged(TKovaServer* server)
{
    if (server == currentServer_ && currentServer_ && devices_) {
        {
            kova::TReadLocker reader(*currentServer_->Lists().intercoms->lock);
            devices_->setIntercoms(currentServer_->Lists().intercoms.get());
        }
        devices_->refresh();
    }
    return 1;
}

void TCtrlMainAdmin::serverNotification(TKovaServer* server,
                                        const std::shared_ptr<vms_common::network::HttpRequestPayload>& notification)
{
    if (!notification) {
        return;
    }
    // The server object first keeps what it handles itself: a device's privacy mask settings. The path is
    // read from the notification's read position, after its "server" segment.
    if (server != nullptr) {
        server->Dispatch().ApplyPrivacyMaskSettings(*notification);
    }
    macroRequestAnswered(server, *notification);
    if (!devices_ || server != currentServer_ || currentTab() != "Devices") {
        return;
    }
    const uint64_t at = notification->readIndex();
    const bool devicesPath = notification->nextPathSegment() == "devices";
    notification->setReadIndex(at);
    if (devicesPath) {
        devices_->serverNotification(notification);
    }
}

void TCtrlMainAdmin::macroRequestAnswered(TKovaServer* server, vms_common::network::HttpRequestPayload& reply)
{
    using vms_common::network::HttpMessage;
    if (!serverMacros_ || server == nullptr || server != currentServer_) {
        return;
    }
    const uint64_t at = reply.readIndex();
    const bool macrosPath = reply.nextPathSegment() == "macros";
    reply.setReadIndex(at);
    if (!macrosPath) {
        return;
    }
    const char* method = "GET";
    switch (reply.method) {
    case HttpMessage::Put:
        method = "PUT";
        break;
    case HttpMessage::Post:
        method = "POST";
        break;
    case HttpMessage::Delete:
        method = "DELETE";
        break;
    default:
        break;
    }
    // A reply without a status was taken by the server, as every reply was before servers sent one.
    const int status = reply.status != 0 ? reply.status : 200;
    serverMacros_->requestAnswered(method, "/" + reply.pathText(), status);
}

void TCtrlMainAdmin::devicePreviewEvent(void* viewer, int64_t first, int64_t second)
{
    if (devices_) {
        devices_->devicePreviewEvent(viewer, first, second);
    }
}

void TCtrlMainAdmin::profileProcessSettingsReceived(
    TKovaServer* server, const std::shared_ptr<vms_common::kova_core::TProcessSettings>& settings)
{
    if (!profiles_ || server != currentServer_ || currentTab() != "Profiles") {
        return;
    }
    // The page takes only the settings of its current device in its selected profile; a reply that could not
    // be read (no settings) answers its request as a failure.
    if (!settings) {
        profiles_->processSettingsUnreadable();
        return;
    }
    profiles_->takeProcessSettings(settings);
    profiles_->reloadView();
}

// ---- Unhandled system events

void TCtrlMainAdmin::signalReceived(const vms_common::kova_core::TSignal& signal)
{
    if (setupEventKind(signal) == SetupEventKind::None) {
        return;
    }
    if (signal.handled) {
        const size_t before = unhandledEvents_.size();
        unhandledEvents_.erase(
            std::remove_if(unhandledEvents_.begin(), unhandledEvents_.end(),
                           [&](const std::unique_ptr<SignalViewer>& entry) { return setupSameEvent(*entry, signal); }),
            unhandledEvents_.end());
        if (unhandledEvents_.size() != before && monitorBar) {
            monitorBar->setAlarm(unhandledEvents_.empty() ? nullptr : unhandledEvents_.back().get());
        }
        return;
    }
    for (const std::unique_ptr<SignalViewer>& entry : unhandledEvents_) {
        if (setupSameEvent(*entry, signal)) {
            return;
        }
    }
    auto entry = std::make_unique<SignalViewer>();
    static_cast<vms_common::kova_core::TSignal&>(*entry) = signal;
    unhandledEvents_.push_back(std::move(entry));
    if (monitorBar) {
        monitorBar->setAlarm(unhandledEvents_.back().get());
    }
}

void TCtrlMainAdmin::showSystemEvent(SignalViewer* event)
{
    if (event == nullptr) {
        return;
    }
    const SetupEventKind kind = setupEventKind(*event);
    if (kind == SetupEventKind::None) {
        return;
    }
    vms_common::kova_core_client::TKovaServerList* list = serverList();
    std::string serverName;
    if (list) {
        kova::TReadLocker reader(*list->lock);
        if (TKovaServer* server = list->FindById(event->getServerId())) {
            serverName = server->GetDescription();
        }
    }
    std::string text;
    QMessageBox::Icon icon = QMessageBox::Warning;
    switch (kind) {
    case SetupEventKind::NotClosed:
        text = setupTr("Vexor was not closed gracefully") + " \n\n" + setupTr("Server name") + ": \t" + serverName +
               " \n" + setupTr("Date and time") + ": \t" + event->getValue() + " \n\n" +
               setupTr("Do you wish to close this event?") + " ";
        break;
    case SetupEventKind::NoRecording: {
        // Whole hours since the signal was raised: its value names no time.
        const double now = nowUtc ? nowUtc() : kova::TDateTime::nowUtc().value();
        const long long hours = static_cast<long long>(std::floor(std::fabs(now - event->timestamp) * 24.0));
        text = setupTr("Server has not recorded") + " \n\n" + setupTr("Server name") + ": \t" + serverName + " \n" +
               setupTr("No recording") + ": \t" + std::to_string(hours) + " " + setupTr("hours") + " \n\n" +
               setupTr("Do you wish to close this event?") + " ";
        break;
    }
    case SetupEventKind::NoStoragePath:
        icon = QMessageBox::Critical;
        text = setupTr("Storage path does not exist!") + "\n\n" +
               setupTr("The server is unable to record any data and requires immediate maintenance!") + "\n\n" +
               setupTr("Server name") + ": " + serverName + "\n\n" + setupTr("Do you wish to close this event?");
        break;
    case SetupEventKind::None:
        return;
    }
    // Kept as a copy: the entry may go while the question is open (a handled signal from another client).
    const SignalViewer question(*event);
    QCustomMessageBox box(icon, QString(), QString::fromStdString(text), QMessageBox::Yes | QMessageBox::No, nullptr,
                          Qt::FramelessWindowHint);
    // The server's description is outside text: shown as it is, never as rich text.
    box.messageBox()->setTextFormat(Qt::PlainText);
    if (box.exec() != QMessageBox::Yes) {
        return;
    }
    list = serverList();
    if (!list) {
        return;
    }
    kova::TReadLocker reader(*list->lock);
    if (TKovaServer* server = list->FindById(question.getServerId())) {
        vms_common::kova_core::TSignal handled(question);
        server->Commands().SendSignal(handled);
    }
}
