#include "tests/peers/peer_process.h"

#include "tests/peers/http_peers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace vexor::test {

namespace {

std::vector<std::string> peerEnvironment(const std::vector<std::string>& extra)
{
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text(*entry);
        bool replaced = false;
        for (const std::string& add : extra) {
            const std::size_t equals = add.find('=');
            if (equals != std::string::npos && text.compare(0, equals + 1, add, 0, equals + 1) == 0) {
                replaced = true;
            }
        }
        if (!replaced) {
            entries.push_back(text);
        }
    }
    entries.insert(entries.end(), extra.begin(), extra.end());
    return entries;
}

std::vector<char*> peerPointers(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

pid_t peerSpawn(const std::string& program, const std::vector<std::string>& arguments,
                const std::vector<std::string>& environment, int outputFd)
{
    std::vector<std::string> argvTexts{program};
    argvTexts.insert(argvTexts.end(), arguments.begin(), arguments.end());
    std::vector<std::string> envTexts = peerEnvironment(environment);
    std::vector<char*> argv = peerPointers(argvTexts);
    std::vector<char*> envp = peerPointers(envTexts);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outputFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, outputFd, 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    if (::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

}  // namespace

PeerProcess::PeerProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return;
    }
    pid_ = peerSpawn(program, arguments, environment, fds[1]);
    ::close(fds[1]);
    outputFd_ = fds[0];
}

PeerProcess::~PeerProcess()
{
    stop();
}

int PeerProcess::stop()
{
    int result = -1;
    if (pid_ > 0) {
        // A peer gets two seconds to finish after SIGTERM (its pidfd turns readable when it ends); one that
        // ignores the signal is killed.
        const int pidFd = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
        ::kill(pid_, SIGTERM);
        if (pidFd >= 0) {
            pollfd ended{pidFd, POLLIN, 0};
            ::poll(&ended, 1, 2000);
            ::close(pidFd);
        }
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            result = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            pid_ = -1;
        }
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }
    if (outputFd_ >= 0) {
        ::close(outputFd_);
        outputFd_ = -1;
    }
    return result;
}

std::string PeerProcess::waitForLine(const std::string& prefix, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        // Complete lines not yet looked at.
        std::size_t end;
        while ((end = output_.find('\n', scanned_)) != std::string::npos) {
            const std::string line = output_.substr(scanned_, end - scanned_);
            scanned_ = end + 1;
            if (line.compare(0, prefix.size(), prefix) == 0) {
                return line;
            }
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (outputFd_ < 0 || left.count() <= 0) {
            return std::string();
        }
        pollfd fd{outputFd_, POLLIN, 0};
        if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) {
            continue;
        }
        char buffer[4096];
        const ssize_t n = ::read(outputFd_, buffer, sizeof(buffer));
        if (n <= 0) {
            ::close(outputFd_);
            outputFd_ = -1;
            continue;
        }
        output_.append(buffer, static_cast<std::size_t>(n));
    }
}

SilentTcpPeer::SilentTcpPeer() : process_("/usr/bin/python3", {peersDir() + "/silent_tcp_peer.py"})
{
    const std::string line = process_.waitForLine("PORT ", std::chrono::seconds(20));
    if (!line.empty()) {
        port_ = static_cast<unsigned short>(std::atoi(line.c_str() + 5));
    }
}

namespace {

// Waits for the line that is exactly the word and the number.
bool silentPeerWaitFor(PeerProcess& process, const std::string& word, int count, std::chrono::milliseconds timeout)
{
    const std::string wanted = word + " " + std::to_string(count);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        const std::string line = process.waitForLine(word + " ", std::max(left, std::chrono::milliseconds(0)));
        if (line.empty()) {
            return false;
        }
        if (line == wanted) {
            return true;
        }
    }
}

}  // namespace

bool SilentTcpPeer::waitForAccept(int count, std::chrono::milliseconds timeout)
{
    return silentPeerWaitFor(process_, "ACCEPT", count, timeout);
}

bool SilentTcpPeer::waitForClose(int count, std::chrono::milliseconds timeout)
{
    return silentPeerWaitFor(process_, "CLOSED", count, timeout);
}

unsigned short freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    unsigned short port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(fd);
    return port;
}

bool waitForLoopbackPort(unsigned short port, std::chrono::milliseconds timeout)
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
        // A program that has not bound yet gives nothing to wait on: look again shortly.
        pollfd none{-1, 0, 0};
        ::poll(&none, 0, 20);
    }
    return false;
}

bool waitForListeningPort(unsigned short port, std::chrono::milliseconds timeout)
{
    char wanted[16];
    std::snprintf(wanted, sizeof(wanted), ":%04X ", static_cast<unsigned>(port));
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
            std::ifstream file(table);
            std::string line;
            while (std::getline(file, line)) {
                // "  0: 0100007F:9C40 00000000:0000 0A ..." - local address, remote address, state 0A (listen)
                std::istringstream fields(line);
                std::string slot, local, remote, state;
                fields >> slot >> local >> remote >> state;
                if (state == "0A" && (local + " ").find(wanted) != std::string::npos) {
                    return true;
                }
            }
        }
        // The kernel offers no event for another process starting to listen: look again shortly.
        pollfd none{-1, 0, 0};
        ::poll(&none, 0, 20);
    }
    return false;
}

int runQuietly(const std::string& program, const std::vector<std::string>& arguments,
               const std::vector<std::string>& environment)
{
    const pid_t pid = peerSpawn(program, arguments, environment, -1);
    if (pid <= 0) {
        return -1;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace vexor::test
