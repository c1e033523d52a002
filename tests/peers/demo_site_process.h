// The demonstration site program of this build (VEXOR_BINARY_DIR/bin/VexorDemoSite) run for a test: started
// with its arguments, its private folder and command port read from the lines it prints, stopped when the
// object goes (SIGTERM: the site stops its helpers and removes its folder).
//
//   DemoSiteProcess site({"--default-ports"});          // inside a network namespace of the test's own
//   if (!site.ok()) { FAIL() << site.output(); }
//   ScopedEnv trust("SSL_CERT_FILE", site.authorityFile().c_str());
//   ... VexorClient -demo -m host=127.0.0.1 -commandPort site.commandPort() -configdir site.clientFolder()
//   ... ffmpeg's own decode of site.clipFile(2) is what camera 2 shows
#pragma once

#include "tests/peers/peer_process.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace vexor::test {

// The program's path in this build.
std::string demoSiteProgram();

class DemoSiteProcess {
public:
    explicit DemoSiteProcess(const std::vector<std::string>& arguments = {},
                             std::chrono::seconds timeout = std::chrono::seconds(180));

    // The site printed its folder and "READY <port>".
    bool ok() const { return commandPort_ != 0; }
    uint16_t commandPort() const { return commandPort_; }
    const std::string& folder() const { return folder_; }
    // The authority to trust (SSL_CERT_FILE), the client's configuration folder (-configdir), and camera n's
    // clip (raw H.264, n from 1 to 4).
    std::string authorityFile() const { return folder_ + "/ca.pem"; }
    std::string clientFolder() const { return folder_ + "/client"; }
    std::string clipFile(int camera) const { return folder_ + "/camera-" + std::to_string(camera) + ".h264"; }
    // What the site printed on its standard output so far.
    std::string output() const { return process_.output(); }
    pid_t pid() const { return process_.pid(); }
    // Stops the site now; its exit status (0 when it stopped cleanly), or -1.
    int stop() { return process_.stop(); }

private:
    PeerProcess process_;
    std::string folder_;
    uint16_t commandPort_ = 0;
};

}  // namespace vexor::test
