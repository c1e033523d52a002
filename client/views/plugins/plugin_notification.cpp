#include "client/views/plugins/plugin_notification.h"

#include <memory>

namespace reflect {

void Notification::members(vms_common::data_dict::reflect::MemberMap& map)
{
    using vms_common::data_dict::reflect::TypeMember;
    map.clear();
    map.add("sender", std::make_unique<TypeMember<std::string>>(&sender, 0));
    map.add("type", std::make_unique<TypeMember<std::string>>(&type, 0));
    map.add("message", std::make_unique<TypeMember<std::string>>(&message, 0));
    map.add("color", std::make_unique<TypeMember<std::string>>(&color, 0));
    map.add("dateTime", std::make_unique<TypeMember<std::string>>(&dateTime, 0));
    map.add("value", std::make_unique<TypeMember<int>>(&value, 0));
}

}  // namespace reflect
