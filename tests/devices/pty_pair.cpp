/*
 * Runs a socat child process that joins two pseudo-terminals, and drives the far one through a
 * non-blocking descriptor. start() forks the child and polls for its two links; the peer calls
 * open the far end on first use and share that descriptor until stop() closes it. peerRead and
 * peerWaitFor both begin with what peerBuffer_ holds before they turn to the line.
 */
#include "tests/devices/pty_pair.h"

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace vexor::test {

PtyPair::~PtyPair()
{
    stop();
}

bool PtyPair::start()
{
    // Looked up before the fork, so a missing program gets its own message instead of showing up
    // as a child that ended early.
    const std::string socat = findProgram("socat");
    if (socat.empty()) {
        error_ = "program not installed: socat";
        return false;
    }
    const std::string first = "pty,raw,echo=0,link=" + comPath();
    const std::string second = "pty,raw,echo=0,link=" + peerPath();
    pid_ = ::fork();
    if (pid_ < 0) {
        error_ = "fork failed";
        return false;
    }
    if (pid_ == 0) {
        const int devNull = ::open("/dev/null", O_RDWR);
        ::dup2(devNull, 0);
        ::dup2(devNull, 1);
        ::dup2(devNull, 2);
        ::execl(socat.c_str(), "socat", first.c_str(), second.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // socat makes both links before it relays; waiting on them is waiting on socat being ready.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // exists() follows a link to its target, so a link that points to no pty does not count as
    // ready.
    while (!(std::filesystem::exists(comPath()) && std::filesystem::exists(peerPath()))) {
        int status = 0;
        // WNOHANG gives 0 while the child runs. Once it has ended this call reaps it, and pid_
        // must become -1 so that stop() does not signal a process id the system may have reused.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            error_ = "socat ended before its ptys were made";
            return false;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            // pid_ stays set here: the child may still be running, and stop() or the destructor
            // ends it.
            error_ = "socat made no ptys in 20 s";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void PtyPair::stop()
{
    if (peerFd_ >= 0) {
        ::close(peerFd_);
        peerFd_ = -1;
    }
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }
}

bool PtyPair::openPeer()
{
    if (peerFd_ >= 0) {
        return true;
    }
    // O_NOCTTY keeps the pty from becoming the test's controlling terminal.
    peerFd_ = ::open(peerPath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (peerFd_ < 0) {
        return false;
    }
    // Without raw mode the terminal could echo bytes or change them, such as 0D into 0A.
    termios raw{};
    if (::tcgetattr(peerFd_, &raw) == 0) {
        ::cfmakeraw(&raw);
        ::tcsetattr(peerFd_, TCSANOW, &raw);
    }
    return true;
}

bool PtyPair::peerWrite(const std::vector<uint8_t>& bytes)
{
    if (!openPeer()) {
        return false;
    }
    // A write may take only part: if 4 of 7 bytes go out, the next one starts at offset 4 with 3
    // left.
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(peerFd_, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR) {
                pollfd waiting{peerFd_, POLLOUT, 0};
                ::poll(&waiting, 1, 1000);
                continue;
            }
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

std::vector<uint8_t> PtyPair::peerRead(size_t count, std::chrono::milliseconds timeout)
{
    // Bytes left by an earlier call come first, so a zero timeout still returns them.
    std::vector<uint8_t> bytes(peerBuffer_.begin(), peerBuffer_.end());
    peerBuffer_.clear();
    if (!openPeer()) {
        return bytes;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (bytes.size() < count) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        pollfd waiting{peerFd_, POLLIN, 0};
        if (::poll(&waiting, 1, static_cast<int>(left.count())) <= 0) {
            continue;
        }
        uint8_t buffer[256];
        const ssize_t n = ::read(peerFd_, buffer, sizeof buffer);
        if (n > 0) {
            bytes.insert(bytes.end(), buffer, buffer + n);
        }
    }
    // One read can bring more than was asked: with count 7 and 9 bytes here, the last 2 go to
    // peerBuffer_.
    if (bytes.size() > count) {
        peerBuffer_.assign(bytes.begin() + static_cast<std::ptrdiff_t>(count), bytes.end());
        bytes.resize(count);
    }
    return bytes;
}

bool PtyPair::peerWaitFor(const std::string& text, std::chrono::milliseconds timeout, std::string* seen)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string got = peerBuffer_;
    peerBuffer_.clear();
    // The search covers all text gathered so far, so a match split over several reads is found.
    while (got.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        const std::vector<uint8_t> more = peerRead(
            1, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
        got.append(more.begin(), more.end());
    }
    const size_t at = got.find(text);
    if (seen) {
        *seen = got;
    }
    if (at != std::string::npos) {
        peerBuffer_ = got.substr(at + text.size());
        return true;
    }
    return false;
}

}  // namespace vexor::test
