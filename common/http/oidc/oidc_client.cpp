/*
 * Sends the requests to the provider and turns the raw HTTP answers into endpoint texts or an
 * access token. The functions in details need only a status and strings, no connection, and report
 * failure by a return value. Both grants and the login walk end in handleTokenResponse, which
 * calls the callback with the outcome. The walk is a chain: walkStep looks at one response, sends
 * the next request and is called again with its response. Ticket, callback and redirect count
 * travel in the lambdas' captures, so walks share nothing in the Client but tokenUrl_ and
 * curlClient_.
 */
#include "common/http/oidc/oidc_client.h"

#include "common/base/text/text_json_bounds.h"
#include "common/http/client/http_curl_client.h"
#include "common/http/client/http_request.h"
#include "common/http/oidc/details/oidc_client_answers.h"
#include "common/marshalling/json/marshalling_json.h"
#include "common/system/crypto/crypto_wipe.h"
#include "common/system/logger/log_entry.h"
#include "common/system/url/url_record.h"

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include <cctype>
#include <cstring>
#include <exception>

namespace vms_common::oidc {

namespace {

using http::client::CurlClient;
using http::client::Request;
using http::client::Response;

const char* const kOidcFormType = "application/x-www-form-urlencoded";

// Copies by size, not up to a terminator, so a zero byte in the body does not cut the text short.
std::string oidcBodyText(const Response& response)
{
    return std::string(reinterpret_cast<const char*>(response.body.data()), response.body.size());
}

// Header names compare without regard to case. The lengths must match first: strncasecmp looks at
// name.size() characters only and would take "Set" for "Set-Cookie".
bool oidcNameIs(const std::string& name, const char* wanted)
{
    return name.size() == std::strlen(wanted) && ::strncasecmp(name.c_str(), wanted, name.size()) == 0;
}

// Text of nothing but whitespace gives "": begin reaches end and the second loop does not run. The
// casts matter because std::isspace is undefined for negative char values.
std::string oidcTrimmed(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])) != 0) {
        ++begin;
    }
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])) != 0) {
        --end;
    }
    return text.substr(begin, end - begin);
}

// Only logs. The caller still has to end the walk by calling its callback with false.
void oidcRefuseWalk(const char* reason, const std::string& url)
{
    Warning entry(0);
    entry.cmd("OpenID login walk").message(reason).add("url", marshalling::json::clipForLog(url));
}

}  // namespace

namespace details {

bool readDiscoveryAnswer(int status, const std::string& body, Configuration& configuration, std::string& message)
{
    if (status != 200) {
        message = "status error: " + std::to_string(status);
        return false;
    }
    // The bounds are checked before parsing, and a text outside them becomes a discarded value, so
    // it takes the same path as malformed JSON. The false argument makes parse return a discarded
    // value instead of throwing.
    const nlohmann::json document = vexor::text::jsonWithinBounds(body, vexor::text::kReplyJsonBounds)
                                        ? nlohmann::json::parse(body, nullptr, false)
                                        : nlohmann::json(nlohmann::json::value_t::discarded);
    // Valid JSON that is no object is no discovery document either: it must not blank the endpoints.
    if (document.is_discarded() || !document.is_object()) {
        message = "json parse error";
        return false;
    }
    // Read into a separate object and moved over one by one, so that members of configuration
    // other than these four keep their values.
    Configuration found = marshalling::json::deserialize<Configuration>(document);
    configuration.authorizationEndpoint = std::move(found.authorizationEndpoint);
    configuration.tokenEndpoint = std::move(found.tokenEndpoint);
    configuration.endSessionEndpoint = std::move(found.endSessionEndpoint);
    configuration.userinfoEndpoint = std::move(found.userinfoEndpoint);
    message.clear();
    return true;
}

bool readTokenAnswer(int status, const std::string& body, std::string& token)
{
    token.clear();
    if (status != 200) {
        return false;
    }
    // The answer holds a token whatever its form: what is logged describes it, never quotes it (a parse
    // error's text would).
    const nlohmann::json document = vexor::text::jsonWithinBounds(body, vexor::text::kReplyJsonBounds)
                                        ? nlohmann::json::parse(body, nullptr, false)
                                        : nlohmann::json(nlohmann::json::value_t::discarded);
    const char* fault = nullptr;
    if (document.is_discarded()) {
        fault = "the answer is no JSON";
    } else if (!document.is_object() || !document.contains("access_token")) {
        // Valid JSON without an access_token, such as an error object, fails without a log entry.
        // This test also has to precede the next branch, because operator[] on a const document
        // requires the key to exist.
        return false;
    } else if (!document["access_token"].is_string()) {
        fault = "access_token is no text";
    }
    if (fault != nullptr) {
        Error entry(0);
        entry.cmd("Parsing the access token failed")
            .add("msg", fault)
            .add("length", static_cast<uint64_t>(body.size()));
        return false;
    }
    token = document["access_token"].get<std::string>();
    return true;
}

// The repairs come first because pugixml refuses markup that is not well formed. The search takes
// the first element named exactly "FORM"; case counts, so "form" is not found. Escapes in the
// attribute are decoded by the parser: "a?x=1&amp;y=2" comes back as "a?x=1&y=2". A page that does
// not load, has no FORM or has no ACTION gives "".
std::string pageFormAction(const std::string& page)
{
    const std::string repaired = quoteBareAttributes(closeVoidElements(page, {"meta", "link"}));
    pugi::xml_document document;
    if (!document.load_buffer(repaired.data(), repaired.size())) {
        return {};
    }
    const pugi::xml_node form =
        document.find_node([](const pugi::xml_node& node) { return std::strcmp(node.name(), "FORM") == 0; });
    if (!form) {
        return {};
    }
    return form.attribute("ACTION").value();
}

// "SID=abc; Path=/; HttpOnly" gives "SID=abc". Without a semicolon find returns npos and the whole
// text is kept.
std::string cookiePair(const std::string& setCookie)
{
    return oidcTrimmed(setCookie.substr(0, setCookie.find(';')));
}

std::string urlOrigin(const std::string& url)
{
    const size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos) {
        return {};
    }
    ryx::Url parsed;
    parsed.parse(url, 0);
    uint16_t port = parsed.port;
    if (parsed.scheme == "http") {
        port = port == 0 ? 80 : port;
    } else if (parsed.scheme == "https") {
        port = port == 0 ? 443 : port;
    } else {
        return {};
    }
    // A user part would let "https://idp@elsewhere" pass for the provider.
    if (parsed.host.empty() || !parsed.user.empty() || url.find('@', schemeEnd) < url.find('/', schemeEnd + 3)) {
        return {};
    }
    std::string host = parsed.host;
    for (char& c : host) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return parsed.scheme + "://" + host + ":" + std::to_string(port);
}

}  // namespace details

FormBody::~FormBody()
{
    crypto::wipe(text_);
}

// Encoding both parts keeps a "&" or "=" inside a value from splitting the pair: add("username",
// "a&b").add("password", "c") gives "username=a%26b&password=c".
FormBody& FormBody::add(const std::string& name, const std::string& value)
{
    if (count_ > 0) {
        text_ += '&';
    }
    text_ += http::client::urlEncode(name);
    text_ += '=';
    text_ += http::client::urlEncode(value);
    ++count_;
    return *this;
}

Client::Client(std::string tokenUrl) : tokenUrl_(std::move(tokenUrl)), curlClient_(std::make_unique<CurlClient>(false))
{
}

// Defined here, where CurlClient is a complete type; the unique_ptr in the header sees only its
// forward declaration and could not delete it.
Client::~Client() = default;

Client::DiscoveryResult Client::discover(const std::string& authorityUri, Configuration& configuration)
{
    std::string url = authorityUri;
    // The empty test guards back(), which is undefined on an empty string. With or without a
    // trailing slash the authority yields the same URL.
    if (url.empty() || url.back() != '/') {
        url += '/';
    }
    url += ".well-known/openid-configuration";
    Request request(url);
    request.method = Request::Get;
    Response response;
    curlClient_->execute(request, response);
    DiscoveryResult result;
    result.success =
        details::readDiscoveryAnswer(response.status, oidcBodyText(response), configuration, result.message);
    return result;
}

void Client::clientToken(const std::string& clientId, const std::string& clientSecret, TokenCallback callback)
{
    FormBody body;
    body.grantType("client_credentials").clientId(clientId).clientSecret(clientSecret);
    postForm(body.str(), std::move(callback));
}

void Client::passwordToken(const std::string& userName, const std::string& password, TokenCallback callback)
{
    FormBody body;
    body.username(userName).password(password).grantType("password").clientId("admin-cli");
    postForm(body.str(), std::move(callback));
}

void Client::postForm(const std::string& body, TokenCallback callback)
{
    auto request = std::make_unique<Request>(tokenUrl_);
    request->method = Request::Post;
    request->setBody(body);
    request->setContentType(kOidcFormType);
    // Capturing this is sound only because the worker is joined before the Client's other members
    // go.
    execute(std::move(request), [this, callback = std::move(callback)](const Response& response) {
        handleTokenResponse(response, callback);
    });
}

void Client::execute(std::unique_ptr<Request> request, std::function<void(const Response&)> function)
{
    // Nothing cancels these requests; the destructor's join ends any still running.
    curlClient_->execute(std::move(request), std::move(function));
}

// The callback gets a reference to a local string that is wiped right after it returns, so a
// callback that needs the token later must copy it.
void Client::handleTokenResponse(const Response& response, const TokenCallback& callback)
{
    std::string token;
    const bool success = details::readTokenAnswer(response.status, oidcBodyText(response), token);
    callback(success, token);
    crypto::wipe(token);
}

// The first step runs on the calling thread. If it finds nothing to follow or refuses the target,
// the callback is called from here, before this returns.
void Client::responseHandler(const std::string& ticket, TokenCallback callback, const Response& response)
{
    walkStep(ticket, callback, response, 0);
}

void Client::walkStep(const std::string& ticket, const TokenCallback& callback, const Response& response, int redirects)
{
    std::vector<std::string> cookies;
    std::string location;
    bool hasLocation = false;
    for (const auto& [name, value] : response.headers) {
        if (oidcNameIs(name, "Set-Cookie")) {
            std::string pair = details::cookiePair(value);
            if (!pair.empty()) {
                cookies.push_back(std::move(pair));
            }
        } else if (!hasLocation && oidcNameIs(name, "Location")) {
            // The first Location header counts; later ones are ignored.
            location = oidcTrimmed(value);
            hasLocation = true;
        }
    }
    const std::string origin = details::urlOrigin(tokenUrl_);
    if (response.status == 302 && hasLocation) {
        // The count starts at 0, so the walk follows redirects with counts 0 to 9 and refuses an
        // eleventh.
        if (redirects >= kMaxRedirects) {
            oidcRefuseWalk("too many redirects", location);
            callback(false, {});
            return;
        }
        // Two unusable URLs would both give "" and compare equal, hence the separate test for an
        // empty origin. A relative Location has no "://" and is refused as well.
        if (origin.empty() || details::urlOrigin(location) != origin) {
            oidcRefuseWalk("redirect away from the provider refused", location);
            callback(false, {});
            return;
        }
        auto request = std::make_unique<Request>(location);
        request->method = Request::Get;
        for (const std::string& cookie : cookies) {
            request->addHeader("cookie", cookie);
        }
        execute(std::move(request), [this, ticket, callback, redirects](const Response& next) {
            walkStep(ticket, callback, next, redirects + 1);
        });
        return;
    }
    const std::string action = details::pageFormAction(oidcBodyText(response));
    if (action.empty()) {
        callback(false, {});
        return;
    }
    ryx::Url url;
    url.parse(action, 0);
    // The origin is checked on the rebuilt text, the same string the request is made from, so what
    // was checked is what is contacted.
    const std::string target = url.toString();
    if (origin.empty() || details::urlOrigin(target) != origin) {
        oidcRefuseWalk("form action away from the provider refused", target);
        callback(false, {});
        return;
    }
    auto request = std::make_unique<Request>(target);
    request->method = Request::Post;
    // The ticket is attached only after the origin check above; keep that order.
    request->addHeader("authorization", "Negotiate " + ticket);
    request->addHeader("content-type", kOidcFormType);
    request->addHeader("content-length", "0");
    for (const std::string& cookie : cookies) {
        request->addHeader("cookie", cookie);
    }
    // The answer to this post is read as the token answer and not walked further: any status but
    // 200, a redirect included, ends in failure.
    execute(std::move(request), [this, callback](const Response& answer) { handleTokenResponse(answer, callback); });
}

}  // namespace vms_common::oidc
