// What the setup pages send to the setup mode's current server.
#include "client/app/setup/setup_server_requests.h"

#include "client/app/setup/setup_main_admin.h"
#include "client/widgets/dialogs/custom_message_box.h"
#include "common/model/analytics/profiles/profile_list.h"
#include "common/model/functions/peer_text_cipher.h"
#include "common/model/server/kova_settings.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/logger/logger.h"

#include <QDesktopServices>
#include <QUrl>

#include <cstdio>
#include <optional>

using vms_common::network::TNVPacket;

namespace {

// Passes the four bytes of the value as they lie in memory.
void setupServerAddInt(TNVPacket& packet, uint32_t id, int32_t value)
{
    packet.addField(id, &value, 4, vms_common::network::NVKind::Field);
}

// The flag is turned into exactly 1 or 0 in a byte of its own, so the field does not depend on how
// a bool is stored.
void setupServerAddBool(TNVPacket& packet, uint32_t id, bool value)
{
    const uint8_t byte = value ? 1 : 0;
    packet.addField(id, &byte, 1, vms_common::network::NVKind::Field);
}

}  // namespace

// Only the path depends on the type: 1 and 24 share one, and a code without a case, such as 7,
// keeps the root page with its trailing slash, while 2 gets the root without it.
std::string deviceWebPageUrl(const std::string& serverHost, int port, int type)
{
    const char* format = "http://%s:%d/";
    switch (type) {
    case 1:
    case 24:
        format = "http://%s:%d/cgi-bin/videoconfiguration.cgi";
        break;
    case 2:
        format = "http://%s:%d";
        break;
    case 4:
        format = "http://%s:%d/operator/basic.shtml";
        break;
    case 5:
        format = "http://%s:%d/Settings.html";
        break;
    case 6:
        format = "http://%s:%d/admin/index.html";
        break;
    case 38:
        format = "http://%s:%d/home/l4/admin_top2.html";
        break;
    default:
        break;
    }
    // The call with a null buffer only measures: for a host of 3 characters, port 51412 and type 2
    // it answers 7 + 3 + 1 + 5 = 16, without the terminator. A negative answer means a formatting
    // error and leaves the text empty.
    const int size = std::snprintf(nullptr, 0, format, serverHost.c_str(), port);
    std::string url(static_cast<size_t>(size > 0 ? size : 0), '\0');
    if (size > 0) {
        // The extra byte is room for the terminator, which lands on the string's own; without it
        // the last character would be cut off.
        std::snprintf(url.data(), url.size() + 1, format, serverHost.c_str(), port);
    }
    return url;
}

SetupServerRequests::SetupServerRequests(TCtrlMainAdmin& admin) : admin_(admin)
{
}

vms_common::kova_core_client::TKovaServer* SetupServerRequests::currentServer() const
{
    return admin_.currentServer();
}

void SetupServerRequests::setServerNotice(bool value)
{
    if (!currentServer()) {
        return;
    }
    TNVPacket notice(kSetupNotice);
    setupServerAddBool(notice, 0x40110002, value);
    currentServer()->Connection().SendPacket(&notice);
}

// True means the packet was handed to the connection, not that the server accepted it. The methods
// here pass packets from their own stack, so the pointer is good only until this returns.
bool SetupServerRequests::sendToServer(TNVPacket* packet)
{
    if (!currentServer()) {
        return false;
    }
    currentServer()->Connection().SendPacket(packet);
    return true;
}

bool SetupServerRequests::isCurrentDeviceExporting(int deviceId)
{
    // The controller's isDeviceExporting is a callback that may be empty, so it is tested before
    // it is called.
    if (!currentServer() || !admin_.isDeviceExporting) {
        return false;
    }
    return admin_.isDeviceExporting(currentServer()->ServerId(), deviceId);
}

void SetupServerRequests::sendServerCommand()
{
    // The packet has no fields; its id is the whole message.
    TNVPacket command(0x401100EF);
    sendToServer(&command);
}

bool SetupServerRequests::serverSettingsSaved(vms_common::kova_core::TKovaSettings* settings)
{
    bool sent = false;
    if (settings) {
        // The edited values travel as the settings' value text, enciphered with the site key set; a value the
        // text cannot carry, or no site key, sends nothing.
        const std::string valueText = settings->toValueText();
        // Empty text is sorted out before enciphering, so the failure below has two distinct
        // causes, and the same test picks the message to log.
        const std::optional<std::string> sealed =
            valueText.empty() ? std::nullopt : crypto::encrypt(valueText, crypto::KeySet::site);
        if (!sealed) {
            vms_common::logger::Logger::instance().errorf("Server settings not sent: %s",
                                                          valueText.empty() ? "a value the settings text cannot carry"
                                                                            : "no site key");
        } else {
            TNVPacket packet(0x401100DC);
            vms_common::network::NVPacketTextWriter(packet).write(*sealed);
            sent = sendToServer(&packet);
        }
    }
    // Runs whether or not the settings went out, even for null settings, so the system tab's
    // restore list is refreshed on each call.
    if (admin_.pages().get<ICtrlSystemTab>()) {
        admin_.pages().get<ICtrlSystemTab>()->setRestoreServerList(admin_.serverList());
    }
    return sent;
}

void SetupServerRequests::openDeviceWebPage(const std::string& host, int port, int type)
{
    if (!currentServer()) {
        return;
    }
    // The command and the proxy request go out before the browser opens, because the page is
    // reached through the proxy. The host and port arguments are used for the proxy request only;
    // the opened address has the recording server's host and kProxyPort, and the type picks its
    // path.
    currentServer()->Commands().SendCommand(0x400300EB);
    currentServer()->Commands().RequestProxyConnection(host, port);
    QDesktopServices::openUrl(
        QUrl(QString::fromStdString(deviceWebPageUrl(currentServer()->Host(), kProxyPort, type)), QUrl::StrictMode));
}
// The position is an index in the server's profile list and means nothing to the server itself, so
// it is turned into a profile id before sending.
void SetupServerRequests::activateProfile(int position)
{
    if (!currentServer()) {
        return;
    }
    int32_t profileId = 0;
    // The shared pointer keeps the list alive during the lookup, and the read lock is held for
    // that lookup only, not while sending. Without a list the id stays 0.
    if (const std::shared_ptr<vms_common::kova_core::TProfileList> profiles = currentServer()->Lists().profiles) {
        kova::TReadLocker reader(*profiles->lock);
        profileId = profiles->profileIdAt(position);
    }
    TNVPacket packet(0x401100DA);
    setupServerAddInt(packet, 0x40010009, profileId);
    sendToServer(&packet);
}

void SetupServerRequests::requestProcessSettings(int profileId, int deviceId)
{
    vms_common::logger::Logger::instance().debugf("%s Requesting process settings for profile %d, device %d",
                                                  "requestDeviceProfileSettings", profileId, deviceId);
    TNVPacket packet(0x400300D6);
    setupServerAddInt(packet, 0x40010009, profileId);
    // The same field id names the device in the device settings and POS requests below.
    setupServerAddInt(packet, 0x110003, deviceId);
    sendToServer(&packet);
}

void SetupServerRequests::homePresetChanged(int deviceId, int homePreset, int homePresetTimeout)
{
    // Preset 0 with timeout 30 is refused; preset 0 with timeout 0, or preset 3 with timeout 0,
    // passes. The test comes before the one for a server, so the operator is told even when none
    // is current.
    if (homePreset <= 0 && homePresetTimeout > 0) {
        QCustomMessageBox box(QMessageBox::Warning, QString(), QObject::tr("No Preset Selected"), QMessageBox::Ok,
                              nullptr, Qt::FramelessWindowHint);
        box.exec();
        return;
    }
    if (!currentServer()) {
        return;
    }
    // One line per setting: preset 3 with timeout 30 gives "name=HomePresetTimeout;value=30" and
    // then "name=HomePreset;value=3", each ended by a newline.
    const std::string text = "name=HomePresetTimeout;value=" + std::to_string(homePresetTimeout) + "\n" +
                             "name=HomePreset;value=" + std::to_string(homePreset) + "\n";
    sendDeviceSettingsText(deviceId, text);
}

void SetupServerRequests::sendDeviceSettingsText(int deviceId, const std::string& text)
{
    if (text.empty()) {
        return;
    }
    // Enciphered with the site key set; without one nothing is sent ("no site key" is logged).
    const std::string enciphered = vms_common::kova_core::encipherForPeer(text, "sendDeviceSettingsText");
    // Empty input has already returned above, so an empty result here means that enciphering
    // failed.
    if (enciphered.empty()) {
        return;
    }
    TNVPacket settings(0x401100CA);
    setupServerAddInt(settings, 0x110003, deviceId);
    vms_common::network::NVPacketTextWriter(settings).write(enciphered);
    setupServerAddInt(settings, 0x40110005, 1);
    sendToServer(&settings);
    // A second packet without fields follows the settings; it must stay behind them, since it
    // refers to nothing by itself.
    TNVPacket apply(0x401100CC);
    sendToServer(&apply);
}

void SetupServerRequests::requestPosProcess(int deviceId, int preset, int type, int subType)
{
    TNVPacket packet(0x400300E6);
    setupServerAddInt(packet, 0x110003, deviceId);
    setupServerAddInt(packet, 0x40010029, preset);
    setupServerAddInt(packet, 0x401100F2, type);
    setupServerAddInt(packet, 0x401100F3, subType);
    sendToServer(&packet);
}
