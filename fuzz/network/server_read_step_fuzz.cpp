// Random bytes as what a client sends to the embedded HTTP server: Beast's request parser with the
// server's limits, then the read step that turns the parsed request into the handler's record. An
// accepted request has an absolute path and lower-case header names.
#include "common/network/http_server/details/http_server_read_step.h"
#include "common/network/uri/uri_request.h"

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/parser.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    boost::beast::http::request_parser<boost::beast::http::string_body> parser;
    parser.eager(true);
    boost::system::error_code error;
    // Fed in pieces as a socket would deliver them; bytes the parser did not take stay in front of the
    // next piece, as in the session's read buffer.
    std::string pending;
    size_t offset = 0;
    while (!parser.is_done()) {
        if (offset < size) {
            const size_t piece = std::min<size_t>(size - offset, 1 + data[offset] % 97);
            pending.append(reinterpret_cast<const char*>(data + offset), piece);
            offset += piece;
        }
        if (pending.empty()) {
            // A read delivers at least one byte; the parser is never handed an empty buffer.
            if (offset == size) {
                break;
            }
            continue;
        }
        const size_t used = parser.put(boost::asio::buffer(pending), error);
        pending.erase(0, used);
        if (error == boost::beast::http::error::need_more) {
            error = {};
            if (offset == size && used == 0) {
                break;
            }
            continue;
        }
        if (error) {
            break;
        }
    }
    if (!parser.is_done()) {
        return 0;
    }
    vms_common::uri::Request request;
    if (vms_common::http::server::details::requestFromMessage(parser.get(), "127.0.0.1", request)) {
        if (request.path.empty() || request.path.front() != '/') {
            std::abort();
        }
        for (const auto& header : request.headers) {
            for (char c : header.first) {
                if (c >= 'A' && c <= 'Z') {
                    std::abort();
                }
            }
        }
    }
    return 0;
}
