// The webhook action of client macros: "GET", "POST", "PUT", "UPDATE" (sent as PATCH) and "DELETE" call
// an outside HTTP endpoint with the details of the event that triggered the macro.
//
//   WebHook webhook;                                          // owned by the client's action performer
//   UriQueueItem item = createUriQueueItem(pendingAction.action, pendingAction.eventParameters);
//   webhook.execute(std::move(item));                         // returns at once; sent on the worker thread
//
// Event values come from servers, devices and plug-ins, so they never change what the request is: in the
// URL they go only into the path and the query values, percent-encoded (scheme, credentials, host and
// port stay as typed); in a JSON or XML body only into string, text and attribute values, escaped by the
// JSON or XML library; the three ids only as decimal digits. The query is otherwise sent as typed.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "common/http/client/http_curl_client.h"
#include "common/system/threads/worker_thread.h"

namespace kova {
class NamedParameters;
}

namespace vms_common::action_webhook {

// One request to send; moved into the worker's task.
struct UriQueueItem {
    std::string uri;
    std::string method;  // the action's text; only the five upper-case words are recognised
    std::string body;  // empty unless the method is "POST", "PUT" or "UPDATE"
    std::string contentType;  // "application/json", "application/xml" or "text/plain" with a body
    std::string username;
    std::string password;
    bool skipCertificateVerification = false;
    std::string macroName;
    int32_t macroId = 0;
};

// How replacePlaceholders inserts the event values other than the three ids.
enum class PlaceholderForm {
    Plain,
    PercentEncoded,  // every byte but letters, digits and "-._~" as %XX
};

// Replaces "%EventId%", "%EventName%", "%EventValue%", "%extravalue%", "%DeviceId%", "%ServerId%",
// "%DeviceName%" and "%ServerName%" (exact case, in that order) by the event parameter of that key.
// The three ids go in as their decimal digits only; a value that is not all digits gives nothing. An
// inserted value is never searched for its own placeholder again. Keys missing from the event
// parameters are added with an empty text.
void replacePlaceholders(std::string& text, std::map<std::string, std::string>& eventParameters,
                         PlaceholderForm form = PlaceholderForm::PercentEncoded);

// The event values put into the path and the query values of the URL, percent-encoded; scheme (lower
// case), credentials, host and port are kept as typed, so no value can send the request elsewhere.
std::string fillUrl(const std::string& url, std::map<std::string, std::string>& eventParameters);

// The URL without the user name and password of its authority (for log lines).
std::string urlWithoutCredentials(const std::string& url);

// The request of a webhook action: URL from "value", credentials from "Username" and "Password", the
// certificate switch, "macroname" and "macroid", and for "POST", "PUT" and "UPDATE" the body from
// "Body". A body of exactly "%Signals%" becomes the JSON document of the macro name and the event
// parameters; a body that parses as JSON, then one that parses as XML (after "\n" became line feeds), gets
// the event values in its strings; any other body is text. Adds the eight placeholder keys to the event
// parameters. Never throws: a body that cannot be built is sent empty.
UriQueueItem createUriQueueItem(const kova::NamedParameters& parameters,
                                std::map<std::string, std::string>& eventParameters);

// Sends the queued requests one at a time on its own thread; a failed one is logged, nothing flows back.
class WebHook {
public:
    WebHook();
    // Stops the worker after the request in progress (which ends within its 3 s time-out); requests
    // still queued are dropped.
    ~WebHook();
    WebHook(const WebHook&) = delete;
    WebHook& operator=(const WebHook&) = delete;

    // Any thread; returns at once.
    void execute(UriQueueItem item);
    // The task body, on the worker thread only.
    void send(const UriQueueItem& item);

private:
    WorkerThread worker;
    // Without a kept handle: every request on a fresh connection. Used by the worker only.
    vms_common::http::client::CurlClient client;
};

}  // namespace vms_common::action_webhook
