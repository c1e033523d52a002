// The demonstration site: a user server and a recording server of four synthetic cameras on this machine,
// for newcomers without an installation (scripts/run-client.sh --demo) and for the tests that drive the
// client end to end. Never linked into the client.
//
//   DemoSite site(DemoSite::Options{});
//   if (!site.start()) { print site.error(); }
//   ... the client logs in to 127.0.0.1, command port site.commandPort(), as "demo" / "demo" ...
//   site.stop();                                    // also when it goes
//
// What it is made of, all on 127.0.0.1 and all behind TLS:
// - a private folder (mkdtemp in the per-user runtime or cache folder), removed with everything in it when
//   the site stops: a throw-away certificate authority (ca.pem) and a certificate for 127.0.0.1 and
//   localhost signed by it, the key file of both key sets (vexor.keys, mode 0600), the four clips
//   (camera-1.h264 ... camera-4.h264, raw H.264), and the client's configuration folder (client/) whose
//   VexorClient.ini names that key file;
// - one NVPacket recording-server stand-in (version 2.7.0) behind socat TLS fronts, playing the user server
//   (operator "demo", no administrator) and a recording server of four cameras: after the authorization
//   of the user-server link ("UserServerClient") it pushes the operator's texts (the server list naming
//   itself, the layout "Demo 2x2" of four live panels, the rights enciphered with the site key set, with
//   remoteMonitors the monitors text enciphered with it too, with videoWall the video wall text) and then
//   "user data complete" (0x4011010A); it answers the recording server's start-up requests, and streams
//   every camera of the last live list it received (0x400300D2) at 25 pictures a second from H.264 clips
//   that ffmpeg makes at start (testsrc2, 640x360, a key frame a second, a hue of its own per camera);
// - the authentication service's stand-in over HTTPS, which answers the password login of "demo" and
//   refuses every other (401), on port 10000 (the port the client uses with VEXOR_BYPASS_HTTP_PROXY=true)
//   or, with defaultPorts, on 443.
// The command and stream fronts take free ports, or 51410 and 51411 with defaultPorts.
//
// Helper programs (openssl, ffmpeg, socat, python3) are started from argument lists and stopped by their
// process ids; they also get SIGTERM when the site's process ends (parent-death signal).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vexor::demo {

constexpr const char* kDemoUser = "demo";
constexpr const char* kDemoPassword = "demo";
constexpr const char* kDemoUserId = "uid-demo";
// With Options::administrator: an administrator the password login knows (and no other service: it cannot
// log a client in), for tools that drive a client's command API.
constexpr const char* kDemoAdministrator = "demo-admin";
constexpr const char* kDemoAdministratorPassword = "demo-admin";
constexpr const char* kDemoLayout = "Demo 2x2";
constexpr const char* kDemoServerId = "7300";
constexpr const char* kDemoVersion = "2.7.0";
constexpr int kDemoCameraCount = 4;
constexpr int kDemoFramesPerSecond = 25;
constexpr int kDemoWidth = 640;
constexpr int kDemoHeight = 360;
// Each camera's clip: this many pictures, a key frame every second, played in a loop.
constexpr int kDemoClipFrames = 250;
// Ports the client expects of an installation.
constexpr uint16_t kDemoDefaultCommandPort = 51410;
constexpr uint16_t kDemoDefaultStreamPort = 51411;
constexpr uint16_t kDemoDefaultHttpsPort = 443;
// The port of the password login under VEXOR_BYPASS_HTTP_PROXY=true.
constexpr uint16_t kDemoBypassHttpsPort = 10000;

class DemoSite {
public:
    struct Options {
        bool defaultPorts = false;
        // Where the private folder is made; empty: $XDG_RUNTIME_DIR when it is a folder, else the per-user
        // cache folder ($XDG_CACHE_HOME or ~/.cache).
        std::string parentFolder;
        // The password login also knows kDemoAdministrator.
        bool administrator = false;
        // Monitors of other clients (kind 2) in the operator's monitors text, as name and address.
        std::vector<std::pair<std::string, std::string>> remoteMonitors;
        // The operator's video wall text (enciphered with the site key set): one row, a cell per monitor named
        // by name and address, in order; no text when empty.
        std::vector<std::pair<std::string, std::string>> videoWall;
    };

    explicit DemoSite(Options options);
    ~DemoSite();
    DemoSite(const DemoSite&) = delete;
    DemoSite& operator=(const DemoSite&) = delete;

    // Makes the folder, the certificates, the keys and the clips, and starts the servers. False with error()
    // telling why (a busy port is named); whatever was made is taken down again.
    bool start();
    // Stops the helpers and the servers and removes the folder. Idempotent.
    void stop();

    const std::string& error() const { return error_; }
    // The command port (the user server's and the recording server's), valid after start.
    uint16_t commandPort() const { return commandPort_; }
    uint16_t streamPort() const { return streamPort_; }
    uint16_t httpsPort() const { return httpsPort_; }
    // The private folder; its ca.pem is the authority to trust (SSL_CERT_FILE).
    const std::string& folder() const { return folder_; }
    // The client's configuration folder (-configdir) inside it.
    std::string clientFolder() const;
    std::string authorityFile() const;
    std::string keyFile() const;

private:
    struct Impl;

    bool fail(const std::string& text);

    Options options_;
    std::unique_ptr<Impl> impl_;
    std::string folder_;
    std::string error_;
    uint16_t commandPort_ = 0;
    uint16_t streamPort_ = 0;
    uint16_t httpsPort_ = 0;
};

}  // namespace vexor::demo
