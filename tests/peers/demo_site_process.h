// The demonstration site program of this build (VEXOR_BINARY_DIR/bin/VexorDemoSite) run for a test: started
// with its arguments, its private folder and ports read from the lines it prints, stopped when the object
// goes (SIGTERM: the site stops its helpers and removes its folder). The test drives it through its control
// channel and reads what it received.
//
//   DemoSiteProcess site({"--default-ports"});          // inside a network namespace of the test's own
//   if (!site.ok()) { FAIL() << site.output(); }
//   ScopedEnv trust("SSL_CERT_FILE", site.authorityFile().c_str());
//   ... VexorClient -demo -m host=127.0.0.1 -commandPort site.commandPort() -configdir site.clientFolder()
//   ... ffmpeg's own decode of site.clipFile(2) is what camera 2 shows (below its clock)
//   site.control("pause drop");                          // "OK paused=drop"
//   site.waitForReceived("layouts", 1, 30s);             // the client stored its layouts
//   for (const auto& write : site.received()) { ... write.kind, write.text ... }
#pragma once

#include "tests/peers/peer_process.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace vexor::test {

// The program's path in this build.
std::string demoSiteProgram();

// One command of the control channel of the site whose private folder that is, and its reply ("OK ..." or
// "ERROR ..."; "" when the channel did not answer within the time-out): also for a site another program started.
std::string demoSiteControl(const std::string& folder, const std::string& command,
                            std::chrono::milliseconds timeout = std::chrono::seconds(30));

// One write the site received (a line of its received.log).
struct DemoSiteWrite {
    std::string server;  // "user", "recording" or "rest"
    std::string command;  // the NVPacket command ("0x401100FA"), or the REST method
    std::string kind;  // what was written ("layouts", "device", "viewer macro", a REST path...)
    std::string text;  // the text written, deciphered (REST: the body, its passwords left out)
};

// Where the site listens: in the caller's network, or in a network namespace of its own (with its loopback up),
// for a test that runs in the machine's network and needs only the site's files and control channel: the
// site's fixed ports then meet no other site of this machine.
enum class DemoSiteNetwork { Caller, OwnNamespace };

class DemoSiteProcess {
public:
    explicit DemoSiteProcess(const std::vector<std::string>& arguments = {},
                             std::chrono::seconds timeout = std::chrono::seconds(180),
                             DemoSiteNetwork network = DemoSiteNetwork::Caller);

    // The site printed its folder, its recording server's host and ports and "READY <port>".
    bool ok() const { return commandPort_ != 0; }
    // The user server's command port (the client's -commandPort).
    uint16_t commandPort() const { return commandPort_; }
    // The recording server's host, command and stream ports (as the server list names them).
    const std::string& recorderHost() const { return recorderHost_; }
    uint16_t recorderCommandPort() const { return recorderCommandPort_; }
    uint16_t recorderStreamPort() const { return recorderStreamPort_; }
    const std::string& folder() const { return folder_; }
    // The authority to trust (SSL_CERT_FILE), the client's configuration folder (-configdir), and camera n's
    // loop as its pictures show it below the clock (MJPEG, n from 1 to 4; camera 3: its home view, once).
    std::string authorityFile() const { return folder_ + "/ca.pem"; }
    std::string clientFolder() const { return folder_ + "/client"; }
    // The client's data folder of all users (-datadir), which holds the command API's certificate.
    std::string dataFolder() const { return folder_ + "/machine"; }
    // The line of the site's serial keyboard, the client's COM1 (VEXOR_COM1).
    std::string keyboardLine() const { return folder_ + "/keyboard-com1"; }
    std::string clipFile(int camera) const { return folder_ + "/camera-" + std::to_string(camera) + ".mjpeg"; }
    // What the site printed on its standard output so far.
    std::string output() const { return process_.output(); }
    pid_t pid() const { return process_.pid(); }
    // Stops the site now; its exit status (0 when it stopped cleanly), or -1. The site ends its servers,
    // encoders and relays and removes its folder before it exits: a fraction of a second alone, several
    // seconds on two busy cores, so it is given far more than other peers before it is killed.
    int stop() { return process_.stop(kStopGrace); }
    ~DemoSiteProcess() { stop(); }
    DemoSiteProcess(const DemoSiteProcess&) = delete;
    DemoSiteProcess& operator=(const DemoSiteProcess&) = delete;

    // One command of the site's control channel and its reply ("OK ..." or "ERROR ..."; "" when the
    // channel did not answer within the time-out).
    std::string control(const std::string& command, std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;
    // Every write the site received so far, in arrival order.
    std::vector<DemoSiteWrite> received() const;
    // Waits until at least count writes of that kind (empty: of any kind) were received.
    bool waitForReceived(const std::string& kind, size_t count, std::chrono::milliseconds timeout) const;

private:
    static constexpr std::chrono::seconds kStopGrace{30};

    PeerProcess process_;
    std::string folder_;
    std::string recorderHost_;
    uint16_t commandPort_ = 0;
    uint16_t recorderCommandPort_ = 0;
    uint16_t recorderStreamPort_ = 0;
};

}  // namespace vexor::test
