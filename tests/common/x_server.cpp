#include "tests/common/x_server.h"

#include "tests/common/test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sstream>

namespace vexor::test {

namespace {

using namespace std::chrono_literals;

std::string xServerSocketName(int number)
{
    return "/tmp/.X11-unix/X" + std::to_string(number);
}

// A connected stream socket to the server's abstract socket (abstract) or its socket file; -1 when there is
// no listener. busy: a listener is there but its queue is full.
int xServerConnect(int number, bool abstract, bool* busy = nullptr)
{
    const std::string name = xServerSocketName(number);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const size_t offset = abstract ? 1 : 0;
    std::memcpy(address.sun_path + offset, name.data(), name.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + name.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return -1;
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        if (busy != nullptr) {
            *busy = errno == EAGAIN;
        }
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether any process listens on the number's abstract socket (this namespace's) or its socket file (the
// machine's).
bool xServerListening(int number)
{
    for (const bool abstract : {true, false}) {
        bool busy = false;
        const int fd = xServerConnect(number, abstract, &busy);
        if (fd >= 0) {
            ::close(fd);
            return true;
        }
        if (busy) {
            return true;
        }
    }
    return false;
}

// Whether /tmp/.X<n>-lock names a live process (a server started without -displayfd holds it).
bool xServerLockLive(int number)
{
    const std::string text = readFile("/tmp/.X" + std::to_string(number) + "-lock");
    std::istringstream in(text);
    long pid = 0;
    if (!(in >> pid) || pid <= 0) {
        return false;
    }
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

bool xServerReadAll(int fd, unsigned char* data, size_t size, std::chrono::steady_clock::time_point deadline)
{
    size_t done = 0;
    while (done < size) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd entry{fd, POLLIN, 0};
        const int ready = left.count() <= 0 ? 0 : ::poll(&entry, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return false;
        }
        const ssize_t n = ::read(fd, data + done, size - done);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

uint16_t xServerWord(const unsigned char* at)
{
    return static_cast<uint16_t>(at[0] | (at[1] << 8));
}

// The connection set-up of the X protocol (little-endian, no authorization) over a connected socket.
XDisplayAnswer xServerSetUp(int fd, std::chrono::milliseconds timeout)
{
    XDisplayAnswer answer;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const unsigned char request[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    size_t sent = 0;
    while (sent < sizeof(request)) {
        pollfd entry{fd, POLLOUT, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(timeout.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            answer.why = "the set-up request could not be sent";
            return answer;
        }
        const ssize_t n = ::write(fd, request + sent, sizeof(request) - sent);
        if (n <= 0 && errno != EINTR && errno != EAGAIN) {
            answer.why = std::string("the set-up request failed: ") + std::strerror(errno);
            return answer;
        }
        sent += n > 0 ? static_cast<size_t>(n) : 0;
    }
    unsigned char head[8];
    if (!xServerReadAll(fd, head, sizeof(head), deadline)) {
        answer.why = "no answer to the connection's set-up";
        return answer;
    }
    std::string rest(static_cast<size_t>(xServerWord(head + 6)) * 4, '\0');
    auto* data = reinterpret_cast<unsigned char*>(rest.data());
    if (!xServerReadAll(fd, data, rest.size(), deadline)) {
        answer.why = "the set-up's answer ended early";
        return answer;
    }
    if (head[0] != 1) {
        answer.why = "the server refused the connection: " + rest.substr(0, head[1]);
        return answer;
    }
    // The fixed part (32 bytes), the vendor padded to 4, the pixmap formats (8 bytes each), then the first
    // screen, its width and height at bytes 20 and 22.
    if (rest.size() < 32) {
        answer.why = "the set-up's answer is short";
        return answer;
    }
    const size_t vendor = xServerWord(data + 16);
    const size_t formats = data[21];
    const size_t screen = 32 + (vendor + 3) / 4 * 4 + formats * 8;
    if (data[20] == 0 || rest.size() < screen + 24) {
        answer.why = "the set-up's answer names no screen";
        return answer;
    }
    answer.answered = true;
    answer.width = xServerWord(data + screen + 20);
    answer.height = xServerWord(data + screen + 22);
    return answer;
}

XDisplayAnswer xServerAnswer(int number, bool abstractFirst, std::chrono::milliseconds timeout)
{
    int fd = abstractFirst ? xServerConnect(number, true) : -1;
    if (fd < 0) {
        fd = xServerConnect(number, false);
    }
    if (fd < 0) {
        XDisplayAnswer none;
        none.why = "no X server listens on :" + std::to_string(number);
        return none;
    }
    XDisplayAnswer answer = xServerSetUp(fd, timeout);
    ::close(fd);
    return answer;
}

// The server's own line: the number it reports with -displayfd once it is ready, a line of its own (its
// warnings share the pipe).
bool xServerReported(const std::string& output, int number)
{
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line) && !lines.eof()) {
        if (line == std::to_string(number)) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::string xDisplayLockFolder()
{
    return "/tmp/.vexor-x-displays";
}

XDisplayLock::XDisplayLock(int first, int last)
{
    const std::string folder = xDisplayLockFolder();
    // Shared by every user's tests, like /tmp itself.
    if (::mkdir(folder.c_str(), 01777) == 0) {
        ::chmod(folder.c_str(), 01777);
    }
    for (int number = first; number <= last; ++number) {
        const std::string path = folder + "/" + std::to_string(number);
        const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) {
            continue;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        // A server of another kind (a person's, one whose test process was killed) may hold the number.
        if (xServerLockLive(number) || xServerListening(number)) {
            ::close(fd);
            continue;
        }
        number_ = number;
        fd_ = fd;
        return;
    }
}

XDisplayLock::~XDisplayLock()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

XDisplayAnswer xDisplayAnswer(int number, std::chrono::milliseconds timeout)
{
    return xServerAnswer(number, true, timeout);
}

XDisplayAnswer xDisplayAnswerThroughFile(int number, std::chrono::milliseconds timeout)
{
    return xServerAnswer(number, false, timeout);
}

TestXServer::TestXServer(Options options)
{
    const std::string program =
        options.program.find('/') == std::string::npos ? findProgram(options.program) : options.program;
    const std::string setpriv = findProgram("setpriv");
    if (program.empty() || setpriv.empty()) {
        why_ = program.empty() ? options.program + " is not installed" : "setpriv is not installed";
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + options.timeout;
    int first = options.firstNumber;
    std::string failures;
    // A number where a server of another kind came up meanwhile (its start fails) gives way to the next.
    for (int attempt = 0; attempt < 5 && std::chrono::steady_clock::now() < deadline; ++attempt) {
        server_.reset();
        lock_ = std::make_unique<XDisplayLock>(first, options.lastNumber);
        if (lock_->number() < 0) {
            why_ = "no free display number from " + std::to_string(first) + " to " + std::to_string(options.lastNumber);
            return;
        }
        const int number = lock_->number();
        first = number + 1;
        std::vector<std::string> argv{"setpriv",    "--pdeathsig", "KILL",      program, ":" + std::to_string(number),
                                      "-displayfd", "1",           "-nolisten", "tcp",   "-noreset"};
        argv.insert(argv.end(), options.arguments.begin(), options.arguments.end());
        server_ = std::make_unique<ChildProgram>(setpriv, argv, options.environment);
        if (!server_->started()) {
            why_ = program + " did not start";
            return;
        }
        bool ended = false;
        while (!xServerReported(server_->output(), number) && std::chrono::steady_clock::now() < deadline) {
            if (server_->wait(100ms).ended) {
                ended = true;
                break;
            }
        }
        if (ended) {
            failures += "\n:" + std::to_string(number) + ": " + server_->output();
            continue;
        }
        if (!xServerReported(server_->output(), number)) {
            why_ = program + " did not report :" + std::to_string(number) + " ready in " +
                   std::to_string(options.timeout.count()) + " s: " + server_->output();
            return;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        const XDisplayAnswer answer = xDisplayAnswer(number, std::max(left, std::chrono::milliseconds(1000)));
        if (!answer.answered) {
            why_ = ":" + std::to_string(number) + " was reported ready but does not answer: " + answer.why;
            return;
        }
        if ((options.width > 0 && answer.width != options.width) ||
            (options.height > 0 && answer.height != options.height)) {
            why_ = ":" + std::to_string(number) + " answers with a screen of " + std::to_string(answer.width) + "x" +
                   std::to_string(answer.height) + ", not " + std::to_string(options.width) + "x" +
                   std::to_string(options.height) + ": another server than ours";
            return;
        }
        display_ = ":" + std::to_string(number);
        return;
    }
    why_ = program + " did not start on a free number:" + failures;
}

TestXServer::~TestXServer()
{
    if (server_ && server_->started() && !server_->wait(std::chrono::milliseconds(0)).ended) {
        // Ended by SIGTERM, it removes its socket file before the number is free for another.
        server_->sendSignal(SIGTERM);
        server_->wait(10s);
    }
    server_.reset();
    lock_.reset();
}

bool TestXServer::running()
{
    return server_ && server_->started() && !server_->wait(std::chrono::milliseconds(0)).ended;
}

}  // namespace vexor::test
