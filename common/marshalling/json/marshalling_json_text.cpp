#include "common/marshalling/json/marshalling_json.h"

namespace vms_common::marshalling::json {

nlohmann::json parseText(const std::string& text)
{
    return nlohmann::json::parse(text, nullptr, false);
}

std::string dumpText(const nlohmann::json& value)
{
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string clipForLog(const std::string& text, size_t maxBytes)
{
    if (text.size() <= maxBytes) {
        return text;
    }
    return text.substr(0, maxBytes) + "...";
}

}  // namespace vms_common::marshalling::json
