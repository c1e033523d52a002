// A notification that a recording server's plug-in pushes to the client ("result" element of a pushed
// notification document): who sent it, its kind ("status", "enable", "Reload" are acted on by the plug-in
// settings form; "error", "warning", "info", "apply" pick its icon), the message, a colour, the time stamp
// text and a number. Read from XML through its member map, by member name.
#pragma once

#include <string>

#include "common/marshalling/data_dict/data_dict_resources.h"

namespace reflect {

class Notification : public vms_common::data_dict::resources::Object {
public:
    // Empties the map, then "color", "dateTime", "message", "sender", "type" and "value". The base's id,
    // href and type are not registered: plug-in records do not carry them.
    void members(vms_common::data_dict::reflect::MemberMap& map) override;

    std::string sender;
    // The notification's own kind; hides the base's resource type, which plug-in records leave empty.
    std::string type;
    std::string message;
    std::string color;
    std::string dateTime;
    int value = 0;
};

}  // namespace reflect
