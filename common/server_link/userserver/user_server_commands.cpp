// What travels over the user-server connection once it is logged in: the user texts pushed by the
// server, the other commands it sends, and every command the client sends.
#include <shared_mutex>

#include "common/macros/actions/macro_action.h"
#include "common/macros/signals/macro_signal.h"
#include "common/model/functions/peer_text_cipher.h"
#include "common/network/client/nv_message_client.h"
#include "common/network/payload/payload_members.h"
#include "common/server_link/server/details/kova_server_items.h"
#include "common/server_link/userserver/macro_api_client.h"
#include "common/server_link/userserver/user_server_connection.h"
#include "common/system/logger/logger.h"

namespace vms_common::kova_core_client {

using details::firstItemOf;
using details::itemText;

namespace {

void userServerAddText(network::TNVPacket& packet, uint32_t id, const std::string& text)
{
    packet.addField(id, text.c_str(), static_cast<int32_t>(text.size() + 1), network::NVKind::Field);
}

// A 32-bit length, then the bytes.
void userServerAddCounted(network::TNVPacket& packet, const std::string& text)
{
    std::string counted(4, '\0');
    const auto length = static_cast<uint32_t>(text.size());
    for (int i = 0; i < 4; ++i) {
        counted[static_cast<size_t>(i)] = static_cast<char>((length >> (8 * i)) & 0xFF);
    }
    counted += text;
    packet.addField(0x40110014, counted.data(), static_cast<int32_t>(counted.size()), network::NVKind::Field);
}

void userServerAddInt(network::TNVPacket& packet, uint32_t id, int32_t value)
{
    packet.addField(id, &value, 4, network::NVKind::Field);
}

std::string userServerNulText(const network::NVItem& item)
{
    if (item.data == nullptr || item.size <= 0) {
        return std::string();
    }
    const char* data = reinterpret_cast<const char*>(item.data);
    return std::string(data, ::strnlen(data, static_cast<size_t>(item.size)));
}

}  // namespace

// ---- texts and listeners

std::string TCtrlUserServerConnection::userText(int32_t slot) const
{
    std::shared_lock<std::shared_mutex> reader(textLock);
    for (const UserText& entry : userTexts) {
        if (entry.slot == slot) {
            return entry.text;
        }
    }
    return std::string();
}

void TCtrlUserServerConnection::setUserText(int32_t slot, const std::string& text)
{
    bool found = false;
    {
        std::unique_lock<std::shared_mutex> writer(textLock);
        for (UserText& entry : userTexts) {
            if (entry.slot == slot) {
                entry.text = text;
                found = true;
                break;
            }
        }
    }
    if (found) {
        callListener(slot, text);
    }
}

// A user's texts run to megabytes: the text is moved into its slot, and copied only for a listener.
void TCtrlUserServerConnection::setUserTextForCommand(uint32_t commandId, std::string text)
{
    if (commandId == 0) {
        return;  // the HTTP slots have no command
    }
    int32_t slot = -1;
    {
        std::shared_lock<std::shared_mutex> reader(textLock);
        for (const UserText& entry : userTexts) {
            if (entry.commandId == commandId) {
                slot = entry.slot;
                break;
            }
        }
    }
    if (slot < 0) {
        return;
    }
    bool listened = false;
    {
        std::lock_guard<std::mutex> lock(listenerLock);
        const auto found = textListeners.find(slot);
        listened = found != textListeners.end() && found->second;
    }
    std::string forListener;
    if (listened) {
        forListener = text;
    }
    {
        std::unique_lock<std::shared_mutex> writer(textLock);
        for (UserText& entry : userTexts) {
            if (entry.commandId == commandId) {
                entry.text = std::move(text);
                break;
            }
        }
    }
    if (listened) {
        callListener(slot, forListener);
    }
}

void TCtrlUserServerConnection::callListener(int32_t slot, const std::string& text)
{
    std::lock_guard<std::mutex> lock(listenerLock);
    const auto found = textListeners.find(slot);
    if (found != textListeners.end() && found->second) {
        found->second(text);
    }
}

void TCtrlUserServerConnection::setUserTextListener(int32_t slot, std::function<void(const std::string&)> listener)
{
    std::lock_guard<std::mutex> lock(listenerLock);
    textListeners[slot] = std::move(listener);
}

bool TCtrlUserServerConnection::hasUserTextListener(int32_t slot)
{
    std::lock_guard<std::mutex> lock(listenerLock);
    const auto found = textListeners.find(slot);
    return found != textListeners.end() && found->second;
}

void TCtrlUserServerConnection::removeUserTextListener(int32_t slot)
{
    std::lock_guard<std::mutex> lock(listenerLock);
    textListeners.erase(slot);
}

void TCtrlUserServerConnection::setMigrateTagsHandler(std::function<void(const std::string&, uint64_t)> handler)
{
    onMigrateTags = std::move(handler);
}

void TCtrlUserServerConnection::addRestDataFilter(std::unique_ptr<kova_core::rest::IRestDataFilter> filter)
{
    if (filter) {
        restDataFilters.push_back(std::move(filter));
    }
}

OperatorRights TCtrlUserServerConnection::userRights() const
{
    const bool isAdmin = loginResponse().isAdmin;
    return OperatorRights(userText(Rights), userText(UserSettings), isAdmin ? 1 : 0);
}

// ---- received packets

void TCtrlUserServerConnection::handlePacket(network::TNVPacket& packet)
{
    const std::vector<network::NVItem>& items = packet.items();
    if (items.empty()) {
        return;
    }
    const uint32_t command = packet.commandId();
    switch (command) {
    case 0x400102B9:
    case 0x400102C5:
    case 0x40110102:
    case 0x40110105:
    case 0x4011010C:
    case 0x40110113:
    case 0x4011011F:
        setUserTextForCommand(command, itemText(items[0]));
        break;
    case 0x4011010B: {
        // Stored enciphered with the site key set; a text that does not decipher is not kept as it came.
        std::optional<std::string> plain = kova_core::decipherFromPeer(itemText(items[0]), "UserServerSetting");
        setUserTextForCommand(command, plain ? std::move(*plain) : std::string());
        break;
    }
    case 0x401100F9:
        setUserTextForCommand(command, itemText(items[0]));
        if (onLayoutsReceived) {
            onLayoutsReceived();
        }
        break;
    case 0x401100FB: {
        const network::NVItem* item = firstItemOf(packet, network::kNVTextFieldId);
        setUserTextForCommand(command, item != nullptr ? itemText(*item) : std::string());
        break;
    }
    case 0x40110107:
        if (const network::NVItem* item = firstItemOf(packet, 0x40110014)) {
            setUserTextForCommand(command, itemText(*item));
        }
        break;
    case 0x4011010A:
        if (onUserApplied) {
            onUserApplied();
        }
        break;
    case 0x40110112:
        if (onMapImage && items.size() >= 2) {
            const network::NVItem& image = items[1];
            onMapImage(userServerNulText(items[0]), image.data, image.data != nullptr ? image.size : 0);
        }
        break;
    case 0x40110119:
        if (onLayoutNameChecked && items[0].data != nullptr && items[0].size > 0) {
            onLayoutNameChecked(items[0].data[0] != 0);
        }
        break;
    case 0x40110132:
        if (onText) {
            onText(userServerNulText(items[0]));
        }
        break;
    case 0x4011006F:
        if (onSignal) {
            kova_core::TSignal signal;
            signal.readFrom(packet);
            onSignal(signal);
        }
        break;
    case 0x401100F5:
        if (onAction) {
            kova_core::TAction action;
            action.readFrom(packet);
            onAction(action);
        }
        break;
    case 0x400E0004:
        if (onClientConnections) {
            network::ClientConnections connections;
            network::nv::readPayload(connections, packet);
            onClientConnections(connections);
        }
        break;
    case 0x4011015C: {
        const network::NVItem* item = firstItemOf(packet, 0x40110002);
        if (macroClient != nullptr && item != nullptr && item->data != nullptr && item->size > 0) {
            macroClient->macroNameExists(item->data[0] != 0);
        }
        break;
    }
    case 0x40110173:
    case 0x40110177: {
        const network::NVItem* item = firstItemOf(packet, 0x40110014);
        if (macroClient != nullptr && item != nullptr) {
            if (command == 0x40110173) {
                macroClient->macrosReceived(itemText(*item));
            } else {
                macroClient->macroUpdated(itemText(*item));
            }
        }
        break;
    }
    case 0x40110178: {
        const network::NVItem* item = firstItemOf(packet, 0x40110005);
        if (macroClient != nullptr && item != nullptr && item->data != nullptr && item->size >= 4) {
            macroClient->macroRemoved(static_cast<int32_t>(details::itemValue(*item)));
        }
        break;
    }
    case 0x40110185: {
        const network::NVItem* tagsItem = firstItemOf(packet, 0x40110014);
        const network::NVItem* serverItem = firstItemOf(packet, 0x40110012);
        const std::string tags = tagsItem != nullptr ? itemText(*tagsItem) : std::string();
        uint64_t serverId = 0;
        if (serverItem != nullptr) {
            details::itemEightBytes(*serverItem, serverId);
        }
        logger::Logger::instance().normalDebugf("[Migrate Monitors] - updated tags: %s", tags.c_str());
        logger::Logger::instance().normalDebugf("[Migrate Monitors] - for serverId: %llu",
                                                static_cast<unsigned long long>(serverId));
        if (onMigrateTags) {
            onMigrateTags(tags, serverId);
        }
        break;
    }
    case network::kCmdHttpRequest:
        handleRestData(packet);
        break;
    default:
        break;
    }
}

void TCtrlUserServerConnection::handleRestData(network::TNVPacket& packet)
{
    kova_core::rest::RestData message;
    message.readFrom(packet);
    const uint64_t start = message.readIndex();
    if (message.nextPathSegment() != "usermanagement") {
        for (const std::unique_ptr<kova_core::rest::IRestDataFilter>& filter : restDataFilters) {
            // Each filter reads the path from its start.
            message.setReadIndex(start);
            if (filter->handle(message)) {
                return;
            }
        }
        return;
    }
    const std::string resource = message.nextPathSegment();
    if (resource == "osdstyles") {
        setUserText(OsdStyles, message.getBody());
    } else if (resource == "osm") {
        setUserText(OnScreenMessages, message.getBody());
    }
}

// ---- senders

void TCtrlUserServerConnection::sendStoredText(uint32_t command, uint32_t field, const std::string& text)
{
    network::NVPacketHandle packet = packetFactory.create(command);
    if (field == 0x40110014) {
        userServerAddCounted(*packet, text);
    } else {
        userServerAddText(*packet, field, text);
    }
    client->sendPooled(std::move(packet));
}

bool TCtrlUserServerConnection::storeUserText(uint32_t command, const char* what, const std::string& text)
{
    // A text handed over while the link is not logged in would wait in the send queue for whichever login
    // comes next, perhaps another user's: it is refused, and the caller keeps it as unsaved.
    if (!client->isLoggedIn()) {
        logger::Logger::instance().warningf("The %s are not stored: the user server link is not logged in", what);
        return false;
    }
    network::NVPacketHandle packet = packetFactory.create(command);
    userServerAddCounted(*packet, text);
    if (!client->sendPooled(std::move(packet))) {
        logger::Logger::instance().warningf("The %s are not stored: the user server link refused them", what);
        return false;
    }
    return true;
}

bool TCtrlUserServerConnection::storeLayouts(const std::string& text)
{
    return storeUserText(0x401100FA, "layouts", text);
}

bool TCtrlUserServerConnection::storeMultiLayouts(const std::string& text)
{
    return storeUserText(0x40110100, "multi-layouts", text);
}

bool TCtrlUserServerConnection::storeMonitors(const std::string& text)
{
    return storeUserText(0x40110114, "monitors", text);
}

bool TCtrlUserServerConnection::storeVideoWall(const std::string& text)
{
    return storeUserText(0x4011011E, "video wall settings", text);
}

void TCtrlUserServerConnection::storeServerList(const std::string& text)
{
    sendStoredText(0x40110106, 0x40110014, text);
}

void TCtrlUserServerConnection::migrateLocalMonitors(const std::string& text)
{
    logger::Logger::instance().normalDebugf("[Migrate Monitors] - sending local monitors ini");
    sendStoredText(0x40110184, 0x40110014, text);
}

void TCtrlUserServerConnection::checkLayoutName(const std::string& name)
{
    sendStoredText(0x40110118, network::kNVTextFieldId, name);
}

void TCtrlUserServerConnection::requestMapImage(const std::string& name)
{
    sendStoredText(0x40110111, network::kNVTextFieldId, name);
}

void TCtrlUserServerConnection::storeMapImage(const std::string& name, TRyxMemoryStream& image)
{
    const uint64_t size = image.size();
    if (size == 0 || size > 0x7FFFFFFF) {
        return;
    }
    network::NVPacketHandle packet = packetFactory.create(0x4011010F);
    userServerAddText(*packet, network::kNVTextFieldId, name);
    packet->addField(0x40110008, image.memory(), static_cast<int32_t>(size), network::NVKind::Field);
    client->sendPooled(std::move(packet));
}

void TCtrlUserServerConnection::checkMacroName(const std::string& name)
{
    sendStoredText(0x4011015B, network::kNVTextFieldId, name);
}

void TCtrlUserServerConnection::sendAdminRequest()
{
    client->sendPooled(packetFactory.create(0x4011012F));
}

void TCtrlUserServerConnection::requestViewerMacros()
{
    network::TNVPacket packet(0x40110172);
    client->send(packet);
}

void TCtrlUserServerConnection::storeViewerMacro(int32_t /*id*/, const std::string& text)
{
    network::TNVPacket packet(0x40110174);
    userServerAddCounted(packet, text);
    client->send(packet);
}

void TCtrlUserServerConnection::removeViewerMacro(int32_t id)
{
    network::TNVPacket packet(0x40110176);
    userServerAddInt(packet, 0x40110005, id);
    client->send(packet);
}

void TCtrlUserServerConnection::setViewerMacroProperty(int32_t id, const std::string& name, const std::string& value)
{
    network::TNVPacket packet(0x40110175);
    userServerAddInt(packet, 0x40110005, id);
    userServerAddText(packet, 0x4011000F, name);
    userServerAddText(packet, 0x4011000F, value);
    client->send(packet);
}

void TCtrlUserServerConnection::sendAction(kova_core::TAction& action)
{
    network::TNVPacket packet(0);
    action.writeTo(packet);
    client->send(packet);
}

void TCtrlUserServerConnection::sendSignal(kova_core::TSignal& signal)
{
    network::TNVPacket packet(0);
    signal.writeTo(packet, 0x4011006F);
    client->send(packet);
}

void TCtrlUserServerConnection::sendRestRequest(int32_t method, const std::string& resource, const std::string* body)
{
    network::HttpRequestPayload request;
    request.method = method;
    request.setPathSegments("usermanagement", resource);
    if (body != nullptr) {
        request.setBody(*body, "text/xml");
    }
    network::TNVPacket packet(0);
    request.writeTo(packet);
    client->send(packet);
}

void TCtrlUserServerConnection::requestOsdStyles()
{
    sendRestRequest(network::HttpMessage::Get, "osdstyles", nullptr);
}

void TCtrlUserServerConnection::requestOnScreenMessages()
{
    sendRestRequest(network::HttpMessage::Get, "osm", nullptr);
}

void TCtrlUserServerConnection::storeOsdStyles(const std::string& xml)
{
    sendRestRequest(network::HttpMessage::Post, "osdstyles", &xml);
}

void TCtrlUserServerConnection::storeOnScreenMessages(const std::string& xml)
{
    sendRestRequest(network::HttpMessage::Post, "osm", &xml);
}

}  // namespace vms_common::kova_core_client
