// The records of the REST collection client's messages: a websocket notification about a changed item, the
// item it names, the body of a failed REST call, and the subscription command. Each presents its members
// to a marshalling visitor in a fixed order (json::serialize / json::deserialize of marshalling_json.h).
//
//   VexorNotification notification;
//   json::deserialize(json::parseText(text), 0, nullptr, 0, notification);   // checking off, every member
//   nlohmann::json command = json::serialize(VexorSubscription{"subscribe", {"users"}}, kContextCreate);
//
// All members of the notification, resource and error records are read only (context 2).
#pragma once

#include "common/marshalling/visitors/marshalling_visitor.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vms_common::rest_collection {

class VexorResource {
public:
    void accept(marshalling::IVisitor& visitor);

    std::string id;
    std::string type;  // the collection's name
    std::string href;  // the item's REST path
};

class VexorNotification {
public:
    void accept(marshalling::IVisitor& visitor);

    std::string method;  // "create", "update" or "delete"
    std::string originId;  // the client whose request made the change
    VexorResource resource;
};

class VexorError {
public:
    // Visits status, statusMsg, type, message; body is not marshalled.
    void accept(marshalling::IVisitor& visitor);

    std::string type;
    int32_t status = 0;
    std::string statusMsg;
    std::string message;
    std::string body;  // a reply text that could not be parsed
};

class VexorSubscription {
public:
    void accept(marshalling::IVisitor& visitor);

    std::string action;  // "subscribe" or "unsubscribe"
    std::vector<std::string> topics;  // collection names
};

}  // namespace vms_common::rest_collection
