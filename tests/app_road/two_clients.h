// Two client programs of this build on two hosts, for the tests of one client following another's monitor.
// The hosts are the ends of a veth pair (tests/peers/netns_runner.h), each a network namespace of its own:
//
//   A, 192.168.77.1 ("near"): the demonstration site on its default ports (443 and 51410 of 127.0.0.1, the
//      recording server's 51410 and 51411 of 127.0.0.2),
//      with an administrator for the command API ("demo-admin") and the operator's monitors text naming
//      "Monitor 1" at 192.168.77.2, and the operator's video wall text holding that monitor in its one cell;
//      Xvfb; client A started there ("VexorClient -m host=127.0.0.1") on it.
//   B, 192.168.77.2 ("far"): client B, offscreen, with the client option "EnableVideoWall" on or off.
//
// Both clients log in at 127.0.0.1 as the operator "demo": B's 127.0.0.1:443 and 51410 and 127.0.0.2:51410
// and 51411 are socat forwarders to 192.168.77.1 (the recording server's command port there as 61410), where
// forwarders of A's side hand them on to the site. Each client's command
// API listens on 51413 with a certificate of its own host (A: IP 127.0.0.1 and 192.168.77.1, B: IP
// 192.168.77.2) in the folder the program reads, /var/lib/"Ryx Vuvovivi"/VexorOpenAPI/settings/: each side
// runs in a mount namespace of its own, where /var/lib is a tmpfs holding that folder and every entry of
// the real /var/lib bound back in, so the machine's /var/lib is never written. Every program trusts the
// site's authority and the two API authorities through SSL_CERT_FILE. The clients' settings name the
// demonstration site's key file (both key sets shared with the site) and "demo" / "demo" at 127.0.0.1 as
// the default login, which the command API's login command (no token) logs in again.
//
// The scenario runs in A's namespace. B's process is started and stopped by B's side on the scenario's
// word (a command file in the shared folder and the pair's pipes). Programs started for the run get SIGKILL
// when the process that started them ends (setpriv --pdeathsig), so that nothing outlives a failed run.
//
//   const nlohmann::json report = TwoClients::run([](TwoClients& two) {
//       nlohmann::json seen;
//       two.startB(true); two.startA();
//       auto b = two.connectB();                                       // TLS, B's address checked
//       b->authenticate(demo::kDemoAdministrator, demo::kDemoAdministratorPassword);
//       seen["bLogin"] = TwoClients::logIn(*b);
//       two.waitForLogA("received 0x40030105", 60s);                     // A's debug log
//       return seen;
//   }, 900s, run);
//   VEXOR_REQUIRE_NAMESPACE(run);
#pragma once

#include "common/network/nvpacket/nvpacket.h"
#include "common/network/payload/payload_login_records.h"
#include "tests/peers/netns_runner.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace vexor::test {
class DemoSiteProcess;
}

namespace vexor::road {

inline constexpr char kTwoClientsA[] = "192.168.77.1";
inline constexpr char kTwoClientsB[] = "192.168.77.2";
inline constexpr uint16_t kTwoClientsApiPort = 51413;
inline constexpr uint16_t kTwoClientsCommandPort = 51410;
// The name of B's screen, which A's monitors text names at B's address.
inline constexpr char kTwoClientsMonitor[] = "Monitor 1";
// How A's debug log begins the lines of its link to B's monitor (packets received and sent).
inline const std::string kTwoClientsMonitorLink =
    std::string("TKovaMonitor '") + kTwoClientsMonitor + "' at '" + kTwoClientsB + "' ";
inline constexpr int kTwoClientsScreenWidth = 1280;
inline constexpr int kTwoClientsScreenHeight = 1024;

// The test's own TLS connection to a client's command API, the server's address checked against its
// certificate. Reads keep every command id in seen(), in order.
class ClientApiLink {
public:
    ClientApiLink(const std::string& authorityFile, const std::string& host, uint16_t port = kTwoClientsApiPort);
    ~ClientApiLink();
    ClientApiLink(const ClientApiLink&) = delete;
    ClientApiLink& operator=(const ClientApiLink&) = delete;

    bool connected() const;
    bool send(vms_common::network::TNVPacket packet);
    // Bytes as they are: packets already framed, many in one write.
    bool sendBytes(const std::vector<uint8_t>& bytes);
    // The next packet; nothing when none came in time or the connection ended.
    std::optional<vms_common::network::TNVPacket> next(std::chrono::milliseconds timeout);
    // The next packet of that command, skipping others.
    std::optional<vms_common::network::TNVPacket> nextOf(uint32_t command, std::chrono::milliseconds timeout);
    // The authentication request of the user and the password's hash; the response, nothing without one.
    std::optional<vms_common::network::AuthenticationResponse> authenticate(const std::string& userName,
                                                                            const std::string& password);
    const std::vector<uint32_t>& seen() const { return seen_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::vector<uint32_t> seen_;
};

class TwoClients {
public:
    using Scenario = std::function<nlohmann::json(TwoClients&)>;

    // Sets both hosts up, runs the scenario in A's namespace and takes everything down. The report: the
    // scenario's result under "scenario", B's side's under "b"; "stoppedAt" and "why" when a step of the
    // set-up failed. run tells whether the namespaces could be made.
    static nlohmann::json run(const Scenario& scenario, std::chrono::seconds timeout, vexor::test::NamespaceRun& run);

    // The login command to the client (host 127.0.0.1, the site's command port, no token) on a link that
    // authenticated as an administrator, and what came back until the outcome and the client login
    // status: "result 1" / "result 0", "status <user>@<host>", or the command id of anything else.
    static nlohmann::json logIn(ClientApiLink& link, std::chrono::milliseconds timeout = std::chrono::seconds(120));
    // The logout command (its text given), sent on an administrator's link.
    static bool logOut(ClientApiLink& link, const std::string& text);

    // ---- A, on this side
    // Starts A under Xvfb (the video wall option off unless asked for); true once its command API listens.
    bool startA(bool videoWall = false);
    // A's process, while it runs (-1 otherwise).
    pid_t pidA() const;
    // SIGTERM and the end awaited; true when A ended by itself.
    bool stopA();
    std::unique_ptr<ClientApiLink> connectA() const;
    std::string logFolderA() const;
    // Waits until A's debug log holds the text that many times.
    bool waitForLogA(const std::string& text, std::chrono::milliseconds timeout, size_t occurrences = 1) const;
    // A's debug log as it stands.
    std::string logA() const;

    // ---- B, on the other side
    // Starts B (the video wall option on or off); true once its command API listens. A running B is
    // stopped first.
    bool startB(bool videoWall);
    // Stops B; true when it ended by itself.
    bool stopB();
    std::unique_ptr<ClientApiLink> connectB() const;
    std::string logFolderB() const;
    bool waitForLogB(const std::string& text, std::chrono::milliseconds timeout, size_t occurrences = 1) const;
    std::string logB() const;

    // ---- The shared parts
    const vexor::test::DemoSiteProcess& site() const { return *site_; }
    // The authorities every program trusts (SSL_CERT_FILE).
    std::string trustFile() const;
    // A's X server (":<n>"), and an environment for tools that talk to it (xdotool).
    const std::string& display() const { return display_; }
    std::vector<std::string> toolsEnvironment() const;

    ~TwoClients();

private:
    struct Programs;

    TwoClients(const vexor::test::VethSide& side, std::string shared);
    std::string setUp();
    // Hands the command to B's side and waits for its reply ("" when none came in time).
    std::string askB(const std::string& command, std::chrono::seconds timeout) const;

    const vexor::test::VethSide& side_;
    const std::string shared_;
    std::unique_ptr<vexor::test::DemoSiteProcess> site_;
    std::unique_ptr<Programs> programs_;
    std::string display_;
};

// The start of every two-client test: the programs it needs (missing: a failure in CI, else a skip), the
// run, and a set-up's or the scenario's stop as a fatal failure; `seen` is the scenario's report. The test
// returns at once when it was skipped or failed here (`IsSkipped()`, `HasFatalFailure()`). The whole run
// is given `timeout`.
void runTwoClientsTest(const TwoClients::Scenario& scenario, std::initializer_list<const char*> programs,
                       nlohmann::json& seen, std::chrono::seconds timeout = std::chrono::seconds(900));

// A layout of one live panel showing the site's camera 1.
std::string oneCameraLayoutText(const std::string& name);
// The show-layout command as another client sends it: the layout text counted, then the monitor's name.
vms_common::network::TNVPacket showLayoutCommand(const std::string& text, const std::string& monitor);
// The name of a layout text's first section; "" when it has none.
std::string firstSectionName(const std::string& text);
// The layouts of B's layout states on the link until one names the layout (B tells again whenever a
// panel changes); the last one seen, "" when none came in time.
std::string nextLayoutStateNamed(ClientApiLink& link, const std::string& layout);
// How often the part stands in the text.
size_t countOf(const std::string& text, const std::string& part);

}  // namespace vexor::road
