#include "tests/peers/demo_site/demo_site_control.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vexor::demo {

namespace {

// A command line longer than this is refused and the connection closed.
constexpr size_t kControlMostLine = 4096;

bool controlWriteAll(int fd, const std::string& text)
{
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::send(fd, text.data() + written, text.size() - written, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        written += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

DemoControl::DemoControl(std::string path, Handler handler) : path_(std::move(path)), handler_(std::move(handler))
{
    sockaddr_un address{};
    if (path_.size() >= sizeof(address.sun_path) || ::pipe2(wake_, O_CLOEXEC) != 0) {
        return;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path_.c_str(), path_.size() + 1);
    ::unlink(path_.c_str());
    // Only this user may connect: the socket's mode, and the peer's credentials below.
    const mode_t before = ::umask(0077);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::umask(before);
    if (!bound || ::listen(fd, 4) != 0) {
        ::close(fd);
        return;
    }
    listener_ = fd;
    thread_ = std::thread([this] { run(); });
}

DemoControl::~DemoControl()
{
    if (wake_[1] >= 0) {
        const char byte = 0;
        [[maybe_unused]] const ssize_t n = ::write(wake_[1], &byte, 1);
    }
    if (thread_.joinable()) {
        thread_.join();
    }
    if (listener_ >= 0) {
        ::close(listener_);
        ::unlink(path_.c_str());
    }
    for (int fd : wake_) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

void DemoControl::run()
{
    while (true) {
        pollfd waits[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(waits, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (waits[1].revents != 0) {
            return;
        }
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            continue;
        }
        ucred peer{};
        socklen_t length = sizeof(peer);
        if (::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::getuid()) {
            ::close(client);
            continue;
        }
        std::string pending;
        bool open = true;
        while (open) {
            pollfd reads[2] = {{client, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            if (::poll(reads, 2, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                break;
            }
            if (reads[1].revents != 0) {
                ::close(client);
                return;
            }
            char buffer[1024];
            const ssize_t n = ::recv(client, buffer, sizeof(buffer), 0);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            pending.append(buffer, static_cast<size_t>(n));
            size_t end = 0;
            while ((end = pending.find('\n')) != std::string::npos) {
                std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                if (!line.empty() && line.back() == '\r') {
                    line.pop_back();
                }
                std::string reply = handler_ ? handler_(line) : std::string("ERROR no handler");
                for (char& c : reply) {
                    c = c == '\n' || c == '\r' ? ' ' : c;
                }
                if (!controlWriteAll(client, reply + "\n")) {
                    open = false;
                    break;
                }
            }
            if (pending.size() > kControlMostLine) {
                controlWriteAll(client, "ERROR line too long\n");
                open = false;
            }
        }
        ::close(client);
    }
}

DemoReceivedLog::DemoReceivedLog(std::string path) : path_(std::move(path))
{
}

void DemoReceivedLog::append(const std::string& server, uint32_t command, const std::string& kind,
                             const std::string& text)
{
    char id[16];
    std::snprintf(id, sizeof(id), "0x%08X", command);
    const std::string line = nlohmann::json{{"server", server}, {"command", id}, {"kind", kind}, {"text", text}}.dump(
                                 -1, ' ', false, nlohmann::json::error_handler_t::replace) +
                             "\n";
    std::lock_guard<std::mutex> lock(mutex_);
    const int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return;
    }
    [[maybe_unused]] const ssize_t n = ::write(fd, line.data(), line.size());
    ::close(fd);
}

}  // namespace vexor::demo
