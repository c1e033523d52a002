#include "common/http/auth/http_default_authenticator.h"

#include "common/base/text/text_json_bounds.h"
#include "common/http/auth/details/http_basic_login_reply.h"
#include "common/http/client/http_curl_client.h"
#include "common/http/client/http_url_builder.h"
#include "common/network/utils/network_utils.h"
#include "common/system/crypto/crypto_wipe.h"
#include "common/system/logger/logger.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <iomanip>
#include <ostream>
#include <streambuf>

namespace vms_common::network {

namespace {

using vms_common::http::client::SecureBuffer;

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF):
// exactly what the JSON writer accepts, checked before any secret goes into it.
bool defaultLoginIsUtf8(const std::string& text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        const unsigned char lead = bytes[i];
        std::size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (size - i < length) {
            return false;
        }
        if (bytes[i + 1] < low || bytes[i + 1] > high) {
            return false;
        }
        for (std::size_t k = 2; k < length; ++k) {
            if (bytes[i + k] < 0x80 || bytes[i + k] > 0xBF) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

// A stream buffer that appends to a zeroing buffer, so that no intermediate copy of the body (a
// reallocated string) is left behind in freed memory.
class DefaultLoginBodyBuffer : public std::streambuf {
public:
    explicit DefaultLoginBodyBuffer(SecureBuffer& target) : target_(target) {}

protected:
    int_type overflow(int_type character) override
    {
        if (!traits_type::eq_int_type(character, traits_type::eof())) {
            target_.push_back(static_cast<unsigned char>(character));
        }
        return traits_type::not_eof(character);
    }
    std::streamsize xsputn(const char_type* data, std::streamsize count) override
    {
        target_.insert(target_.end(), data, data + count);
        return count;
    }

private:
    SecureBuffer& target_;
};

void defaultLoginWipeMember(nlohmann::json& body, const char* name)
{
    const auto found = body.find(name);
    if (found != body.end() && found->is_string()) {
        crypto::wipe(found->get_ref<std::string&>());
    }
}

// The body of the request, pretty-printed with keys in order; nothing when a text is not UTF-8.
bool defaultLoginBody(const std::string& userName, const std::string& password, const std::string& hashedPassword,
                      SecureBuffer& out)
{
    if (!defaultLoginIsUtf8(userName) || !defaultLoginIsUtf8(password) || !defaultLoginIsUtf8(hashedPassword)) {
        return false;
    }
    nlohmann::json body = nlohmann::json::object();
    body["username"] = userName;
    if (!password.empty()) {
        body["password"] = password;
    }
    if (!hashedPassword.empty()) {
        body["hashedpassword"] = hashedPassword;
    }
    // The passwords make up most of the body; reserving keeps the buffer from growing (and copying) often.
    out.reserve(64 + userName.size() + password.size() + hashedPassword.size());
    bool written = true;
    try {
        DefaultLoginBodyBuffer buffer(out);
        std::ostream stream(&buffer);
        stream << std::setw(2) << body;
    } catch (const std::exception&) {
        written = false;
    }
    defaultLoginWipeMember(body, "password");
    defaultLoginWipeMember(body, "hashedpassword");
    if (!written) {
        out.clear();
    }
    return written;
}

std::string defaultLoginScheme()
{
    const std::string scheme = httpScheme();
    if (scheme == "http") {
        static std::atomic<bool> warned{false};
        if (!warned.exchange(true)) {
            vms_common::logger::Logger::instance().warning(
                "VEXOR_DISABLE_TLS is \"true\": password logins are sent over plain http");
        }
    }
    return scheme;
}

}  // namespace

namespace details {

namespace {

bool defaultLoginReadString(const nlohmann::json& reply, const char* name, std::string& value)
{
    const auto found = reply.find(name);
    if (found == reply.end() || !found->is_string()) {
        return false;
    }
    value = found->get<std::string>();
    return true;
}

bool defaultLoginReadBool(const nlohmann::json& reply, const char* name, bool& value)
{
    const auto found = reply.find(name);
    if (found == reply.end() || !found->is_boolean()) {
        return false;
    }
    value = found->get<bool>();
    return true;
}

}  // namespace

bool readBasicLoginReply(const unsigned char* data, std::size_t size, AuthenticationResponse& answer)
{
    if (!vexor::text::jsonWithinBounds(std::string_view(reinterpret_cast<const char*>(data), size),
                                       vexor::text::kReplyJsonBounds)) {
        return false;
    }
    const nlohmann::json reply = nlohmann::json::parse(data, data + size, nullptr, false);
    return reply.is_object() && defaultLoginReadBool(reply, "success", answer.success) &&
           defaultLoginReadString(reply, "userId", answer.userId) &&
           defaultLoginReadString(reply, "foreignKey", answer.foreignKey) &&
           defaultLoginReadString(reply, "username", answer.username) &&
           defaultLoginReadBool(reply, "isAdmin", answer.isAdmin) &&
           defaultLoginReadBool(reply, "firstLogin", answer.firstLogin);
}

}  // namespace details

DefaultAuthenticator::DefaultAuthenticator(std::string userName, std::string password, std::string hashedPassword,
                                           int connectionType, std::string_view scheme, uint16_t port)
    : userName_(std::move(userName)), password_(std::move(password)), hashedPassword_(std::move(hashedPassword)),
      connectionType_(connectionType), scheme_(scheme), port_(port)
{
}

DefaultAuthenticator::DefaultAuthenticator(const std::string& userName, const std::string& password,
                                           const std::string& hashedPassword, int connectionType)
    : DefaultAuthenticator(userName, password, hashedPassword, connectionType, defaultLoginScheme(), httpsPort())
{
}

DefaultAuthenticator::~DefaultAuthenticator()
{
    crypto::wipe(password_);
    crypto::wipe(hashedPassword_);
}

std::optional<AuthenticationResponse> DefaultAuthenticator::authenticate(const std::string& host)
{
    int status = 0;
    return authenticate(host, status);
}

std::optional<AuthenticationResponse> DefaultAuthenticator::authenticate(const std::string& host, int& status)
{
    status = 0;
    using namespace vms_common::http::client;
    const std::string url =
        UrlBuilder().setScheme(scheme_).setHost(host).setPort(port_).setPath("/authentication/v1/basic").str();
    Request request(url, false);
    request.method = Request::Post;
    request.setContentType("application/json");
    request.timeoutMs = 5000;
    SecureBuffer body;
    if (!defaultLoginBody(userName_, password_, hashedPassword_, body)) {
        return std::nullopt;
    }
    request.setBody(std::move(body));

    Response response;
    {
        CurlClient client(false);
        client.execute(request, response);
    }
    status = response.status;
    if (response.status / 100 != 2) {
        return std::nullopt;
    }

    AuthenticationResponse answer;
    if (!details::readBasicLoginReply(response.body.data(), response.body.size(), answer)) {
        return std::nullopt;
    }
    answer.password = password_;
    answer.host = host;
    answer.port = port_;
    return answer;
}

}  // namespace vms_common::network
