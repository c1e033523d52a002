// The link of a decoder station's or another client's monitor: made on the first send, logged in as the
// operator of this client, and what it receives.
#include "client/monitors/monitor_peer_link.h"
#include "client/monitors/kova_monitor.h"
#include "client/monitors/monitor_messages.h"
#include "client/viewer/layouts/layout.h"
#include "common/base/ini/ini_file.h"
#include "common/http/login/http_current_login.h"
#include "common/model/functions/peer_text_cipher.h"
#include "common/network/client/nv_message_client.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/crypto/crypto_wipe.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"
#include "common/system/messages/message_poster.h"

#include <QCoreApplication>

#include <memory>
#include <string>
#include <utility>

namespace {

constexpr int32_t kLinkDecoderPort = 51410;
constexpr int32_t kLinkClientPort = 51413;
// The connection types a decoder station and a client's command API expect.
constexpr int32_t kLinkDecoderConnectionType = 4;
constexpr int32_t kLinkClientConnectionType = 3;
// Messages to the UI thread.
constexpr int kLinkRemoteLayoutCode = 51;
constexpr int kLinkRemoteStateCode = 52;
constexpr int kLinkConnectionCode = 83;

// The name of the first section of an ini text ("" when it has none).
std::string monitorLinkFirstSection(const std::string& text)
{
    const size_t open = text.find('[');
    const size_t close = open == std::string::npos ? std::string::npos : text.find(']', open + 1);
    if (close == std::string::npos || text.find('\n', open) < close) {
        return std::string();
    }
    return text.substr(open + 1, close - open - 1);
}

}  // namespace

MonitorPeerLink::MonitorPeerLink(TKovaMonitor& monitor) : monitor_(monitor)
{
}

MonitorPeerLink::~MonitorPeerLink()
{
    if (link_) {
        link_->stop();
        link_.reset();
    }
}

void MonitorPeerLink::postToUi(int code)
{
    postMessage(code, reinterpret_cast<uint64_t>(&monitor_), 0);
}

bool MonitorPeerLink::isConnected() const
{
    return link_ && link_->isConnected();
}

void MonitorPeerLink::CreateMessageClientIfNeeded()
{
    if (!link_) {
        // TLS whatever the environment says: the operator's hashed password goes over this link, so the
        // peer's chain and host name are verified before it leaves.
        link_ = std::make_unique<vms_common::network::NVMessageClient>(false, true);
        link_->setName("TKovaMonitor");
        link_->connectionStateHandler = [this](bool up) {
            vms_common::logger::guardedCall("MonitorPeerLink::onLinkState", [&] { onLinkState(up); });
        };
        link_->packetHandler = [this](vms_common::network::TNVPacket* packet) {
            vms_common::logger::guardedCall("MonitorPeerLink::ReceiveCommandPacket",
                                            [&] { ReceiveCommandPacket(packet); });
        };
        link_->networkErrorHandler = [this](int code) {
            vms_common::logger::guardedCall("MonitorPeerLink::onLinkError", [&] { onLinkError(code); });
        };
        std::string userName;
        std::string hashed;
        CurrentLogin::instance().update([&](CurrentLogin::Record& record) {
            userName = record.userName;
            std::string password = crypto::decrypt(record.credential);
            hashed = crypto::hashPassword(password);
            crypto::wipe(password);
        });
        link_->setCredentials(userName, hashed);
        crypto::wipe(hashed);
        // A client's command API answers the authentication alone; a decoder station logs in by type 4.
        link_->setLoginSteps(vms_common::network::NVMessageClient::Authentication);
    }
    const int32_t kindPort = monitor_.kind() == ILayoutMonitorView::kRemoteClient ? kLinkClientPort : kLinkDecoderPort;
    link_->setPort(linkPort_ != 0 ? linkPort_ : kindPort);
}

bool MonitorPeerLink::send(vms_common::network::TNVPacket& packet)
{
    CreateMessageClientIfNeeded();
    if (monitor_.kind() == ILayoutMonitorView::kRemoteClient) {
        link_->setConnectionType(kLinkClientConnectionType);
    } else if (monitor_.kind() == ILayoutMonitorView::kDecoder) {
        link_->setConnectionType(kLinkDecoderConnectionType);
    }
    const std::string name = monitor_.name();
    const std::string address = monitor_.address();
    link_->setHost(address, "");
    // From inside the link's own packet handler a connect would wait on the thread that runs it.
    if (!inPacketHandler_) {
        link_->connect(vms_common::network::NVMessageClient::NoWait);
    }
    const bool sent = link_->send(packet);
    vms_common::logger::Logger::instance().debugf(sent ? "TKovaMonitor '%s' at '%s' sent 0x%08X"
                                                       : "TKovaMonitor '%s' at '%s' send of 0x%08X failed",
                                                  name.c_str(), address.c_str(), packet.commandId());
    return sent;
}

void MonitorPeerLink::disconnectLink()
{
    if (link_) {
        link_->disconnect(true);
    }
}

void MonitorPeerLink::requestRemoteInfo()
{
    // A monitor read from its section takes its kind before its name and address: a request then would ask
    // for no monitor, wait in the link and reach the peer once the address is known, which refuses it. The
    // monitors controller asks every such monitor once the text is read, and a link asks again whenever the
    // peer tells a user is logged in.
    const std::string name = monitor_.name();
    if (name.empty() || monitor_.address().empty()) {
        return;
    }
    vms_common::network::TNVPacket packet(0);
    monitor_messages::writeNamedRequest(packet, monitor_messages::kCmdMonitorInformationRequest, name);
    send(packet);
}

void MonitorPeerLink::requestRemoteLayout()
{
    if (monitor_.kind() != ILayoutMonitorView::kRemoteClient) {
        return;
    }
    vms_common::network::TNVPacket packet(0);
    monitor_messages::writeNamedRequest(packet, monitor_messages::kCmdLayoutStateRequest, monitor_.name());
    send(packet);
}

void MonitorPeerLink::onLinkState(bool up)
{
    // A decoder station that went away stays away until the next send.
    if (!up && monitor_.kind() == ILayoutMonitorView::kDecoder && link_) {
        link_->disconnect(false);
    }
    if (monitor_.notifyEnabled()) {
        postMessage(kLinkConnectionCode, 0, 0);
    }
}

void MonitorPeerLink::onLinkError(int code)
{
    vms_common::logger::Logger::instance().debugf("TKovaMonitor link error %d", code);
    if (monitor_.kind() == ILayoutMonitorView::kDecoder && link_) {
        link_->disconnect(false);
    }
    postToUi(kLinkRemoteStateCode);
}

void MonitorPeerLink::setPacketHandler(std::function<void(const vms_common::network::TNVPacket* packet)> handler)
{
    std::lock_guard<std::recursive_mutex> lock(handlerMutex_);
    packetHandler_ = std::move(handler);
}

void MonitorPeerLink::ReceiveCommandPacket(const vms_common::network::TNVPacket* packet)
{
    if (packet == nullptr) {
        return;
    }
    inPacketHandler_ = true;
    const std::string name = monitor_.name();
    const std::string address = monitor_.address();
    auto& log = vms_common::logger::Logger::instance();
    log.debugf("TKovaMonitor '%s' at '%s' received 0x%08X", name.c_str(), address.c_str(), packet->commandId());
    switch (packet->commandId()) {
    case monitor_messages::kCmdUserLoggedIn:
        if (monitor_.kind() == ILayoutMonitorView::kRemoteClient) {
            ready_ = true;
            requestRemoteInfo();
        }
        break;
    case monitor_messages::kCmdUserLoggedOut: {
        ready_ = false;
        monitor_.setSize(0, 0);
        {
            // The size stays 0 until the peer describes its monitor again: the UI thread's applyRemoteInfo,
            // which the post below brings, must not take the last description's size back.
            kova::TMutexLocker lock(remoteMutex_);
            remote_.width = 0;
            remote_.height = 0;
        }
        postToUi(kLinkRemoteStateCode);
        break;
    }
    case monitor_messages::kCmdRemoteActiveLayout: {
        const std::optional<monitor_messages::RemoteActiveLayout> active =
            monitor_messages::readRemoteActiveLayout(*packet);
        bool mine = false;
        {
            kova::TMutexLocker lock(remoteMutex_);
            remote_.layoutText = "-";
            if (active && active->monitorName == name) {
                remote_.layoutText = active->layoutText;
                mine = true;
            }
        }
        if (mine) {
            postToUi(kLinkRemoteLayoutCode);
            vms_common::logger::Logger::instance().debugf("%s remote active layout '%s' received",
                                                          "ReceiveCommandPacket", active->layoutText.c_str());
        }
        break;
    }
    case monitor_messages::kCmdMonitorInformation: {
        const std::optional<monitor_messages::MonitorInformation> info =
            monitor_messages::readMonitorInformation(*packet);
        if (!info) {
            break;
        }
        RemoteInformation record;
        record.name = info->name;
        record.screenIndex = info->screenIndex;
        record.width = info->width;
        record.height = info->height;
        record.remoteStatus = info->remoteStatus;
        record.layoutText = info->layoutText.value_or("-");
        const std::vector<vms_common::network::NVItem>& items = packet->items();
        if (items[4].id == monitor_messages::kFieldCountedText) {
            // A text that carries the enciphered prefix but does not decipher is never taken as plain.
            record.layoutText =
                vms_common::kova_core::decipherFromPeer(record.layoutText, "monitor information").value_or("-");
        }
        storeRemoteInformation(record);
        postToUi(kLinkRemoteLayoutCode);
        postToUi(kLinkRemoteStateCode);
        break;
    }
    case monitor_messages::kCmdLayoutState: {
        // What the peer's monitor shows now, by the name of the layout its text describes (which also tells
        // that the text deciphers here), never by the text itself. The command id alone: nothing to describe.
        const std::optional<monitor_messages::LayoutState> state =
            packet->items().empty() ? std::nullopt : monitor_messages::readLayoutState(*packet);
        std::string layout = "<none>";
        if (state) {
            const std::optional<std::string> text =
                vms_common::kova_core::decipherFromPeer(state->layoutText, "layout state");
            layout = text ? monitorLinkFirstSection(*text) : "<not deciphered>";
        }
        log.debugf("TKovaMonitor '%s' at '%s' layout state of '%s': layout '%s'", name.c_str(), address.c_str(),
                   state ? state->monitorName.c_str() : "", layout.c_str());
        break;
    }
    case monitor_messages::kCmdReplyText: {
        // The peer refused a request ("Error: No videowall", "Error: No userlogin"...): the views show the
        // monitor's mark again, as the peer's answer changed what is known of it.
        const std::string text = monitor_messages::readFirstText(*packet).value_or("");
        log.debugf("TKovaMonitor '%s' at '%s' answered '%s'", name.c_str(), address.c_str(), text.c_str());
        postToUi(kLinkRemoteStateCode);
        break;
    }
    default:
        break;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(handlerMutex_);
        // A copy: the handler may replace itself while it runs.
        const auto handler = packetHandler_;
        if (handler) {
            handler(packet);
        }
    }
    inPacketHandler_ = false;
}

bool MonitorPeerLink::writeMonitorInfo(vms_common::network::TNVPacket& packet, int32_t remoteStatus) const
{
    monitor_messages::MonitorInformation info;
    info.name = monitor_.name();
    info.screenIndex = monitor_.screenIndex();
    info.width = monitor_.width();
    info.height = monitor_.height();
    info.remoteStatus = remoteStatus;
    if (TLayout* layout = monitor_.layout()) {
        auto ini = std::make_shared<kova::TIniFile>(nullptr, false);
        layout->saveToIni(ini);
        const std::string text =
            vms_common::kova_core::encipherForPeer(ini->getText(), "MonitorPeerLink::writeMonitorInfo");
        if (text.empty()) {
            return false;
        }
        info.layoutText = text;
    }
    monitor_messages::writeMonitorInformation(packet, info);
    return true;
}

std::string MonitorPeerLink::caption() const
{
    const std::string head = monitor_.address() + "\n" + monitor_.name();
    if (!ready_) {
        return head + "\n" + QCoreApplication::translate("TKovaMonitor", "Connection lost").toStdString();
    }
    if (TLayout* layout = monitor_.layout()) {
        return head + "\n" + layout->sectionName;
    }
    return head;
}

std::string MonitorPeerLink::errorMark()
{
    if (monitor_.kind() == ILayoutMonitorView::kRemoteClient &&
        (!ready_ || (monitor_.width() == 0 && monitor_.height() == 0))) {
        remoteStatus_ = -2;
    }
    return remoteStatus_ != 0 ? "!" : "";
}

bool MonitorPeerLink::applyRemoteInfo()
{
    const std::string name = monitor_.name();
    kova::TMutexLocker lock(remoteMutex_);
    if (!receivedRemote_ || remote_.name != name) {
        return false;
    }
    monitor_.setScreenIndex(remote_.screenIndex);
    monitor_.setSize(remote_.width, remote_.height);
    remoteStatus_ = remote_.remoteStatus;
    return true;
}

void MonitorPeerLink::storeRemoteInformation(const RemoteInformation& information)
{
    kova::TMutexLocker lock(remoteMutex_);
    remote_ = information;
    receivedRemote_ = true;
}

std::string MonitorPeerLink::remoteLayoutText() const
{
    kova::TMutexLocker lock(remoteMutex_);
    return remote_.layoutText;
}

void MonitorPeerLink::refreshRemote()
{
    if (monitor_.kind() == ILayoutMonitorView::kRemoteClient) {
        requestRemoteInfo();
    }
}

void MonitorPeerLink::nameChanged()
{
    if (monitor_.kind() == ILayoutMonitorView::kRemoteClient && link_) {
        monitor_.setSize(0, 0);
        ready_ = false;
        link_->disconnect(true);
        link_->connect(vms_common::network::NVMessageClient::NoWait);
    }
}

void MonitorPeerLink::addressChanging()
{
    ready_ = false;
    monitor_.setSize(0, 0);
    if (link_) {
        link_->disconnect(true);
    }
}

void MonitorPeerLink::addressChanged()
{
    if (link_ && !link_->isConnected()) {
        link_->setHost(monitor_.address(), "");
        link_->connect(vms_common::network::NVMessageClient::NoWait);
    }
}
