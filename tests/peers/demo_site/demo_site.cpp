#include "tests/peers/demo_site/demo_site.h"

#include "common/model/discovery/device_description.h"
#include "common/model/functions/peer_text_cipher.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/network/payload/payload_login_records.h"
#include "common/network/payload/payload_members.h"
#include "common/server_link/http/http_request_payload.h"
#include "common/system/crypto/crypto_keys.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/common/test_support.h"
#include "tests/peers/demo_site/demo_site_backup.h"
#include "tests/peers/demo_site/demo_site_calendar.h"
#include "tests/peers/demo_site/demo_site_cameras.h"
#include "tests/peers/demo_site/demo_site_clips.h"
#include "tests/peers/demo_site/demo_site_clock.h"
#include "tests/peers/demo_site/demo_site_control.h"
#include "tests/peers/demo_site/demo_site_events.h"
#include "tests/peers/demo_site/demo_site_failover.h"
#include "tests/peers/demo_site/demo_site_flood.h"
#include "tests/peers/demo_site/demo_site_full_hd.h"
#include "tests/peers/demo_site/demo_site_keyboard.h"
#include "tests/peers/demo_site/demo_site_macros.h"
#include "tests/peers/demo_site/demo_site_panels.h"
#include "tests/peers/demo_site/demo_site_persons.h"
#include "tests/peers/demo_site/demo_site_privacy.h"
#include "tests/peers/demo_site/demo_site_profiles.h"
#include "tests/peers/demo_site/demo_site_ranges.h"
#include "tests/peers/demo_site/demo_site_recorder.h"
#include "tests/peers/demo_site/demo_site_services.h"
#include "tests/peers/demo_site/demo_site_settings.h"
#include "tests/peers/demo_site/demo_site_setup_data.h"
#include "tests/peers/demo_site/demo_site_streams.h"
#include "tests/peers/demo_site/demo_site_texts.h"
#include "tests/peers/demo_site/demo_site_thumbnails.h"
#include "tests/peers/demo_site/demo_site_video_tags.h"
#include "tests/peers/http_peers.h"
#include "tests/peers/lemonldap_provider.h"
#include "tests/peers/nvpacket_recording_server.h"
#include "tests/peers/peer_process.h"
#include "tests/peers/recording_devices.h"
#include "tests/peers/recording_macros.h"
#include "tests/peers/recording_pos.h"
#include "tests/peers/recording_profiles.h"
#include "tests/peers/recording_search.h"
#include "tests/peers/recording_server_clips.h"
#include "tests/peers/recording_server_link.h"
#include "tests/peers/user_server_macros.h"

#include <nlohmann/json.hpp>
#include <openssl/rand.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

namespace vexor::demo {

namespace {

using namespace std::chrono_literals;
using vexor::test::HttpStandin;
using vexor::test::NvRecordingServer;
using vexor::test::PeerProcess;
using vexor::test::RecordingServerLink;
using vms_common::network::AuthenticationRequest;
using vms_common::network::AuthenticationResponse;
using vms_common::network::AuthorizationRequest;
using vms_common::network::AuthorizationResponse;
using vms_common::network::TNVPacket;
namespace fs = std::filesystem;

// What the user server pushes after the authorization of the user-server link.
constexpr uint32_t kSiteLayoutsText = 0x401100F9;
constexpr uint32_t kSiteServerListText = 0x40110105;
constexpr uint32_t kSiteRightsText = 0x40110107;
constexpr uint32_t kSiteUserSettingsText = 0x4011010C;
constexpr uint32_t kSiteOperatorNameText = 0x401100FB;
constexpr uint32_t kSiteMonitorsText = 0x40110113;
constexpr uint32_t kSiteVideoWallText = 0x4011011F;
constexpr uint32_t kSiteDeviceGroupsText = 0x400102B9;
constexpr uint32_t kSiteMultiLayoutsText = 0x40110102;
constexpr uint32_t kSiteUserDataComplete = 0x4011010A;
// What a user stores on the user server, and what the server pushes to the user's other clients for it.
struct SiteStoredText {
    uint32_t store;
    uint32_t push;
    const char* kind;
};
constexpr SiteStoredText kSiteStoredTexts[] = {
    {0x401100FA, kSiteLayoutsText, "layouts"},        {0x40110100, 0x40110102, "multi-layouts"},
    {0x40110114, kSiteMonitorsText, "monitors"},      {0x4011011E, kSiteVideoWallText, "video wall"},
    {0x40110106, kSiteServerListText, "server list"}, {0x40110184, 0, "local monitors"},
};
constexpr uint32_t kSiteStoredLayouts = 0x401100FA;
constexpr uint32_t kSiteStoredMultiLayouts = 0x40110100;
constexpr uint32_t kSiteSettingsSave = 0x401100DC;
constexpr uint32_t kSiteMapImageRequest = 0x40110111;
constexpr uint32_t kSiteMapImage = 0x40110112;
constexpr uint32_t kSiteMapImageStore = 0x4011010F;
constexpr uint32_t kSiteLayoutNameCheck = 0x40110118;
constexpr uint32_t kSiteLayoutNameAnswer = 0x40110119;
// The map images a site keeps besides its floor plan, and the largest it takes.
constexpr size_t kSiteMostMapImages = 32;
constexpr size_t kSiteMostMapImageBytes = size_t(16) << 20;
// Of the recording server.
constexpr uint32_t kSiteLiveList = 0x400300D2;
constexpr uint32_t kSitePtzCommand = 0x401100F0;
constexpr uint32_t kSiteSystemStatusRequest = 0x40110131;
constexpr uint32_t kSiteSystemStatus = 0x40110132;
constexpr uint32_t kSiteStatisticsRequest = 0x401100E3;
constexpr uint32_t kSiteProcessStatistics = 0x40010226;
constexpr uint32_t kSiteMacroListRequest = 0x400300D8;
constexpr uint32_t kSiteDeviceSearch = 0x401100EF;
constexpr uint32_t kSiteDevicesFound = 0x4001002A;
constexpr const char* kSiteUserServerClient = "UserServerClient";
constexpr int kSiteUserServerConnectionType = 2;
constexpr const char* kSiteDescription = "Demonstration site";
constexpr const char* kSiteUserServerName = "Demonstration user server";
// The site keeps no more of what it received than this many packets a server (it runs for hours).
constexpr size_t kSiteMostKept = 1000;
// The server settings request of a client's login.
constexpr uint32_t kSiteSettingsRequest = 0x400300E0;
// The recording server's writes, logged as they come. The new lists a change of the devices or profiles
// brings go to every client of the server, as a server pushes them; the other answers to the writer.
struct SiteWrite {
    uint32_t command;
    const char* kind;
    bool everyone;
};
constexpr SiteWrite kSiteRecorderWrites[] = {
    {0x401100C9, "device added", true},      {0x401100CA, "device", true},
    {0x401100CF, "device deleted", true},    {0x401100D0, "profile added", true},
    {0x401100D1, "profile renamed", true},   {0x401100D2, "profile deleted", true},
    {0x401100D3, "profile copied", true},    {0x401100D4, "profile settings", false},
    {0x401100DA, "profile activated", true}, {0x401100FE, "pos settings", false},
    {0x401100FD, "ftp settings", false},     {DemoCalendar::kStore, "calendar", false},
    {0x401100DC, "server settings", false},
};
constexpr SiteWrite kSiteUserServerWrites[] = {
    {vexor::test::UserServerMacros::kStore, "viewer macro", false},
    {vexor::test::UserServerMacros::kDelete, "viewer macro deleted", false},
};

std::vector<uint8_t> siteCounted(uint32_t command, const std::string& text)
{
    TNVPacket packet(command);
    RecordingServerLink::addCounted(packet, text);
    return NvRecordingServer::packetBytes(packet);
}

// The device status document a recording server sends as its HTTP message "status/devices": every camera
// working. The client shows a camera's pictures only while its status is "CameraNormal".
std::vector<uint8_t> siteDeviceStatusMessage(int cameras)
{
    std::string document = "<status>";
    for (int n = 1; n <= cameras; ++n) {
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
std::vector<uint8_t> siteOperatorName(const std::string& name)
{
    TNVPacket packet(kSiteOperatorNameText);
    RecordingServerLink::addText(packet, vms_common::network::kNVTextFieldId, name);
    return NvRecordingServer::packetBytes(packet);
}

std::vector<uint8_t> siteUserDataComplete()
{
    TNVPacket packet(kSiteUserDataComplete);
    RecordingServerLink::addInt(packet, 0x40110005, 1);
    return NvRecordingServer::packetBytes(packet);
}

// The answer to a network search: two cameras of the catalogue's "Axis" type (the driver a camera added from
// the search gets) that no device of the site has yet, each on a loopback address of the site's host of its
// own, so that either can be added.
std::vector<uint8_t> siteDevicesFound()
{
    TNVPacket packet(kSiteDevicesFound);
    const auto add = [&packet](const char* address, const char* mac) {
        RecordingServerLink::addText(packet, 0x40010005, "Axis");
        RecordingServerLink::addText(packet, 0x40010006, address);
        RecordingServerLink::addText(packet, 0x4001002B, "Axis");
        RecordingServerLink::addText(packet, 0x4001002C, mac);
        RecordingServerLink::addText(packet, 0x400102CB, "Axis");
        RecordingServerLink::addInt(packet, 0x40010023, vms_common::kova_core::TDeviceDescription::kindCamera);
        RecordingServerLink::addCounted(packet, "");
    };
    add("127.0.0.5", "00:40:8C:00:00:05");
    add("127.0.0.6", "00:40:8C:00:00:06");
    return NvRecordingServer::packetBytes(packet);
}

// Random secrets of one key set.
bool siteRandomSecrets(crypto::Secrets& secrets)
{
    const auto draw = [](std::string& field, size_t size) {
        field.assign(size, '\0');
        return RAND_bytes(reinterpret_cast<unsigned char*>(field.data()), static_cast<int>(size)) == 1;
    };
    return draw(secrets.block, 48) && draw(secrets.key, 32) && draw(secrets.iv, 16) && draw(secrets.aad, 128);
}

// Writes a new file of mode 0600; false when it exists or cannot be written.
bool siteWritePrivateFile(const std::string& path, const std::string& content)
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
std::string siteParentFolder()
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

// Why a TCP port of the loopback address cannot be listened on; "" when it can.
std::string sitePortProblem(uint16_t port, const char* host = kDemoUserServerHost)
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
    ::inet_pton(AF_INET, host, &address.sin_addr);
    std::string problem;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        const std::string where = std::string(host) == kDemoUserServerHost
                                      ? "port " + std::to_string(port)
                                      : "port " + std::to_string(port) + " of " + host;
        problem = errno == EADDRINUSE ? where + " is in use" : where + " cannot be used: " + std::strerror(errno);
    }
    ::close(fd);
    return problem;
}

// A port free on both hosts of the site, for the command ports that the user server and the recording server
// share; 0 when none came up in a few tries.
uint16_t siteFreeSharedPort()
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        const uint16_t port = vexor::test::freeLoopbackPort();
        if (port != 0 && sitePortProblem(port, kDemoRecorderHost).empty()) {
            return port;
        }
    }
    return 0;
}

// Runs the work with standard error sent to /dev/null, for helpers that report their progress there
// (openssl's key generation); a failure is told by the result.
template <typename Work>
bool siteQuietly(Work work)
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

// The text a write carries: its counted text (or its text field up to the first zero), deciphered with the
// site set when it is enciphered; a text that does not decipher is told as such, never shown.
std::string siteWrittenText(const TNVPacket& packet)
{
    std::string text;
    bool found = false;
    for (const vms_common::network::NVItem& item : packet.items()) {
        if (item.id == 0x40110014) {
            text = vms_common::network::nvItemText(item);
            found = true;
            break;
        }
    }
    if (!found) {
        for (const vms_common::network::NVItem& item : packet.items()) {
            if (item.id == vms_common::network::kNVTextFieldId) {
                text = vms_common::network::nvItemText(item);
                text = text.substr(0, text.find('\0'));
                found = true;
                break;
            }
        }
    }
    if (crypto::hasEncryptedPrefix(text)) {
        const std::optional<std::string> plain = crypto::tryDecrypt(text, crypto::KeySet::site);
        return plain ? *plain : std::string("(enciphered, not with the site set)");
    }
    return text;
}

}  // namespace

struct DemoSite::Impl {
    struct Front {
        const char* host = kDemoUserServerHost;
        uint16_t port = 0;
        uint16_t backend = 0;
        std::unique_ptr<PeerProcess> process;
        // A plain forwarder to the backend port of the user server's host (a service that speaks TLS itself)
        // instead of a TLS front.
        bool plain = false;
    };

    std::unique_ptr<DemoReceivedLog> received;
    DemoCameras cameras;
    // With fullHdPanels: the loop every camera sends.
    DemoFullHd fullHd;
    int64_t firstFrame = 0;
    std::unique_ptr<NvRecordingServer> userServer;
    std::unique_ptr<vexor::test::UserServerMacros> viewerMacros;
    std::unique_ptr<NvRecordingServer> recorder;
    std::unique_ptr<RecordingServerLink> link;
    std::unique_ptr<vexor::test::RecordingDevices> devices;
    std::unique_ptr<vexor::test::RecordingProfiles> profiles;
    std::unique_ptr<DemoCalendar> calendar;
    std::unique_ptr<vexor::test::RecordingMacros> macros;
    std::unique_ptr<vexor::test::RecordingPos> pos;
    std::unique_ptr<vexor::test::DemoServerSettings> settings;
    std::unique_ptr<vexor::test::RecordingSearch> search;
    std::unique_ptr<DemoEvents> events;
    std::unique_ptr<DemoServerMacros> serverMacros;
    std::unique_ptr<DemoPersons> persons;
    std::unique_ptr<DemoPrivacyMasks> privacyMasks;
    std::unique_ptr<DemoVideoTags> videoTags;
    std::unique_ptr<DemoStreams> streams;
    std::unique_ptr<DemoRecorder> recordings;
    std::unique_ptr<DemoThumbnails> thumbnails;
    std::unique_ptr<DemoRangeReports> ranges;
    std::unique_ptr<DemoClips> clips;
    std::unique_ptr<DemoPanels> panels;
    std::unique_ptr<DemoFailover> failover;
    std::unique_ptr<HttpStandin> standin;
    std::unique_ptr<DemoServices> services;
    // With signIn: the identity provider of the enterprise logins.
    std::unique_ptr<vexor::test::LemonldapProvider> provider;
    // Without the default ports: port 443 of the user server's host to the logins' port, where the plug-in
    // manager and the Citilog page, which take the standard port, find their services.
    Front standardHttpsFront;
    std::unique_ptr<DemoSetupData> setupData;
    std::unique_ptr<DemoBackup> backup;
    Front userFront;
    Front recorderCommandFront;
    Front recorderStreamFront;
    // The logins of the recording server's host: a client authenticates at every server it connects to.
    std::vector<Front> recorderLoginFronts;
    Front failoverStreamFront;
    // Without the default ports: the failover server's own ports, forwarded to the stand-in's.
    std::vector<Front> failoverRestFronts;
    std::unique_ptr<DemoKeyboard> keyboard;
    std::unique_ptr<DemoControl> control;
    std::string socat;
    std::string setpriv;
    std::string folder;
    std::string frontFailure;  // Why the last front that failed to start did.

    std::mutex mutex;
    std::string paused;  // "", "hang" or "drop"; guarded by mutex, as everything below
    std::optional<std::string> refuseAdministrator;
    // The user of each user-server link, by its connection number.
    std::map<uint32_t, std::string> userOfClient;
    // What each user stored, by its store command.
    std::map<std::string, std::map<uint32_t, std::string>> storedTexts;
    // The order of the stores, by user and store command: of a record in several users' texts, the text
    // stored last names it.
    std::map<std::pair<std::string, uint32_t>, uint64_t> storeOrder;
    uint64_t stores = 0;
    // Set once at the start, before any client: the layouts and multi-layouts a user has until the user
    // stores others, each record with its id.
    std::string defaultLayouts;
    std::string defaultMultiLayouts;

    std::string defaultLayoutsOf(const DemoUser& user) const
    {
        return DemoSetupData::withIds(panels->layoutsOf(user, defaultLayouts), {});
    }
    // Of every user, the layouts (0x401100FA) or multi-layouts (0x40110100) text as the user has it now, the
    // defaults first and then the stored texts in the order they were stored. Called with mutex held.
    std::vector<std::string> recordTextsLocked(uint32_t store)
    {
        std::vector<std::pair<uint64_t, std::string>> texts;
        for (const DemoUser& user : demoUsers()) {
            const auto stored = storedTexts.find(user.userId);
            if (stored != storedTexts.end() && stored->second.count(store) != 0) {
                texts.emplace_back(storeOrder[{user.userId, store}], stored->second.at(store));
            } else {
                texts.emplace_back(0, store == kSiteStoredLayouts ? defaultLayoutsOf(user) : defaultMultiLayouts);
            }
        }
        std::stable_sort(texts.begin(), texts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::string> out;
        for (auto& [order, text] : texts) {
            out.push_back(std::move(text));
        }
        return out;
    }
    // The role collections' server, layouts and multi-layouts from the records as they are now.
    void putSetupRecords()
    {
        if (!setupData) {
            return;
        }
        DemoSetupData::Sources sources;
        sources.serverId = kDemoServerId;
        sources.serverName = settings ? settings->description() : std::string(kSiteDescription);
        {
            std::lock_guard<std::mutex> lock(mutex);
            for (const std::string& text : recordTextsLocked(kSiteStoredLayouts)) {
                sources.layoutsText += text + "\n";
            }
            for (const std::string& text : recordTextsLocked(kSiteStoredMultiLayouts)) {
                sources.multiLayoutsText += text + "\n";
            }
        }
        if (!setupData->putRecords(sources)) {
            std::cout << "the user management did not take the site's layouts and servers" << std::endl;
        }
    }
    // Map images stored by the map editor, by file name.
    std::map<std::string, std::string> mapImages;

    // Starts the front's socat and waits until it listens. On failure frontFailure says why, with what socat
    // logged (its log is the site folder's, one file a front).
    bool startFront(Front& front)
    {
        const std::string log = folder + "/socat-" + front.host + "-" + std::to_string(front.port) + ".log";
        const std::string listen =
            front.plain ? "TCP-LISTEN:" + std::to_string(front.port) + ",bind=" + front.host + ",reuseaddr,fork"
                        : "OPENSSL-LISTEN:" + std::to_string(front.port) + ",bind=" + front.host +
                              ",reuseaddr,fork,verify=0,cert=" + folder + "/server.pem,key=" + folder + "/server.key";
        std::vector<std::string> arguments{"-lf", log, listen, "TCP:127.0.0.1:" + std::to_string(front.backend)};
        std::string program = socat;
        if (!setpriv.empty()) {
            arguments.insert(arguments.begin(), {"--pdeathsig", "TERM", socat});
            program = setpriv;
        }
        front.process = std::make_unique<PeerProcess>(program, arguments);
        if (front.process->started() && vexor::test::waitForListeningPort(front.host, front.port, 20s)) {
            return true;
        }
        std::ifstream logged(log);
        const std::string lines((std::istreambuf_iterator<char>(logged)), std::istreambuf_iterator<char>());
        frontFailure = std::string(" (socat on ") + front.host + ":" + std::to_string(front.port) +
                       (front.process->started() ? "" : " did not start") + ", its log: \"" + lines.substr(0, 2000) +
                       "\")";
        return false;
    }

    // The user's viewer macro list among the texts pushed after the authorization, unless it is withheld.
    void pushViewerMacros(const std::string& userId, std::vector<NvRecordingServer::Answer>& answers)
    {
        if (std::optional<std::vector<uint8_t>> list = setupData ? setupData->viewerMacroList(userId) : std::nullopt) {
            answers.push_back({NvRecordingServer::Channel::Command, std::move(*list)});
        }
    }

    // The next authorization of the administrator is refused once, with the reason given.
    bool takeAdministratorRefusal(const std::string& username, std::string& reason)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (username != kDemoAdministrator || !refuseAdministrator) {
            return false;
        }
        reason = *refuseAdministrator;
        refuseAdministrator.reset();
        return true;
    }

    // The stand-in's collections and passwords (an empty object when it does not answer).
    nlohmann::json managementState()
    {
        nlohmann::json state = nlohmann::json::parse(standin ? standin->state() : std::string(), nullptr, false);
        return state.is_object() ? state : nlohmann::json::object();
    }

    // A user of the site by name or by id (the other left empty): one of the site's own, or one that the user
    // management added since (its record in the user collection, an administrator when the record says so).
    // None when no one of that name or id is known.
    std::optional<DemoUser> knownUser(const std::string& name, const std::string& userId)
    {
        for (const DemoUser& user : demoUsers()) {
            if ((!name.empty() && user.name == name) || (!userId.empty() && user.userId == userId)) {
                return user;
            }
        }
        const nlohmann::json state = managementState();
        const nlohmann::json::json_pointer itemsAt("/collections/~1usermanagement~1v1~1users/items");
        if (!state.contains(itemsAt) || !state[itemsAt].is_array()) {
            return std::nullopt;
        }
        for (const nlohmann::json& item : state[itemsAt]) {
            if (!item.is_object() || !item.value("username", nlohmann::json()).is_string() ||
                !item.value("id", nlohmann::json()).is_string()) {
                continue;
            }
            const auto flag = [&item](const char* key) { return item.contains(key) && item[key] == true; };
            DemoUser user{item["username"].get<std::string>(), std::string(), item["id"].get<std::string>(),
                          flag("isAdmin"), flag("firstLogin")};
            if ((!name.empty() && user.name == name) || (!userId.empty() && user.userId == userId)) {
                return user;
            }
        }
        return std::nullopt;
    }

    // Whether the hashed password is the user's: the one the user management set last, else the one the
    // user had at the start.
    bool passwordMatches(const DemoUser& user, const std::string& hashed)
    {
        const nlohmann::json state = managementState();
        const nlohmann::json passwords = state.value("passwords", nlohmann::json::object());
        if (passwords.is_object() && passwords.contains(user.userId) && passwords[user.userId].is_string()) {
            return crypto::hashPassword(passwords[user.userId].get<std::string>()) == hashed;
        }
        return !user.password.empty() && crypto::hashPassword(user.password) == hashed;
    }

    // Wraps the responders of the write commands so that every write is logged before it is answered.
    void logWrites(NvRecordingServer& server, const char* name, const SiteWrite* writes, size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            const SiteWrite write = writes[i];
            NvRecordingServer::Responder inner = server.responderOf(write.command);
            DemoReceivedLog* log = received.get();
            NvRecordingServer* to = &server;
            server.respond(write.command, [log, name, write, inner, to](const NvRecordingServer::ReceivedPacket& got) {
                log->append(name, write.command, write.kind, siteWrittenText(got.packet()));
                std::vector<NvRecordingServer::Answer> answers =
                    inner ? inner(got) : std::vector<NvRecordingServer::Answer>();
                if (!write.everyone) {
                    return answers;
                }
                for (NvRecordingServer::Answer& answer : answers) {
                    to->push(answer.channel, std::move(answer.bytes));
                }
                return std::vector<NvRecordingServer::Answer>();
            });
        }
    }
};

bool DemoSite::startProvider(Impl& site)
{
    const std::string folder = folder_ + "/provider";
    std::error_code made;
    fs::create_directories(folder, made);
    if (made) {
        return fail("cannot make " + folder);
    }
    site.provider = std::make_unique<vexor::test::LemonldapProvider>(folder, vexor::test::LemonldapProvider::Options{});
    if (!site.provider->ok()) {
        return fail("the identity provider did not start: " + site.provider->error());
    }
    options_.enterprise = {site.provider->issuer(), vexor::test::kLemonldapClientId, site.provider->authorityFile(),
                           vexor::test::kLemonldapUser};
    // One file of authorities for whoever trusts the site: the client fetches the provider's keys and tokens.
    const std::string provider = vexor::test::readFile(site.provider->authorityFile());
    std::ofstream authorities(authorityFile(), std::ios::app | std::ios::binary);
    if (provider.empty() || !(authorities << provider) || !authorities.flush()) {
        return fail("cannot add the provider's authority to " + authorityFile());
    }
    return true;
}

// The viewer macros of each user (by the user of the user-server link a request comes on) and the rights
// source collections of the user management.
bool DemoSite::startSetupData(Impl& site)
{
    Impl* self = &site;
    site.setupData = std::make_unique<DemoSetupData>(*site.viewerMacros, *site.standin, [self](uint32_t client) {
        std::lock_guard<std::mutex> lock(self->mutex);
        const auto found = self->userOfClient.find(client);
        return found == self->userOfClient.end() ? std::string() : found->second;
    });
    // Every layout and viewer macro a user of the site gets is one a role can be given: "Demo panels" and its
    // gate macro, which the operator gets at the authorization, too.
    std::string layouts;
    std::string multiLayouts;
    {
        std::lock_guard<std::mutex> lock(site.mutex);
        for (const std::string& text : site.recordTextsLocked(kSiteStoredLayouts)) {
            layouts += text + "\n";
        }
        for (const std::string& text : site.recordTextsLocked(kSiteStoredMultiLayouts)) {
            multiLayouts += text + "\n";
        }
    }
    DemoSetupData::Sources sources{kDemoServerId,
                                   site.settings ? site.settings->description() : std::string(kSiteDescription),
                                   layouts,
                                   multiLayouts,
                                   demoRightsText(*demoUserNamed(kDemoAdministrator)),
                                   {},
                                   {{std::to_string(kDemoPanelsGateMacroId), kDemoPanelsGateMacro}}};
    for (const auto& [name, address] : options_.remoteMonitors) {
        sources.monitors.push_back(name);
    }
    if (sources.monitors.empty()) {
        sources.monitors.push_back("Monitor 1");
    }
    return site.setupData->start(sources);
}

DemoSite::DemoSite(Options options) : options_(std::move(options))
{
}

DemoSite::~DemoSite()
{
    stop();
}

std::string DemoSite::dataFolder() const
{
    return folder_ + "/" + kDemoDataFolder;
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
    for (const char* program : {"openssl", "ffmpeg", "socat", "/usr/bin/python3", "7zz"}) {
        if (vexor::test::findProgram(program).empty()) {
            return fail(std::string("the demonstration site needs ") + program + ", which is not installed");
        }
    }
    const uint16_t https = options_.defaultPorts ? kDemoDefaultHttpsPort : kDemoBypassHttpsPort;
    std::vector<std::pair<uint16_t, const char*>> fixedPorts{{https, kDemoUserServerHost}, {https, kDemoRecorderHost}};
    if (options_.defaultPorts) {
        fixedPorts.insert(fixedPorts.end(), {{kDemoDefaultCommandPort, kDemoUserServerHost},
                                             {kDemoDefaultCommandPort, kDemoRecorderHost},
                                             {kDemoDefaultRecorderStreamPort, kDemoRecorderHost}});
    } else {
        fixedPorts.insert(fixedPorts.end(), {{kDemoBypassWebsocketPort, kDemoUserServerHost},
                                             {kDemoBypassWebsocketPort, kDemoRecorderHost},
                                             {kDemoFailoverBypassHttpsPort, kDemoUserServerHost},
                                             {kDemoFailoverBypassWebsocketPort, kDemoUserServerHost}});
    }
    for (const auto& [port, host] : fixedPorts) {
        const std::string problem = sitePortProblem(port, host);
        if (!problem.empty()) {
            return fail(problem);
        }
    }

    // The private folder, readable by this user alone.
    const std::string parent = options_.parentFolder.empty() ? siteParentFolder() : options_.parentFolder;
    if (parent.empty()) {
        return fail("no per-user runtime or cache folder for the site's files");
    }
    std::string pattern = parent + "/vexor-demo-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        return fail("cannot make a folder in " + parent + ": " + std::strerror(errno));
    }
    folder_ = pattern;
    impl_ = std::make_unique<Impl>();
    Impl& site = *impl_;
    site.folder = folder_;
    site.received = std::make_unique<DemoReceivedLog>(folder_ + "/received.log");
    site.socat = vexor::test::findProgram("socat");
    site.setpriv = vexor::test::findProgram("setpriv");

    // Certificates and keys.
    if (!siteQuietly([this] {
            const std::string far = options_.recorderAddress.empty() ? "" : ",IP:" + options_.recorderAddress;
            return vexor::test::makeTestCertificates(folder_, "IP:127.0.0.1,IP:127.0.0.2,DNS:localhost" + far);
        })) {
        // What openssl said (the last lines: each step appends), since the site's own errors are silenced.
        const std::string said = vexor::test::readFile(folder_ + "/openssl.log");
        return fail("openssl could not make the site's certificates: " +
                    (said.size() > 2000 ? said.substr(said.size() - 2000) : said));
    }
    crypto::KeyFileContent keys;
    keys.local.emplace();
    keys.site.emplace();
    if (!siteRandomSecrets(*keys.local) || !siteRandomSecrets(*keys.site) ||
        !siteWritePrivateFile(keyFile(), crypto::keyFileText(keys))) {
        return fail("cannot write the key file " + keyFile());
    }
    // The command API's certificate where the client looks for it, below the demonstration's data folder of
    // all users (the client's -datadir): the site's own certificate with its authority, and its key.
    const std::string api = dataFolder() + "/" + kDemoCommandApiFolder;
    std::error_code apiMade;
    fs::create_directories(api, apiMade);
    if (apiMade ||
        !siteWritePrivateFile(api + "/fullchain.crt", vexor::test::readFile(folder_ + "/server.pem") +
                                                          vexor::test::readFile(folder_ + "/ca.pem")) ||
        !siteWritePrivateFile(api + "/private.key", vexor::test::readFile(folder_ + "/server.key"))) {
        return fail("cannot write the command API's certificate in " + api);
    }
    // The rights travel enciphered with the site set, which the client reads from the same file.
    crypto::setKeyFilePath(keyFile());
    const std::string settings = clientFolder() + "/vexor/vexorclient/settings";
    std::error_code made;
    fs::create_directories(settings, made);
    if (made || !siteWritePrivateFile(settings + "/VexorClient.ini",
                                      "[KeyFile]\nValue=" + keyFile() + "\n" + demoServicesClientOptions(https))) {
        return fail("cannot write the client's settings in " + settings);
    }

    // The cameras' pictures.
    std::string why;
    if (!site.cameras.make(folder_, &why, options_.pictureCache)) {
        return fail(why);
    }
    const bool fullHd =
        options_.fullHdPanels >= 0 || options_.cameras > 0 || options_.pictureWidth > 0 || options_.pictureHeight > 0;
    const int cameraCount = !fullHd ? kDemoCameraCount : options_.cameras > 0 ? options_.cameras : kDemoFullHdCameras;
    const int pictureWidth = options_.pictureWidth > 0 ? options_.pictureWidth : kDemoFullHdWidth;
    const int pictureHeight = options_.pictureHeight > 0 ? options_.pictureHeight : kDemoFullHdHeight;
    const int fullHdPanels =
        options_.fullHdPanels >= 0 ? options_.fullHdPanels : std::min(kDemoCameraCount, cameraCount);
    if (fullHd) {
        if (cameraCount > kDemoFullHdMostCameras || options_.cameras < 0) {
            return fail("1 to " + std::to_string(kDemoFullHdMostCameras) + " cameras, not " +
                        std::to_string(options_.cameras));
        }
        if (fullHdPanels > std::min(kDemoFullHdMostPanels, cameraCount)) {
            return fail("at most " + std::to_string(std::min(kDemoFullHdMostPanels, cameraCount)) +
                        " full-HD panels of " + std::to_string(cameraCount) + " cameras, not " +
                        std::to_string(fullHdPanels));
        }
        if (!site.fullHd.make(folder_, pictureWidth, pictureHeight, &why)) {
            return fail(why);
        }
    }
    site.firstFrame = demoFrameNow() - int64_t(kDemoRecordedBeforeStart) * kDemoFramesPerSecond;

    // ---- The recording server.
    NvRecordingServer::Options recorderOptions;
    recorderOptions.version = kDemoVersion;
    recorderOptions.greetingText = kSiteDescription;
    recorderOptions.serverId = std::stoull(kDemoServerId);
    recorderOptions.numberConnections = true;
    recorderOptions.mostKept = kSiteMostKept;
    for (const DemoUser& user : demoUsers()) {
        recorderOptions.accounts.push_back(
            {user.name, crypto::hashPassword(user.password), "", user.userId, user.administrator});
    }
    site.recorder = std::make_unique<NvRecordingServer>(recorderOptions);
    NvRecordingServer& recorder = *site.recorder;
    site.link = std::make_unique<RecordingServerLink>(recorder);
    RecordingServerLink::State& state = site.link->state;
    state.version = kDemoVersion;
    state.uniqueId = kDemoServerId;
    state.description = kSiteDescription;
    state.managementAddress = "127.0.0.1";
    for (int camera = 1; camera <= cameraCount; ++camera) {
        state.cameras.push_back({camera, demoCameraName(camera), kDemoRecorderHost, false});
    }
    state.profiles = {{kDemoAlwaysProfile, "Always", true, kDemoAlwaysColour},
                      {kDemoNightProfile, "Night", false, kDemoNightColour}};
    try {
        site.link->answerStartupRequests();
    } catch (const std::exception& e) {
        return fail(std::string("the recording server's replies: ") + e.what());
    }
    // The recording profiles' week, which the calendar page stores.
    site.calendar = std::make_unique<DemoCalendar>(recorder, demoCalendarText());
    std::vector<vexor::test::RecordingDevices::Device> devices;
    for (int camera = 1; camera <= cameraCount; ++camera) {
        std::vector<std::pair<std::string, std::string>> settings = demoCameraSettings(camera);
        for (auto& [name, value] : settings) {
            if (fullHd && name == "CameraWidth") {
                value = std::to_string(pictureWidth);
            } else if (fullHd && name == "CameraHeight") {
                value = std::to_string(pictureHeight);
            }
        }
        demoAddCameraPlace(camera, settings);
        if (options_.rtspCamera && camera == kDemoRtspCameraNumber) {
            demoApplyRtspCamera(*options_.rtspCamera, settings);
        }
        devices.push_back({camera, std::move(settings)});
    }
    site.devices = std::make_unique<vexor::test::RecordingDevices>(recorder, devices);
    // The I/O modules added on the devices page are kept and listed as a recording server does.
    site.devices->keepModules({});
    site.profiles = std::make_unique<vexor::test::RecordingProfiles>(
        recorder,
        std::vector<vexor::test::RecordingProfiles::Profile>{{kDemoAlwaysProfile, "Always", true, kDemoAlwaysColour},
                                                             {kDemoNightProfile, "Night", false, kDemoNightColour}});
    demoHoldProfileSettings(*site.profiles, cameraCount);
    site.macros = std::make_unique<vexor::test::RecordingMacros>(
        recorder, std::vector<vexor::test::RecordingMacros::Macro>{{1, "[macro]\nid=1\nname=Door alarm\nactive=1\n"}});
    // The macro list request of a client's start and of its setup page is answered with the macros kept, as
    // the list after a write is (the recorder stops answering before the store goes).
    {
        const vexor::test::RecordingMacros* macros = site.macros.get();
        recorder.respond(kSiteMacroListRequest, [macros](const NvRecordingServer::ReceivedPacket&) {
            return std::vector<NvRecordingServer::Answer>{
                {NvRecordingServer::Channel::Command, vexor::test::RecordingMacros::listReply(macros->macros())}};
        });
    }
    site.pos = std::make_unique<vexor::test::RecordingPos>(recorder, 1, demoPosText(), demoFtpText());
    // Find Devices on the devices page.
    recorder.respond(kSiteDeviceSearch, [](const NvRecordingServer::ReceivedPacket&) {
        return std::vector<NvRecordingServer::Answer>{{NvRecordingServer::Channel::Command, siteDevicesFound()}};
    });
    DemoServices::answerReferenceImages(recorder);
    site.settings = std::make_unique<vexor::test::DemoServerSettings>(recorder, state);
    // A saved description renames the server in the role lists too.
    {
        const NvRecordingServer::Responder settingsSave = recorder.responderOf(kSiteSettingsSave);
        Impl* const held = &site;
        recorder.respond(kSiteSettingsSave, [settingsSave, held](const NvRecordingServer::ReceivedPacket& received) {
            std::vector<NvRecordingServer::Answer> answers = settingsSave(received);
            held->putSetupRecords();
            return answers;
        });
    }
    // A client never asks for the I/O module list: the server sends it with its settings, on every login.
    {
        const NvRecordingServer::Responder settingsReply = recorder.responderOf(kSiteSettingsRequest);
        const vexor::test::RecordingDevices* kept = site.devices.get();
        recorder.respond(kSiteSettingsRequest,
                         [settingsReply, kept](const NvRecordingServer::ReceivedPacket& received) {
                             std::vector<NvRecordingServer::Answer> answers = settingsReply(received);
                             answers.push_back({NvRecordingServer::Channel::Command,
                                                vexor::test::RecordingDevices::moduleListReply(kept->modules())});
                             return answers;
                         });
    }
    const uint64_t serverId = std::stoull(kDemoServerId);
    site.search = std::make_unique<vexor::test::RecordingSearch>(recorder, serverId);
    site.events = std::make_unique<DemoEvents>(recorder, *site.search, serverId, site.firstFrame);
    // The video tags of the recordings, which the operator's "Video Tags" layout lists.
    site.videoTags = std::make_unique<DemoVideoTags>(
        recorder, serverId, site.firstFrame,
        [log = site.received.get()](const std::string& kind, const std::string& text) {
            log->append("recording", kind == "video tag released" ? 0x40030108 : 0x40030109, kind, text);
        });
    // The server macros run on the events the site raises.
    site.serverMacros = std::make_unique<DemoServerMacros>(*site.macros, *site.profiles, serverId, *site.received);
    // The person database, whose matches are camera 4's plate reads of persons' plates.
    // Its start writes openssl's and initdb's progress to standard error, which the site's user reads.
    if (!siteQuietly([&] {
            site.persons = std::make_unique<DemoPersons>(recorder, *site.search, site.cameras, serverId);
            return site.persons->ok();
        })) {
        return fail(site.persons->error());
    }
    {
        DemoServerMacros* serverMacros = site.serverMacros.get();
        DemoPersons* persons = site.persons.get();
        site.events->onRaised = [serverMacros, persons](const vexor::test::RecordingSearch::Event& event) {
            serverMacros->raised(event);
            persons->raised(event);
        };
    }
    site.streams = std::make_unique<DemoStreams>(recorder, site.cameras);
    if (fullHd) {
        site.streams->setFullHd(&site.fullHd, cameraCount);
    }
    site.recordings = std::make_unique<DemoRecorder>(recorder, site.cameras, *site.streams, site.firstFrame, serverId);
    site.thumbnails = std::make_unique<DemoThumbnails>(recorder, site.cameras);
    site.clips =
        std::make_unique<DemoClips>(recorder, site.cameras, *site.received, folder_, site.firstFrame, serverId);
    site.ranges = std::make_unique<DemoRangeReports>(recorder, site.firstFrame, site.cameras.typicalPictureSize());
    DemoStreams* streams = site.streams.get();
    DemoEvents* events = site.events.get();
    DemoRangeReports* ranges = site.ranges.get();
    DemoCameras* cameras = &site.cameras;
    streams->onFrame = [events, ranges, cameras](int64_t frame) {
        events->tick(frame);
        ranges->tick(frame);
        cameras->dome().viewAt(frame);
    };
    recorder.respond(kSiteLiveList, [streams](const NvRecordingServer::ReceivedPacket& received) {
        streams->setLive(received.clientNumber, demoLiveCameras(received.packet()));
        return std::vector<NvRecordingServer::Answer>();
    });
    recorder.setClosedHandler([streams](NvRecordingServer::Channel channel, uint32_t number) {
        if (channel == NvRecordingServer::Channel::Stream) {
            streams->forget(number);
        }
    });
    recorder.respond(kSitePtzCommand, [cameras](const NvRecordingServer::ReceivedPacket& received) {
        const TNVPacket packet = received.packet();
        int32_t device = 0;
        packet.getValue(0x00110003, device);
        const vms_common::network::NVItem* data = packet.findItem(0x40110008);
        if (device == kDemoDomeCamera && data != nullptr && data->data != nullptr && data->size >= 44) {
            // A field pads its bytes to whole words: the record is its first 44.
            cameras->dome().command(std::string(reinterpret_cast<const char*>(data->data), 44), demoFrameNow());
        }
        return std::vector<NvRecordingServer::Answer>();
    });
    const int64_t firstFrame = site.firstFrame;
    recorder.respond(kSiteSystemStatusRequest, [firstFrame, cameraCount](const NvRecordingServer::ReceivedPacket&) {
        std::vector<std::pair<int, std::string>> names;
        for (int camera = 1; camera <= cameraCount; ++camera) {
            names.emplace_back(camera, demoCameraName(camera));
        }
        TNVPacket reply(kSiteSystemStatus);
        RecordingServerLink::addText(reply, vms_common::network::kNVTextFieldId,
                                     demoSystemStatusText(kDemoServerId, demoDayCountOfFrame(firstFrame),
                                                          demoDayCountOfFrame(demoFrameNow()), names));
        return std::vector<NvRecordingServer::Answer>{
            {NvRecordingServer::Channel::Command, NvRecordingServer::packetBytes(reply)}};
    });
    // The statistics page's figures of each camera's recording: every picture stored and every one sent
    // live since the site's first recorded picture, written at the site's reported disk rate shared by its
    // cameras. The averages a server measures itself are not sent: the page shows them as the server keeps them.
    recorder.respond(kSiteStatisticsRequest, [firstFrame, cameraCount](const NvRecordingServer::ReceivedPacket&) {
        const double firstDay = demoDayCountOfFrame(firstFrame);
        const double lastDay = demoDayCountOfFrame(demoFrameNow());
        const double seconds = std::max(0.0, (lastDay - firstDay) * 86400.0);
        constexpr double kFramesPerSecond = 25.0;
        constexpr double kSiteWriteBytesPerSecond = 1250000.0;
        const auto frames = static_cast<int32_t>(std::min(seconds * kFramesPerSecond, 2.0e9));
        TNVPacket reply(kSiteProcessStatistics);
        for (int camera = 1; camera <= cameraCount; ++camera) {
            RecordingServerLink::addText(reply, vms_common::network::kNVTextFieldId, demoCameraName(camera));
            RecordingServerLink::addInt(reply, 0x00110003, camera);
            RecordingServerLink::addInt(reply, 0x40010227, frames);
            RecordingServerLink::addInt(reply, 0x40010228, frames);
            for (uint32_t key = 0x40010229; key <= 0x4001022E; ++key) {
                RecordingServerLink::addInt(reply, key, key == 0x40010229 ? frames : 0);
            }
            RecordingServerLink::addDouble(reply, 0x40010230, firstDay);
            RecordingServerLink::addDouble(reply, 0x40010231, lastDay);
            RecordingServerLink::addDouble(reply, 0x40010232, kFramesPerSecond);
            RecordingServerLink::addDouble(reply, 0x40010233, 100.0);
            RecordingServerLink::addDouble(reply, 0x40010234, seconds * kSiteWriteBytesPerSecond / cameraCount);
            RecordingServerLink::addDouble(reply, 0x40010235, 2.0e12 / cameraCount);
            RecordingServerLink::addInt(reply, 0x40010236, 0);
            RecordingServerLink::addInt(reply, 0x4001022F, 0);
        }
        return std::vector<NvRecordingServer::Answer>{
            {NvRecordingServer::Channel::Command, NvRecordingServer::packetBytes(reply)}};
    });
    // The HTTP messages inside packets: the cameras' privacy masks, the device statuses, else the server macros.
    site.privacyMasks = std::make_unique<DemoPrivacyMasks>(
        cameraCount, [log = site.received.get()](int camera, const std::string& document) {
            log->append("recording", vms_common::network::kCmdHttpRequest, "privacy masks",
                        "camera " + std::to_string(camera) + "\n" + document);
        });
    {
        NvRecordingServer::Responder macros = recorder.responderOf(vms_common::network::kCmdHttpRequest);
        DemoReceivedLog* log = site.received.get();
        DemoPrivacyMasks* privacyMasks = site.privacyMasks.get();
        recorder.respond(vms_common::network::kCmdHttpRequest, [macros, log, cameraCount, privacyMasks](
                                                                   const NvRecordingServer::ReceivedPacket& received) {
            vms_common::network::HttpRequestPayload request;
            const TNVPacket packet = received.packet();
            if (std::optional<std::vector<NvRecordingServer::Answer>> answers = privacyMasks->answer(packet)) {
                return *answers;
            }
            if (!request.readFrom(packet)) {
                return std::vector<NvRecordingServer::Answer>();
            }
            if (request.method == vms_common::network::HttpMessage::Get && request.pathText() == "status/devices") {
                return std::vector<NvRecordingServer::Answer>{
                    {NvRecordingServer::Channel::Command, siteDeviceStatusMessage(cameraCount)}};
            }
            if (request.method != vms_common::network::HttpMessage::Get) {
                const char* method = request.method == vms_common::network::HttpMessage::Post  ? "POST"
                                     : request.method == vms_common::network::HttpMessage::Put ? "PUT"
                                                                                               : "DELETE";
                std::string body = request.getBody();
                if (crypto::hasEncryptedPrefix(body)) {
                    const std::optional<std::string> plain = crypto::tryDecrypt(body, crypto::KeySet::site);
                    body = plain ? *plain : std::string("(enciphered, not with the site set)");
                }
                log->append("recording", vms_common::network::kCmdHttpRequest,
                            std::string("server macro ") + method + " " + request.pathText(), body);
            }
            return macros ? macros(received) : std::vector<NvRecordingServer::Answer>();
        });
    }
    site.backup = std::make_unique<DemoBackup>(recorder, *site.received, folder_, kSiteDescription, kDemoRecorderHost);
    if (!site.backup->start()) {
        return fail("7zz could not make the recording server's backup archives");
    }
    site.logWrites(recorder, "recording", kSiteRecorderWrites,
                   sizeof(kSiteRecorderWrites) / sizeof(kSiteRecorderWrites[0]));
    Impl* self = impl_.get();
    // Every layout and multi-layout of the site has its id, as a user server gives them.
    const std::string layoutsText = DemoSetupData::withIds(
        fullHd ? demoFullHdLayoutsText(kDemoServerId, fullHdPanels) : demoLayoutsText(kDemoServerId), {});
    const std::string multiLayoutsText = DemoSetupData::withIds(
        fullHd ? demoFullHdMultiLayoutsText() : demoMultiLayoutsText(), DemoSetupData::idsOf(layoutsText));
    site.defaultLayouts = layoutsText;
    site.defaultMultiLayouts = multiLayoutsText;
    recorder.respond(vms_common::network::kCmdAuthenticationRequest,
                     [self](const NvRecordingServer::ReceivedPacket& received) {
                         AuthenticationRequest request;
                         vms_common::network::nv::readPayload(request, received.packet());
                         AuthenticationResponse response;
                         const std::optional<DemoUser> user = self->knownUser(request.username, std::string());
                         if (user && self->passwordMatches(*user, request.hashedPassword)) {
                             response.success = true;
                             response.userId = user->userId;
                             response.username = user->name;
                             response.isAdmin = user->administrator;
                         }
                         return std::vector<NvRecordingServer::Answer>{
                             {NvRecordingServer::Channel::Command, NvRecordingServer::payloadBytes(response)}};
                     });
    recorder.respond(
        vms_common::network::kCmdAuthorizationRequest, [self](const NvRecordingServer::ReceivedPacket& received) {
            AuthorizationRequest request;
            vms_common::network::nv::readPayload(request, received.packet());
            AuthorizationResponse response;
            response.username = request.username;
            response.userId = request.userId;
            const std::optional<DemoUser> user = self->knownUser(std::string(), request.userId);
            std::string reason;
            if (self->takeAdministratorRefusal(request.username, reason)) {
                response.error = reason;
            } else {
                response.success = !request.unixSocketAuthorization && user && request.username == user->name;
                if (!response.success) {
                    response.error = "access denied";
                }
            }
            std::vector<NvRecordingServer::Answer> answers{
                {NvRecordingServer::Channel::Command, NvRecordingServer::payloadBytes(response)}};
            if (response.success) {
                // The server's features: its event clips download in chunks.
                answers.push_back(
                    {NvRecordingServer::Channel::Command, vexor::test::RecordingServerClips::chunkedFeature()});
            }
            return answers;
        });

    // ---- The user server.
    NvRecordingServer::Options userOptions;
    userOptions.version = kDemoVersion;
    userOptions.greetingText = kSiteUserServerName;
    userOptions.serverId = std::stoull(kDemoServerId) + 1;
    userOptions.numberConnections = true;
    userOptions.mostKept = kSiteMostKept;
    site.userServer = std::make_unique<NvRecordingServer>(userOptions);
    NvRecordingServer& userServer = *site.userServer;
    site.viewerMacros = std::make_unique<vexor::test::UserServerMacros>(userServer);
    site.logWrites(userServer, "user", kSiteUserServerWrites,
                   sizeof(kSiteUserServerWrites) / sizeof(kSiteUserServerWrites[0]));
    // "Demo panels" and what its panels need of both servers.
    site.panels = std::make_unique<DemoPanels>(userServer, recorder, *site.received, serverId, https);
    {
        DemoServerMacros* serverMacros = site.serverMacros.get();
        DemoPanels* panels = site.panels.get();
        site.events->onRaised = [serverMacros, panels](const vexor::test::RecordingSearch::Event& event) {
            serverMacros->raised(event);
            panels->raised(event);
        };
    }
    for (const SiteStoredText& stored : kSiteStoredTexts) {
        NvRecordingServer* server = site.userServer.get();
        userServer.respond(stored.store, [self, stored, server](const NvRecordingServer::ReceivedPacket& received) {
            const TNVPacket packet = received.packet();
            std::string text;
            if (const vms_common::network::NVItem* item = packet.findItem(0x40110014)) {
                text = vms_common::network::nvItemText(*item);
            }
            self->received->append("user", stored.store, stored.kind, siteWrittenText(packet));
            std::vector<uint32_t> others;
            {
                std::lock_guard<std::mutex> lock(self->mutex);
                const auto user = self->userOfClient.find(received.clientNumber);
                if (user == self->userOfClient.end()) {
                    return std::vector<NvRecordingServer::Answer>();
                }
                // A new layout or multi-layout gets its id as the user server gives it: the client keeps it
                // from the next time it reads the text, across renames.
                if (stored.store == kSiteStoredLayouts || stored.store == kSiteStoredMultiLayouts) {
                    std::set<std::string> taken;
                    for (const std::string& other : self->recordTextsLocked(stored.store)) {
                        const std::set<std::string> ids = DemoSetupData::idsOf(other);
                        taken.insert(ids.begin(), ids.end());
                    }
                    text = DemoSetupData::withIds(text, taken);
                    self->storeOrder[{user->second, stored.store}] = ++self->stores;
                }
                self->storedTexts[user->second][stored.store] = text;
                for (const auto& [client, userId] : self->userOfClient) {
                    if (userId == user->second && client != received.clientNumber) {
                        others.push_back(client);
                    }
                }
            }
            if (stored.push != 0) {
                for (uint32_t client : others) {
                    server->pushTo(NvRecordingServer::Channel::Command, client, siteCounted(stored.push, text));
                }
            }
            // The role lists show a renamed layout under its new name at once.
            if (stored.store == kSiteStoredLayouts || stored.store == kSiteStoredMultiLayouts) {
                self->putSetupRecords();
            }
            return std::vector<NvRecordingServer::Answer>();
        });
    }
    {
        std::lock_guard<std::mutex> lock(site.mutex);
        site.mapImages[kDemoFloorPlanFile] = demoFloorPlanJpeg();
    }
    userServer.respond(kSiteMapImageRequest, [self](const NvRecordingServer::ReceivedPacket& received) {
        const TNVPacket packet = received.packet();
        std::string name;
        packet.getString(vms_common::network::kNVTextFieldId, name);
        std::vector<NvRecordingServer::Answer> answers;
        std::string image;
        {
            std::lock_guard<std::mutex> lock(self->mutex);
            const auto found = self->mapImages.find(name);
            if (found == self->mapImages.end()) {
                return answers;
            }
            image = found->second;
        }
        TNVPacket reply(kSiteMapImage);
        RecordingServerLink::addText(reply, vms_common::network::kNVTextFieldId, name);
        reply.addField(0x40110008, image.data(), static_cast<int32_t>(image.size()),
                       vms_common::network::NVKind::Field);
        answers.push_back({NvRecordingServer::Channel::Command, NvRecordingServer::packetBytes(reply)});
        return answers;
    });
    // A map image the editor uploads: kept for the requests of its name (a name that could be a path is not).
    userServer.respond(kSiteMapImageStore, [self](const NvRecordingServer::ReceivedPacket& received) {
        const TNVPacket packet = received.packet();
        std::string name;
        packet.getString(vms_common::network::kNVTextFieldId, name);
        const vms_common::network::NVItem* image = packet.findItem(0x40110008);
        const bool plain =
            !name.empty() && name.find_first_of("/\\") == std::string::npos && name.find("..") == std::string::npos;
        const bool fits = image != nullptr && image->data != nullptr && image->size > 0 &&
                          static_cast<size_t>(image->size) <= kSiteMostMapImageBytes;
        self->received->append("user", kSiteMapImageStore, "map image",
                               name + " (" + std::to_string(image != nullptr ? image->size : 0) + " bytes" +
                                   (plain && fits ? ")" : ", refused)"));
        std::lock_guard<std::mutex> lock(self->mutex);
        if (plain && fits && (self->mapImages.count(name) != 0 || self->mapImages.size() < kSiteMostMapImages)) {
            self->mapImages[name].assign(reinterpret_cast<const char*>(image->data), static_cast<size_t>(image->size));
        }
        return std::vector<NvRecordingServer::Answer>();
    });
    // Whether a layout name is free among the user's layouts.
    userServer.respond(kSiteLayoutNameCheck, [self](const NvRecordingServer::ReceivedPacket& received) {
        const TNVPacket packet = received.packet();
        std::string name;
        packet.getString(vms_common::network::kNVTextFieldId, name);
        // A layout name is the site's: unique among the layouts of every user.
        std::vector<std::string> layouts;
        {
            std::lock_guard<std::mutex> lock(self->mutex);
            for (const DemoUser& user : demoUsers()) {
                const auto& stored = self->storedTexts[user.userId];
                const auto found = stored.find(0x401100FA);
                layouts.push_back(found != stored.end() ? found->second : self->defaultLayoutsOf(user));
            }
        }
        const bool unique = !demoLayoutNamed(layouts, name);
        TNVPacket reply(kSiteLayoutNameAnswer);
        RecordingServerLink::addByte(reply, 0x40110002, unique ? 1 : 0);
        return std::vector<NvRecordingServer::Answer>{
            {NvRecordingServer::Channel::Command, NvRecordingServer::packetBytes(reply)}};
    });
    userServer.setClosedHandler([self](NvRecordingServer::Channel channel, uint32_t number) {
        if (channel == NvRecordingServer::Channel::Command) {
            {
                std::lock_guard<std::mutex> lock(self->mutex);
                self->userOfClient.erase(number);
            }
            self->panels->forget(number);
        }
    });

    // ---- The TLS fronts; their ports go into the server list the users receive.
    commandPort_ = options_.defaultPorts ? kDemoDefaultCommandPort : siteFreeSharedPort();
    recorderCommandPort_ = commandPort_;
    recorderStreamPort_ = options_.defaultPorts ? kDemoDefaultRecorderStreamPort : siteFreeSharedPort();
    site.userFront = {kDemoUserServerHost, commandPort_, userServer.commandPort(), nullptr};
    site.recorderCommandFront = {kDemoRecorderHost, recorderCommandPort_, recorder.commandPort(), nullptr};
    site.recorderStreamFront = {kDemoRecorderHost, recorderStreamPort_, recorder.streamPort(), nullptr};
    if (commandPort_ == 0 || recorderCommandPort_ == 0 || recorderStreamPort_ == 0 ||
        !site.startFront(site.userFront) || !site.startFront(site.recorderCommandFront) ||
        !site.startFront(site.recorderStreamFront)) {
        return fail("socat did not listen on port " + std::to_string(commandPort_) + " of 127.0.0.1 and ports " +
                    std::to_string(recorderCommandPort_) + " and " + std::to_string(recorderStreamPort_) +
                    " of 127.0.0.2" + site.frontFailure);
    }

    // The failover host's recording server is the user server's other face; its stream port is the user
    // server's.
    site.failover = std::make_unique<DemoFailover>(userServer, site.firstFrame);
    const uint16_t failoverStreamPort = vexor::test::freeLoopbackPort();
    site.failoverStreamFront = {kDemoUserServerHost, failoverStreamPort, userServer.streamPort(), nullptr};
    if (failoverStreamPort == 0 || !site.startFront(site.failoverStreamFront)) {
        return fail("socat did not listen on the failover server's stream port " + std::to_string(failoverStreamPort) +
                    " of 127.0.0.1" + site.frontFailure);
    }

    // The address a client dials: the site's own, or the far one a test forwards to it.
    const std::string recorderAddress =
        options_.recorderAddress.empty() ? std::string(kDemoRecorderHost) : options_.recorderAddress;
    const std::string serverList = demoServerListText(recorderAddress, kDemoServerId, kSiteDescription,
                                                      recorderCommandPort_, recorderStreamPort_) +
                                   DemoFailover::serverListEntry(commandPort_, failoverStreamPort);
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
    userServer.respond(
        vms_common::network::kCmdAuthorizationRequest,
        [self, serverList, monitors, videoWall, multiLayoutsText](const NvRecordingServer::ReceivedPacket& received) {
            AuthorizationRequest request;
            vms_common::network::nv::readPayload(request, received.packet());
            AuthorizationResponse response;
            response.username = request.username;
            response.userId = request.userId;
            const std::optional<DemoUser> user = self->knownUser(std::string(), request.userId);
            std::string reason;
            if (self->takeAdministratorRefusal(request.username, reason)) {
                response.error = reason;
            } else {
                response.success = !request.unixSocketAuthorization && user && request.username == user->name;
                if (!response.success) {
                    response.error = "access denied";
                }
            }
            std::vector<NvRecordingServer::Answer> answers{
                {NvRecordingServer::Channel::Command, NvRecordingServer::payloadBytes(response)}};
            // The user-server link: the window's and the single sign-on's logins name it, the automatic
            // login (a remote login command's) sends no description on the same connection type.
            const bool userServerLink =
                request.description == kSiteUserServerClient ||
                (request.description.empty() && request.connectionType == kSiteUserServerConnectionType);
            if (!response.success || !userServerLink) {
                return answers;
            }
            std::map<uint32_t, std::string> stored;
            {
                std::lock_guard<std::mutex> lock(self->mutex);
                self->userOfClient[received.clientNumber] = user->userId;
                for (const auto& [command, text] : self->storedTexts[user->userId]) {
                    stored[command] = text;
                }
            }
            const auto text = [&stored](uint32_t store, const std::string& fallback) {
                const auto found = stored.find(store);
                return found != stored.end() ? found->second : fallback;
            };
            const std::string rights =
                vms_common::kova_core::encipherForPeer(demoRightsText(*user), "demo site rights");
            const auto push = [&answers](std::vector<uint8_t> bytes) {
                answers.push_back({NvRecordingServer::Channel::Command, std::move(bytes)});
            };
            push(siteCounted(kSiteServerListText, text(0x40110106, serverList)));
            const std::string userLayouts = self->defaultLayoutsOf(*user);
            push(siteCounted(kSiteLayoutsText, text(0x401100FA, userLayouts)));
            push(siteCounted(kSiteRightsText, rights));
            const std::string settings = demoUserSettingsText(*user);
            if (!settings.empty()) {
                push(siteCounted(kSiteUserSettingsText, settings));
            }
            push(siteCounted(kSiteDeviceGroupsText, demoDeviceGroupsText(kDemoServerId)));
            push(siteCounted(kSiteMultiLayoutsText, text(0x40110100, multiLayoutsText)));
            push(siteOperatorName(user->name));
            self->pushViewerMacros(user->userId, answers);
            const std::string userMonitors = text(0x40110114, monitors);
            if (!userMonitors.empty()) {
                push(siteCounted(kSiteMonitorsText, userMonitors));
            }
            const std::string userWall = text(0x4011011E, videoWall);
            if (!userWall.empty()) {
                push(siteCounted(kSiteVideoWallText, userWall));
            }
            for (std::vector<uint8_t>& bytes : self->panels->afterAuthorization(*user)) {
                push(std::move(bytes));
            }
            push(siteUserDataComplete());
            return answers;
        });

    // ---- The identity provider, before the authentication service that reads its discovery document.
    if (options_.signIn && !startProvider(site)) {
        return false;
    }

    // ---- The side services behind the logins' HTTPS front.
    site.services = std::make_unique<DemoServices>();
    if (!site.services->start(demoCameraName(kDemoEdgeCamera), &why)) {
        return fail(why);
    }

    // ---- The password login and the user management.
    HttpStandin::Options standinOptions;
    const DemoEnterprise& enterprise = options_.enterprise;
    if (!enterprise.issuer.empty() &&
        (enterprise.clientId.empty() || enterprise.authority.empty() || enterprise.user.empty())) {
        return fail("the enterprise logins need the provider's client id, authority and user");
    }
    standinOptions.arguments = site.services->forwardArguments();
    for (const std::string& argument : demoEnterpriseArguments(enterprise)) {
        standinOptions.arguments.push_back(argument);
    }
    standinOptions.certificate = folder_ + "/server.pem";
    standinOptions.key = folder_ + "/server.key";
    standinOptions.port = https;
    standinOptions.extraPort = options_.defaultPorts ? 0 : kDemoBypassWebsocketPort;
    standinOptions.endWithParent = true;
    standinOptions.receivedLog = site.received->path();
    // The failover server's REST API is the same service's, on its host: one stand-in plays both.
    standinOptions.script = "failover/failover_standin.py";
    // Its log shows the watchdog's rounds, as a running failover server's does.
    standinOptions.environment.push_back("VEXOR_FAILOVER_WATCHDOG_LOG_SECONDS=10");
    const std::string seed = folder_ + "/user-management.json";
    const std::string seedText = demoFailoverSeed(demoEnterpriseSeed(demoUserManagementSeed(kDemoServerId), enterprise),
                                                  kDemoRecorderHost, recorderCommandPort_);
    if (seedText.empty() || !siteWritePrivateFile(seed, seedText)) {
        return fail("cannot write " + seed);
    }
    standinOptions.seed = seed;
    for (const DemoUser& user : demoUsers()) {
        standinOptions.accounts.push_back({user.name, user.password,
                                           nlohmann::json{{"success", true},
                                                          {"userId", user.userId},
                                                          {"foreignKey", ""},
                                                          {"username", user.name},
                                                          {"isAdmin", user.administrator},
                                                          {"firstLogin", user.firstLogin}}
                                               .dump()});
    }
    site.standin = std::make_unique<HttpStandin>(standinOptions);
    if (!site.standin->ok()) {
        const std::string problem = sitePortProblem(https);
        return fail(problem.empty() ? "the authentication service did not start on port " + std::to_string(https)
                                    : problem);
    }
    site.standin->script("/usermanagement/v1/info", 200, "{}");
    if (!startSetupData(site)) {
        return fail("the user management did not take the site's rights collections");
    }
    site.standin->script(kDemoPanelsPagePath, 200, DemoPanels::page(),
                         R"({"Content-Type": "text/html; charset=utf-8"})");
    httpsPort_ = https;
    std::vector<uint16_t> loginPorts{https};
    if (!options_.defaultPorts) {
        loginPorts.push_back(kDemoBypassWebsocketPort);
    }
    for (uint16_t port : loginPorts) {
        site.recorderLoginFronts.push_back({kDemoRecorderHost, port, port, nullptr, true});
        if (!site.startFront(site.recorderLoginFronts.back())) {
            return fail("socat did not forward port " + std::to_string(port) + " of 127.0.0.2" + site.frontFailure);
        }
    }
    // Where port 443 cannot be taken (another service, or no right to it), those two pages say that they
    // cannot reach their service.
    if (!options_.defaultPorts && sitePortProblem(kDemoDefaultHttpsPort).empty()) {
        site.standardHttpsFront = {kDemoUserServerHost, kDemoDefaultHttpsPort, https, nullptr, true};
        site.startFront(site.standardHttpsFront);
    }
    if (!options_.defaultPorts) {
        for (const auto& [port, backend] :
             {std::make_pair(kDemoFailoverBypassHttpsPort, kDemoBypassHttpsPort),
              std::make_pair(kDemoFailoverBypassWebsocketPort, kDemoBypassWebsocketPort)}) {
            site.failoverRestFronts.push_back({kDemoUserServerHost, port, backend, nullptr, true});
            if (!site.startFront(site.failoverRestFronts.back())) {
                return fail("socat did not forward port " + std::to_string(port) + " of 127.0.0.1" + site.frontFailure);
            }
        }
    }

    // The CCTV keyboard on the client's COM1.
    site.keyboard = std::make_unique<DemoKeyboard>(folder_ + "/" + kDemoKeyboardLink);
    if (!site.keyboard->ok()) {
        return fail("the serial keyboard has no line: " + site.keyboard->why());
    }

    // Pictures go from now on; then the control channel opens.
    site.streams->start();
    site.control = std::make_unique<DemoControl>(folder_ + "/control.sock",
                                                 [this](const std::string& line) { return control(line); });
    if (!site.control->ok()) {
        return fail("the control socket " + folder_ + "/control.sock cannot be made");
    }
    return true;
}

std::string DemoSite::keyboardControl(std::istringstream& words)
{
    const char* const usage = "ERROR keyboard ptz <pan> <tilt> [<zoom>] (-127 to 127, zoom -1, 0 or 1), or keyboard "
                              "preset <1 to 360>";
    DemoKeyboard* keyboard = impl_->keyboard.get();
    std::string key;
    words >> key;
    if (keyboard == nullptr) {
        return "ERROR the site has no keyboard";
    }
    if (key == "ptz") {
        int pan = 0;
        int tilt = 0;
        int zoom = 0;
        if (!(words >> pan >> tilt) || pan < -127 || pan > 127 || tilt < -127 || tilt > 127) {
            return usage;
        }
        if (!(words >> zoom)) {
            zoom = 0;
        }
        if (zoom < -1 || zoom > 1) {
            return usage;
        }
        return keyboard->ptz(pan, tilt, zoom) ? "OK" : "ERROR the keyboard's line is full: nothing reads it";
    }
    if (key == "preset") {
        int number = 0;
        if (!(words >> number) || number < 1 || number > 360) {
            return usage;
        }
        return keyboard->preset(number) ? "OK" : "ERROR the keyboard's line is full: nothing reads it";
    }
    return usage;
}

std::string DemoSite::control(const std::string& line)
{
    if (!impl_) {
        return "ERROR the site is not running";
    }
    Impl& site = *impl_;
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "ping") {
        return "OK";
    }
    if (command == "password-logins") {
        // How often the password login was asked: each one a check of a user's password.
        size_t logins = 0;
        for (const HttpStandin::Recorded& request : site.standin->requests()) {
            logins += request.path == "/authentication/v1/basic" ? 1 : 0;
        }
        return "OK " + std::to_string(logins);
    }
    if (command == "status") {
        std::lock_guard<std::mutex> lock(site.mutex);
        std::string silent;
        for (int32_t camera : site.streams->silentCameras()) {
            silent += (silent.empty() ? "" : ",") + std::to_string(camera);
        }
        return "OK paused=" + (site.paused.empty() ? std::string("none") : site.paused) +
               " silent=" + (silent.empty() ? std::string("none") : silent) +
               " dropped=" + std::to_string(site.recorder->droppedPictures());
    }
    if (command == "sent") {
        int32_t camera = 0;
        if (!(words >> camera) || camera < 1) {
            return "ERROR usage: sent <camera>";
        }
        return "OK " + std::to_string(site.streams->livePicturesSent(camera));
    }
    if (command == "pause") {
        std::string kind;
        words >> kind;
        if (kind != "hang" && kind != "drop") {
            return "ERROR pause hang or pause drop";
        }
        {
            std::lock_guard<std::mutex> lock(site.mutex);
            if (!site.paused.empty()) {
                return "ERROR already paused (" + site.paused + ")";
            }
            site.paused = kind;
        }
        site.recorder->setSilent(true);
        site.streams->setPaused(true);
        site.events->setPaused(true);
        site.ranges->setPaused(true);
        if (kind == "drop") {
            // A stopped server: its connections end and its ports close.
            site.recorder->setRefusing(true);
            site.recorder->dropConnections(NvRecordingServer::Channel::Command);
            site.recorder->dropConnections(NvRecordingServer::Channel::Stream);
            site.recorderCommandFront.process.reset();
            site.recorderStreamFront.process.reset();
        }
        return "OK paused=" + kind;
    }
    if (command == "resume") {
        std::string was;
        {
            std::lock_guard<std::mutex> lock(site.mutex);
            was = site.paused;
            site.paused.clear();
        }
        if (was.empty()) {
            return "ERROR not paused";
        }
        site.recorder->setRefusing(false);
        site.recorder->setSilent(false);
        site.streams->setPaused(false);
        site.events->setPaused(false);
        site.ranges->setPaused(false);
        if (was == "drop" &&
            (!site.startFront(site.recorderCommandFront) || !site.startFront(site.recorderStreamFront))) {
            return "ERROR the recording server's ports did not open again" + site.frontFailure;
        }
        return "OK resumed";
    }
    if (command == "flood") {
        std::string server;
        std::string kind;
        int seconds = 0;
        words >> server >> kind >> seconds;
        NvRecordingServer* target =
            server == "recorder" ? site.recorder.get() : (server == "user" ? site.userServer.get() : nullptr);
        const std::vector<uint8_t> packet = demoFloodPacket(kind, std::stoull(kDemoServerId));
        if (target == nullptr || packet.empty() || (kind != "big" && (seconds < 1 || seconds > 120))) {
            return "ERROR flood <recorder|user> <ranges|signals|unknown> <seconds 1 to 120>, or flood <recorder|user> "
                   "big";
        }
        // A client that has just logged in may still be on its way to this server.
        const NvRecordingServer::Channel command = NvRecordingServer::Channel::Command;
        if (!target->waitForAccepted(command, target->closedCount(command) + 1, std::chrono::seconds(60))) {
            return "ERROR no client is connected";
        }
        if (kind == "big") {
            target->push(NvRecordingServer::Channel::Command, packet);
            target->settle();
            return "OK bytes=" + std::to_string(packet.size());
        }
        // As fast as the client reads, for the time asked: the flood's length is the command's, so the reply
        // comes when it ended.
        const uint64_t before = target->floodedPackets();
        target->flood(NvRecordingServer::Channel::Command, packet, uint64_t(seconds) * 10000000u);
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        target->stopFlooding();
        target->settle();
        return "OK packets=" + std::to_string(target->floodedPackets() - before) +
               " bytes=" + std::to_string((target->floodedPackets() - before) * packet.size());
    }
    if (command == "keyboard") {
        return keyboardControl(words);
    }
    if (command == "silence" || command == "unsilence") {
        int camera = 0;
        if (!(words >> camera) || camera < 1 || camera > kDemoCameraCount) {
            return "ERROR " + command + " <camera 1 to 4>";
        }
        site.streams->setSilent(camera, command == "silence");
        return "OK";
    }
    if (command == "refuse-admin-once") {
        std::string reason;
        std::getline(words, reason);
        const size_t start = reason.find_first_not_of(' ');
        reason = start == std::string::npos ? std::string() : reason.substr(start);
        if (reason.empty()) {
            return "ERROR refuse-admin-once <reason>";
        }
        std::lock_guard<std::mutex> lock(site.mutex);
        site.refuseAdministrator = reason;
        return "OK";
    }
    if (command == "refuse-password-once") {
        std::string name;
        std::string reason;
        words >> name;
        std::getline(words, reason);
        const size_t start = reason.find_first_not_of(' ');
        reason = start == std::string::npos ? std::string() : reason.substr(start);
        const std::optional<DemoUser> user = name.empty() ? std::nullopt : site.knownUser(name, std::string());
        if (!user || reason.empty()) {
            return "ERROR refuse-password-once <known user> <reason>";
        }
        const nlohmann::json refusal{
            {"type", "user"}, {"status", 400}, {"statusMsg", "Bad Request"}, {"message", reason}};
        return site.standin->fail("PATCH", "/usermanagement/v1/users/" + user->userId + "/password", 400,
                                  refusal.dump())
                   ? "OK"
                   : "ERROR the user management did not take the refusal";
    }
    if (std::string reply; site.standin && demoEnterpriseControl(*site.standin, command, words, reply)) {
        return reply;
    }
    if (std::string reply; site.setupData && site.setupData->control(command, words, reply)) {
        return reply;
    }
    return "ERROR unknown command '" + command + "'";
}

void DemoSite::stop()
{
    if (impl_) {
        // The control channel first; then the servers' threads, so that no responder runs into what goes
        // below; then the pictures, the doors and the parts behind them.
        impl_->control.reset();
        if (impl_->userServer) {
            impl_->userServer->shutdown();
        }
        if (impl_->recorder) {
            impl_->recorder->shutdown();
        }
        impl_->keyboard.reset();
        impl_->setupData.reset();
        impl_->backup.reset();
        impl_->streams.reset();
        impl_->userFront.process.reset();
        impl_->recorderCommandFront.process.reset();
        impl_->recorderStreamFront.process.reset();
        impl_->recorderLoginFronts.clear();
        impl_->standardHttpsFront.process.reset();
        impl_->failoverStreamFront.process.reset();
        impl_->failoverRestFronts.clear();
        impl_->standin.reset();
        impl_->provider.reset();
        impl_->services.reset();
        impl_->clips.reset();
        impl_->failover.reset();
        impl_->thumbnails.reset();
        impl_->videoTags.reset();
        impl_->panels.reset();
        impl_->recordings.reset();
        impl_->ranges.reset();
        impl_->events.reset();
        impl_->serverMacros.reset();
        impl_->persons.reset();
        impl_->search.reset();
        impl_->pos.reset();
        impl_->macros.reset();
        impl_->profiles.reset();
        impl_->calendar.reset();
        impl_->devices.reset();
        impl_->link.reset();
        impl_->viewerMacros.reset();
        impl_->recorder.reset();
        impl_->privacyMasks.reset();
        impl_->userServer.reset();
        impl_.reset();
    }
    if (!folder_.empty()) {
        crypto::setKeyFilePath("");
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
        folder_.clear();
    }
    commandPort_ = 0;
    recorderCommandPort_ = 0;
    recorderStreamPort_ = 0;
    httpsPort_ = 0;
}

}  // namespace vexor::demo
