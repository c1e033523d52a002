// Turns a streamed HTTP response whose body is a sequence of multipart parts (pushed notifications, MJPEG
// pictures) into one callback per part. The response may arrive in pieces of any size, with or without
// "Transfer-Encoding: chunked"; whatever cannot be used yet is kept.
//
//   MultipartHttp parts;
//   parts.setPartHandler([](const std::string& contentType, const kova::StringList& headerLines,
//                           const char* data, int length) { ... });
//   while (received) parts.feed(buffer, count);
//   parts.reset();   // before the next request on the connection
//
// A part with a Content-Length is delivered as soon as its bytes are there and uses up exactly those
// bytes; a part without one is delivered when the next boundary has arrived (its data then excludes the
// CR LF in front of the boundary). Bytes before the first boundary are dropped.
//
// Bounds: a part's data is at most kMaxPartSize bytes and a header (the response's or a part's) at most
// kMaxHeaderSize; a part beyond them, or with a header line the header parser refuses, is skipped up to
// the next boundary. A response that is not multipart, or whose header or chunk framing is broken, is
// ignored until reset. One owner feeds a parser from one thread; the handlers run inside feed.
#pragma once

#include "common/base/strings/string_list.h"
#include "common/network/http/http_response_header_parser.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace vms_common::network {

class MultipartHttp {
public:
    static constexpr std::size_t kMaxPartSize = 16u << 20;
    static constexpr std::size_t kMaxHeaderSize = 1u << 20;

    using PartHandler = std::function<void(const std::string& contentType, const kova::StringList& headerLines,
                                           const char* data, int length)>;
    using ChunkHandler = std::function<void(const char* data, int length)>;

    void setPartHandler(PartHandler handler) { partHandler_ = std::move(handler); }
    // Receives every de-chunked chunk, the last one (length 0) included.
    void setChunkHandler(ChunkHandler handler) { chunkHandler_ = std::move(handler); }

    // Forgets the response so far; the boundary stays until the next response header replaces it.
    void reset();
    // False while no multipart response header has been seen (or the response is being ignored), and
    // when a part header was refused during this call; true otherwise.
    bool feed(const char* data, int length);

    // The header lines last parsed (the response's or the last part's).
    const kova::StringList& headerLines() { return headerParser_.headerLines(); }
    bool isMultipart() const { return multipart_; }
    const std::string& boundary() const { return boundary_; }

private:
    enum class PartResult { Delivered, NeedMore, Skipped };

    void readResponseHeader();
    void dechunkAll();
    // Takes one chunk at start (moved past it); false when none is whole yet.
    bool dechunk(std::size_t& start);
    PartResult nextPart();
    // Drops the first count bytes of input_ and restarts the boundary search.
    void consume(std::size_t count);
    // Gives the response up until reset: its framing cannot be trusted any more.
    void ignoreResponse(const char* why);
    // Offset of the boundary in input_ at or after from; npos when absent.
    std::size_t findBoundary(std::size_t from) const;

    std::vector<char> input_;  // response bytes (after de-chunking); used up to inputStart_
    std::size_t inputStart_ = 0;  // offsets below are relative to it
    std::vector<char> chunkInput_;  // chunked bytes not yet de-chunked
    ResponseHeaderParser headerParser_;
    bool multipart_ = false;
    bool chunked_ = false;
    bool ignored_ = false;
    std::string boundary_;  // "--" + value + "\r\n"
    std::size_t searchFrom_ = 0;  // where the search for the end of a part without length resumes
    PartHandler partHandler_;
    ChunkHandler chunkHandler_;
};

}  // namespace vms_common::network
