// Random server frames into a connected websocket session: the session's handshake is answered by a Beast
// server over Beast's in-memory test stream, then the input's bytes arrive as whatever the server would
// send (frames, fragments, control frames, compressed data, garbage) and the stream ends. The session must
// report messages, errors and its end without crashing or hanging.
//
// First input byte: bit 0 offers and accepts permessage-deflate, bit 1 stops the session after the
// handshake, bit 2 queues a text, a binary message and a pong of its own. The rest: the server's bytes.
#include "common/http/websocket/details/websocket_session_base.h"

#include <boost/asio/write.hpp>
#include <boost/beast/_experimental/test/stream.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

namespace beast = boost::beast;
using namespace vms_common::websocket;

class FramesFuzzHandler : public ISessionHandler {
public:
    void connectionStateChanged(const ConnectionState& state) override
    {
        if (state == ConnectionState::Connected) {
            connected = true;
        }
        if (state == ConnectionState::Disconnected) {
            ended = true;
        }
        last = state;
    }
    ConnectionState connectionState() const override { return last; }
    void receiveTextMessage(const std::string& text) override
    {
        if (text.size() > (std::size_t(16) << 20)) {
            std::abort();
        }
        ++messages;
    }
    void receiveBinaryMessage(const uint8_t* data, std::size_t size) override
    {
        if (size > (std::size_t(16) << 20) || (size != 0 && data == nullptr)) {
            std::abort();
        }
        ++messages;
    }
    void error(const Error& error) override
    {
        if (error.code != 0) {
            std::abort();
        }
    }

    ConnectionState last = ConnectionState::Disconnected;
    bool connected = false;
    bool ended = false;
    int messages = 0;
};

class FramesFuzzSession : public SessionBase<beast::test::stream> {
public:
    FramesFuzzSession(ISessionHandler& handler, boost::asio::io_context& context)
        : SessionBase<beast::test::stream>(handler, context, context)
    {
    }

    void on_connect(const boost::system::error_code&, const boost::asio::ip::tcp::endpoint&) override {}
    void on_resolve(const boost::system::error_code&, const boost::asio::ip::tcp::resolver::results_type&) override {}

    beast::test::stream& socket() { return ws.next_layer(); }

    // What start and the connect step do for a real connection, without the network.
    void begin()
    {
        handler.connectionStateChanged(ConnectionState::Connecting);
        host = "fuzz";
        port = 80;
        target = "/";
        prepareStream(true);
        startHandshake();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    const uint8_t flags = data[0];
    const std::string frames(reinterpret_cast<const char*>(data + 1), size - 1);

    boost::asio::io_context context;
    FramesFuzzHandler handler;
    beast::test::stream serverSide(context);
    beast::websocket::stream<beast::test::stream&> server(serverSide);
    {
        auto session = std::make_shared<FramesFuzzSession>(handler, context);
        session->setCompression((flags & 1) != 0);
        session->setLogLevel(-1);
        session->setHandshakeTimeout(std::chrono::milliseconds(50));
        session->socket().connect(serverSide);

        beast::websocket::permessage_deflate deflate;
        deflate.server_enable = (flags & 1) != 0;
        server.set_option(deflate);
        server.async_accept([&](const beast::error_code& error) {
            if (error) {
                return;
            }
            boost::system::error_code ignored;
            boost::asio::write(serverSide, boost::asio::buffer(frames), ignored);
            serverSide.close();
        });
        session->begin();
        if ((flags & 4) != 0) {
            const uint8_t bytes[] = {1, 2, 3};
            session->writeText("from the client");
            session->writeBinary(bytes, sizeof(bytes));
            session->pong("p");
        }
        if ((flags & 2) != 0) {
            session->stop();
        }
    }
    context.run();
    if (!handler.ended) {
        std::abort();
    }
    return 0;
}
