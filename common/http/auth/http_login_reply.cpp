#include "common/http/auth/http_login_reply.h"

#include "common/base/text/text_json_bounds.h"
#include "common/system/logger/logger.h"

#include <nlohmann/json.hpp>

namespace vms_common::network::details {

bool parseLoginReply(const std::string& body, nlohmann::json& reply)
{
    if (!vexor::text::jsonWithinBounds(body, vexor::text::kReplyJsonBounds)) {
        reply = nlohmann::json(nlohmann::json::value_t::discarded);
        return false;
    }
    reply = nlohmann::json::parse(body, nullptr, false);
    return reply.is_object();
}

bool readLoginString(const nlohmann::json& reply, const char* member, const char* login, std::string& value)
{
    const auto found = reply.find(member);
    if (found == reply.end() || !found->is_string()) {
        vms_common::logger::Logger::instance().warningf("%s: the answer's \"%s\" is missing or not a string", login,
                                                        member);
        return false;
    }
    value = found->get<std::string>();
    return true;
}

bool readLoginBool(const nlohmann::json& reply, const char* member, const char* login, bool& value)
{
    const auto found = reply.find(member);
    if (found == reply.end() || !found->is_boolean()) {
        vms_common::logger::Logger::instance().warningf("%s: the answer's \"%s\" is missing or not a boolean", login,
                                                        member);
        return false;
    }
    value = found->get<bool>();
    return true;
}

std::string loginRequestBody(const char* name, const std::string& value)
{
    nlohmann::json body;
    body[name] = value;
    return body.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace vms_common::network::details
