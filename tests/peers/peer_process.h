// A peer program run for a test: started from an argument list with extra environment entries, its
// standard output read line by line, stopped (SIGTERM, then SIGKILL after a grace time) and reaped when
// the object goes.
//
// Its output is drained all the time by a thread of the object, whether or not anybody waits for a line: a
// stand-in that reports every event would otherwise fill the pipe and stop dead in its next write. The
// program is killed (SIGKILL) when the process that started it ends in any way, so that a killed test or
// benchmark leaves no stand-in behind holding its output pipes.
//
//   PeerProcess peer("/usr/bin/python3", {script, "--port", "0"}, {"KRB5_KTNAME=/tmp/x/service.keytab"});
//   std::string line = peer.waitForLine("PORT ", std::chrono::seconds(10));   // "PORT 43511"
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vexor::test {

class PeerProcess {
public:
    PeerProcess(const std::string& program, const std::vector<std::string>& arguments,
                const std::vector<std::string>& environment = {});
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // The first output line that begins with prefix (earlier lines are skipped); "" when the program
    // ends or the time runs out first.
    std::string waitForLine(const std::string& prefix, std::chrono::milliseconds timeout);
    // Everything read from the program's output so far.
    std::string output() const;
    // Stops the program now (as the destructor does, with the default grace): SIGTERM, and SIGKILL when it
    // has not ended within the grace. Its exit status, or -1 (killed, or not started).
    int stop(std::chrono::milliseconds grace = std::chrono::seconds(2));

private:
    struct Reader;

    pid_t pid_ = -1;
    std::unique_ptr<Reader> reader_;
    std::size_t scanned_ = 0;  // waitForLine's caller only
};

// tests/peers/silent_tcp_peer.py on 127.0.0.1: accepts connections and never answers (no greeting, no TLS
// handshake, no reply), noting each accept and each close by its client.
class SilentTcpPeer {
public:
    SilentTcpPeer();
    bool ok() const { return port_ != 0; }
    unsigned short port() const { return port_; }
    // True once the count-th connection was accepted. Like waitForLine, it moves past the lines it skips.
    bool waitForAccept(int count, std::chrono::milliseconds timeout);
    // True once the client closed its count-th connection; the same rule.
    bool waitForClose(int count, std::chrono::milliseconds timeout);

private:
    PeerProcess process_;
    unsigned short port_ = 0;
};

// A TCP port on 127.0.0.1 that nothing listens on at the moment of the call, for peers that cannot take
// port 0; from outside the range of outgoing connections' ports (tests/common/loopback_port.h).
unsigned short freeLoopbackPort();

// True once a TCP connection to 127.0.0.1:port succeeds, false after the time-out.
bool waitForLoopbackPort(unsigned short port, std::chrono::milliseconds timeout);

// True once some socket listens on the TCP port (seen in /proc/net/tcp, without connecting: for peers
// that serve a single connection), false after the time-out.
bool waitForListeningPort(unsigned short port, std::chrono::milliseconds timeout);

// The same for a socket that listens on the port of that IPv4 address (dotted form) or of any address.
bool waitForListeningPort(const std::string& address, unsigned short port, std::chrono::milliseconds timeout);

// The same for a Unix-domain socket at this path (/proc/net/unix): false when none listens there in time.
bool waitForListeningLocalSocket(const std::string& path, std::chrono::milliseconds timeout);

// Runs a program to its end with its output discarded; its exit status, or -1.
int runQuietly(const std::string& program, const std::vector<std::string>& arguments,
               const std::vector<std::string>& environment = {});
// The same with the program's output and errors appended to the log file, and a line there when it could
// not start or ended with another status than 0.
int runLogged(const std::string& program, const std::vector<std::string>& arguments, const std::string& logFile);

}  // namespace vexor::test
