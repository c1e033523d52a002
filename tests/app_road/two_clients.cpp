// Two client programs on the two ends of a veth pair: the set-up of both hosts, B's side's command loop,
// and the test's own connections to the clients' command APIs.
#include "tests/app_road/two_clients.h"

#include "client/monitors/monitor_messages.h"
#include "common/marshalling/records/failover_login_status.h"
#include "common/model/functions/peer_text_cipher.h"
#include "common/system/crypto/crypto_keys.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/app_road/app_road.h"
#include "tests/common/child_program.h"
#include "tests/common/test_support.h"
#include "tests/common/x_server.h"
#include "tests/network/server_test_support.h"
#include "tests/peers/demo_site/demo_site.h"
#include "tests/peers/demo_site_process.h"
#include "tests/peers/peer_process.h"

#include <boost/asio/error.hpp>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace vexor::road {

namespace {

using namespace std::chrono_literals;
using vexor::test::ChildEnd;
using vexor::test::ChildProgram;
using vexor::test::PeerProcess;
using vms_common::network::TNVPacket;
namespace fs = std::filesystem;

// Where the client program reads its command API's certificate, below the all-users data folder.
constexpr char kTwoClientsCertificateFolder[] = "/var/lib/Ryx Vuvovivi/VexorOpenAPI/settings/";
// The site's ports that B reaches through the forwarders: on B at its host and port, over the pair at A's
// port, and on to the same host and port of the site (the user server on 127.0.0.1, the recording server on
// 127.0.0.2 with the same command port).
struct TwoClientsRoute {
    const char* host;
    uint16_t port;
    uint16_t overThePair;
};
constexpr TwoClientsRoute kTwoClientsSiteRoutes[] = {{"127.0.0.1", 443, 443},
                                                     {"127.0.0.1", 51410, 51410},
                                                     {"127.0.0.2", 443, 1443},
                                                     {"127.0.0.2", 51410, 61410},
                                                     {"127.0.0.2", 51411, 51411}};
// The time a client gets to open its command API. startB waits 30 s longer than this for B's
// answer, so that a start that fails by timeout is still reported by B's side.
constexpr auto kTwoClientsStart = 120s;

std::string twoClientsBinary(const std::string& name)
{
    const char* bin = std::getenv("VEXOR_BINARY_DIR");
    return std::string(bin ? bin : ".") + "/bin/" + name;
}

// The program's argument list behind setpriv, so that it gets SIGKILL when the thread that started it ends.
std::vector<std::string> twoClientsOrphanSafe(const std::vector<std::string>& argv)
{
    // setpriv sets the parent-death signal and then executes the program in its own process, so
    // the pid and the signals of the ChildProgram are those of the client itself. The first
    // element is argv[0]; the path of setpriv is passed separately.
    std::vector<std::string> wrapped{"setpriv", "--pdeathsig", "KILL"};
    wrapped.insert(wrapped.end(), argv.begin(), argv.end());
    return wrapped;
}

// An authority of the two command APIs and a certificate of each client's host, signed by it: in folder,
// a/ and b/ each hold "fullchain.crt" (certificate and authority) and "private.key". The authority's name
// differs from the site's, which the same trust file holds: lookups by name must find one.
std::string twoClientsCertificates(const std::string& folder)
{
    // The result is empty on success and the reason otherwise, as with the other set-up helpers
    // here.
    const std::string openssl = vexor::test::findProgram("openssl");
    if (openssl.empty()) {
        return "no openssl";
    }
    fs::create_directories(folder);
    const std::string ca = folder + "/ca.pem";
    const std::string caKey = folder + "/ca.key";
    // Both kinds of request make a new key with these options. -nodes leaves the key files without
    // a passphrase, which nobody could type in for the client.
    const std::vector<std::string> curve{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    std::vector<std::string> authority{"req", "-x509"};
    authority.insert(authority.end(), curve.begin(), curve.end());
    authority.insert(authority.end(),
                     {"-days", "2", "-subj", "/CN=Vexor two clients test CA", "-keyout", caKey, "-out", ca});
    if (vexor::test::runQuietly(openssl, authority) != 0) {
        return "openssl could not make the authority";
    }
    const std::vector<std::pair<std::string, std::string>> hosts{{"a", std::string("IP:127.0.0.1,IP:") + kTwoClientsA},
                                                                 {"b", std::string("IP:") + kTwoClientsB}};
    for (const auto& [side, names] : hosts) {
        const std::string base = folder + "/" + side;
        fs::create_directories(base);
        std::vector<std::string> request{"req", "-new"};
        request.insert(request.end(), curve.begin(), curve.end());
        request.insert(request.end(), {"-subj", "/CN=vexor-client-" + side, "-keyout", base + "/private.key", "-out",
                                       base + "/host.csr"});
        // The names go in through a file at signing time, because "openssl x509 -req" does not
        // take extensions over from the request by default.
        vexor::test::writeFile(base + "/host.ext", "subjectAltName=" + names + "\nbasicConstraints=CA:FALSE\n");
        // The order matters: signing reads the host.csr that the request has just written, and is
        // left out when the request fails.
        if (vexor::test::runQuietly(openssl, request) != 0 ||
            vexor::test::runQuietly(openssl, {"x509", "-req", "-in", base + "/host.csr", "-CA", ca, "-CAkey", caKey,
                                              "-CAcreateserial", "-days", "2", "-extfile", base + "/host.ext", "-out",
                                              base + "/host.pem"}) != 0) {
            return "openssl could not make the certificate of " + side;
        }
        // A TLS server's chain file has to begin with the server's own certificate; the authority
        // follows it.
        vexor::test::writeFile(base + "/fullchain.crt",
                               vexor::test::readFile(base + "/host.pem") + vexor::test::readFile(ca));
    }
    return std::string();
}

// This process and its children from now on see a /var/lib of their own: a tmpfs with every entry of the
// real one bound back in (the real one is bound at scratch first, to reach it below the tmpfs), and the
// command API's certificate folder holding the files of certificates/. "" when done, else what failed; on
// failure nothing has been written below /var/lib.
std::string twoClientsPrivateVarLib(const std::string& certificates, const std::string& scratch)
{
    // Only the calling thread and what it starts afterwards get the new namespace, and the call
    // needs administrator rights there. Programs that shall see the private /var/lib must
    // therefore be started after this function.
    if (::unshare(CLONE_NEWNS) != 0) {
        return std::string("no mount namespace: ") + std::strerror(errno);
    }
    // Nothing mounted here from now on reaches the namespace the test started in.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return std::string("mounts not made private: ") + std::strerror(errno);
    }
    fs::create_directories(scratch);
    // MS_REC takes along whatever is mounted below /var/lib, so those entries can be bound back
    // with their real contents too.
    if (::mount("/var/lib", scratch.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) {
        return std::string("/var/lib not bound: ") + std::strerror(errno);
    }
    if (::mount("tmpfs", "/var/lib", "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755") != 0) {
        return std::string("no tmpfs on /var/lib: ") + std::strerror(errno);
    }
    // A check before the first write: from here on the code creates entries in /var/lib, and that
    // must happen on the tmpfs and not in the machine's real folder.
    struct statfs mounted {};
    if (::statfs("/var/lib", &mounted) != 0 || mounted.f_type != TMPFS_MAGIC) {
        return "/var/lib is not the tmpfs";
    }
    DIR* entries = ::opendir(scratch.c_str());
    if (entries == nullptr) {
        return "the real /var/lib cannot be listed";
    }
    // Holds the last entry that failed. The loop goes on regardless, so that the list is closed
    // and the scratch folder unmounted before the failure is reported.
    std::string failed;
    while (const dirent* entry = ::readdir(entries)) {
        const std::string name = entry->d_name;
        // The product's own folder of the real machine, were there one, stays out of reach.
        if (name == "." || name == ".." || name == "Ryx Vuvovivi") {
            continue;
        }
        const std::string from = scratch + "/" + name;
        const std::string to = "/var/lib/" + name;
        struct stat status {};
        // lstat looks at a link itself and not at its target. An entry that has disappeared since
        // it was listed is skipped and does not count as a failure.
        if (::lstat(from.c_str(), &status) != 0) {
            continue;
        }
        // A bind mount would follow the link, so links are made anew with the same text. A
        // relative target still resolves, because the new link lies in /var/lib as the old one
        // did.
        if (S_ISLNK(status.st_mode)) {
            char target[4096];
            // readlink writes no terminating zero, hence the string is built from the returned
            // length.
            const ssize_t length = ::readlink(from.c_str(), target, sizeof(target) - 1);
            if (length > 0 && ::symlink(std::string(target, static_cast<size_t>(length)).c_str(), to.c_str()) != 0) {
                failed = to;
            }
            continue;
        }
        // A mount point must exist and be of the same kind as what is bound on it: a folder for a
        // folder, an empty file for anything else. When open fails it gives -1, close(-1) fails as
        // well, and the one comparison covers both calls.
        const bool made = S_ISDIR(status.st_mode)
                              ? ::mkdir(to.c_str(), 0755) == 0
                              : ::close(::open(to.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644)) == 0;
        if (!made || ::mount(from.c_str(), to.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) {
            failed = to;
        }
    }
    ::closedir(entries);
    // The entries hold mounts of their own now; the real /var/lib leaves the scratch folder, which is an
    // empty folder again for whatever removes it.
    if (::umount2(scratch.c_str(), MNT_DETACH) != 0) {
        return std::string("the real /var/lib stays bound at the scratch folder: ") + std::strerror(errno);
    }
    if (!failed.empty()) {
        return "the real " + failed + " could not be bound back";
    }
    std::error_code error;
    // This comes after the loop, which left the product's folder out, so the folder is created on
    // the tmpfs. An error here is not looked at by itself: the first copy into a folder that does
    // not exist fails and is reported.
    fs::create_directories(kTwoClientsCertificateFolder, error);
    for (const char* file : {"fullchain.crt", "private.key"}) {
        fs::copy_file(certificates + "/" + file, std::string(kTwoClientsCertificateFolder) + file,
                      fs::copy_options::overwrite_existing, error);
        if (error) {
            return std::string("cannot copy ") + file + ": " + error.message();
        }
    }
    return std::string();
}

// True once a TCP connection to the address and port succeeds (a forwarder's listener, from this side).
bool twoClientsReachable(const std::string& address, uint16_t port, std::chrono::milliseconds timeout)
{
    // Success shows that the forwarder accepts connections, not that its target does. B's side
    // relies on this: it starts its forwarders without knowing whether A's are up yet.
    return vexor::test::pollUntil(
        [&] {
            // Each attempt uses a new socket, since one whose connect has failed is not to be used
            // for another try.
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd < 0) {
                return false;
            }
            sockaddr_in peer{};
            peer.sin_family = AF_INET;
            peer.sin_port = htons(port);
            ::inet_pton(AF_INET, address.c_str(), &peer.sin_addr);
            const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof(peer)) == 0;
            ::close(fd);
            return connected;
        },
        timeout);
}

// Plain TCP forwarders of the site's routes: on B (nearSite false) from each route's host and port to A's
// port of the route; on A (nearSite true) from A's port of the route to the site. "" when all listen.
std::string twoClientsForward(bool nearSite, std::vector<std::unique_ptr<PeerProcess>>& forwarders)
{
    const std::string setpriv = vexor::test::findProgram("setpriv");
    const std::string socat = vexor::test::findProgram("socat");
    if (setpriv.empty() || socat.empty()) {
        return "no setpriv or socat";
    }
    // One forwarder after the other is started and then probed. It is handed to the caller's list
    // before the probe, so the caller owns those already running even when this function returns a
    // failure.
    for (const TwoClientsRoute& route : kTwoClientsSiteRoutes) {
        const std::string listen = nearSite ? kTwoClientsA : route.host;
        const uint16_t port = nearSite ? route.overThePair : route.port;
        const std::string target = nearSite ? std::string(route.host) + ":" + std::to_string(route.port)
                                            : std::string(kTwoClientsA) + ":" + std::to_string(route.overThePair);
        // "fork" gives each connection a socat child of its own and keeps the listener open.
        // Without it the probe below would use up the only connection.
        forwarders.push_back(std::make_unique<PeerProcess>(
            setpriv,
            std::vector<std::string>{"--pdeathsig", "KILL", socat, "-lf", "/dev/null",
                                     "TCP-LISTEN:" + std::to_string(port) + ",bind=" + listen + ",reuseaddr,fork",
                                     "TCP:" + target}));
        if (!twoClientsReachable(listen, port, 20s)) {
            return "the forwarder of " + listen + ":" + std::to_string(port) + " does not listen";
        }
    }
    return std::string();
}

// The client's configuration folder (-configdir): the site's key file, the video wall option, and the
// operator the login command logs in again.
void twoClientsWriteConfig(const std::string& folder, const std::string& keyFile, bool videoWall)
{
    // startA and startB write this folder again before each start, which is how the video wall
    // option can differ from one start to the next.
    const std::string settings = folder + "/vexor/vexorclient/settings";
    fs::create_directories(settings);
    vexor::test::writeFile(settings + "/VexorClient.ini", "[KeyFile]\nValue=" + keyFile +
                                                              "\n[EnableVideoWall]\nValue=" + (videoWall ? "1" : "0") +
                                                              "\n");
    vexor::test::writeFile(settings + "/kovaclientsettings.ini",
                           std::string("[Settings]\nDefaultUsername=") + demo::kDemoUser +
                               "\nDefaultPassword=" + demo::kDemoPassword + "\nDefaultHost=127.0.0.1\n");
}

std::string twoClientsLogFolder(const std::string& config)
{
    return config + "/vexor/vexorclient/log";
}

// A client's environment: a home and a runtime folder of its own, the trust file, and the platform.
std::vector<std::string> twoClientsEnvironment(const std::string& base, const std::string& trust,
                                               const std::vector<std::string>& platform)
{
    // Variables such as HOME, DISPLAY and SSL_CERT_FILE are taken out first because they are set
    // again below or by the caller's platform list. A name that stands twice in an environment
    // leaves it to the program which value it sees.
    std::vector<std::string> environment =
        roadEnvironmentWithout({"HOME", "DISPLAY", "QT_QPA_PLATFORM", "QT_SCALE_FACTOR", "SSL_CERT_FILE",
                                "VEXOR_BYPASS_HTTP_PROXY", "VEXOR_DISABLE_TLS", "XAUTHORITY"});
    fs::create_directories(base + "/home");
    fs::create_directories(base + "/runtime");
    // A runtime folder has to belong to its user alone (mode 0700); programs that check this
    // complain about or refuse one that is open to others.
    fs::permissions(base + "/runtime", fs::perms::owner_all, fs::perm_options::replace);
    environment.push_back("HOME=" + base + "/home");
    environment.push_back("XDG_RUNTIME_DIR=" + base + "/runtime");
    environment.push_back("SSL_CERT_FILE=" + trust);
    environment.insert(environment.end(), platform.begin(), platform.end());
    return environment;
}

// Returns an object even when the program could not be started; callers ask started() before they
// wait for the command API.
std::unique_ptr<ChildProgram>
twoClientsStartClient(const std::string& config, const std::vector<std::string>& environment, const std::string& home)
{
    return std::make_unique<ChildProgram>(
        vexor::test::findProgram("setpriv"),
        twoClientsOrphanSafe({twoClientsBinary("VexorClient"), "-m", "host=127.0.0.1", "-commandPort",
                              std::to_string(kTwoClientsCommandPort), "-configdir", config}),
        environment, home);
}

// SIGTERM, then the end awaited (SIGKILL by the object after that); true when it ended by itself.
bool twoClientsStop(std::unique_ptr<ChildProgram>& client)
{
    // No client counts as a clean end, so stopping twice, or before the first start, is harmless.
    if (!client) {
        return true;
    }
    client->sendSignal(SIGTERM);
    const ChildEnd end = client->wait(60s);
    // The end was copied above, so it can still be read after the object is gone. The empty
    // pointer marks that no client runs.
    client.reset();
    return end.ended;
}

// Until the command API listens on this side, or the client ended.
bool twoClientsWaitForApi(ChildProgram& client)
{
    const auto deadline = std::chrono::steady_clock::now() + kTwoClientsStart;
    while (std::chrono::steady_clock::now() < deadline) {
        // Waiting in slices of one second lets the loop notice a client that ended early within
        // about a second, instead of after the full 120 s.
        if (vexor::test::waitForListeningPort(kTwoClientsApiPort, 1s)) {
            return true;
        }
        if (client.wait(0ms).ended) {
            return false;
        }
    }
    return false;
}

// Keeps the last 3000 bytes, where the reason for a failed start is likeliest to be: of 5000
// bytes, those from offset 2000 on.
std::string twoClientsTail(const std::string& text)
{
    return text.size() > 3000 ? text.substr(text.size() - 3000) : text;
}

// B's side: its /var/lib, the forwarders to the site, then the scenario's commands ("start 1", "start 0",
// "stop", "end") until "end" or half an hour without one. Its report: what each B printed.
std::string twoClientsFarSide(const vexor::test::VethSide& side, const std::string& shared)
{
    nlohmann::json report;
    // The file is written before the signal, because the signal makes A's side read it. Each
    // command gets exactly one such answer.
    const auto reply = [&](const std::string& text) {
        vexor::test::writeFile(shared + "/b-reply", text);
        side.signal();
    };
    std::string problem = twoClientsPrivateVarLib(shared + "/certificates/b", shared + "/b-var-lib");
    // The forwarders belong to this function's scope and so run until the command loop is over and
    // the last client has been stopped.
    std::vector<std::unique_ptr<PeerProcess>> forwarders;
    if (problem.empty()) {
        problem = twoClientsForward(false, forwarders);
    }
    // A failure is answered too, so that setUp can report the reason at once instead of waiting
    // out its 120 s.
    reply(problem.empty() ? "ready" : problem);
    if (!problem.empty()) {
        report["why"] = problem;
        return report.dump();
    }
    const std::string config = shared + "/b-config";
    std::unique_ptr<ChildProgram> client;
    nlohmann::json outputs = nlohmann::json::array();
    // One signal stands for one command. When none comes for 30 minutes the loop ends as it does
    // after "end", and the client is stopped below.
    while (side.wait(30min)) {
        const std::string command = vexor::test::readFile(shared + "/b-command");
        if (command == "end" || command == "stop") {
            const bool clean = twoClientsStop(client);
            if (command == "end") {
                // No answer is given here: the one to "end" follows after the loop, once the
                // report is filled.
                break;
            }
            reply(clean ? "stopped" : "killed");
            continue;
        }
        // Only the beginning of the word is compared, so "start", "start 0" and "start 1" do the
        // same. Whether the video wall is on comes from the configuration that A's side has
        // written, not from the command.
        if (command.rfind("start", 0) != 0) {
            reply("unknown command " + command);
            continue;
        }
        // This also ends a client whose earlier start was answered with "not listening". It would
        // otherwise go on running and could hold the port the new one needs.
        twoClientsStop(client);
        // The trust file's path is read at each start and not before the loop, because setUp
        // writes it while this side may still be getting ready. The offscreen platform is used
        // because the X server is started for A only.
        const std::vector<std::string> environment = twoClientsEnvironment(
            shared + "/b", vexor::test::readFile(shared + "/trust-path"), {"QT_QPA_PLATFORM=offscreen"});
        client = twoClientsStartClient(config, environment, shared + "/b/home");
        const bool listening = client->started() && twoClientsWaitForApi(*client);
        reply(listening ? "listening" : "not listening: " + twoClientsTail(client->output()));
        // Taken right after the start was decided, so each entry shows what the client printed
        // until then and nothing from later.
        outputs.push_back(twoClientsTail(client->output()));
    }
    // Has an effect only when the loop ended by its time limit; after "end" the client is already
    // gone.
    twoClientsStop(client);
    report["outputs"] = outputs;
    // Whoever waits for the end hears of it.
    reply("ended");
    return report.dump();
}

}  // namespace

// ---- ClientApiLink

// As the monitor links of other clients do, a link that has sent nothing for a while sends a keep-alive
// while it waits: the client closes a link silent for three of the links' periods.
constexpr auto kClientApiLinkKeepAlive = std::chrono::seconds(4);
constexpr uint32_t kClientApiLinkKeepAliveCommand = 0x10020001;

struct ClientApiLink::Impl {
    explicit Impl(const std::string& authority) : context(vexor::test::testClientContext(authority)) {}
    bool write(const std::vector<uint8_t>& bytes, std::chrono::milliseconds timeout)
    {
        // A link that never connected refuses the write without touching the stream.
        const bool written = connected && peer->write(bytes, timeout);
        // The time is noted after a failed write as well, so a broken link does not try a
        // keep-alive at every turn of next().
        lastWrite = std::chrono::steady_clock::now();
        return written;
    }
    // The result of the write is ignored on purpose: a lost connection shows in the read that
    // follows.
    void keepAliveWhenDue()
    {
        if (std::chrono::steady_clock::now() - lastWrite >= kClientApiLinkKeepAlive) {
            TNVPacket keepAlive(kClientApiLinkKeepAliveCommand);
            keepAlive.finish();
            write(vexor::test::golden::bytesOf(keepAlive), std::chrono::seconds(5));
        }
    }
    // Declared before the peer, which is made from it, so that the peer is destroyed first.
    boost::asio::ssl::context context;
    std::unique_ptr<vexor::test::TestPeer<vexor::test::TlsTcpStream>> peer;
    bool connected = false;
    std::chrono::steady_clock::time_point lastWrite = std::chrono::steady_clock::now();
};

// A refused connection or a failed handshake does not throw; callers must ask connected(). The
// host must be a literal IP address, since make_address throws for a name.
ClientApiLink::ClientApiLink(const std::string& authorityFile, const std::string& host, uint16_t port)
    : impl_(std::make_unique<Impl>(authorityFile))
{
    impl_->peer = std::make_unique<vexor::test::TestPeer<vexor::test::TlsTcpStream>>(impl_->context);
    auto& stream = impl_->peer->stream();
    boost::system::error_code error;
    stream.next_layer().connect({boost::asio::ip::make_address(host), port}, error);
    // The server's certificate must name the address connected to.
    X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(stream.native_handle()), host.c_str());
    // The check of the certificate runs inside the handshake, so the address had to be set before
    // it. A failed connect skips the handshake, which keeps the first error.
    if (!error) {
        stream.handshake(boost::asio::ssl::stream_base::client, error);
    }
    impl_->connected = !error;
}

// Defined here because the unique_ptr needs the complete Impl to delete it.
ClientApiLink::~ClientApiLink() = default;

bool ClientApiLink::connected() const
{
    return impl_->connected;
}

// Taken by value because finish() changes the packet. Callers hand over packets that are not
// finished yet.
bool ClientApiLink::send(TNVPacket packet)
{
    packet.finish();
    return impl_->write(vexor::test::golden::bytesOf(packet), std::chrono::seconds(5));
}

// Sends the bytes as they are, without finish(), so the caller provides the complete framing. The
// ten minutes leave room for very large amounts.
bool ClientApiLink::sendBytes(const std::vector<uint8_t>& bytes)
{
    return impl_->write(bytes, std::chrono::minutes(10));
}

std::optional<TNVPacket> ClientApiLink::next(std::chrono::milliseconds timeout)
{
    if (!impl_->connected) {
        return std::nullopt;
    }
    // The length word in slices, a keep-alive between them; a slice may end inside it, the rest follows.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Collects the whole packet, length word included, since that is the form the packet is
    // rebuilt from at the end.
    std::vector<uint8_t> bytes;
    // At least one read, however short the time: what arrived already is taken.
    for (bool first = true; bytes.size() < 4; first = false) {
        // With reads of at most 4 s the silence stays well below the client's limit of 12 s. If
        // 3.9 s have passed at this check nothing is sent, the read may last until 7.9 s, and the
        // next check sends.
        impl_->keepAliveWhenDue();
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (!first && left.count() <= 0) {
            return std::nullopt;
        }
        // Asks only for the bytes still lacking. The time is clamped: 10 s left give a slice of 4
        // s, 2.5 s left give 2.5 s, and a deadline already past gives 1 ms on the first turn.
        const std::vector<uint8_t> got = impl_->peer->read(
            4 - bytes.size(),
            std::clamp<std::chrono::milliseconds>(left, std::chrono::milliseconds(1), kClientApiLinkKeepAlive));
        bytes.insert(bytes.end(), got.begin(), got.end());
        // operation_aborted is what a read cancelled at its time limit leaves behind, so it ends
        // the slice and not the link.
        const boost::system::error_code& error = impl_->peer->lastError();
        if (bytes.size() < 4 && error && error != boost::asio::error::operation_aborted) {
            return std::nullopt;  // the connection ended
        }
    }
    // The word does not count itself: a value of 20 means 20 more bytes, 24 in all. It is taken in
    // this machine's byte order.
    uint32_t length = 0;
    std::memcpy(&length, bytes.data(), 4);
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // The rest gets at least a second even when the caller's time is up. Giving up in the middle
    // of a packet would leave the stream there, and the next call would read body bytes as a
    // length.
    const std::vector<uint8_t> rest = impl_->peer->read(length, std::max(left, std::chrono::milliseconds(1000)));
    if (rest.size() != length) {
        return std::nullopt;
    }
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    TNVPacket packet{vms_common::network::NVStreamHandle()};
    if (!packet.setStream(vexor::test::golden::streamOf(bytes))) {
        return std::nullopt;
    }
    // Each packet received is noted here, also those that nextOf then passes over.
    seen_.push_back(packet.commandId());
    return packet;
}

// Packets with other commands are dropped and not kept for a later call, so callers must ask for
// answers in the order in which they arrive. The timeout covers the whole search. Unlike next(), a
// timeout of zero returns without reading.
std::optional<TNVPacket> ClientApiLink::nextOf(uint32_t command, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return std::nullopt;
        }
        std::optional<TNVPacket> packet = next(left);
        if (!packet) {
            return std::nullopt;
        }
        if (packet->commandId() == command) {
            return packet;
        }
    }
}

std::optional<vms_common::network::AuthenticationResponse> ClientApiLink::authenticate(const std::string& userName,
                                                                                       const std::string& password)
{
    vms_common::network::AuthenticationRequest request;
    request.username = userName;
    request.hashedPassword = crypto::hashPassword(password);
    TNVPacket packet(0);
    vms_common::network::nv::writePayload(request, packet);
    if (!send(std::move(packet))) {
        return std::nullopt;
    }
    // The verification at the user server takes up to 5 s.
    const std::optional<TNVPacket> answer = nextOf(vms_common::network::kCmdAuthenticationResponse, 30s);
    // Empty means that no answer came: the link ended or 30 s passed. An answer that did come is
    // returned whatever it says, and the caller has to look at its contents.
    if (!answer) {
        return std::nullopt;
    }
    vms_common::network::AuthenticationResponse response;
    vms_common::network::nv::readPayload(response, *answer);
    return response;
}

// ---- TwoClients

struct TwoClients::Programs {
    std::vector<std::unique_ptr<PeerProcess>> forwarders;
    std::unique_ptr<vexor::test::TestXServer> xvfb;
    std::unique_ptr<ChildProgram> clientA;
    // What A's side knows of B: true only after a start that was answered with "listening".
    bool bRunning = false;
};

// Starts nothing. Until setUp has succeeded there is no site, no display and no forwarder to use.
TwoClients::TwoClients(const vexor::test::VethSide& side, std::string shared)
    : side_(side), shared_(std::move(shared)), programs_(std::make_unique<Programs>())
{
}

TwoClients::~TwoClients()
{
    // Both clients end first, while the display, the forwarders and the site they use are still
    // there; only then are those taken down, the site last.
    twoClientsStop(programs_->clientA);
    // B's side ends its loop and stops B.
    askB("end", 90s);
    programs_->xvfb.reset();
    programs_->forwarders.clear();
    site_.reset();
}

std::string TwoClients::trustFile() const
{
    return shared_ + "/trust.pem";
}

std::string TwoClients::logFolderA() const
{
    return twoClientsLogFolder(shared_ + "/a-config");
}

std::string TwoClients::logFolderB() const
{
    return twoClientsLogFolder(shared_ + "/b-config");
}

// The folder is the same for each start of A and nothing here empties it, so a text from an
// earlier run can already satisfy the wait. Tests that restart a client ask for more occurrences.
bool TwoClients::waitForLogA(const std::string& text, std::chrono::milliseconds timeout, size_t occurrences) const
{
    return vexor::test::waitForTextInFolder(logFolderA(), "-DEBUG", text, timeout, occurrences);
}

bool TwoClients::waitForLogB(const std::string& text, std::chrono::milliseconds timeout, size_t occurrences) const
{
    return vexor::test::waitForTextInFolder(logFolderB(), "-DEBUG", text, timeout, occurrences);
}

std::string TwoClients::logA() const
{
    return vexor::test::readFilesInFolder(logFolderA(), "-DEBUG");
}

std::string TwoClients::logB() const
{
    return vexor::test::readFilesInFolder(logFolderB(), "-DEBUG");
}

// Usable only after setUp, which fills in the display's name.
std::vector<std::string> TwoClients::toolsEnvironment() const
{
    std::vector<std::string> environment = roadEnvironmentWithout({"DISPLAY", "XAUTHORITY"});
    environment.push_back("DISPLAY=" + display_);
    return environment;
}

std::string TwoClients::askB(const std::string& command, std::chrono::seconds timeout) const
{
    // The old answer is cleared first so that it cannot be taken for the new one, and the command
    // is in place before the signal that makes B's side read it. An empty result means that B did
    // not answer in time, so the timeout must exceed the work asked for: 90 s for a stop that may
    // take 60 s.
    vexor::test::writeFile(shared_ + "/b-reply", "");
    vexor::test::writeFile(shared_ + "/b-command", command);
    side_.signal();
    if (!side_.wait(timeout)) {
        return std::string();
    }
    return vexor::test::readFile(shared_ + "/b-reply");
}

std::string TwoClients::setUp()
{
    // This has to come first: the site, the forwarders and the client started later inherit the
    // mounts of this process as they are at that moment.
    const std::string mounted = twoClientsPrivateVarLib(shared_ + "/certificates/a", shared_ + "/a-var-lib");
    if (!mounted.empty()) {
        return "A's certificate folder: " + mounted;
    }
    // The routes name fixed ports, so the site must listen on its default ones. B's pair address
    // is registered as the remote monitor and the video wall, because that is where A finds the
    // other client.
    site_ = std::make_unique<vexor::test::DemoSiteProcess>(std::vector<std::string>{
        "--default-ports", "--administrator", "--remote-monitor", std::string(kTwoClientsMonitor) + "@" + kTwoClientsB,
        "--video-wall", std::string(kTwoClientsMonitor) + "@" + kTwoClientsB});
    if (!site_->ok()) {
        return "the site did not start: " + site_->output();
    }
    const std::string forwarded = twoClientsForward(true, programs_->forwarders);
    if (!forwarded.empty()) {
        return forwarded;
    }
    // SSL_CERT_FILE names a single file, so the site's authority and that of the command APIs are
    // joined in it. The test's own links use the same file.
    vexor::test::writeFile(trustFile(), vexor::test::readFile(site_->authorityFile()) +
                                            vexor::test::readFile(shared_ + "/certificates/ca.pem"));
    vexor::test::writeFile(shared_ + "/trust-path", trustFile());
    const std::string keyFile = site_->folder() + "/vexor.keys";
    twoClientsWriteConfig(shared_ + "/a-config", keyFile, false);
    twoClientsWriteConfig(shared_ + "/b-config", keyFile, true);
    // The test deciphers what the clients send with the site's key sets.
    crypto::setKeyFilePath(keyFile);

    // B's side has made its /var/lib and forwarders by now, or says why not.
    if (!side_.wait(120s)) {
        return "B's side did not get ready";
    }
    const std::string ready = vexor::test::readFile(shared_ + "/b-reply");
    if (ready != "ready") {
        return "B's side: " + ready;
    }

    // Only A gets a real screen.
    programs_->xvfb = std::make_unique<vexor::test::TestXServer>(vexor::test::TestXServer::Options{
        {"-screen", "0",
         std::to_string(kTwoClientsScreenWidth) + "x" + std::to_string(kTwoClientsScreenHeight) + "x24"},
        roadEnvironmentWithout({}),
        kTwoClientsScreenWidth,
        kTwoClientsScreenHeight});
    if (!programs_->xvfb->ok()) {
        return programs_->xvfb->why();
    }
    display_ = programs_->xvfb->display();
    return std::string();
}

bool TwoClients::startA(bool videoWall)
{
    // The old client must be gone before the new one starts: it listens on the same command API
    // port, and the wait below would take it for the new one.
    twoClientsStop(programs_->clientA);
    twoClientsWriteConfig(shared_ + "/a-config", site_->folder() + "/vexor.keys", videoWall);
    const std::vector<std::string> environment =
        twoClientsEnvironment(shared_ + "/a", trustFile(), {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + display_});
    programs_->clientA = twoClientsStartClient(shared_ + "/a-config", environment, shared_ + "/a/home");
    // On false the client object is kept, so its pid can still be asked for, and stopA or the next
    // startA clears it away.
    return programs_->clientA->started() && twoClientsWaitForApi(*programs_->clientA);
}

pid_t TwoClients::pidA() const
{
    return programs_->clientA ? programs_->clientA->pid() : -1;
}

bool TwoClients::stopA()
{
    return twoClientsStop(programs_->clientA);
}

std::unique_ptr<ClientApiLink> TwoClients::connectA() const
{
    return std::make_unique<ClientApiLink>(trustFile(), "127.0.0.1");
}

bool TwoClients::startB(bool videoWall)
{
    if (programs_->bRunning) {
        stopB();
    }
    twoClientsWriteConfig(shared_ + "/b-config", site_->folder() + "/vexor.keys", videoWall);
    // The command carries no option: the configuration just written in the shared folder holds the
    // video wall setting, and B's client reads it from there.
    const std::string answer = askB("start", kTwoClientsStart + 30s);
    programs_->bRunning = answer == "listening";
    return programs_->bRunning;
}

// False when B had to be killed ("killed") or did not answer. With no client running, B's side
// answers "stopped" and the result is true.
bool TwoClients::stopB()
{
    programs_->bRunning = false;
    return askB("stop", 90s) == "stopped";
}

// Goes straight over the pair to B's address, not through the forwarders, which carry only the
// site's routes.
std::unique_ptr<ClientApiLink> TwoClients::connectB() const
{
    return std::make_unique<ClientApiLink>(trustFile(), kTwoClientsB);
}

nlohmann::json TwoClients::logIn(ClientApiLink& link, std::chrono::milliseconds timeout)
{
    vms_common::network::LoginCommand command;
    // The client receiving this connects to its own loopback address, which leads to the site on
    // both hosts.
    command.host = "127.0.0.1";
    command.port = kTwoClientsCommandPort;
    TNVPacket packet(0);
    vms_common::network::nv::writePayload(command, packet);
    // The answers in the order of arrival: texts for login results and statuses, plain numbers for
    // the commands of other packets. It is empty when the command could not be sent.
    nlohmann::json answers = nlohmann::json::array();
    if (!link.send(std::move(packet))) {
        return answers;
    }
    int results = 0;
    bool status = false;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Ends after two results and a status that follows the second. For result, status, result,
    // status it reads all four, because the first status comes when only one result is there. When
    // time runs out or the link ends, what was collected so far is returned, so callers must check
    // the contents.
    while (!(results >= 2 && status)) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        const std::optional<TNVPacket> answer = left.count() > 0 ? link.next(left) : std::nullopt;
        if (!answer) {
            break;
        }
        if (answer->commandId() == monitor_messages::kCmdLoginResult) {
            ++results;
            // A result that cannot be read counts as "result 0".
            answers.push_back(monitor_messages::readLoginResult(*answer).value_or(false) ? "result 1" : "result 0");
        } else if (answer->commandId() == vms_common::failover::kCmdClientLoginStatusResponse) {
            vms_common::failover::ClientLoginStatusResponse response;
            vms_common::network::nv::readPayload(response, *answer);
            answers.push_back("status " + response.username + "@" + response.host);
            status = results >= 2;
        } else {
            answers.push_back(answer->commandId());
        }
    }
    return answers;
}

bool TwoClients::logOut(ClientApiLink& link, const std::string& text)
{
    TNVPacket packet(0);
    monitor_messages::writeNamedRequest(packet, vms_common::network::kCmdLogoutCommand, text);
    // True says only that the request was written; no answer is read here.
    return link.send(std::move(packet));
}

// gtest's ASSERT macros need a void function, so the result goes out through seen. They return
// from this function only: a caller has to check for a fatal failure before it uses seen.
void runTwoClientsTest(const TwoClients::Scenario& scenario, std::initializer_list<const char*> programs,
                       nlohmann::json& seen, std::chrono::seconds timeout)
{
    for (const char* program : programs) {
        VEXOR_REQUIRE_PROGRAM(found, program);
    }
    vexor::test::NamespaceRun run;
    const nlohmann::json report = TwoClients::run(scenario, timeout, run);
    VEXOR_REQUIRE_NAMESPACE(run);
    ASSERT_FALSE(report.contains("stoppedAt")) << report.dump(1);
    // A copy that may be indexed by names it lacks (they read as null).
    seen = report["scenario"];
    // A scenario reports its own early end under the same key as the set-up, one level deeper.
    // What B's side reported is added to the message.
    ASSERT_FALSE(seen.contains("stoppedAt")) << seen.dump(1) << "\nB: " << report["b"].dump(1);
}

nlohmann::json TwoClients::run(const Scenario& scenario, std::chrono::seconds timeout, vexor::test::NamespaceRun& run)
{
    // Declared before the run, so the folder exists until both sides have ended.
    vexor::test::TempDir shared;
    nlohmann::json report;
    const std::string certificates = twoClientsCertificates(shared.path() + "/certificates");
    if (!certificates.empty()) {
        // No namespace was tried yet. Setting this keeps the caller from taking the failure for a
        // missing namespace, so the test fails with the reason given in the report.
        run.made = true;
        report["stoppedAt"] = "certificates";
        report["why"] = certificates;
        return report;
    }
    const std::string& folder = shared.path();
    run = vexor::test::runOnVethPair(
        [&](const vexor::test::VethSide& side) {
            nlohmann::json near;
            // The text to return is built before this object is destroyed, and its destructor then
            // ends B's client and loop. So B's side gets its "end" even when setUp or the scenario
            // stopped early.
            TwoClients two(side, folder);
            const std::string problem = two.setUp();
            if (!problem.empty()) {
                near["stoppedAt"] = "set-up";
                near["why"] = problem;
                return near.dump();
            }
            near["scenario"] = scenario(two);
            return near.dump();
        },
        [&](const vexor::test::VethSide& side) { return twoClientsFarSide(side, folder); }, timeout);
    if (!run.made) {
        return report;
    }
    // The text holds A's report, a bar, and then B's report.
    const size_t cut = run.text.rfind('|');
    // Parsing without exceptions gives a discarded value for broken text. That is no object, so
    // the raw text is reported instead. Without a bar the whole text is taken as A's report.
    report = nlohmann::json::parse(run.text.substr(0, cut), nullptr, false);
    if (!report.is_object()) {
        report = nlohmann::json{{"stoppedAt", "report"}, {"why", run.text}};
        return report;
    }
    if (cut != std::string::npos) {
        report["b"] = nlohmann::json::parse(run.text.substr(cut + 1), nullptr, false);
    }
    return report;
}

// The section name is what firstSectionName reads back and nextLayoutStateNamed compares, so the
// name must not contain a closing bracket.
std::string oneCameraLayoutText(const std::string& name)
{
    return "[" + name +
           "]\nPanelCount=1\nVersion=2\nGridSize=10\nWidth=1280\nHeight=1024\nSnapToGrid=0\nFixedResolution=0\n"
           "HasTargetMode=1\nPanel.1.Left=0\nPanel.1.Top=0\nPanel.1.Width=1280\nPanel.1.Height=982\nPanel.1.Type=1\n"
           "Panel.1.Name=Demo camera 1\nPanel.1.Id=1\nPanel.1.ServerId=" +
           std::string(vexor::demo::kDemoServerId) + "\nPanel.1.DeviceId=1\nPanel.1.FitToWindow=2\n";
}

TNVPacket showLayoutCommand(const std::string& text, const std::string& monitor)
{
    // Returned unfinished, because ClientApiLink::send finishes it.
    TNVPacket packet(monitor_messages::kCmdLayoutState);
    vms_common::network::NVPacketTextWriter(packet).write(text);
    // The size counts the terminating zero: a monitor name of 8 characters is sent as 9 bytes.
    packet.addField(monitor_messages::kFieldText, monitor.c_str(), static_cast<int32_t>(monitor.size() + 1),
                    vms_common::network::NVKind::Field);
    return packet;
}

std::string firstSectionName(const std::string& text)
{
    const size_t open = text.find('[');
    // For "[Demo]" followed by other lines, open is 0 and close is 5, so 4 characters from
    // position 1 give "Demo". Without an opening or closing bracket the result is empty.
    const size_t close = open == std::string::npos ? open : text.find(']', open);
    return close == std::string::npos ? std::string() : text.substr(open + 1, close - open - 1);
}

// Returns the last name seen and not a yes or no, so a failed comparison in the test shows what
// came instead; it is empty when no state arrived within the 60 s. States of other layouts are
// passed over.
std::string nextLayoutStateNamed(ClientApiLink& link, const std::string& layout)
{
    std::string seen;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (seen != layout) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        const auto state = left.count() > 0 ? link.nextOf(monitor_messages::kCmdLayoutState, left) : std::nullopt;
        if (!state) {
            break;
        }
        const auto read = monitor_messages::readLayoutState(*state);
        // Needs the site's key file, which setUp has set for this process.
        const auto text = read ? vms_common::kova_core::decipherFromPeer(read->layoutText, "test") : std::nullopt;
        seen = text ? firstSectionName(*text) : "<not deciphered>";
    }
    return seen;
}

size_t countOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    // The search goes on one character after each find, so overlapping finds count: "aa" is found
    // twice in "aaa". An empty part is found at each position and at the end, which gives 3 for
    // "ab".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

}  // namespace vexor::road
