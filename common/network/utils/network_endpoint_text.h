// Names a connected socket by text: the peer's IP address of a TCP socket ("192.168.1.20"), or the path
// of a local socket's own endpoint. Both throw boost::system::system_error ("remote_endpoint" or
// "local_endpoint") when the socket is not open or not connected.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/local/stream_protocol.hpp>

#include <string>

namespace vms_common::network {

std::string endpointText(const boost::asio::ip::tcp::socket& socket);
std::string endpointText(const boost::asio::local::stream_protocol::socket& socket);

}  // namespace vms_common::network
