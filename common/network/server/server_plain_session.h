// A server session over a plain connected stream socket (TCP or local).
//
//   auto session = std::make_shared<Session>(std::move(socket), onData, "Session 10.0.0.7:51413");
//   session->start();
//
// Log lines (debug level of the normal channel, each opened by the session's name): "%s read error: %s"
// when reading ends (end of stream, reset, or the aborted read after close), "%s write error: %s" when a
// write fails (the session then closes itself), "%s socket shutdown error: %s" and "%s socket close
// error: %s" from close.
#pragma once

#include "common/network/server/server_session_base.h"

namespace vms_common::tcp::server {

class Session : public SessionBase<Session, GenericSocket> {
public:
    Session(GenericSocket&& socket, DataHandler handler, const std::string& name);
    ~Session() override;

    // Shuts the socket down in both directions and closes it, on the executor. A second close finds the
    // socket closed and logs the bad-descriptor error of the shutdown.
    void close() override;
    // The same as close: a plain session's close is immediate.
    void abort() override { close(); }

    // Nothing waits for the writes of a plain session.
    void writesDone(bool /*failed*/) {}

private:
    void closeStep();
};

}  // namespace vms_common::tcp::server
