#include "client/monitors/decoders/decoder_rest_client.h"

#include "common/base/streams/memory_stream.h"
#include "common/network/sockets/socket_clients.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/crypto/crypto_wipe.h"

#include <jansson.h>

#include <memory>
#include <utility>

namespace decoder {

namespace {

constexpr char kRestCookiePrefix[] = "Set-Cookie: ";
constexpr size_t kRestCookiePrefixLength = sizeof(kRestCookiePrefix) - 1;

struct RestJsonFree {
    void operator()(json_t* value) const { json_decref(value); }
};
using RestJson = std::unique_ptr<json_t, RestJsonFree>;

RestJson restParse(const std::string& body)
{
    json_error_t error;
    return RestJson(json_loadb(body.data(), body.size(), 0, &error));
}

std::string restDump(const RestJson& value)
{
    char* text = value ? json_dumps(value.get(), 0) : nullptr;
    if (text == nullptr) {
        return {};
    }
    std::string dumped(text);
    free(text);
    return dumped;
}

int32_t restInteger(json_t* object, const char* key)
{
    json_t* value = json_object_get(object, key);
    return json_is_integer(value) ? static_cast<int32_t>(json_integer_value(value)) : 0;
}

double restReal(json_t* object, const char* key)
{
    json_t* value = json_object_get(object, key);
    return json_is_real(value) ? json_real_value(value) : 0.0;
}

std::string restText(json_t* object, const char* key)
{
    json_t* value = json_object_get(object, key);
    return json_is_string(value) ? std::string(json_string_value(value), json_string_length(value)) : std::string();
}

bool restSuccess(int status)
{
    return status / 100 == 2;
}

}  // namespace

std::vector<RestMonitor> parseRestMonitors(const std::string& body)
{
    std::vector<RestMonitor> monitors;
    RestJson root = restParse(body);
    if (!json_is_array(root.get())) {
        return monitors;
    }
    size_t index = 0;
    json_t* element = nullptr;
    json_array_foreach(root.get(), index, element)
    {
        if (!json_is_object(element)) {
            continue;
        }
        RestMonitor monitor;
        monitor.key = restInteger(element, "Key");
        json_t* value = json_object_get(element, "Value");
        monitor.hasViewportInFullScreen = json_is_true(json_object_get(value, "HasViewportInFullScreen"));
        monitor.fullScreenViewportIndex = restInteger(value, "FullScreenViewportIndex");
        monitor.numberOfConnectedViewports = restInteger(value, "NumberOfConnectedViewports");
        monitor.audioRendererName = restText(value, "AudioRendererFriendlyName");
        json_t* layout = json_object_get(value, "Layout");
        monitor.layoutKind = restInteger(layout, "Kind");
        json_t* areas = json_object_get(layout, "Areas");
        size_t areaIndex = 0;
        json_t* area = nullptr;
        json_array_foreach(areas, areaIndex, area)
        {
            monitor.areas.push_back(
                {restReal(area, "X"), restReal(area, "Y"), restReal(area, "Width"), restReal(area, "Height")});
        }
        monitors.push_back(std::move(monitor));
    }
    return monitors;
}

std::vector<RestViewPort> parseRestViewPorts(const std::string& body)
{
    std::vector<RestViewPort> viewPorts;
    RestJson root = restParse(body);
    if (!json_is_array(root.get())) {
        return viewPorts;
    }
    size_t index = 0;
    json_t* element = nullptr;
    json_array_foreach(root.get(), index, element)
    {
        viewPorts.push_back({restText(json_object_get(element, "Value"), "ConnectionUri")});
    }
    return viewPorts;
}

std::string restCookieOf(const std::string& headerBlock)
{
    std::string cookie;
    size_t start = 0;
    while (start < headerBlock.size()) {
        size_t end = headerBlock.find("\r\n", start);
        if (end == std::string::npos) {
            end = headerBlock.size();
        }
        if (headerBlock.compare(start, kRestCookiePrefixLength, kRestCookiePrefix) == 0 &&
            end - start >= kRestCookiePrefixLength) {
            const std::string value =
                headerBlock.substr(start + kRestCookiePrefixLength, end - start - kRestCookiePrefixLength);
            cookie = value.substr(0, value.find(';'));
        }
        start = end + 2;
    }
    return cookie;
}

std::string restLoginBody(const std::string& userName, const std::string& password)
{
    RestJson body(json_object());
    json_object_set_new(body.get(), "UserName", json_stringn(userName.data(), userName.size()));
    json_object_set_new(body.get(), "Password", json_stringn(password.data(), password.size()));
    return restDump(body);
}

std::string restLayoutKindBody(int32_t kind)
{
    RestJson body(json_object());
    json_t* layout = json_object();
    json_object_set_new(layout, "Kind", json_integer(kind));
    json_object_set_new(body.get(), "Layout", layout);
    return restDump(body);
}

std::string restViewPortBody(const std::string& connectionUri)
{
    RestJson body(json_object());
    json_object_set_new(body.get(), "ConnectionUri", json_stringn(connectionUri.data(), connectionUri.size()));
    return restDump(body);
}

namespace details {

RestSocketHolder::RestSocketHolder() : restSocket(std::make_unique<vms_common::network::TRyxTcpClient>())
{
}

RestSocketHolder::~RestSocketHolder() = default;

}  // namespace details

RestClient::RestClient() : RestSocketHolder(), THttpClient(false, restSocket.get())
{
    setReceiveTimeout(kSocketTimeoutMs);
    setAccept("application/json");
    setCredentials("Admin", "4716");
    defaultMonitor_.key = -1;
}

void RestClient::interrupt()
{
    // Closed first, so that the woken read sees no connection and ends instead of waiting out its time-out.
    restSocket->close();
    restSocket->interruptReceive();
}

void RestClient::setHost(const std::string& host)
{
    THttpClient::setHost(host);
    cookie_.clear();
}

void RestClient::setCredentials(const std::string& userName, const std::string& password)
{
    loginUser_ = userName;
    loginPassword_ = crypto::encrypt(password, crypto::KeySet::local).value_or(std::string());
}

void RestClient::send(const RestRequest& request, RestResponse& response)
{
    TRyxMemoryStream body;
    body.setText(request.body);
    TRyxMemoryStream reply;
    const char* method = request.method == RestRequest::Post  ? "POST"
                         : request.method == RestRequest::Put ? "PUT"
                                                              : "GET";
    THttpClient::request(method, request.path, &reply, true, true, request.headerText,
                         request.method == RestRequest::Get ? nullptr : &body);
    response.status = statusCode();
    response.path = request.path;
    response.headerBlock = replyHeaders();
    response.body.clear();
    if (reply.size() > 0) {
        response.body.assign(reply.memory(), static_cast<size_t>(reply.size()));
    }
    if (response.status == 0) {
        // No reply in time: a late one would come on this connection and be taken for the next request's.
        close();
    }
}

void RestClient::login()
{
    cookie_.clear();
    std::string password = crypto::decrypt(loginPassword_, crypto::KeySet::local);
    RestRequest request;
    request.method = RestRequest::Post;
    request.path = "/rest/login";
    request.body = restLoginBody(loginUser_, password);
    crypto::wipe(password);
    request.headerText += "Content-Length: " + std::to_string(request.body.size()) + "\r\n";
    RestResponse response;
    send(request, response);
    crypto::wipe(request.body);
    if (restSuccess(response.status) && !response.headerBlock.empty()) {
        cookie_ = restCookieOf(response.headerBlock);
    }
}

void RestClient::sendLoggedIn(RestRequest request, RestResponse& response)
{
    const std::string headers = request.headerText;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (cookie_.empty()) {
            login();
        }
        if (cookie_.empty()) {
            return;
        }
        request.headerText = headers + "Cookie: " + cookie_ + "\r\n";
        send(request, response);
        // An expired login (the decoder restarted) or a dropped connection: log in again once.
        if (response.status != 0 && response.status != 401 && response.status != 403) {
            return;
        }
        cookie_.clear();
    }
}

void RestClient::refreshMonitors()
{
    RestRequest request;
    request.path = "/rest/monitors";
    RestResponse response;
    sendLoggedIn(std::move(request), response);
    monitors_ = parseRestMonitors(response.body);
    monitorsAnswered_ = !response.body.empty();
}

void RestClient::refreshViewPorts()
{
    for (size_t i = 0; i < monitors_.size(); ++i) {
        RestRequest request;
        request.path = "/rest/monitors/" + std::to_string(i) + "/viewports";
        RestResponse response;
        sendLoggedIn(std::move(request), response);
        MonitorViewPorts& monitor = viewPorts_[static_cast<int>(i)];
        monitor.unreadReply = std::move(response.body);
        monitor.unread = true;
    }
}

std::vector<RestViewPort>& RestClient::viewPorts(int monitorNumber)
{
    MonitorViewPorts& monitor = viewPorts_[monitorNumber];
    if (monitor.unread) {
        monitor.ports = parseRestViewPorts(monitor.unreadReply);
        monitor.unreadReply.clear();
        monitor.unread = false;
    }
    return monitor.ports;
}

const RestMonitor& RestClient::monitor(size_t index) const
{
    return index < monitors_.size() ? monitors_[index] : defaultMonitor_;
}

void RestClient::put(const std::string& path, const std::string& body)
{
    RestRequest request;
    request.method = RestRequest::Put;
    request.path = path;
    request.body = body;
    request.headerText += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    RestResponse response;
    sendLoggedIn(request, response);
}

void RestClient::setLayoutKind(int monitorNumber, int32_t kind)
{
    put("/rest/monitors/" + std::to_string(monitorNumber), restLayoutKindBody(kind));
}

void RestClient::setViewPortUri(int monitorNumber, int viewPortNumber, const std::string& connectionUri)
{
    put("/rest/monitors/" + std::to_string(monitorNumber) + "/viewports/" + std::to_string(viewPortNumber),
        restViewPortBody(connectionUri));
}

}  // namespace decoder
