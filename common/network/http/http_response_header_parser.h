// Scans the header block of an HTTP or RTSP reply that is still arriving. Call reset once per reply and
// parse with the whole buffer after every receive; the scan always starts at the first byte:
//
//   ResponseHeaderParser header;
//   header.setProtocol("RTSP");
//   header.reset();
//   while (received more) {
//       if (!header.parse(buffer.data(), int(buffer.size()))) fail();          // a line over 4095 bytes
//       if (header.isComplete() && buffer.size() >= header.headerLength() + header.contentLength()) break;
//   }
//   header.headers["Session"];
//
// Lines end with CR LF or LF LF (a lone LF does not end a line); the header ends at the empty line. No
// input or output of its own; one thread uses a parser at a time.
#pragma once

#include "common/base/strings/string_list.h"

#include <cstdint>
#include <map>
#include <string>

namespace vms_common::network {

class ResponseHeaderParser {
public:
    // The marker of a Content-Length whose text is no number.
    static constexpr uint32_t kNoContentLength = 0xFFFFFFFF;
    static constexpr int kMaxLineLength = 4095;

    // Back to the state of a new reply; the protocol stays.
    void reset();
    // The word that opens a status line ("HTTP", "RTSP").
    void setProtocol(const std::string& protocol) { protocol_ = protocol; }
    // False only for a header line longer than 4095 bytes (nothing after it is read); true otherwise.
    // Once complete, further calls change nothing.
    bool parse(const char* data, int length);

    bool isComplete() const { return complete_; }
    // 0 when no status line of the protocol was seen or its code is no number.
    int statusCode() const { return statusCode_; }
    std::string contentType() const { return contentType_; }
    // 0 when absent; -1 (kNoContentLength) when its text is no decimal number or one above 2^31 - 1.
    int contentLength() const { return static_cast<int>(contentLength_); }
    // Bytes from the start of the buffer to the first byte after the empty line.
    int headerLength() const { return static_cast<int>(headerLength_); }
    // The header lines of the last scan, status line included, without line ends.
    kova::StringList& headerLines() { return headerLines_; }

    // Field name to value (a later line of the same name wins); read directly by callers.
    std::map<std::string, std::string> headers;

private:
    // The line [begin, end) of the scan.
    void takeLine(const char* begin, const char* end);

    std::string protocol_ = "HTTP";
    bool complete_ = false;
    kova::StringList headerLines_;
    int statusCode_ = 0;
    std::string contentType_;
    uint32_t contentLength_ = 0;
    uint32_t headerLength_ = 0;
};

}  // namespace vms_common::network
