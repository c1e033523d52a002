// The external-database configuration of a recording server, its connection state and its notices.
// They travel as NVPacket messages (options 0x400302DA, notification 0x400302DB, status 0x400302DC)
// through the NVPacket visitors, fields by position in presentation order.
#pragma once

#include <cstdint>
#include <string>

#include "common/marshalling/visitors/marshalling_visitor.h"

namespace vms_common::database::config {

constexpr uint32_t kCmdOptions = 0x400302DA;
constexpr uint32_t kCmdNotification = 0x400302DB;
constexpr uint32_t kCmdStatus = 0x400302DC;

class Options {
public:
    void accept(marshalling::IVisitor& visitor);
    // Host, user name and password set and a port other than 0.
    bool isValid() const;

    std::string host = "127.0.0.1";
    uint16_t port = 5432;
    std::string username;
    std::string password;
};

class Status {
public:
    void accept(marshalling::IVisitor& visitor);
    bool connected = false;
};

// Both texts are presented as "message": only their position tells them apart, so this record has
// no JSON form.
class Notification {
public:
    void accept(marshalling::IVisitor& visitor);
    int32_t code = 0;
    std::string title;
    std::string message;
};

}  // namespace vms_common::database::config
