/*
 * Starts the demonstration site as a child process, learns its folder and ports from the lines it
 * prints, and then talks to it through files in that folder. Commands go over a Unix socket there,
 * one connection for each, and what the site received is read back from its log. Waiting for a
 * write means reading that log again whenever the folder changes. Waits on the socket and the
 * folder measure their time-out against a fixed deadline.
 */
#include "tests/peers/demo_site_process.h"

#include "tests/common/test_support.h"

#include <nlohmann/json.hpp>

#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace vexor::test {

namespace {

using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative time-out as waiting without end. A deadline that
// has passed gives 0, which makes poll look once and return.
int demoProcessRemainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// The program and its arguments, started through unshare(1) where the site takes a network of its own (the
// caller mapped to root of a new user namespace, which may make the network namespace; exec keeps the pid).
std::string demoProcessProgram(DemoSiteNetwork network)
{
    return network == DemoSiteNetwork::Caller ? demoSiteProgram() : std::string("/usr/bin/unshare");
}

std::vector<std::string> demoProcessArguments(const std::vector<std::string>& arguments, DemoSiteNetwork network)
{
    if (network == DemoSiteNetwork::Caller) {
        return arguments;
    }
    // The shell takes the first word after its script as $0 and the rest as $@, so exec runs the
    // site program with the caller's arguments. The loopback of a new network namespace starts
    // down and is brought up first; if that fails, the program is not started.
    std::vector<std::string> all{"-rn", "sh", "-c", "ip link set lo up && exec \"$0\" \"$@\"", demoSiteProgram()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return all;
}

}  // namespace

std::string demoSiteProgram()
{
    const char* bin = std::getenv("VEXOR_BINARY_DIR");
    return std::string(bin ? bin : ".") + "/bin/VexorDemoSite";
}

// Each of the three waits has the whole time-out, so a slow start can take up to three times as
// long. When a line does not come, the later waits are skipped and the ports stay 0, which ok()
// reports as failure.
DemoSiteProcess::DemoSiteProcess(const std::vector<std::string>& arguments, std::chrono::seconds timeout,
                                 DemoSiteNetwork network)
    : process_(demoProcessProgram(network), demoProcessArguments(arguments, network))
{
    // The pictures are made before the folder is told, the servers started before the ports are.
    const std::string folder = process_.waitForLine("FOLDER ", timeout);
    const std::string recorder = folder.empty() ? std::string() : process_.waitForLine("RECORDER ", timeout);
    const std::string ready = recorder.empty() ? std::string() : process_.waitForLine("READY ", timeout);
    if (!ready.empty()) {
        folder_ = folder.substr(7);
        unsigned command = 0;
        unsigned stream = 0;
        std::istringstream ports(recorder.substr(9));
        ports >> recorderHost_ >> command >> stream;
        recorderCommandPort_ = static_cast<uint16_t>(command);
        recorderStreamPort_ = static_cast<uint16_t>(stream);
        commandPort_ = static_cast<uint16_t>(std::atoi(ready.c_str() + 6));
    }
}

std::string DemoSiteProcess::control(const std::string& command, std::chrono::milliseconds timeout) const
{
    return demoSiteControl(folder_, command, timeout);
}

std::string demoSiteControl(const std::string& folder, const std::string& command, std::chrono::milliseconds timeout)
{
    const std::string path = folder + "/control.sock";
    sockaddr_un address{};
    // The path must fit the address together with its closing zero. On Linux the field has 108
    // bytes, so 107 characters is the longest path accepted.
    if (folder.empty() || path.size() >= sizeof(address.sun_path)) {
        return std::string();
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return std::string();
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    std::string reply;
    const std::string line = command + "\n";
    // MSG_NOSIGNAL turns a connection closed by the site into a failed send; otherwise SIGPIPE
    // would end the test program. A partly sent line counts as failure too.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::send(fd, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size())) {
        const auto deadline = Clock::now() + timeout;
        std::string read;
        // A stream may deliver the reply in pieces, so reading goes on until a newline. Pieces and
        // interrupted waits all share the one deadline.
        while (read.find('\n') == std::string::npos) {
            pollfd wait{fd, POLLIN, 0};
            const int ready = ::poll(&wait, 1, demoProcessRemainingMs(deadline));
            if (ready < 0 && errno == EINTR) {
                continue;
            }
            if (ready <= 0) {
                break;
            }
            char buffer[512];
            const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
            if (n <= 0) {
                break;
            }
            read.append(buffer, static_cast<size_t>(n));
        }
        // Only a complete line counts: a reply cut off by the time-out or a closed connection
        // gives "", and anything after the first newline is dropped.
        if (read.find('\n') != std::string::npos) {
            reply = read.substr(0, read.find('\n'));
        }
    }
    ::close(fd);
    return reply;
}

// Reads the whole log from its start on every call, so the result is always the full history.
std::vector<DemoSiteWrite> DemoSiteProcess::received() const
{
    std::vector<DemoSiteWrite> writes;
    std::istringstream lines(readFile(folder_ + "/received.log"));
    std::string line;
    while (std::getline(lines, line)) {
        // Parsing without exceptions gives a discarded value for bad text, so a line caught half
        // written is skipped and appears in a later call.
        const nlohmann::json record = nlohmann::json::parse(line, nullptr, false);
        if (!record.is_object()) {
            continue;
        }
        DemoSiteWrite write;
        write.server = record.value("server", std::string());
        // REST records name their method and path instead of a command and kind; the fallbacks
        // bring both sorts into the same two fields.
        write.command = record.value("command", record.value("method", std::string()));
        write.kind = record.value("kind", record.value("path", std::string()));
        write.text = record.value("text", std::string());
        writes.push_back(std::move(write));
    }
    return writes;
}

// Counts from the start of the log, not from the call: if one "layouts" write is already there,
// waiting for 1 returns at once, and waiting for a further one needs a count of 2.
bool DemoSiteProcess::waitForReceived(const std::string& kind, size_t count, std::chrono::milliseconds timeout) const
{
    const auto enough = [&] {
        size_t seen = 0;
        for (const DemoSiteWrite& write : received()) {
            seen += kind.empty() || write.kind == kind ? 1 : 0;
        }
        return seen >= count;
    };
    // Woken by every change in the folder (the log is appended to there), checked again each time.
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (watch >= 0) {
        ::inotify_add_watch(watch, folder_.c_str(), IN_MODIFY | IN_CREATE | IN_CLOSE_WRITE);
    }
    const auto deadline = Clock::now() + timeout;
    // The first check comes after the watch is set, so a write that lands between the two still
    // wakes the poll below.
    bool done = enough();
    while (!done && Clock::now() < deadline) {
        if (watch < 0) {
            break;
        }
        pollfd wait{watch, POLLIN, 0};
        if (::poll(&wait, 1, demoProcessRemainingMs(deadline)) > 0) {
            char events[4096];
            // Empties the queue of events; any left over would make the next poll return at once.
            // The descriptor is non-blocking, so the read fails when nothing is left and ends the
            // loop.
            while (::read(watch, events, sizeof(events)) > 0) {}
        }
        done = enough();
    }
    if (watch >= 0) {
        ::close(watch);
    }
    return done;
}

}  // namespace vexor::test
