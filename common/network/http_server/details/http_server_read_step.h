// The part of a session's read step that needs no socket: from a request Beast has parsed to the
// request record handed to the handler, or to the refusal of its target. Shared by the sessions and the
// fuzz target that feeds whole requests through it.
#pragma once

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include <string>

namespace vms_common::uri {
class Request;
}

namespace vms_common::http::server::details {

using ReadRequest = boost::beast::http::request<boost::beast::http::string_body>;

// False when the target is refused (answered 400 "Invalid target"). Otherwise the record holds the
// target's pieces, every header under its lower-case name (the last of equal names wins), the method
// and the body; version stays empty.
bool requestFromMessage(const ReadRequest& message, const std::string& peerAddress, uri::Request& request);

}  // namespace vms_common::http::server::details
