// A REST-style request or reply that travels inside NVPackets on a server connection: the HTTP text
// record (method, path segments, headers) plus a body. Sent as command 0x401C0001 with field 0x401C0002
// (the request text and a zero) and field 0x40110014 (the body, counted); replies come back in the same
// form in group 0x1C.
//
//   HttpRequestPayload request(HttpMessage::Get, "status/devices");
//   TNVPacket packet(0);
//   request.writeTo(packet);
//
//   HttpRequestPayload reply;
//   reply.readFrom(received);       // the text parsed, the body taken byte for byte
//   if (reply.hasPathSegment("devices")) use(reply.getBody());
//
// A text body is sent with its terminating zero while Content-Length counts the text without it. One
// thread uses a payload at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/base/streams/memory_stream.h"
#include "common/network/http/http_message.h"

namespace vms_common::network {

class TNVPacket;

constexpr uint32_t kCmdHttpRequest = 0x401C0001;
constexpr uint32_t kFieldHttpText = 0x401C0002;
constexpr uint32_t kFieldHttpBody = 0x40110014;
// Group of the HTTP requests and replies inside NVPackets.
constexpr int32_t kHttpCommandGroup = 0x1C;

class HttpRequestPayload : public HttpMessage {
public:
    HttpRequestPayload();
    HttpRequestPayload(int32_t method, const std::string& path);
    HttpRequestPayload(const HttpRequestPayload& other);
    HttpRequestPayload& operator=(const HttpRequestPayload& other);
    ~HttpRequestPayload();

    // Reset message, then method and path (leading "/" removed, the rest one segment); the body stays.
    void init(int32_t method, const std::string& path);

    // The text and one zero byte; content length = the text's length.
    void setBody(const std::string& text, const std::string& type);
    // Exactly the bytes; content length = length.
    void setBody(const void* bytes, int32_t length, const std::string& type);
    // Exactly the bytes; content type and length untouched (a reply's body).
    void setBodyBytes(const void* bytes, int32_t length);
    // Empty for an empty body; up to the first zero when the body ends with one; else the whole body.
    std::string getBody() const;
    // Every body byte, zeros included.
    std::string rawBody() const;
    const TRyxMemoryStream& body() const { return *body_; }
    // The file's bytes and one zero; false when the file cannot be read (the body stays).
    bool loadBodyFromFile(const std::string& path, const std::string& type);
    bool saveBodyToFile(const std::string& path) const;

    // Clears the packet; command 0x401C0001, field 0x401C0002 (text and zero), field 0x40110014 (body).
    void writeTo(TNVPacket& packet) const;
    // The text of the first 0x401C0002 field (empty when absent) parsed into the message; the body from
    // the first 0x40110014 field when present. False when the text does not parse.
    bool readFrom(const TNVPacket& packet);

    // "restpacket" with "header" (method, path, protocol, protocolversion, contenttype, contentlength,
    // userid, username, eof) and "data" holding the body parsed as XML.
    std::string toXml() const;
    // The reverse; the data becomes the body with content type "text/xml". False when the text does not
    // parse as XML.
    bool fromXml(const std::string& xmlText);

private:
    std::unique_ptr<TRyxMemoryStream> body_;
};

}  // namespace vms_common::network
