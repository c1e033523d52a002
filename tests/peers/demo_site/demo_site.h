// The demonstration site: a user server and a recording server of four synthetic cameras on this machine,
// for newcomers without an installation (scripts/run-client.sh --demo) and for the tests that drive the
// client end to end. Never linked into the client.
//
//   DemoSite site(DemoSite::Options{});
//   if (!site.start()) { print site.error(); }
//   ... the client logs in to 127.0.0.1, command port site.commandPort(), as "demo" / "demo" ...
//   site.control("pause drop");                     // what a road test asks of it (demo_site_control.h)
//   site.stop();                                    // also when it goes
//
// What it is made of, all on 127.0.0.1 and all behind TLS:
// - a private folder (mkdtemp in the per-user runtime or cache folder), removed with everything in it when
//   the site stops: a throw-away certificate authority (ca.pem) and a certificate for 127.0.0.1 and
//   localhost signed by it, the key file of both key sets (vexor.keys, mode 0600), each camera's loop as
//   the tests compare with it (camera-1.mjpeg ... camera-4.mjpeg, demo_site_cameras.h), the control socket
//   (control.sock), the log of what the site received (received.log), the client's configuration
//   folder (client/) whose VexorClient.ini names that key file, and the client's data folder of all users
//   (machine/) with the command API's certificate (the site's, with its authority) where the client looks;
// - the user server, an NVPacket server (version 2.7.0) behind a socat TLS front on the command port: the
//   users "demo" (operator), "demo-admin" (administrator, every right of the setup mode) and "guard"
//   (operator whose account asks for a new password at its first login; demo_site_texts.h); after the
//   authorization of a user's user-server link ("UserServerClient") it pushes the user's texts (the server
//   list naming the recording server and the failover server, the layouts "Demo 2x2", "Demo timeline",
//   "Demo map", "Demo 16" and "Demo wall" (an event list over a wall of event-history panels),
//   the rights enciphered with the site key set, the device groups, with remoteMonitors the monitors text
//   enciphered with it too, with videoWall the video wall text) and then "user data complete"
//   (0x4011010A); it stores the texts a user writes (layouts, monitors, video wall, server list) for that
//   user's next login and pushes them to the user's other clients, keeps each user's viewer macros
//   (UserServerMacros, pushed with the user's texts; demo_site_setup_data.h) and answers the map panel's
//   request for the floor plan;
// - the recording server, another NVPacket server behind TLS fronts on a host address of its own,
//   127.0.0.2, as the server list names it: on the user server's command port (a client reaches every
//   recording server on its own command port) and on its stream port; id 7300, of four cameras: the live pictures of each client's live list
//   (DemoStreams), the recordings of every camera from an hour before the site started on (DemoRecorder),
//   the events (DemoEvents) in the searches (RecordingSearch), camera 3's dome (DemoDome), and the setup
//   screens' reads and writes: devices (RecordingDevices), recording profiles with the week
//   (RecordingProfiles), server macros (RecordingMacros), POS and FTP settings (RecordingPos), the
//   system status, and the system backup and restore of its settings (DemoBackup, with a restorable backup
//   in backups/); the person database of the Tools menu with its matches (DemoPersons, on a PostgreSQL
//   server of the site's own); every write is appended to received.log;
// - the failover server (DemoFailover): its REST API on the authentication service's stand-in, monitoring
//   the recording server, and the recording server of its host, which the user server plays;
// - the authentication service's stand-in over HTTPS, with the password login of the three users and the
//   user management's REST collections (users, roles, device groups, user schemes, and the rights sources
//   of a role: servers, layouts, multi-layouts, fixed layouts, monitors, viewer macros, functions) and their
//   notification websocket, on port 10000 (and the websocket port 10001; the ports the client uses with
//   VEXOR_BYPASS_HTTP_PROXY=true) or, with defaultPorts, on 443, of both hosts (a client authenticates at
//   each server it connects to); it also serves the failover server's REST API, there and, without the
//   default ports, on 30000 and 30001 of 127.0.0.1;
// - a serial CCTV keyboard (DemoKeyboard, the Ryx protocol on a pseudo-terminal) whose line is linked at
//   keyboard-com1 in the folder, the client's COM1 (VEXOR_COM1): its heartbeat once a second, and the keys
//   the control channel presses ("keyboard ptz <pan> <tilt> [<zoom>]", "keyboard preset <n>").
// The fronts take free ports, or 51410 (user server, and the recording server's command port) and 51411 (the
// recording server's stream port) with defaultPorts.
//
// Helper programs (openssl, ffmpeg, socat, python3, PostgreSQL's) are started from argument lists and stopped by their
// process ids; they also get SIGTERM when the site's process ends (parent-death signal).
#pragma once

#include "tests/peers/demo_site/demo_site_enterprise.h"
#include "tests/peers/demo_site/demo_site_rtsp_camera.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace vexor::demo {

constexpr const char* kDemoUser = "demo";
constexpr const char* kDemoPassword = "demo";
constexpr const char* kDemoUserId = "uid-demo";
// An administrator: the password login and the user server accept it, with every right of the setup mode.
constexpr const char* kDemoAdministrator = "demo-admin";
constexpr const char* kDemoAdministratorPassword = "demo-admin";
// An operator whose account asks for a new password at its first login.
constexpr const char* kDemoGuard = "guard";
constexpr const char* kDemoGuardPassword = "guard";
constexpr const char* kDemoLayout = "Demo 2x2";
constexpr const char* kDemoTimelineLayout = "Demo timeline";
constexpr const char* kDemoMapLayout = "Demo map";
constexpr const char* kDemoSixteenLayout = "Demo 16";
constexpr const char* kDemoWallLayout = "Demo wall";
// Named to come after the others in a list sorted by name, where the roads find the others by their rows.
constexpr const char* kDemoAudioLayout = "Demo yard audio";
constexpr const char* kDemoStreetLayout = "Demo yard street map";
constexpr const char* kDemoServerId = "7300";
constexpr const char* kDemoVersion = "2.7.0";
constexpr int kDemoCameraCount = 4;
constexpr int kDemoFramesPerSecond = 25;
constexpr int kDemoWidth = 640;
constexpr int kDemoHeight = 360;
// Each camera's loop: this many pictures played by the clock (picture f shows loop picture f mod 250).
constexpr int kDemoClipFrames = 250;
// How far the recordings reach back before the site started, in seconds.
constexpr int kDemoRecordedBeforeStart = 3600;
// Ports the client expects of an installation.
constexpr uint16_t kDemoDefaultCommandPort = 51410;
constexpr uint16_t kDemoDefaultRecorderStreamPort = 51411;
// The recording server's host: another address of the loopback network, so that it can take the command
// port of the user server, as a recording server of an installation does on a machine of its own.
constexpr const char* kDemoUserServerHost = "127.0.0.1";
constexpr const char* kDemoRecorderHost = "127.0.0.2";
// The client's data folder of all users (-datadir) in the site's folder, and where the command API's
// certificate lies below it.
constexpr const char* kDemoDataFolder = "machine";
constexpr const char* kDemoCommandApiFolder = "Ryx Vuvovivi/VexorOpenAPI/settings";
// The serial keyboard's line in the site's folder: the client's COM1 (VEXOR_COM1).
constexpr const char* kDemoKeyboardLink = "keyboard-com1";
constexpr uint16_t kDemoDefaultHttpsPort = 443;
// The ports of the password login and of the notification websocket under VEXOR_BYPASS_HTTP_PROXY=true.
constexpr uint16_t kDemoBypassHttpsPort = 10000;
constexpr uint16_t kDemoBypassWebsocketPort = 10001;

class DemoSite {
public:
    struct Options {
        bool defaultPorts = false;
        // Where the private folder is made; empty: $XDG_RUNTIME_DIR when it is a folder, else the per-user
        // cache folder ($XDG_CACHE_HOME or ~/.cache).
        std::string parentFolder;
        // Kept for the tools that ask for it: the administrator is always there.
        bool administrator = false;
        // Monitors of other clients (kind 2) in the operator's monitors text, as name and address.
        std::vector<std::pair<std::string, std::string>> remoteMonitors;
        // The operator's video wall text (enciphered with the site key set): one row, a cell per monitor named
        // by name and address, in order; no text when empty.
        std::vector<std::pair<std::string, std::string>> videoWall;
        // 0 to 64 (and at most the cameras): loop cameras that all send H.264 at 25 pictures a second
        // (DemoFullHd) in place of the four, and the operator's start layout "Demo full HD" of that many of
        // them; -1: the four cameras of their own pictures, unless a count or size of loop cameras is given
        // below (then the layout shows the first four, or all when fewer).
        int fullHdPanels = -1;
        // The loop cameras: 1 to kDemoFullHdMostCameras (0: kDemoFullHdCameras), and their pictures' size
        // (0: 1920x1080).
        int cameras = 0;
        int pictureWidth = 0;
        int pictureHeight = 0;
        // The file that keeps the cameras' pictures between starts (DemoCameras::make); empty: none kept.
        std::string pictureCache;
        // An OpenID Connect provider whose enterprise logins the site takes; none without an issuer.
        DemoEnterprise enterprise;
        // The site starts a real provider of its own (LemonLDAP::NG behind nginx, tests/peers/lemonldap_provider.h)
        // in its folder and takes its enterprise logins in place of `enterprise`: its user kLemonldapUser is an
        // operator, and ca.pem holds the provider's authority too.
        bool signIn = false;
        // The address the server list names for the recording server, and its certificate holds beside the
        // loopback ones; empty: kDemoRecorderHost. The site still listens on kDemoRecorderHost: a test that
        // names another host forwards that host's ports there (a recording server on a machine of its own).
        std::string recorderAddress;
        // Camera 4 as a multicast camera the client reaches by RTSP itself (demo_site_rtsp_camera.h).
        std::optional<DemoRtspCamera> rtspCamera;
    };

    explicit DemoSite(Options options);
    ~DemoSite();
    DemoSite(const DemoSite&) = delete;
    DemoSite& operator=(const DemoSite&) = delete;

    // Makes the folder, the certificates, the keys and the pictures, and starts the servers. False with
    // error() telling why (a busy port is named); whatever was made is taken down again.
    bool start();
    // Stops the helpers and the servers and removes the folder. Idempotent.
    void stop();
    // One command of the control channel (demo_site_control.h) and its reply line. Any thread.
    std::string control(const std::string& line);

    const std::string& error() const { return error_; }
    // The user server's command port (the client's -commandPort), valid after start.
    uint16_t commandPort() const { return commandPort_; }
    // The recording server's host and ports, as the server list names them (its command port is the user
    // server's).
    const char* recorderHost() const { return kDemoRecorderHost; }
    uint16_t recorderCommandPort() const { return recorderCommandPort_; }
    uint16_t recorderStreamPort() const { return recorderStreamPort_; }
    uint16_t httpsPort() const { return httpsPort_; }
    // The private folder; its ca.pem is the authority to trust (SSL_CERT_FILE).
    const std::string& folder() const { return folder_; }
    // The client's configuration folder (-configdir) inside it.
    std::string clientFolder() const;
    // The client's data folder of all users (-datadir) inside it: the command API's certificate.
    std::string dataFolder() const;
    std::string authorityFile() const;
    std::string keyFile() const;
    // The provider whose enterprise logins the site takes (the one it started with signIn); an empty issuer
    // when none.
    const DemoEnterprise& enterprise() const { return options_.enterprise; }

private:
    struct Impl;

    bool fail(const std::string& text);
    // The control channel's "keyboard ..." commands, the rest of the line in words.
    std::string keyboardControl(std::istringstream& words);
    // The setup pages' data (demo_site_setup_data.h) over the user server and the user management.
    // The identity provider of signIn, in the folder's provider/; false after fail().
    bool startProvider(Impl& site);
    bool startSetupData(Impl& site);

    Options options_;
    std::unique_ptr<Impl> impl_;
    std::string folder_;
    std::string error_;
    uint16_t commandPort_ = 0;
    uint16_t recorderCommandPort_ = 0;
    uint16_t recorderStreamPort_ = 0;
    uint16_t httpsPort_ = 0;
};

}  // namespace vexor::demo
