#include "common/macros/webhook/action_webhook.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <exception>
#include <utility>
#include <vector>

#include "common/base/parameters/named_parameters.h"
#include "common/base/xml/xml_document.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"

namespace vms_common::action_webhook {

namespace {

using http::client::Request;

struct Placeholder {
    const char* text;
    const char* key;
    bool digitsOnly;
};

// The replacement order matters only for values that hold a later placeholder, which is then replaced
// too; it is kept as the operators know it.
constexpr Placeholder kPlaceholders[] = {
    {"%EventId%", "EventId", true},        {"%EventName%", "EventName", false},   {"%EventValue%", "EventValue", false},
    {"%extravalue%", "extravalue", false}, {"%DeviceId%", "DeviceId", true},      {"%ServerId%", "ServerId", true},
    {"%DeviceName%", "DeviceName", false}, {"%ServerName%", "ServerName", false},
};

constexpr const char* kSignalsBody = "%Signals%";
// Deeper JSON templates are taken as text; printing a parsed value recurses once per level.
constexpr int kMaxJsonDepth = 64;

void replaceAll(std::string& text, const std::string& placeholder, const std::string& value)
{
    size_t position = text.find(placeholder);
    while (position != std::string::npos) {
        text.replace(position, placeholder.size(), value);
        position = text.find(placeholder, position + value.size());
    }
}

std::string digitsOnly(const std::string& value)
{
    const bool digits = !value.empty() && std::all_of(value.begin(), value.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0;
    });
    return digits ? value : std::string();
}

// Only the three ids; run before a body template is parsed so that {"id": %EventId%} is JSON.
void replaceIdPlaceholders(std::string& text, std::map<std::string, std::string>& eventParameters)
{
    for (const Placeholder& placeholder : kPlaceholders) {
        if (placeholder.digitsOnly) {
            replaceAll(text, placeholder.text, digitsOnly(eventParameters[placeholder.key]));
        }
    }
}

void addPlaceholderKeys(std::map<std::string, std::string>& eventParameters)
{
    for (const Placeholder& placeholder : kPlaceholders) {
        eventParameters.emplace(placeholder.key, std::string());
    }
}

std::string withLineFeeds(std::string text)
{
    replaceAll(text, "\\n", "\n");
    return text;
}

// The deepest nesting of arrays and objects outside strings.
int jsonDepth(const std::string& text)
{
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

std::string dumpJson(const nlohmann::json& value)
{
    // Event values that are not UTF-8 are written with replacement characters rather than refused.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string signalsDocument(const std::string& macroName, const std::map<std::string, std::string>& eventParameters)
{
    nlohmann::json signal = nlohmann::json::object();
    for (const auto& [name, value] : eventParameters) {
        signal[name] = value;
    }
    nlohmann::json document = nlohmann::json::object();
    document["macro"] = macroName;
    document["signals"] = nlohmann::json::array({signal});
    return dumpJson(document);
}

// The event values go into string values only; the library escapes them when the value is printed.
bool fillJsonTemplate(const std::string& text, std::map<std::string, std::string>& eventParameters, std::string& body)
{
    if (jsonDepth(text) > kMaxJsonDepth) {
        return false;
    }
    nlohmann::json value = nlohmann::json::parse(text, nullptr, false, false);
    if (value.is_discarded()) {
        return false;
    }
    std::vector<nlohmann::json*> open{&value};
    while (!open.empty()) {
        nlohmann::json* item = open.back();
        open.pop_back();
        if (item->is_string()) {
            replacePlaceholders(item->get_ref<std::string&>(), eventParameters, PlaceholderForm::Plain);
        } else if (item->is_structured()) {
            for (auto& child : *item) {
                open.push_back(&child);
            }
        }
    }
    body = dumpJson(value);
    return true;
}

class XmlValueFiller : public pugi::xml_tree_walker {
public:
    explicit XmlValueFiller(std::map<std::string, std::string>& eventParameters) : eventParameters_(eventParameters) {}

    bool for_each(pugi::xml_node& node) override
    {
        if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
            std::string value = node.value();
            replacePlaceholders(value, eventParameters_, PlaceholderForm::Plain);
            node.set_value(value.c_str());
        }
        for (pugi::xml_attribute attribute : node.attributes()) {
            std::string value = attribute.value();
            replacePlaceholders(value, eventParameters_, PlaceholderForm::Plain);
            attribute.set_value(value.c_str());
        }
        return true;
    }

private:
    std::map<std::string, std::string>& eventParameters_;
};

bool fillXmlTemplate(const std::string& text, std::map<std::string, std::string>& eventParameters, std::string& body)
{
    PugiXmlDocument document;
    if (!document.loadBuffer(text.data(), text.size())) {
        return false;
    }
    XmlValueFiller filler(eventParameters);
    document.traverse(filler);
    body = document.toString();
    return true;
}

void buildBody(const std::string& bodyTemplate, const std::string& macroName,
               std::map<std::string, std::string>& eventParameters, UriQueueItem& item)
{
    addPlaceholderKeys(eventParameters);
    if (bodyTemplate == kSignalsBody) {
        item.body = signalsDocument(macroName, eventParameters);
        item.contentType = "application/json";
        return;
    }
    std::string text = bodyTemplate;
    replaceIdPlaceholders(text, eventParameters);
    if (fillJsonTemplate(text, eventParameters, item.body)) {
        item.contentType = "application/json";
        return;
    }
    text = withLineFeeds(std::move(text));
    if (fillXmlTemplate(text, eventParameters, item.body)) {
        item.contentType = "application/xml";
        return;
    }
    replacePlaceholders(text, eventParameters, PlaceholderForm::Plain);
    item.body = std::move(text);
    item.contentType = item.body.empty() ? std::string() : "text/plain";
}

Request::Method methodCode(const std::string& method)
{
    if (method == "POST") {
        return Request::Post;
    }
    if (method == "PUT") {
        return Request::Put;
    }
    if (method == "UPDATE") {
        return Request::Patch;
    }
    if (method == "DELETE") {
        return Request::Delete;
    }
    return Request::Get;
}

bool carriesBody(const std::string& method)
{
    return method == "POST" || method == "PUT" || method == "UPDATE";
}

}  // namespace

void replacePlaceholders(std::string& text, std::map<std::string, std::string>& eventParameters, PlaceholderForm form)
{
    for (const Placeholder& placeholder : kPlaceholders) {
        const std::string& value = eventParameters[placeholder.key];
        if (placeholder.digitsOnly) {
            replaceAll(text, placeholder.text, digitsOnly(value));
        } else if (form == PlaceholderForm::PercentEncoded) {
            replaceAll(text, placeholder.text, http::client::urlEncode(value));
        } else {
            replaceAll(text, placeholder.text, value);
        }
    }
}

std::string fillUrl(const std::string& url, std::map<std::string, std::string>& eventParameters)
{
    addPlaceholderKeys(eventParameters);
    std::string scheme;
    std::string rest = url;
    const size_t schemeEnd = url.find("://");
    if (schemeEnd != std::string::npos) {
        scheme = url.substr(0, schemeEnd);
        rest = url.substr(schemeEnd + 3);
    }
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });

    // Credentials, host and port end at the first "/", "?" or "#"; they are never filled.
    const size_t authorityEnd = std::min(rest.find_first_of("/?#"), rest.size());
    const std::string authority = rest.substr(0, authorityEnd);
    std::string tail = rest.substr(authorityEnd);

    std::string fragment;
    const size_t fragmentStart = tail.find('#');
    if (fragmentStart != std::string::npos) {
        fragment = tail.substr(fragmentStart);
        tail.resize(fragmentStart);
    }
    std::string path = tail;
    std::string query;
    const size_t queryStart = tail.find('?');
    if (queryStart != std::string::npos) {
        path = tail.substr(0, queryStart);
        query = tail.substr(queryStart + 1);
    }

    // Encoded values hold no "/", "?", "#", "&" or "=", so they stay inside their segment or value.
    replacePlaceholders(path, eventParameters, PlaceholderForm::PercentEncoded);
    std::string filledQuery;
    size_t partStart = 0;
    while (queryStart != std::string::npos) {
        const size_t partEnd = std::min(query.find('&', partStart), query.size());
        std::string part = query.substr(partStart, partEnd - partStart);
        const size_t equals = part.find('=');
        if (equals != std::string::npos) {
            std::string value = part.substr(equals + 1);
            replacePlaceholders(value, eventParameters, PlaceholderForm::PercentEncoded);
            part = part.substr(0, equals + 1) + value;
        }
        filledQuery += part;
        if (partEnd == query.size()) {
            break;
        }
        filledQuery += '&';
        partStart = partEnd + 1;
    }

    std::string result = scheme + "://" + authority + path;
    if (queryStart != std::string::npos) {
        result += "?" + filledQuery;
    }
    return result + fragment;
}

std::string urlWithoutCredentials(const std::string& url)
{
    const size_t schemeEnd = url.find("://");
    const size_t authorityStart = schemeEnd == std::string::npos ? 0 : schemeEnd + 3;
    const size_t authorityEnd = std::min(url.find_first_of("/?#", authorityStart), url.size());
    const size_t at = url.rfind('@', authorityEnd == 0 ? 0 : authorityEnd - 1);
    if (at == std::string::npos || at < authorityStart || at >= authorityEnd) {
        return url;
    }
    return url.substr(0, authorityStart) + url.substr(at + 1);
}

UriQueueItem createUriQueueItem(const kova::NamedParameters& parameters,
                                std::map<std::string, std::string>& eventParameters)
{
    UriQueueItem item;
    item.method = parameters.text;
    item.username = parameters.getString("Username");
    item.password = parameters.getString("Password");
    item.macroName = parameters.getString("macroname");
    int macroId = 0;
    if (parameters.getInteger("macroid", macroId)) {
        item.macroId = macroId;
    }
    bool skip = false;
    if (parameters.getBool("Skip certificate verification", skip)) {
        item.skipCertificateVerification = skip;
    }
    try {
        item.uri = fillUrl(parameters.getString("value"), eventParameters);
        if (carriesBody(item.method)) {
            buildBody(parameters.getString("Body"), item.macroName, eventParameters, item);
        }
    } catch (const std::exception& error) {
        // Only an allocation can fail here; the request then goes without a body rather than not at all.
        item.body.clear();
        item.contentType.clear();
        vms_common::logger::Logger::instance().errorf("Macro webhook %s: the request could not be built: %s",
                                                      item.method.c_str(), error.what());
    }
    return item;
}

WebHook::WebHook() : worker(false), client(false)
{
}

WebHook::~WebHook()
{
    // Before the client goes: a task in progress still uses it.
    worker.Terminate();
}

void WebHook::execute(UriQueueItem item)
{
    worker.addTask(
        [this, item = std::move(item)] { vms_common::logger::guardedCall("Macro webhook", [&] { send(item); }); });
}

void WebHook::send(const UriQueueItem& item)
{
    const std::string loggedUri = urlWithoutCredentials(item.uri);
    Request request(item.uri);
    request.method = methodCode(item.method);
    request.authType = Request::Any;
    request.userName = item.username;
    request.password = item.password;
    request.insecure = item.skipCertificateVerification;
    request.timeoutMs = 3000;
    if (!item.body.empty()) {
        request.setBody(item.body);
        request.setContentType(item.contentType);
    }
    if (item.skipCertificateVerification) {
        vms_common::logger::Logger::instance().warningf(
            "Macro webhook %s sent without certificate verification, to uri: %s", item.method.c_str(),
            loggedUri.c_str());
    }
    http::client::Response response;
    client.execute(request, response);
    if (response.status < 200 || response.status > 226) {
        vms_common::logger::Logger::instance().debugf("Macro webhook %s failed, with uri: %s", item.method.c_str(),
                                                      loggedUri.c_str());
    }
}

}  // namespace vms_common::action_webhook
