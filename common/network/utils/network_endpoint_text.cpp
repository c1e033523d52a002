/*
 * Queries the socket on each call: the peer's address without its port for TCP, the own path
 * otherwise.
 */
#include "common/network/utils/network_endpoint_text.h"

namespace vms_common::network {

std::string endpointText(const boost::asio::ip::tcp::socket& socket)
{
    return socket.remote_endpoint().address().to_string();
}

std::string endpointText(const boost::asio::local::stream_protocol::socket& socket)
{
    return socket.local_endpoint().path();
}

}  // namespace vms_common::network
