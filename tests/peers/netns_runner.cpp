#include "tests/peers/netns_runner.h"

#include "tests/common/child_program.h"

#include <fcntl.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <fstream>
#include <mutex>
#include <stdexcept>

namespace vexor::test {

namespace {

bool netnsWriteProc(const char* path, const std::string& text)
{
    std::ofstream file(path);
    file << text;
    file.flush();
    return static_cast<bool>(file);
}

bool netnsLoopbackUp()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) {
        return false;
    }
    ifreq request{};
    ::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    if (up) {
        request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP | IFF_RUNNING);
        up = ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    }
    ::close(fd);
    return up;
}

void netnsSend(int fd, const std::string& text)
{
    std::size_t sent = 0;
    while (sent < text.size()) {
        const ssize_t n = ::write(fd, text.data() + sent, text.size() - sent);
        if (n <= 0) {
            return;
        }
        sent += static_cast<std::size_t>(n);
    }
}

// Waits until the interface runs: until the kernel has activated a link that was just brought up, what
// is sent on it is dropped.
bool netnsWaitRunning(const char* name)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    bool running = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!running && std::chrono::steady_clock::now() < deadline) {
        ifreq request{};
        ::strncpy(request.ifr_name, name, IFNAMSIZ - 1);
        running = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0 && (request.ifr_flags & IFF_RUNNING) != 0;
        if (!running) {
            ::usleep(10000);
        }
    }
    ::close(fd);
    return running;
}

std::string netnsIpProgram()
{
    for (const char* path : {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"}) {
        if (::access(path, X_OK) == 0) {
            return path;
        }
    }
    return "ip";
}

// Reads until end of file or until the time is up.
std::string netnsReadAll(int fd, std::chrono::milliseconds timeout)
{
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd entry{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0) {
            return text;
        }
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof(buffer));
        if (n <= 0) {
            return text;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

std::mutex& netnsFailuresMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Guarded by netnsFailuresMutex().
std::string& netnsFailures()
{
    static std::string failures;
    return failures;
}

std::string netnsBodyFailures()
{
    std::lock_guard<std::mutex> lock(netnsFailuresMutex());
    return netnsFailures();
}

}  // namespace

void noteNamespaceBodyFailure(const std::string& why)
{
    std::lock_guard<std::mutex> lock(netnsFailuresMutex());
    std::string& failures = netnsFailures();
    failures += (failures.empty() ? "" : "; ") + why;
}

void VethSide::signal() const
{
    send('s');
}

bool VethSide::wait(std::chrono::milliseconds timeout) const
{
    return receive(timeout) != 0;
}

void VethSide::send(char byte) const
{
    netnsSend(toOther_, std::string(1, byte));
}

char VethSide::receive(std::chrono::milliseconds timeout) const
{
    pollfd entry{fromOther_, POLLIN, 0};
    if (::poll(&entry, 1, static_cast<int>(timeout.count())) <= 0) {
        return 0;
    }
    char byte = 0;
    return ::read(fromOther_, &byte, 1) == 1 ? byte : 0;
}

NamespaceRun runOnVethPair(const std::function<std::string(const VethSide&)>& nearBody,
                           const std::function<std::string(const VethSide&)>& farBody, std::chrono::seconds timeout)
{
    return runInNetworkNamespace(
        [&]() -> std::string {
            int nearToFar[2];
            int farToNear[2];
            int farReport[2];
            if (::pipe(nearToFar) != 0 || ::pipe(farToNear) != 0 || ::pipe(farReport) != 0) {
                throw std::runtime_error("pipes");
            }
            const std::string ip = netnsIpProgram();
            const pid_t far = ::fork();
            if (far < 0) {
                throw std::runtime_error("fork");
            }
            if (far == 0) {
                const VethSide side(farToNear[1], nearToFar[0]);
                std::string text = "far: no namespace";
                if (::unshare(CLONE_NEWNET) == 0) {
                    side.signal();
                    text = "far: no link";
                    if (side.wait(std::chrono::seconds(10)) &&
                        std::system((ip + " addr add 192.168.77.2/24 dev v1 && " + ip + " link set v1 up && " + ip +
                                     " link set lo up")
                                        .c_str()) == 0 &&
                        netnsWaitRunning("v1")) {
                        try {
                            text = farBody(side);
                        } catch (const std::exception& e) {
                            text = std::string("far exception: ") + e.what();
                        }
                    }
                }
                netnsSend(farReport[1], text);
                ::_exit(0);
            }
            ::close(farReport[1]);
            const VethSide side(nearToFar[1], farToNear[0]);
            std::string text = "near: no far namespace";
            if (side.wait(std::chrono::seconds(10))) {
                const std::string setup = ip + " link add v0 type veth peer name v1 netns " + std::to_string(far) +
                                          " && " + ip + " addr add 192.168.77.1/24 dev v0 && " + ip + " link set v0 up";
                text = "near: no link";
                if (std::system(setup.c_str()) == 0) {
                    side.signal();  // the far side brings v1 up; v0 runs only once both ends are up
                    text = netnsWaitRunning("v0") ? nearBody(side) : "near: link not running";
                }
            }
            const std::string farText = netnsReadAll(farReport[0], std::chrono::seconds(60));
            ::kill(far, SIGKILL);
            int status = 0;
            ::waitpid(far, &status, 0);
            return text + "|" + farText;
        },
        timeout);
}

NamespaceRun runInNetworkNamespace(const std::function<std::string()>& body, std::chrono::seconds timeout)
{
    NamespaceRun run;
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        run.text = "pipe";
        return run;
    }
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        run.text = "fork";
        return run;
    }
    if (child == 0) {
        ::close(report[0]);
        // The first byte says whether the namespace was made: '+' then the body's text, '-' then why not.
        // A process started in a namespace of its own already (a thread-sanitizer run, whose runtime
        // thread makes the process unable to unshare: "unshare -rn sh -c 'ip link set lo up && ...'" with
        // VEXOR_TEST_IN_NETNS=1) runs the body in the child without a new one.
        const char* inNamespace = std::getenv("VEXOR_TEST_IN_NETNS");
        const bool alreadyInside = inNamespace != nullptr && std::string(inNamespace) == "1";
        if (!alreadyInside && ::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
            netnsSend(report[1], std::string("-unshare: ") + ::strerror(errno));
            ::_exit(1);
        }
        if (!alreadyInside) {
            netnsWriteProc("/proc/self/setgroups", "deny");
        }
        if (!alreadyInside && (!netnsWriteProc("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
                               !netnsWriteProc("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))) {
            netnsSend(report[1], "-id maps");
            ::_exit(1);
        }
        if (!alreadyInside && !netnsLoopbackUp()) {
            netnsSend(report[1], std::string("-loopback: ") + ::strerror(errno));
            ::_exit(1);
        }
        // The namespace is made: said before the body runs, so that a body that never ends or dies is told
        // apart from a machine without namespaces.
        netnsSend(report[1], "+");
        std::string text;
        try {
            text = body();
        } catch (const std::exception& e) {
            text = std::string("exception: ") + e.what();
        }
        const std::string failures = netnsBodyFailures();
        if (!failures.empty()) {
            netnsSend(report[1], failures + " | the body's report: " + text);
            ::_exit(3);
        }
        netnsSend(report[1], text);
        ::_exit(0);
    }
    ::close(report[1]);
    // The report ends with the pipe's end of file, or with the child's end: a child forked by another thread
    // of this process while the pipe was open (namespaces run side by side) holds its writing end too.
    const int childEnd = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
    std::string received;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool timedOut = false;
    bool ended = false;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd fds[2] = {{report[0], POLLIN, 0}, {childEnd, POLLIN, 0}};
        // Once the child has ended, only what it wrote before is read.
        const int ready = ::poll(fds, childEnd >= 0 && !ended ? 2 : 1, ended ? 0 : static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready == 0 && ended) {
            break;
        }
        if (ready <= 0) {
            timedOut = ready == 0;
            break;
        }
        if ((fds[0].revents & (POLLIN | POLLHUP)) == 0) {
            ended = true;
            continue;
        }
        char buffer[4096];
        const ssize_t n = ::read(report[0], buffer, sizeof(buffer));
        if (n <= 0) {
            break;
        }
        received.append(buffer, static_cast<std::size_t>(n));
    }
    if (childEnd >= 0) {
        ::close(childEnd);
    }
    ::close(report[0]);
    if (timedOut) {
        ::kill(child, SIGKILL);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    const bool namespaceMade = !received.empty() && received[0] == '+';
    if (timedOut) {
        run.bodyFailed = namespaceMade;
        run.text = namespaceMade ? "the body did not finish in time" : "the namespace was not made in time";
        return run;
    }
    if (received.empty()) {
        run.text = "the child ended without a report";
        return run;
    }
    run.made = namespaceMade;
    run.text = received.substr(1);
    if (run.made && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
        run.made = false;
        run.bodyFailed = true;
        run.text =
            "the body's process failed (" +
            (WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status)) : std::string("its exit status")) +
            ") after: " + run.text;
    }
    return run;
}

bool runIp(const std::string& ip, const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv{ip};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ChildProgram child(ip, argv, {"PATH=/usr/sbin:/usr/bin:/sbin:/bin"});
    const ChildEnd end = child.wait(std::chrono::seconds(30));
    return end.ended && end.exitCode == 0;
}

std::string routeMulticastOverLoopback(const std::string& ip)
{
    if (!runIp(ip, {"link", "set", "lo", "multicast", "on"})) {
        return "multicast on lo failed";
    }
    if (!runIp(ip, {"route", "add", "224.0.0.0/4", "dev", "lo", "src", "127.0.0.1"})) {
        return "group route failed";
    }
    return "";
}

}  // namespace vexor::test
