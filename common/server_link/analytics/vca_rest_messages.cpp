#include "common/server_link/analytics/vca_rest_messages.h"

#include <pugixml.hpp>

#include <utility>

#include "common/base/text/text_conversions.h"
#include "common/server_link/http/http_request_payload.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_parts.h"

namespace vms_common::kova_core_client {

using network::HttpMessage;
using network::HttpRequestPayload;

namespace {

HttpRequestPayload vcaRestRequest(int32_t method, int32_t deviceId, const std::string& kind, const char* resource)
{
    HttpRequestPayload payload;
    payload.method = method;
    payload.setPathSegments("server", "devices", kova::intToStr(deviceId), kind, "object", resource);
    return payload;
}

// The text clipped to at most max bytes, not inside a UTF-8 sequence.
std::string vcaRestClipped(std::string text, size_t max)
{
    if (text.size() <= max) {
        return text;
    }
    size_t end = max;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    text.resize(end);
    return text;
}

}  // namespace

RestMessageSenderVca::RestMessageSenderVca(ryx::mvc::Model<kova_core::PelmarVcaModel>* ruleSets,
                                           kova_core::PelmarVcaSettings* vcaSettings,
                                           kova_core::DorskSettings* dorskSettings, std::string kind)
    : ruleSets(ruleSets), vcaSettings(vcaSettings), dorskSettings(dorskSettings), kind(std::move(kind))
{
}

void RestMessageSenderVca::requestSettings(uint64_t serverId, int32_t deviceId)
{
    send(serverId, vcaRestRequest(HttpMessage::Get, deviceId, kind, "settings"));
}

void RestMessageSenderVca::requestRuleSets(uint64_t serverId, int32_t deviceId)
{
    send(serverId, vcaRestRequest(HttpMessage::Get, deviceId, kind, "rulesets"));
}

void RestMessageSenderVca::requestAll(uint64_t serverId, int32_t deviceId)
{
    requestSettings(serverId, deviceId);
    requestRuleSets(serverId, deviceId);
}

void RestMessageSenderVca::putSettings(uint64_t serverId, int32_t deviceId)
{
    HttpRequestPayload payload = vcaRestRequest(HttpMessage::Put, deviceId, kind, "settings");
    if (kind == "vca" && vcaSettings != nullptr) {
        payload.setBody(converter.writeVcaSettings(*vcaSettings), "text/xml");
    } else if (kind == "dorsk" && dorskSettings != nullptr) {
        payload.setBody(converter.writeDorskSettings(*dorskSettings), "text/xml");
    }
    send(serverId, payload);
}

void RestMessageSenderVca::putRuleSets(uint64_t serverId, int32_t deviceId)
{
    HttpRequestPayload payload = vcaRestRequest(HttpMessage::Put, deviceId, kind, "rulesets");
    if (ruleSets != nullptr) {
        payload.setBody(converter.writeRuleSets(*ruleSets), "text/xml");
    }
    send(serverId, payload);
}

void RestMessageSenderVca::send(uint64_t serverId, const HttpRequestPayload& payload)
{
    if (serverList == nullptr) {
        return;
    }
    if (TKovaServer* server = serverList->FindById(serverId)) {
        CommandsOf(*server).SendHttpRequest(payload);
    }
}

RestMessageReceiverVca::RestMessageReceiverVca(ryx::mvc::Model<kova_core::PelmarVcaModel>* ruleSets,
                                               kova_core::PelmarVcaSettings* vcaSettings,
                                               kova_core::DorskSettings* dorskSettings, std::string kind)
    : ruleSets(ruleSets), vcaSettings(vcaSettings), dorskSettings(dorskSettings), kind(std::move(kind))
{
}

bool RestMessageReceiverVca::receive(HttpRequestPayload& payload, int32_t deviceId)
{
    const std::string first = payload.nextPathSegment();
    const uint64_t number = kova::strToUInt64Def(first, 0);
    if (number == 0) {
        if (first != kind) {
            return false;
        }
    } else if (deviceId >= 0 && number == static_cast<uint64_t>(deviceId)) {
        if (payload.nextPathSegment() != kind) {
            return false;
        }
    } else {
        return false;
    }
    if (payload.nextPathSegment() != "object") {
        return true;
    }
    const std::string resource = payload.nextPathSegment();
    if (resource == "rulesets") {
        if (ruleSets != nullptr) {
            converter.parseRuleSets(payload.getBody(), *ruleSets);
            ruleSets->notifyViews();
        }
    } else if (resource == "settings") {
        if (kind == "vca" && vcaSettings != nullptr) {
            converter.parseVcaSettings(payload.getBody(), *vcaSettings);
            vcaSettings->notifyViews();
        } else if (kind == "dorsk" && dorskSettings != nullptr) {
            converter.parseDorskSettings(payload.getBody(), *dorskSettings);
            dorskSettings->notifyViews();
        }
    } else if (resource == "exception") {
        pugi::xml_document document;
        const std::string body = payload.getBody();
        document.load_buffer(body.data(), body.size(), pugi::parse_default);
        const std::string what = document.child("exception").child("what").text().get();
        if (onException) {
            onException(vcaRestClipped(what, kMaxExceptionText));
        }
    }
    return true;
}

}  // namespace vms_common::kova_core_client
