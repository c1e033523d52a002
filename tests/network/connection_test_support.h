// Helpers of the connection tests: a raw loopback listener, a child program that is stopped with the
// test, a throw-away certificate authority made with the openssl command line, and waiting for a
// condition without sleeping blindly.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/system/logger/logger.h"
#include "tests/common/loopback_port.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

extern char** environ;

namespace vexor::test {

// A listening TCP socket on 127.0.0.1 (port 0 unless given) that accepts only when asked.
class RawListener {
public:
    explicit RawListener(int backlog = 16)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        // A listener that could not be made keeps port 0, which the tests' connections then fail on.
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 && ::listen(fd_, backlog) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            port_ = ntohs(address.sin_port);
        }
    }
    ~RawListener()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    RawListener(const RawListener&) = delete;
    RawListener& operator=(const RawListener&) = delete;

    uint16_t port() const { return port_; }
    int fd() const { return fd_; }
    // An accepted connection, or -1 after the time-out.
    int accept(std::chrono::milliseconds timeout = std::chrono::seconds(5))
    {
        pollfd poller{fd_, POLLIN, 0};
        if (::poll(&poller, 1, static_cast<int>(timeout.count())) <= 0) {
            return -1;
        }
        return ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

// Reads up to `count` bytes from fd until the time-out; fewer when the peer closed or time ran out.
inline std::vector<uint8_t> readBytes(int fd, size_t count, std::chrono::milliseconds timeout)
{
    std::vector<uint8_t> bytes;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    uint8_t buffer[65536];
    while (bytes.size() < count) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd poller{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&poller, 1, static_cast<int>(left.count())) <= 0) {
            break;
        }
        const ssize_t n = ::recv(fd, buffer, std::min(sizeof(buffer), count - bytes.size()), 0);
        if (n <= 0) {
            break;
        }
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
}

// A port on 127.0.0.1 that was free a moment ago, from outside the range of outgoing connections' ports
// (loopback_port.h): for programs that need a port on their command line, and as a port without listener.
inline uint16_t freeLoopbackPort()
{
    return loopbackPortOutsideTheEphemeralRange();
}

// True once a TCP connect to the port succeeds, false after the time-out.
inline bool waitForListening(uint16_t port, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        ::close(fd);
        if (ok) {
            return true;
        }
        // Nothing to wait on for a program that has not bound yet: poll its port at a short interval.
        pollfd none{-1, 0, 0};
        ::poll(&none, 0, 20);
    }
    return false;
}

// A child program started from an argument list and stopped (SIGTERM, then reaped) with the object. Not
// named ChildProgram: that class of the test support library has the same destructor symbol, and the
// linker would keep one destructor for both.
class ScopedProgram {
public:
    ScopedProgram(const std::string& program, const std::vector<std::string>& arguments)
    {
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const auto& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        if (::posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
            pid_ = -1;
        }
    }
    ~ScopedProgram()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    ScopedProgram(const ScopedProgram&) = delete;
    ScopedProgram& operator=(const ScopedProgram&) = delete;
    bool started() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

// Runs a program to its end; its exit status, or -1 when it could not be started.
inline int runProgram(const std::string& program, const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A throw-away certificate authority and a server certificate it signed, made in folder:
// ca.pem, server.pem (certificate), server.key. The server certificate names the alternative names
// given, e.g. "IP:127.0.0.1,DNS:localhost".
inline bool makeTestCertificates(const std::string& openssl, const std::string& folder,
                                 const std::string& subjectAltNames)
{
    const std::string ca = folder + "/ca.pem";
    const std::string caKey = folder + "/ca.key";
    const std::string key = folder + "/server.key";
    const std::string request = folder + "/server.csr";
    const std::string extensions = folder + "/server.ext";
    const std::string certificate = folder + "/server.pem";
    if (runProgram(openssl, {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                             "-days", "2", "-subj", "/CN=Vexor test CA", "-keyout", caKey, "-out", ca}) != 0) {
        return false;
    }
    if (runProgram(openssl, {"req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                             "-subj", "/CN=vexor-test-server", "-keyout", key, "-out", request}) != 0) {
        return false;
    }
    FILE* file = std::fopen(extensions.c_str(), "w");
    if (file == nullptr) {
        return false;
    }
    std::fprintf(file, "subjectAltName=%s\nbasicConstraints=CA:FALSE\n", subjectAltNames.c_str());
    std::fclose(file);
    return runProgram(openssl, {"x509", "-req", "-in", request, "-CA", ca, "-CAkey", caKey, "-CAcreateserial", "-days",
                                "2", "-extfile", extensions, "-out", certificate}) == 0;
}

// Waits until the predicate holds, re-checking whenever notify() is called; false at the time-out.
class Waiter {
public:
    void notify()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++version_;
        }
        changed_.notify_all();
    }
    template <typename Predicate>
    bool waitFor(std::chrono::milliseconds timeout, Predicate predicate)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return predicate(); });
    }
    std::mutex& mutex() { return mutex_; }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    uint64_t version_ = 0;
};

// Records every log line like ScopedLogCapture and lets a test wait for a line instead of polling.
// Registered for its lifetime; create it before the threads that log start.
class WaitingLogCapture {
public:
    WaitingLogCapture() : sink_(std::make_shared<Sink>()) { vms_common::logger::Logger::instance().addSink(sink_); }
    ~WaitingLogCapture() { vms_common::logger::Logger::instance().removeSink(sink_); }
    WaitingLogCapture(const WaitingLogCapture&) = delete;
    WaitingLogCapture& operator=(const WaitingLogCapture&) = delete;

    // True once `count` lines contain the text; false at the time-out.
    bool waitFor(const std::string& part, std::chrono::milliseconds timeout, size_t count = 1)
    {
        std::unique_lock<std::mutex> lock(sink_->mutex);
        return sink_->changed.wait_for(lock, timeout, [&] { return countLocked(part) >= count; });
    }
    size_t count(const std::string& part)
    {
        std::lock_guard<std::mutex> lock(sink_->mutex);
        return countLocked(part);
    }
    bool contains(const std::string& part) { return count(part) > 0; }
    std::vector<std::string> lines()
    {
        std::lock_guard<std::mutex> lock(sink_->mutex);
        return sink_->lines;
    }

private:
    struct Sink : vms_common::logger::ILogSink {
        void debug(const std::string& t) override { add(t); }
        void writeDebugChannel(const std::string&, const std::string& t) override { add(t); }
        void normalDebug(const std::string& t) override { add(t); }
        void info(const std::string& t) override { add(t); }
        void warning(const std::string& t) override { add(t); }
        void error(const std::string& t) override { add(t); }
        void critical(const std::string& t) override { add(t); }
        void user(const std::string& t) override { add(t); }
        void flush() override {}
        void add(const std::string& text)
        {
            {
                std::lock_guard<std::mutex> lock(mutex);
                lines.push_back(text);
            }
            changed.notify_all();
        }
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<std::string> lines;
    };
    size_t countLocked(const std::string& part) const
    {
        return static_cast<size_t>(
            std::count_if(sink_->lines.begin(), sink_->lines.end(),
                          [&](const std::string& line) { return line.find(part) != std::string::npos; }));
    }
    std::shared_ptr<Sink> sink_;
};

}  // namespace vexor::test
