#include "common/marshalling/json/marshalling_json.h"

#include "common/base/text/text_json_bounds.h"

namespace vms_common::marshalling::json {

nlohmann::json parseText(const std::string& text)
{
    if (!vexor::text::jsonWithinBounds(text, vexor::text::kDocumentJsonBounds)) {
        return nlohmann::json(nlohmann::json::value_t::discarded);
    }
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
