#include "common/network/server/server_plain_session.h"

#include "common/network/server/details/server_session_base_impl.h"

namespace vms_common::tcp::server {

template class SessionBase<Session, GenericSocket>;

Session::Session(GenericSocket&& socket, DataHandler handler, const std::string& name)
    : SessionBase(std::move(socket), std::move(handler), name)
{
}

Session::~Session() = default;

void Session::close()
{
    boost::asio::post(strand_, [self = shared_from_this()] { self->closeStep(); });
}

void Session::closeStep()
{
    endReading();
    auto& logger = logger::Logger::instance();
    boost::system::error_code error;
    stream_.shutdown(GenericSocket::shutdown_both, error);
    if (error) {
        logger.normalDebugf("%s socket shutdown error: %s", name_.c_str(), error.message().c_str());
    }
    if (stream_.is_open()) {
        stream_.close(error);
        if (error) {
            logger.normalDebugf("%s socket close error: %s", name_.c_str(), error.message().c_str());
        }
    }
}

}  // namespace vms_common::tcp::server
