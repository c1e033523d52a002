// Webhook requests built from random URLs, body templates and event values (fields separated by the byte
// 0x1F: URL, body, the eight event values, the method word). Nothing may crash or throw, no event value
// may change the URL's scheme, credentials, host or port or add a "?", "#" or "&", and a template that
// is JSON without id placeholders stays JSON.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "common/macros/actions/macro_action.h"
#include "common/macros/webhook/action_webhook.h"

namespace {

std::vector<std::string> webhookFuzzFields(const std::string& text)
{
    std::vector<std::string> fields(11);
    size_t field = 0;
    for (char c : text) {
        if (c == '\x1f') {
            if (++field == fields.size()) {
                break;
            }
        } else {
            fields[field] += c;
        }
    }
    return fields;
}

// The typed authority, or the output's: between "://" and the first "/", "?" or "#".
std::string webhookFuzzAuthority(const std::string& url, bool output)
{
    size_t start = url.find("://");
    start = start == std::string::npos ? 0 : start + 3;
    if (output && url.rfind("://", 0) != 0 && url.find("://") == std::string::npos) {
        std::abort();
    }
    const size_t end = std::min(url.find_first_of("/?#", start), url.size());
    return url.substr(start, end - start);
}

size_t webhookFuzzSeparators(const std::string& url)
{
    return static_cast<size_t>(
        std::count_if(url.begin(), url.end(), [](char c) { return c == '?' || c == '#' || c == '&'; }));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::string> fields = webhookFuzzFields(std::string(reinterpret_cast<const char*>(data), size));
    const char* const keys[] = {"EventId",  "EventName", "EventValue", "extravalue",
                                "DeviceId", "ServerId",  "DeviceName", "ServerName"};
    std::map<std::string, std::string> event;
    for (size_t i = 0; i < 8; ++i) {
        event[keys[i]] = fields[2 + i];
    }
    vms_common::kova_core::TAction action(fields[10].empty() ? "POST" : fields[10], false);
    action.setString("value", fields[0]);
    action.setString("Body", fields[1]);
    action.setString("macroname", "fuzz");

    const vms_common::action_webhook::UriQueueItem item = vms_common::action_webhook::createUriQueueItem(action, event);

    if (webhookFuzzAuthority(item.uri, true) != webhookFuzzAuthority(fields[0], false)) {
        std::abort();
    }
    // Only the separators typed into the URL (before its authority's end they are part of the authority).
    if (webhookFuzzSeparators(item.uri) != webhookFuzzSeparators(fields[0])) {
        std::abort();
    }
    if (event.size() < 8) {
        std::abort();
    }
    if (item.contentType == "application/json" && nlohmann::json::parse(item.body, nullptr, false).is_discarded()) {
        std::abort();
    }
    const std::string& body = fields[1];
    const bool bodyMethod = item.method == "POST" || item.method == "PUT" || item.method == "UPDATE";
    if (bodyMethod && body.find("Id%") == std::string::npos && body.size() < 4096 &&
        !nlohmann::json::parse(body, nullptr, false).is_discarded() && std::count(body.begin(), body.end(), '[') < 32 &&
        std::count(body.begin(), body.end(), '{') < 32 && item.contentType != "application/json") {
        std::abort();
    }
    return 0;
}
