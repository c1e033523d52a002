#include "tests/peers/demo_site/demo_site.h"

#include "common/model/functions/peer_text_cipher.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/network/payload/payload_login_records.h"
#include "common/network/payload/payload_members.h"
#include "common/server_link/http/http_request_payload.h"
#include "common/system/crypto/crypto_keys.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/common/test_support.h"
#include "tests/media/media_test_streams.h"
#include "tests/peers/demo_site/demo_site_streams.h"
#include "tests/peers/http_peers.h"
#include "tests/peers/nvpacket_recording_server.h"
#include "tests/peers/peer_process.h"
#include "tests/peers/recording_server_link.h"

#include <openssl/rand.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace vexor::demo {

namespace {

using namespace std::chrono_literals;
using vexor::test::HttpStandin;
using vexor::test::NvRecordingServer;
using vexor::test::PeerProcess;
using vexor::test::RecordingServerLink;
using vms_common::network::AuthorizationRequest;
using vms_common::network::AuthorizationResponse;
using vms_common::network::TNVPacket;
namespace fs = std::filesystem;

// What the user server pushes after the authorization of the user-server link.
constexpr uint32_t kDemoLayoutsText = 0x401100F9;
constexpr uint32_t kDemoServerListText = 0x40110105;
constexpr uint32_t kDemoRightsText = 0x40110107;
constexpr uint32_t kDemoOperatorNameText = 0x401100FB;
constexpr uint32_t kDemoMonitorsText = 0x40110113;
constexpr uint32_t kDemoVideoWallText = 0x4011011F;
constexpr uint32_t kDemoUserDataComplete = 0x4011010A;
constexpr uint32_t kDemoLiveList = 0x400300D2;
constexpr const char* kDemoUserServerClient = "UserServerClient";
constexpr int kDemoUserServerConnectionType = 2;
constexpr const char* kDemoDescription = "Demonstration site";

// The design size of the layout and the effective height its panels share (the design height less 42
// pixels, as layouts without a fixed resolution are shown).
constexpr int kDemoLayoutWidth = 1280;
constexpr int kDemoLayoutHeight = 1024;
constexpr int kDemoLayoutShownHeight = kDemoLayoutHeight - 42;

int demoCameraHue(int camera)
{
    return (camera - 1) * 360 / kDemoCameraCount;
}

std::string demoCameraName(int camera)
{
    return "Demo camera " + std::to_string(camera);
}

std::vector<uint8_t> demoCounted(uint32_t command, const std::string& text)
{
    TNVPacket packet(command);
    RecordingServerLink::addCounted(packet, text);
    return NvRecordingServer::packetBytes(packet);
}

// The stored server list: one section, named by the host, for the site's own recording server.
std::string demoServerListText(uint16_t commandPort, uint16_t streamPort)
{
    std::ostringstream text;
    text << "[127.0.0.1]\n"
         << "id=" << kDemoServerId << "\n"
         << "Description=" << kDemoDescription << "\n"
         << "CommandPort=" << commandPort << "\n"
         << "LoginAs=0\n"
         << "StreamPort=" << streamPort << "\n";
    return text.str();
}

// The layouts text: the one layout "Demo 2x2", four live panels (type 1) in two rows and two columns, camera
// n in panel n, each picture stretched over its whole panel (fit mode 2: the panels are not 16:9). Its tag
// is the all-zero one, which every client turns into the same name-based tag.
std::string demoLayoutsText()
{
    std::ostringstream text;
    text << "[" << kDemoLayout << "]\n"
         << "PanelCount=" << kDemoCameraCount << "\n"
         << "Version=2\n"
         << "GridSize=10\n"
         << "Width=" << kDemoLayoutWidth << "\n"
         << "Height=" << kDemoLayoutHeight << "\n"
         << "SnapToGrid=0\n"
         << "FixedResolution=0\n"
         << "HasTargetMode=1\n"
         << "tag=AAAAAAAAAAAAAAAAAAAAAA==\n";
    const int width = kDemoLayoutWidth / 2;
    const int height = kDemoLayoutShownHeight / 2;
    for (int n = 1; n <= kDemoCameraCount; ++n) {
        const std::string key = "Panel." + std::to_string(n) + ".";
        text << key << "Left=" << ((n - 1) % 2) * width << "\n"
             << key << "Top=" << ((n - 1) / 2) * height << "\n"
             << key << "Width=" << width << "\n"
             << key << "Height=" << height << "\n"
             << key << "Type=1\n"
             << key << "Name=" << demoCameraName(n) << "\n"
             << key << "Id=" << n << "\n"
             << key << "ServerId=" << kDemoServerId << "\n"
             << key << "DeviceId=" << n << "\n"
             << key << "FitToWindow=2\n";
    }
    return text.str();
}

// The operator's rights: live video and what goes with watching it; nothing of the setup mode.
std::string demoRightsText()
{
    std::string text;
    for (const char* right : {"Live", "Close", "TreeviewLayouts", "TreeviewCameras", "PTZControl", "PlaybackControl",
                              "EventListControl", "ExportImageControl"}) {
        text += std::string("[") + right + "]\nOn=1\n";
    }
    return text;
}

// The operator's monitors text: one section "<name> @ <address>" per monitor of another client (kind 2),
// active; the client gives each its id and tag.
std::string demoMonitorsText(const std::vector<std::pair<std::string, std::string>>& monitors)
{
    std::ostringstream text;
    for (const auto& [name, address] : monitors) {
        text << "[" << name << " @ " << address << "]\n"
             << "startup=0\nactive=1\nprimary=0\ntype=2\nscreenindex=0\n"
             << "name=" << name << "\n"
             << "address=" << address << "\n";
    }
    return text.str();
}

// The video wall: one row, a cell per monitor. The cells carry no monitor id: the client finds each monitor
// by its name and address among its own.
std::string demoVideoWallText(const std::vector<std::pair<std::string, std::string>>& cells)
{
    std::ostringstream text;
    text << "[Videowall]\nRows=1\nColumns=" << cells.size() << "\n";
    for (size_t n = 0; n < cells.size(); ++n) {
        text << "Monitor." << n << ".Id=\n"
             << "Monitor." << n << ".Name=" << cells[n].first << "\n"
             << "Monitor." << n << ".Address=" << cells[n].second << "\n"
             << "Monitor." << n << ".ScreenIndex=0\n";
    }
    return text.str();
}

// The device status document a recording server sends as its HTTP message "status/devices": every camera
// working. The client shows a camera's pictures only while its status is "CameraNormal".
std::vector<uint8_t> demoDeviceStatusMessage()
{
    std::string document = "<status>";
    for (int n = 1; n <= kDemoCameraCount; ++n) {
        document += "<device><uniqueid>uid-" + std::to_string(n) +
                    "</uniqueid><status><name>CameraNormal</name></status></device>";
    }
    document += "</status>";
    vms_common::network::HttpRequestPayload message(vms_common::network::HttpMessage::Post, std::string());
    message.setPathSegments("status", "devices");
    message.setBody(document, "text/xml");
    TNVPacket packet(0);
    message.writeTo(packet);
    return NvRecordingServer::packetBytes(packet);
}

// The name the live mode's audit lines give the operator, as a plain text field.
std::vector<uint8_t> demoOperatorName()
{
    TNVPacket packet(kDemoOperatorNameText);
    RecordingServerLink::addText(packet, vms_common::network::kNVTextFieldId, kDemoUser);
    return NvRecordingServer::packetBytes(packet);
}

std::vector<uint8_t> demoUserDataComplete()
{
    TNVPacket packet(kDemoUserDataComplete);
    RecordingServerLink::addInt(packet, 0x40110005, 1);
    return NvRecordingServer::packetBytes(packet);
}

// Random secrets of one key set.
bool demoRandomSecrets(crypto::Secrets& secrets)
{
    const auto draw = [](std::string& field, size_t size) {
        field.assign(size, '\0');
        return RAND_bytes(reinterpret_cast<unsigned char*>(field.data()), static_cast<int>(size)) == 1;
    };
    return draw(secrets.block, 48) && draw(secrets.key, 32) && draw(secrets.iv, 16) && draw(secrets.aad, 128);
}

// Writes a new file of mode 0600; false when it exists or cannot be written.
bool demoWritePrivateFile(const std::string& path, const std::string& content)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    size_t written = 0;
    while (written < content.size()) {
        const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n <= 0) {
            ::close(fd);
            return false;
        }
        written += static_cast<size_t>(n);
    }
    return ::close(fd) == 0;
}

// Where the private folder goes: the per-user runtime folder, else the per-user cache folder.
std::string demoParentFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code error;
    if (runtime && *runtime == '/' && fs::is_directory(runtime, error)) {
        return runtime;
    }
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    std::string folder;
    if (cache && *cache == '/') {
        folder = cache;
    } else if (home && *home == '/') {
        folder = std::string(home) + "/.cache";
    } else {
        return std::string();
    }
    fs::create_directories(folder, error);
    return fs::is_directory(folder, error) ? folder : std::string();
}

// Why a TCP port of 127.0.0.1 cannot be listened on; "" when it can.
std::string demoPortProblem(uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return std::strerror(errno);
    }
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string problem;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        problem = errno == EADDRINUSE ? "port " + std::to_string(port) + " is in use"
                                      : "port " + std::to_string(port) + " cannot be used: " + std::strerror(errno);
    }
    ::close(fd);
    return problem;
}

// Runs the work with standard error sent to /dev/null, for helpers that report their progress there
// (openssl's key generation); a failure is told by the result.
template <typename Work>
bool demoQuietly(Work work)
{
    std::fflush(stderr);
    const int saved = ::dup(2);
    const int none = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved >= 0 && none >= 0) {
        ::dup2(none, 2);
    }
    const bool result = work();
    if (saved >= 0 && none >= 0) {
        ::dup2(saved, 2);
    }
    for (int fd : {saved, none}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    return result;
}

// Runs the programs side by side, each from its argument list with its output discarded; true when every one
// ended with 0.
bool demoRunAll(const std::vector<std::vector<std::string>>& commands)
{
    std::vector<pid_t> started;
    bool ok = true;
    for (const auto& command : commands) {
        std::vector<std::string> texts = command;
        std::vector<char*> argv;
        for (std::string& text : texts) {
            argv.push_back(text.data());
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
            started.push_back(pid);
        } else {
            ok = false;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    for (pid_t pid : started) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    return ok;
}

}  // namespace

struct DemoSite::Impl {
    std::unique_ptr<NvRecordingServer> server;
    std::unique_ptr<RecordingServerLink> link;
    // Shared with the live-list responder, which holds it only while it hands a list over.
    std::shared_ptr<DemoStreams> streams;
    std::unique_ptr<HttpStandin> standin;
    std::vector<std::unique_ptr<PeerProcess>> fronts;
};

DemoSite::DemoSite(Options options) : options_(std::move(options))
{
}

DemoSite::~DemoSite()
{
    stop();
}

std::string DemoSite::clientFolder() const
{
    return folder_ + "/client";
}

std::string DemoSite::authorityFile() const
{
    return folder_ + "/ca.pem";
}

std::string DemoSite::keyFile() const
{
    return folder_ + "/vexor.keys";
}

bool DemoSite::fail(const std::string& text)
{
    error_ = text;
    stop();
    return false;
}

bool DemoSite::start()
{
    stop();
    error_.clear();
    for (const char* program : {"openssl", "ffmpeg", "socat", "/usr/bin/python3"}) {
        if (vexor::test::findProgram(program).empty()) {
            return fail(std::string("the demonstration site needs ") + program + ", which is not installed");
        }
    }
    const uint16_t https = options_.defaultPorts ? kDemoDefaultHttpsPort : kDemoBypassHttpsPort;
    std::vector<uint16_t> fixedPorts{https};
    if (options_.defaultPorts) {
        fixedPorts.insert(fixedPorts.end(), {kDemoDefaultCommandPort, kDemoDefaultStreamPort});
    }
    for (uint16_t port : fixedPorts) {
        const std::string problem = demoPortProblem(port);
        if (!problem.empty()) {
            return fail(problem);
        }
    }

    // The private folder, readable by this user alone.
    const std::string parent = options_.parentFolder.empty() ? demoParentFolder() : options_.parentFolder;
    if (parent.empty()) {
        return fail("no per-user runtime or cache folder for the site's files");
    }
    std::string pattern = parent + "/vexor-demo-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        return fail("cannot make a folder in " + parent + ": " + std::strerror(errno));
    }
    folder_ = pattern;
    impl_ = std::make_unique<Impl>();

    // Certificates and keys.
    if (!demoQuietly([this] { return vexor::test::makeTestCertificates(folder_, "IP:127.0.0.1,DNS:localhost"); })) {
        return fail("openssl could not make the site's certificates");
    }
    crypto::KeyFileContent keys;
    keys.local.emplace();
    keys.site.emplace();
    if (!demoRandomSecrets(*keys.local) || !demoRandomSecrets(*keys.site) ||
        !demoWritePrivateFile(keyFile(), crypto::keyFileText(keys))) {
        return fail("cannot write the key file " + keyFile());
    }
    // The rights travel enciphered with the site set, which the client reads from the same file.
    crypto::setKeyFilePath(keyFile());
    const std::string settings = clientFolder() + "/vexor/vexorclient/settings";
    std::error_code made;
    fs::create_directories(settings, made);
    if (made || !demoWritePrivateFile(settings + "/VexorClient.ini", "[KeyFile]\nValue=" + keyFile() + "\n")) {
        return fail("cannot write the client's settings in " + settings);
    }

    // The clips, made side by side.
    const std::string ffmpeg = vexor::test::findProgram("ffmpeg");
    std::vector<std::vector<std::string>> commands;
    for (int camera = 1; camera <= kDemoCameraCount; ++camera) {
        commands.push_back({ffmpeg,
                            "-nostdin",
                            "-v",
                            "error",
                            "-f",
                            "lavfi",
                            "-i",
                            "testsrc2=size=" + std::to_string(kDemoWidth) + "x" + std::to_string(kDemoHeight) +
                                ":rate=" + std::to_string(kDemoFramesPerSecond),
                            "-vf",
                            "hue=h=" + std::to_string(demoCameraHue(camera)),
                            "-frames:v",
                            std::to_string(kDemoClipFrames),
                            "-c:v",
                            "libx264",
                            "-preset",
                            "veryfast",
                            "-threads",
                            "2",
                            "-g",
                            std::to_string(kDemoFramesPerSecond),
                            "-keyint_min",
                            std::to_string(kDemoFramesPerSecond),
                            "-sc_threshold",
                            "0",
                            "-bf",
                            "0",
                            "-pix_fmt",
                            "yuv420p",
                            "-f",
                            "h264",
                            folder_ + "/camera-" + std::to_string(camera) + ".h264"});
    }
    if (!demoRunAll(commands)) {
        return fail("ffmpeg could not make the cameras' clips");
    }
    std::vector<std::vector<std::string>> clips;
    for (int camera = 1; camera <= kDemoCameraCount; ++camera) {
        const auto frames = vexor::test::media::splitH264(
            vexor::test::readFile(folder_ + "/camera-" + std::to_string(camera) + ".h264"));
        if (frames.size() != static_cast<size_t>(kDemoClipFrames)) {
            return fail("the clip of camera " + std::to_string(camera) + " has " + std::to_string(frames.size()) +
                        " pictures");
        }
        std::vector<std::string> pictures;
        for (const auto& frame : frames) {
            pictures.emplace_back(frame->rawData(), static_cast<size_t>(frame->rawSize()));
        }
        clips.push_back(std::move(pictures));
    }

    // The NVPacket side: the user server and the recording server in one.
    NvRecordingServer::Options serverOptions;
    serverOptions.version = kDemoVersion;
    serverOptions.greetingText = kDemoDescription;
    serverOptions.serverId = std::stoull(kDemoServerId);
    serverOptions.accounts = {{kDemoUser, crypto::hashPassword(kDemoPassword), "", kDemoUserId, false}};
    impl_->server = std::make_unique<NvRecordingServer>(serverOptions);
    impl_->link = std::make_unique<RecordingServerLink>(*impl_->server);
    RecordingServerLink::State& state = impl_->link->state;
    state.version = kDemoVersion;
    state.uniqueId = kDemoServerId;
    state.description = kDemoDescription;
    state.managementAddress = "127.0.0.1";
    for (int camera = 1; camera <= kDemoCameraCount; ++camera) {
        state.cameras.push_back({camera, demoCameraName(camera), "127.0.0.1", false});
    }
    state.profiles = {{1, "Always", true}};
    try {
        impl_->link->answerStartupRequests();
    } catch (const std::exception& e) {
        return fail(std::string("the recording server's replies: ") + e.what());
    }
    impl_->streams = std::make_shared<DemoStreams>(*impl_->server, std::move(clips));
    std::weak_ptr<DemoStreams> streams = impl_->streams;
    impl_->server->respond(kDemoLiveList, [streams](const NvRecordingServer::ReceivedPacket& received) {
        if (const std::shared_ptr<DemoStreams> live = streams.lock()) {
            live->setLive(demoLiveCameras(received.packet()));
        }
        return std::vector<NvRecordingServer::Answer>();
    });

    // Of the HTTP messages inside packets the site answers only the request for the device statuses.
    impl_->server->respond(vms_common::network::kCmdHttpRequest, [](const NvRecordingServer::ReceivedPacket& received) {
        vms_common::network::HttpRequestPayload request;
        std::vector<NvRecordingServer::Answer> answers;
        if (request.readFrom(received.packet()) && request.method == vms_common::network::HttpMessage::Get &&
            request.pathText() == "status/devices") {
            answers.push_back({NvRecordingServer::Channel::Command, demoDeviceStatusMessage()});
        }
        return answers;
    });

    // The TLS fronts; their ports go into the server list the operator receives.
    const std::string socat = vexor::test::findProgram("socat");
    const std::string setpriv = vexor::test::findProgram("setpriv");
    const auto front = [&](uint16_t port, uint16_t backend) {
        std::vector<std::string> arguments{"-lf", "/dev/null",
                                           "OPENSSL-LISTEN:" + std::to_string(port) +
                                               ",bind=127.0.0.1,reuseaddr,fork,verify=0,cert=" + folder_ +
                                               "/server.pem,key=" + folder_ + "/server.key",
                                           "TCP:127.0.0.1:" + std::to_string(backend)};
        std::string program = socat;
        if (!setpriv.empty()) {
            arguments.insert(arguments.begin(), {"--pdeathsig", "TERM", socat});
            program = setpriv;
        }
        impl_->fronts.push_back(std::make_unique<PeerProcess>(program, arguments));
        return impl_->fronts.back()->started() && vexor::test::waitForListeningPort(port, 20s);
    };
    commandPort_ = options_.defaultPorts ? kDemoDefaultCommandPort : vexor::test::freeLoopbackPort();
    streamPort_ = options_.defaultPorts ? kDemoDefaultStreamPort : vexor::test::freeLoopbackPort();
    if (commandPort_ == 0 || streamPort_ == 0 || !front(commandPort_, impl_->server->commandPort()) ||
        !front(streamPort_, impl_->server->streamPort())) {
        return fail("socat did not listen on ports " + std::to_string(commandPort_) + " and " +
                    std::to_string(streamPort_));
    }

    const uint16_t listCommandPort = commandPort_;
    const uint16_t listStreamPort = streamPort_;
    const std::string monitors =
        options_.remoteMonitors.empty()
            ? std::string()
            : vms_common::kova_core::encipherForPeer(demoMonitorsText(options_.remoteMonitors), "demo site monitors");
    if (!options_.remoteMonitors.empty() && monitors.empty()) {
        return fail("the monitors text cannot be enciphered with the site key set");
    }
    const std::string videoWall =
        options_.videoWall.empty()
            ? std::string()
            : vms_common::kova_core::encipherForPeer(demoVideoWallText(options_.videoWall), "demo site video wall");
    if (!options_.videoWall.empty() && videoWall.empty()) {
        return fail("the video wall text cannot be enciphered with the site key set");
    }
    impl_->server->respond(
        vms_common::network::kCmdAuthorizationRequest,
        [listCommandPort, listStreamPort, monitors, videoWall](const NvRecordingServer::ReceivedPacket& received) {
            AuthorizationRequest request;
            vms_common::network::nv::readPayload(request, received.packet());
            AuthorizationResponse response;
            response.username = request.username;
            response.userId = request.userId;
            response.success =
                !request.unixSocketAuthorization && request.userId == kDemoUserId && request.username == kDemoUser;
            if (!response.success) {
                response.error = "access denied";
            }
            std::vector<NvRecordingServer::Answer> answers{
                {NvRecordingServer::Channel::Command, NvRecordingServer::payloadBytes(response)}};
            // The user-server link: the window's and the single sign-on's logins name it, the automatic
            // login (a remote login command's) sends no description on the same connection type.
            const bool userServerLink =
                request.description == kDemoUserServerClient ||
                (request.description.empty() && request.connectionType == kDemoUserServerConnectionType);
            if (response.success && userServerLink) {
                const std::string rights = vms_common::kova_core::encipherForPeer(demoRightsText(), "demo site rights");
                for (auto bytes :
                     {demoCounted(kDemoServerListText, demoServerListText(listCommandPort, listStreamPort)),
                      demoCounted(kDemoLayoutsText, demoLayoutsText()), demoCounted(kDemoRightsText, rights),
                      demoOperatorName(), demoUserDataComplete()}) {
                    answers.push_back({NvRecordingServer::Channel::Command, std::move(bytes)});
                }
                if (!monitors.empty()) {
                    // Before "user data complete", which is the last.
                    answers.insert(answers.end() - 1,
                                   NvRecordingServer::Answer{NvRecordingServer::Channel::Command,
                                                             demoCounted(kDemoMonitorsText, monitors)});
                }
                if (!videoWall.empty()) {
                    answers.insert(answers.end() - 1,
                                   NvRecordingServer::Answer{NvRecordingServer::Channel::Command,
                                                             demoCounted(kDemoVideoWallText, videoWall)});
                }
            }
            return answers;
        });

    // The password login.
    HttpStandin::Options standinOptions;
    standinOptions.certificate = folder_ + "/server.pem";
    standinOptions.key = folder_ + "/server.key";
    standinOptions.port = https;
    standinOptions.endWithParent = true;
    standinOptions.accounts = {{kDemoUser, kDemoPassword,
                                std::string(R"({"success": true, "userId": ")") + kDemoUserId +
                                    R"(", "foreignKey": "", "username": ")" + kDemoUser +
                                    R"(", "isAdmin": false, "firstLogin": false})"}};
    if (options_.administrator) {
        standinOptions.accounts.push_back({kDemoAdministrator, kDemoAdministratorPassword,
                                           std::string(R"({"success": true, "userId": "uid-demo-admin", )") +
                                               R"("foreignKey": "", "username": ")" + kDemoAdministrator +
                                               R"(", "isAdmin": true, "firstLogin": false})"});
    }
    impl_->standin = std::make_unique<HttpStandin>(standinOptions);
    if (!impl_->standin->ok()) {
        const std::string problem = demoPortProblem(https);
        return fail(problem.empty() ? "the authentication service did not start on port " + std::to_string(https)
                                    : problem);
    }
    impl_->standin->script("/usermanagement/v1/info", 200, "{}");
    impl_->standin->script("/usermanagement/v1/providers", 200, R"({"count": 0, "items": []})");
    httpsPort_ = https;
    return true;
}

void DemoSite::stop()
{
    if (impl_) {
        // Pictures first, then the doors, then the servers behind them.
        impl_->streams.reset();
        impl_->fronts.clear();
        impl_->standin.reset();
        impl_->link.reset();
        impl_->server.reset();
        impl_.reset();
    }
    if (!folder_.empty()) {
        crypto::setKeyFilePath("");
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
        folder_.clear();
    }
    commandPort_ = 0;
    streamPort_ = 0;
    httpsPort_ = 0;
}

}  // namespace vexor::demo
