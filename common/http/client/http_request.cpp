#include "common/http/client/http_request.h"

#include "common/system/crypto/crypto_wipe.h"

#include <curl/curl.h>

#include <algorithm>

namespace vms_common::http::client {

Request::Request(std::string url, bool keepAlive) : url(std::move(url))
{
    if (keepAlive) {
        timeoutMs = 0;
        this->keepAlive = true;
    }
}

Request::~Request()
{
    crypto::wipe(password);
    crypto::wipe(token);
}

void Request::addHeader(const HeaderPair& header)
{
    headers.push_back(header);
    if (header.first == "Connection" && header.second == "keep-alive") {
        keepAlive = true;
    }
}

void Request::addHeader(const std::string& name, const std::string& value)
{
    addHeader(HeaderPair(name, value));
}

void Request::setBody(const std::string& text)
{
    BufferWriter(body).write(text);
    addHeader("Content-Length", std::to_string(body.size()));
}

void Request::setBody(SecureBuffer&& buffer)
{
    body = std::move(buffer);
    addHeader("Content-Length", std::to_string(body.size()));
}

std::size_t Request::readBody(void* destination, std::size_t count)
{
    const std::size_t end = body.readAt(destination, count, bodyOffset);
    const std::size_t n = end - std::min(bodyOffset, end);
    bodyOffset = std::max(bodyOffset, end);
    return n;
}

void Response::reset()
{
    headers.clear();
    body.clear();
    status = 0;
    certificateFault = network::tls::CertificateFault::None;
    writeOffset = 0;
}

std::size_t Response::write(const void* data, std::size_t length)
{
    if (consumer) {
        return consumer->write(data, length);
    }
    writeOffset = body.writeAt(data, length, writeOffset);
    return length;
}

std::string urlEncode(const std::string& text)
{
    if (text.empty()) {
        return std::string();
    }
    CURL* handle = curl_easy_init();
    if (handle == nullptr) {
        return std::string();
    }
    std::string result;
    if (char* escaped = curl_easy_escape(handle, text.data(), static_cast<int>(text.size()))) {
        result = escaped;
        curl_free(escaped);
    }
    curl_easy_cleanup(handle);
    return result;
}

}  // namespace vms_common::http::client
