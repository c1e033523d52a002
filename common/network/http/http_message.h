// A request addressed by path segments, as it travels in text form inside NVPackets: a method, the path,
// a protocol name and version, and a few header values. The text has a request line and header lines
// joined by "\r\n", with no blank line and no body (the body travels in its own packet field):
//
//   HttpMessage message;
//   message.setPathSegments("usermanagement", "osdstyles");
//   message.contentType = "text/xml";
//   message.contentLength = 42;
//   message.toText();   // "GET /usermanagement/osdstyles KOVA/1.0\r\nContent-Type: text/xml\r\n"
//                       // "Content-Length: 42"
//
// Receivers walk the path with nextPathSegment and may rewind with setReadIndex. One thread uses a
// message at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vms_common::network {

class HttpMessage {
public:
    enum Method : int32_t { Get = 1, Put = 2, Post = 3, Delete = 4 };

    HttpMessage() = default;

    // Every member back to its default except the user id.
    void reset();

    // The text form: request line, then the header lines that apply.
    std::string toText() const;

    // Fills the record from a received text. False for an empty text or a request line that is not three
    // space-separated pieces; header lines are taken either way. Never reads outside [text, text + length).
    bool parse(const char* text, std::size_t length);
    bool parse(const std::string& text) { return parse(text.data(), text.size()); }

    // The text without its leading "/" characters as the only segment (inner "/" are kept).
    void setPath(const std::string& path);
    // Replaces the segment list.
    void setPathSegments(std::vector<std::string> segments);
    template <typename... Texts>
    void setPathSegments(const std::string& first, const std::string& second, const Texts&... rest)
    {
        static_assert(sizeof...(Texts) <= 5, "a path has at most 7 segments");
        setPathSegments(std::vector<std::string>{first, second, std::string(rest)...});
    }
    const std::vector<std::string>& pathSegments() const { return segments_; }

    // The segments joined by "/", unescaped and without a leading "/".
    std::string pathText() const;
    bool hasPathSegment(const std::string& segment) const;
    // The segment at the read index, moving the index on; empty (index unchanged) past the end.
    std::string nextPathSegment();
    // Ignored when the index is beyond the segment count.
    void setReadIndex(uint64_t index);
    uint64_t readIndex() const { return readIndex_; }

    int32_t method = Get;
    std::string protocol = "KOVA";
    std::string version = "1.0";
    std::string contentType;  // "Content-Type: "
    std::string userId;  // not in the text form
    std::string userName;  // "UserName: "
    int32_t contentLength = 0;  // "Content-Length: ", never negative after parse
    bool eof = false;  // "Eof: "
    // A reply's "Status: " (an HTTP status code); 0 (no line) when the reply has none, as in every request.
    int32_t status = 0;

private:
    std::vector<std::string> segments_;
    uint64_t readIndex_ = 0;
};

}  // namespace vms_common::network
