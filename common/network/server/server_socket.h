// The socket type of server sessions: a connected stream socket of any family (TCP or local), on any
// executor. Accepted TCP and local sockets convert to it by move.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/basic_stream_socket.hpp>
#include <boost/asio/generic/stream_protocol.hpp>

namespace vms_common::tcp::server {

using GenericSocket =
    boost::asio::basic_stream_socket<boost::asio::generic::stream_protocol, boost::asio::any_io_executor>;

}  // namespace vms_common::tcp::server
