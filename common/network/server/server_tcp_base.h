// The base of an embedded server: one Listener and a registry of the live sessions by id. stop() ends
// listening, asks every session to close and waits until all of them have been destroyed.
//
//   class EchoServer : public TcpServerBase<ISession> {
//       void onTcpAccept(boost::asio::ip::tcp::socket socket) override {
//           const int id = ++nextId;
//           ConnectionInfo info{endpointText(socket), socket.remote_endpoint().port(), id};
//           std::shared_ptr<ISession> session(new Session(GenericSocket(std::move(socket)), ...),
//                                             getSessionDeleter(id));
//           addSession(info, session);
//           session->start();
//       }
//       ...
//   };
//
// Session is the session interface of the derived server; it has close(). The registry holds weak
// references only: a session lives through its own pending operations, and its deleter takes it out of
// the registry. stop() and the destructor block without a time limit: call them from a thread that the
// executor does not need to run the sessions' last steps.
#pragma once

#include "common/network/server/server_listener.h"
#include "common/system/logger/logger.h"

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/locks.hpp>
#include <boost/thread/shared_mutex.hpp>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vms_common::tcp::server {

// What the server knows of a connection: the peer's address text (IPv4 dotted or IPv6 text for TCP, the
// peer's socket path, usually empty, for local sockets), the peer's port (0 for local sockets) and the
// session id.
struct ConnectionInfo {
    std::string address;
    uint16_t port = 0;
    int id = 0;
};

template <typename Session>
class TcpServerBase {
public:
    using SessionDeleter = std::function<void(Session*)>;

    explicit TcpServerBase(boost::asio::any_io_executor executor) : executor_(std::move(executor)) {}
    // Destroys the listener (blocking until it is gone); does not wait for sessions, only stop() does.
    // A derived server calls stop() in its own destructor: an accept still being handled here would
    // otherwise reach onTcpAccept of an object that is already half destroyed.
    virtual ~TcpServerBase() { listener_.reset(); }

    TcpServerBase(const TcpServerBase&) = delete;
    TcpServerBase& operator=(const TcpServerBase&) = delete;

    void addTcpSocket(const std::string& host, uint16_t port)
    {
        ensureListener();
        listener_->addTcpSocket(host, port,
                                [this](boost::asio::ip::tcp::socket socket) { onTcpAccept(std::move(socket)); });
    }

    void addUnixSocket(std::string_view path)
    {
        ensureListener();
        listener_->addUnixSocket(std::string(path), [this](boost::asio::local::stream_protocol::socket socket) {
            onUnixAccept(std::move(socket));
        });
    }

    void start()
    {
        if (listener_) {
            listener_->start();
        }
    }

    bool isListening() { return listener_ && listener_->isOpen(); }

    // The live sessions' connections, by id.
    std::vector<ConnectionInfo> connections()
    {
        std::vector<ConnectionInfo> result;
        {
            boost::shared_lock<boost::shared_mutex> lock(mutex_);
            result.reserve(sessions_.size());
            for (const auto& entry : sessions_) {
                result.push_back(entry.second.info);
            }
        }
        std::sort(result.begin(), result.end(),
                  [](const ConnectionInfo& a, const ConnectionInfo& b) { return a.id < b.id; });
        return result;
    }

    // The deleter for the shared pointer of the session registered under the id.
    SessionDeleter getSessionDeleter(int id)
    {
        return [this, id](Session* session) {
            onSessionClosed(id);
            boost::unique_lock<boost::shared_mutex> lock(mutex_);
            sessions_.erase(id);
            delete session;
            sessionsChanged_.notify_one();
        };
    }

    void stop()
    {
        // No new connection arrives from here on.
        listener_.reset();
        std::vector<std::shared_ptr<Session>> live;
        {
            boost::shared_lock<boost::shared_mutex> lock(mutex_);
            live.reserve(sessions_.size());
            for (auto& entry : sessions_) {
                if (auto session = entry.second.session.lock()) {
                    live.push_back(std::move(session));
                }
            }
        }
        // Closed and released outside the lock: a session whose last reference is one of these runs its
        // deleter here, and the deleter takes the lock exclusively.
        for (const std::shared_ptr<Session>& session : live) {
            session->close();
        }
        live.clear();
        auto& logger = logger::Logger::instance();
        logger.normalDebugf("TcpServerBase::stop waiting for sessions to finish");
        {
            boost::unique_lock<boost::shared_mutex> lock(mutex_);
            sessionsChanged_.wait(lock, [this] { return sessions_.empty(); });
        }
        logger.normalDebugf("TcpServerBase::stop all sessions finished");
    }

protected:
    struct Entry {
        ConnectionInfo info;
        std::weak_ptr<Session> session;
    };

    virtual void onTcpAccept(boost::asio::ip::tcp::socket socket) = 0;
    virtual void onUnixAccept(boost::asio::local::stream_protocol::socket socket) = 0;
    // Called by the session deleter before the entry is erased.
    virtual void onSessionClosed(int id) {}

    // Enters a session created with getSessionDeleter(info.id).
    void addSession(const ConnectionInfo& info, const std::shared_ptr<Session>& session)
    {
        boost::unique_lock<boost::shared_mutex> lock(mutex_);
        sessions_[info.id] = Entry{info, session};
    }

    boost::asio::any_io_executor executor() const { return executor_; }

    // Guarded by mutex_.
    boost::shared_mutex mutex_;
    boost::condition_variable_any sessionsChanged_;
    std::unordered_map<int, Entry> sessions_;

private:
    void ensureListener()
    {
        if (!listener_) {
            listener_ = std::make_unique<Listener>(executor_);
        }
    }

    boost::asio::any_io_executor executor_;
    std::unique_ptr<Listener> listener_;
};

}  // namespace vms_common::tcp::server
