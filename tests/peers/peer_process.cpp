#include "tests/peers/peer_process.h"

#include "tests/common/loopback_port.h"
#include "tests/peers/http_peers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <optional>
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

// What a child needs between fork and exec, all prepared before the fork: the child may only make system
// calls (another thread may hold the allocator's lock at the moment of the fork).
struct PeerExec {
    const char* program = nullptr;
    char* const* argv = nullptr;
    char* const* envp = nullptr;
    int outputFd = -1;
    // Standard error's target; -1 keeps the starting process's.
    int errorFd = -1;
    pid_t parent = -1;
};

// Makes fd the descriptor target, kept open across exec (a dup2 onto itself would keep close-on-exec).
bool peerMoveTo(int fd, int target)
{
    if (fd < 0) {
        return false;
    }
    if (fd == target) {
        return ::fcntl(target, F_SETFD, 0) == 0;
    }
    return ::dup2(fd, target) == target;
}

[[noreturn]] void peerChild(const PeerExec& exec)
{
    // Ended with the starting process, whichever way that ends; when it ended before this line, the
    // child is already an orphan and goes at once.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != exec.parent) {
        ::_exit(127);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // The output first: the pipe may have been given descriptor 0 when the starting process had no input.
    const int output = exec.outputFd >= 0 ? exec.outputFd : ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (!peerMoveTo(output, 1) || (exec.errorFd >= 0 && !peerMoveTo(exec.errorFd, 2))) {
        ::_exit(127);
    }
    if (!peerMoveTo(::open("/dev/null", O_RDONLY | O_CLOEXEC), 0)) {
        ::_exit(127);
    }
    ::execve(exec.program, exec.argv, exec.envp);
    ::_exit(127);
}

pid_t peerForkExec(const PeerExec& exec)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        peerChild(exec);
    }
    return pid;
}

// The kernel sends the death signal when the thread that forked the child ends, not the process: a peer
// started from a test's or a benchmark's own thread would die with that thread. Such peers are forked by
// this thread instead, which lives as long as the process.
class PeerSpawner {
public:
    static pid_t spawn(const PeerExec& exec)
    {
        PeerSpawner* spawner = nullptr;
        {
            std::lock_guard<std::mutex> lock(instanceMutex);
            if (instance == nullptr) {
                instance = new PeerSpawner();  // never deleted: its thread runs to the process's end
            }
            spawner = instance;
        }
        return spawner->run(exec);
    }

    // Around every fork of the process: the child of a fork has no spawner thread, so it makes its own
    // when it needs one (the old object is left as it was, its locks perhaps held).
    static void prepareFork() { instanceMutex.lock(); }
    static void parentAfterFork() { instanceMutex.unlock(); }
    static void childAfterFork()
    {
        instance = nullptr;
        instanceMutex.unlock();
    }

private:
    struct Job {
        const PeerExec* exec = nullptr;
        pid_t pid = -1;
        bool done = false;
    };

    PeerSpawner()
    {
        std::thread([this] { loop(); }).detach();
    }

    pid_t run(const PeerExec& exec)
    {
        Job job;
        job.exec = &exec;
        std::unique_lock<std::mutex> lock(mutex_);
        jobs_.push_back(&job);
        changed_.notify_all();
        changed_.wait(lock, [&] { return job.done; });
        return job.pid;
    }

    void loop()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        while (true) {
            changed_.wait(lock, [&] { return !jobs_.empty(); });
            Job* job = jobs_.front();
            jobs_.pop_front();
            lock.unlock();
            const pid_t pid = peerForkExec(*job->exec);
            lock.lock();
            job->pid = pid;
            job->done = true;
            changed_.notify_all();
        }
    }

    static std::mutex instanceMutex;
    static PeerSpawner* instance;  // Guarded by instanceMutex.

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job*> jobs_;  // Guarded by mutex_.
};

std::mutex PeerSpawner::instanceMutex;
PeerSpawner* PeerSpawner::instance = nullptr;

const bool peerForkHandlers =
    ::pthread_atfork(PeerSpawner::prepareFork, PeerSpawner::parentAfterFork, PeerSpawner::childAfterFork) == 0;

pid_t peerSpawn(const std::string& program, const std::vector<std::string>& arguments,
                const std::vector<std::string>& environment, int outputFd, int errorFd = -1)
{
    std::vector<std::string> argvTexts{program};
    argvTexts.insert(argvTexts.end(), arguments.begin(), arguments.end());
    std::vector<std::string> envTexts = peerEnvironment(environment);
    std::vector<char*> argv = peerPointers(argvTexts);
    std::vector<char*> envp = peerPointers(envTexts);
    PeerExec exec;
    exec.program = program.c_str();
    exec.argv = argv.data();
    exec.envp = envp.data();
    exec.outputFd = outputFd;
    exec.errorFd = errorFd;
    exec.parent = ::getpid();
    // The main thread lasts as long as the process; every other thread hands the fork over.
    const bool mainThread = static_cast<pid_t>(::syscall(SYS_gettid)) == exec.parent;
    const pid_t pid = mainThread || !peerForkHandlers ? peerForkExec(exec) : PeerSpawner::spawn(exec);
    return pid > 0 ? pid : -1;
}

}  // namespace

// Drains the program's output on a thread of its own; waitForLine waits on it.
struct PeerProcess::Reader {
    explicit Reader(int fd) : outputFd(fd)
    {
        if (::pipe2(wake, O_CLOEXEC) != 0) {
            wake[0] = wake[1] = -1;
        }
        thread = std::thread([this] { run(); });
    }
    ~Reader() { finish(); }
    // Ends the thread and closes the pipe; the text stays. Called by the owner's thread only.
    void finish()
    {
        if (finished) {
            return;
        }
        finished = true;
        if (wake[1] >= 0) {
            const char stop = 1;
            (void)!::write(wake[1], &stop, 1);
        }
        thread.join();
        // What the program wrote before it ended is kept, without waiting for more: a child of the
        // program may still hold the pipe open.
        ::fcntl(outputFd, F_SETFL, ::fcntl(outputFd, F_GETFL) | O_NONBLOCK);
        char buffer[65536];
        ssize_t n;
        while ((n = ::read(outputFd, buffer, sizeof(buffer))) > 0) {
            std::lock_guard<std::mutex> lock(mutex);
            text.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(outputFd);
        for (const int fd : wake) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
        std::lock_guard<std::mutex> lock(mutex);
        ended = true;
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    void run()
    {
        char buffer[65536];
        while (true) {
            pollfd fds[2] = {{outputFd, POLLIN, 0}, {wake[0], POLLIN, 0}};
            if (::poll(fds, wake[0] >= 0 ? 2 : 1, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                break;
            }
            if ((fds[1].revents & POLLIN) != 0) {
                return;
            }
            const ssize_t n = ::read(outputFd, buffer, sizeof(buffer));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            std::lock_guard<std::mutex> lock(mutex);
            if (n <= 0) {
                break;
            }
            text.append(buffer, static_cast<std::size_t>(n));
            changed.notify_all();
        }
        std::lock_guard<std::mutex> lock(mutex);
        ended = true;
        changed.notify_all();
    }

    const int outputFd;
    int wake[2] = {-1, -1};  // written once to end the thread
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::string text;  // Guarded by mutex.
    bool ended = false;  // Guarded by mutex: the output reached its end.
    bool finished = false;  // the owner's thread only
    std::thread thread;
};

PeerProcess::PeerProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return;
    }
    pid_ = peerSpawn(program, arguments, environment, fds[1]);
    ::close(fds[1]);
    reader_ = std::make_unique<Reader>(fds[0]);
}

PeerProcess::~PeerProcess()
{
    stop();
}

int PeerProcess::stop(std::chrono::milliseconds grace)
{
    int result = -1;
    if (pid_ > 0) {
        // A peer gets the grace to finish after SIGTERM (its pidfd turns readable when it ends); one that
        // ignores the signal is killed.
        const int pidFd = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
        ::kill(pid_, SIGTERM);
        if (pidFd >= 0) {
            pollfd ended{pidFd, POLLIN, 0};
            ::poll(&ended, 1, static_cast<int>(grace.count()));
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
    // The output read so far stays readable through output().
    if (reader_) {
        reader_->finish();
    }
    return result;
}

std::string PeerProcess::output() const
{
    if (!reader_) {
        return std::string();
    }
    std::lock_guard<std::mutex> lock(reader_->mutex);
    return reader_->text;
}

std::string PeerProcess::waitForLine(const std::string& prefix, std::chrono::milliseconds timeout)
{
    if (!reader_) {
        return std::string();
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock<std::mutex> lock(reader_->mutex);
    // The next complete line not yet looked at that begins with the prefix.
    const auto nextMatch = [&]() -> std::optional<std::string> {
        const std::string& text = reader_->text;
        std::size_t end;
        while ((end = text.find('\n', scanned_)) != std::string::npos) {
            const std::size_t begin = scanned_;
            scanned_ = end + 1;
            if (end - begin >= prefix.size() && text.compare(begin, prefix.size(), prefix) == 0) {
                return text.substr(begin, end - begin);
            }
        }
        return std::nullopt;
    };
    while (true) {
        if (auto line = nextMatch()) {
            return *line;
        }
        if (reader_->ended) {
            return std::string();
        }
        if (reader_->changed.wait_until(lock, deadline) == std::cv_status::timeout) {
            return nextMatch().value_or(std::string());
        }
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
    return loopbackPortOutsideTheEphemeralRange();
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

bool waitForListeningPort(const std::string& address, unsigned short port, std::chrono::milliseconds timeout)
{
    in_addr parsed{};
    if (::inet_pton(AF_INET, address.c_str(), &parsed) != 1) {
        return false;
    }
    // /proc/net/tcp writes an address as the hex of its 32-bit value in host order.
    char exact[24];
    std::snprintf(exact, sizeof(exact), "%08X:%04X", static_cast<unsigned>(parsed.s_addr), static_cast<unsigned>(port));
    char any[24];
    std::snprintf(any, sizeof(any), "00000000:%04X", static_cast<unsigned>(port));
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream file("/proc/net/tcp");
        std::string line;
        while (std::getline(file, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            fields >> slot >> local >> remote >> state;
            if (state == "0A" && (local == exact || local == any)) {
                return true;
            }
        }
        // The kernel offers no event for another process starting to listen: look again shortly.
        pollfd none{-1, 0, 0};
        ::poll(&none, 0, 20);
    }
    return false;
}

bool waitForListeningLocalSocket(const std::string& path, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream file("/proc/net/unix");
        std::string line;
        while (std::getline(file, line)) {
            // "0000000000000000: 00000002 00000000 00010000 0001 01 123456 /path" - the flags' 00010000 is a
            // listening socket; the path is the last field.
            std::istringstream fields(line);
            std::string slot, references, protocol, flags, type, state, inode, bound;
            fields >> slot >> references >> protocol >> flags >> type >> state >> inode >> bound;
            if (bound == path && flags == "00010000") {
                return true;
            }
        }
        // As for a port: no event tells that another thread started to listen.
        pollfd none{-1, 0, 0};
        ::poll(&none, 0, 20);
    }
    return false;
}

namespace {

// The child's exit status once it has ended, or -1 (a signal ended it, or it could not be awaited).
int peerWaitForExit(pid_t pid)
{
    int status = 0;
    pid_t waited = -1;
    do {
        waited = ::waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    return waited == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int runQuietly(const std::string& program, const std::vector<std::string>& arguments,
               const std::vector<std::string>& environment)
{
    const pid_t pid = peerSpawn(program, arguments, environment, -1);
    return pid > 0 ? peerWaitForExit(pid) : -1;
}

int runLogged(const std::string& program, const std::vector<std::string>& arguments, const std::string& logFile)
{
    const int log = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (log < 0) {
        return -1;
    }
    const pid_t pid = peerSpawn(program, arguments, {}, log, log);
    ::close(log);
    if (pid <= 0) {
        std::ofstream(logFile, std::ios::app) << program << " could not be started: " << std::strerror(errno) << "\n";
        return -1;
    }
    const int status = peerWaitForExit(pid);
    if (status != 0) {
        std::ofstream(logFile, std::ios::app) << program << " ended with " << status << "\n";
    }
    return status;
}

}  // namespace vexor::test
