#include "common/server_link/http/http_request_payload.h"

#include <cstring>
#include <fstream>
#include <sstream>

#include <pugixml.hpp>

#include "common/base/text/text_conversions.h"
#include "common/network/nvpacket/nvpacket.h"

namespace vms_common::network {

namespace {

const char* httpPayloadMethodWord(int32_t method)
{
    switch (method) {
    case HttpMessage::Put:
        return "PUT";
    case HttpMessage::Post:
        return "POST";
    case HttpMessage::Delete:
        return "DELETE";
    default:
        return "GET";
    }
}

int32_t httpPayloadMethodCode(const std::string& word)
{
    if (word == "PUT") {
        return HttpMessage::Put;
    }
    if (word == "POST") {
        return HttpMessage::Post;
    }
    if (word == "DELETE") {
        return HttpMessage::Delete;
    }
    return HttpMessage::Get;
}

class HttpPayloadXmlWriter : public pugi::xml_writer {
public:
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
    std::string text;
};

}  // namespace

HttpRequestPayload::HttpRequestPayload() : body_(std::make_unique<TRyxMemoryStream>())
{
}

HttpRequestPayload::HttpRequestPayload(int32_t method, const std::string& path) : HttpRequestPayload()
{
    init(method, path);
}

HttpRequestPayload::HttpRequestPayload(const HttpRequestPayload& other)
    : HttpMessage(other), body_(std::make_unique<TRyxMemoryStream>(*other.body_))
{
}

HttpRequestPayload& HttpRequestPayload::operator=(const HttpRequestPayload& other)
{
    if (this != &other) {
        HttpMessage::operator=(other);
        *body_ = *other.body_;
    }
    return *this;
}

HttpRequestPayload::~HttpRequestPayload() = default;

void HttpRequestPayload::init(int32_t newMethod, const std::string& path)
{
    reset();
    method = newMethod;
    setPath(path);
}

void HttpRequestPayload::setBody(const std::string& text, const std::string& type)
{
    contentType = type;
    contentLength = static_cast<int32_t>(text.size());
    body_->clear();
    body_->write(text.c_str(), static_cast<int>(text.size() + 1));
}

void HttpRequestPayload::setBody(const void* bytes, int32_t length, const std::string& type)
{
    contentType = type;
    contentLength = length > 0 ? length : 0;
    setBodyBytes(bytes, length);
}

void HttpRequestPayload::setBodyBytes(const void* bytes, int32_t length)
{
    body_->clear();
    if (bytes != nullptr && length > 0) {
        body_->write(bytes, length);
    }
}

std::string HttpRequestPayload::getBody() const
{
    const size_t size = static_cast<size_t>(body_->size());
    if (size == 0) {
        return std::string();
    }
    const char* data = body_->memory();
    if (data[size - 1] != '\0') {
        return std::string(data, size);
    }
    return std::string(data, ::strnlen(data, size));
}

std::string HttpRequestPayload::rawBody() const
{
    return std::string(body_->memory(), static_cast<size_t>(body_->size()));
}

bool HttpRequestPayload::loadBodyFromFile(const std::string& path, const std::string& type)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return false;
    }
    std::ostringstream content;
    content << file.rdbuf();
    if (file.bad()) {
        return false;
    }
    contentType = type;
    const std::string bytes = content.str();
    body_->clear();
    body_->write(bytes.c_str(), static_cast<int>(bytes.size() + 1));
    return true;
}

bool HttpRequestPayload::saveBodyToFile(const std::string& path) const
{
    TRyxMemoryStream copy(*body_);
    return copy.saveToFile(path);
}

void HttpRequestPayload::writeTo(TNVPacket& packet) const
{
    packet.clear();
    packet.setCommand(kCmdHttpRequest);
    const std::string text = toText();
    packet.addField(kFieldHttpText, text.c_str(), static_cast<int32_t>(text.size() + 1), NVKind::Field);
    NVPacketTextWriter(packet).write(rawBody());
}

bool HttpRequestPayload::readFrom(const TNVPacket& packet)
{
    std::string text;
    packet.getString(kFieldHttpText, text);
    const bool parsed = parse(text);
    if (const NVItem* item = packet.findItem(kFieldHttpBody)) {
        const std::string bytes = nvItemText(*item);
        setBodyBytes(bytes.data(), static_cast<int32_t>(bytes.size()));
    }
    return parsed;
}

std::string HttpRequestPayload::toXml() const
{
    pugi::xml_document document;
    pugi::xml_node root = document.append_child("restpacket");
    pugi::xml_node header = root.append_child("header");
    const auto add = [&header](const char* name, const std::string& value) {
        header.append_child(name).text().set(value.c_str());
    };
    add("method", httpPayloadMethodWord(method));
    add("path", pathText());
    add("protocol", protocol);
    add("protocolversion", version);
    add("contenttype", contentType);
    add("contentlength", kova::intToStr(contentLength));
    add("userid", userId);
    add("username", userName);
    add("eof", eof ? "true" : "false");
    pugi::xml_node data = root.append_child("data");
    pugi::xml_document bodyDocument;
    const std::string bodyText = getBody();
    if (!bodyText.empty() && bodyDocument.load_buffer(bodyText.data(), bodyText.size())) {
        for (pugi::xml_node child = bodyDocument.first_child(); child; child = child.next_sibling()) {
            data.append_copy(child);
        }
    }
    HttpPayloadXmlWriter writer;
    document.save(writer, "", pugi::format_raw);
    return writer.text;
}

bool HttpRequestPayload::fromXml(const std::string& xmlText)
{
    pugi::xml_document document;
    if (!document.load_buffer(xmlText.data(), xmlText.size())) {
        return false;
    }
    const pugi::xml_node root = document.child("restpacket");
    const pugi::xml_node header = root.child("header");
    reset();
    method = httpPayloadMethodCode(header.child_value("method"));
    setPath(header.child_value("path"));
    protocol = header.child_value("protocol");
    version = header.child_value("protocolversion");
    userId = header.child_value("userid");
    userName = header.child_value("username");
    eof = kova::strToBool(header.child_value("eof"));
    HttpPayloadXmlWriter writer;
    for (pugi::xml_node child = root.child("data").first_child(); child; child = child.next_sibling()) {
        child.print(writer, "", pugi::format_raw);
    }
    setBody(writer.text, "text/xml");
    return true;
}

}  // namespace vms_common::network
