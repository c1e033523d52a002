// The analytics configuration of a camera through its recording server: RestMessageSenderVca asks for a
// camera's settings and rule sets and writes them back, RestMessageReceiverVca applies the camera's
// answers to the models. Requests and answers are HTTP-style messages in NVPackets (command 0x401C0001)
// on the path "server", "devices", <device id>, <kind>, "object", <"settings" | "rulesets">, with XML
// bodies of content type "text/xml"; the camera also answers "exception" with an error text.
//
//   RestMessageSenderVca sender(&ruleSets, &vcaSettings, &dorskSettings, "vca");
//   sender.serverList = &servers;
//   sender.requestAll(serverId, deviceId);          // GET settings, then GET rulesets
//   ...a reply posted to the UI thread, "server" and "devices" read from its path...
//   if (receiver.receive(*reply.payload, deviceId)) { ...it was this camera's... }
//
// Each controller owns one sender and one receiver of its kind ("vca" or "dorsk") and the models they
// point to; neither object owns anything it points to. Both are used on the UI thread only: the sender
// only queues packets for the session's network thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "common/base/models/generic_model.h"
#include "common/model/analytics/vca/vca_rule_set.h"
#include "common/model/analytics/vca/vca_settings.h"
#include "common/model/analytics/vca/xml/vca_xml_converter.h"

namespace vms_common::network {
class HttpRequestPayload;
}

namespace vms_common::kova_core_client {

class TKovaServerList;

class RestMessageSenderVca {
public:
    RestMessageSenderVca(ryx::mvc::Model<kova_core::PelmarVcaModel>* ruleSets,
                         kova_core::PelmarVcaSettings* vcaSettings, kova_core::DorskSettings* dorskSettings,
                         std::string kind);

    void requestSettings(uint64_t serverId, int32_t deviceId);
    void requestRuleSets(uint64_t serverId, int32_t deviceId);
    // requestSettings, then requestRuleSets.
    void requestAll(uint64_t serverId, int32_t deviceId);
    // The settings of the sender's kind; a kind other than "vca" and "dorsk" sends the PUT without a body.
    void putSettings(uint64_t serverId, int32_t deviceId);
    // The whole rule-set list.
    void putRuleSets(uint64_t serverId, int32_t deviceId);
    // Hands a copy of the payload to the session of the server; without a server list or a session of
    // that id nothing is sent.
    void send(uint64_t serverId, const network::HttpRequestPayload& payload);

    ryx::mvc::Model<kova_core::PelmarVcaModel>* ruleSets;  // Not owned.
    kova_core::PelmarVcaSettings* vcaSettings;  // Not owned.
    kova_core::DorskSettings* dorskSettings;  // Not owned.
    // Not owned; null until the controller's owner sets it.
    TKovaServerList* serverList = nullptr;
    const std::string kind;
    kova_core::VcaXmlConverter converter;
};

class RestMessageReceiverVca {
public:
    // Longest error text handed to onException.
    static constexpr size_t kMaxExceptionText = 1024;

    RestMessageReceiverVca(ryx::mvc::Model<kova_core::PelmarVcaModel>* ruleSets,
                           kova_core::PelmarVcaSettings* vcaSettings, kova_core::DorskSettings* dorskSettings,
                           std::string kind);

    // Takes an answer whose read position is behind "server" and "devices". True when it belongs to this
    // camera and kind: a path starting with the kind itself (no device id) belongs to every receiver of
    // the kind. A "rulesets" or "settings" answer fills its model and notifies the model's views; an
    // "exception" answer hands its "what" text (at most kMaxExceptionText bytes) to onException; any other
    // resource, or a path without "object", changes nothing.
    bool receive(network::HttpRequestPayload& payload, int32_t deviceId);

    ryx::mvc::Model<kova_core::PelmarVcaModel>* ruleSets;  // Not owned.
    kova_core::PelmarVcaSettings* vcaSettings;  // Not owned.
    kova_core::DorskSettings* dorskSettings;  // Not owned.
    const std::string kind;
    kova_core::VcaXmlConverter converter;
    // Called with the camera's error text; skipped while empty.
    std::function<void(const std::string&)> onException;
};

}  // namespace vms_common::kova_core_client
