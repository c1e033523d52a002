// The demonstration site (VexorDemoSite) on its own, in a network namespace of the test's own (its logins
// take the fixed ports 10000 and 10001): clients of the test's own, trusting the site's authority through
// SSL_CERT_FILE and using the key file its VexorClient.ini names, log in as its three users and receive
// their texts; the recording server streams each camera's pictures live, serves its recordings by time
// with the burnt-in clock of the moment asked for, reports the door alarm every 20 s, moves the dome's
// window, and obeys its control channel; what clients write is stored, logged and pushed back.
#include "client/app/ctrl_main_object_events.h"
#include "client/config/controllers/config_ctrl_registry.h"
#include "client/config/controllers/map_item_config_ctrl.h"
#include "client/maps/ini/layout_config_set.h"
#include "client/maps/maps_resources.h"
#include "client/maps/scene/graphics_map_view.h"
#include "client/views/config/abstract_base_model.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "common/base/ini/ini_file.h"
#include "common/base/streams/memory_stream.h"
#include "common/http/auth/http_default_authenticator.h"
#include "common/http/client/http_curl_client.h"
#include "common/link_records/messages/server_message_handler.h"
#include "common/link_records/status/status_list.h"
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/decoders/jpeg_codec.h"
#include "common/media/frames/video_data_stream.h"
#include "common/model/analytics/statistics/process_statistics.h"
#include "common/model/devices/camera_brands.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/discovery/device_description.h"
#include "common/model/functions/peer_text_cipher.h"
#include "common/network/client/nv_message_client.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/network/payload/payload_login_records.h"
#include "common/server_link/clips/event_clip_parts.h"
#include "common/server_link/server/event_clip_client.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/server_link/server/kova_server_posts.h"
#include "common/server_link/server/server_ptr_message_handler.h"
#include "common/server_link/userserver/user_server_connection.h"
#include "common/system/crypto/crypto_keys.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/common/child_program.h"
#include "tests/common/post_recorder.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"
#include "tests/media/media_test_streams.h"
#include "tests/peers/demo_site/demo_site_clock.h"
#include "tests/peers/demo_site_process.h"
#include "tests/peers/netns_runner.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;
using vexor::test::DemoSiteProcess;
using vexor::test::ScopedEnv;
using vms_common::kova_core_client::TCtrlUserServerConnection;
using vms_common::kova_core_client::UserTextSlot;
using vms_common::network::NVMessageClient;
using vms_common::network::TNVPacket;

constexpr int kSiteTestWidth = 640;
constexpr int kSiteTestHeight = 360;
constexpr int kSiteTestClockRows = 32;
constexpr int64_t kSiteTestFramesPerSecond = 25;
constexpr uint64_t kSiteTestServerId = 7300;

// The key file the client's VexorClient.ini in the site's folder names.
std::string siteTestKeyFile(const std::string& folder)
{
    kova::TIniFile ini(nullptr, false);
    ini.setText(vexor::test::readFile(folder + "/client/vexor/vexorclient/settings/VexorClient.ini"));
    return ini.readString("KeyFile", "Value", "");
}

// Waits for a condition set by other threads.
class SiteTestEvents {
public:
    void note(const std::function<void()>& change)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            change();
        }
        changed_.notify_all();
    }
    bool wait(const std::function<bool()>& done, std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, timeout, done);
    }
    template <typename T>
    T read(const std::function<T()>& take)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return take();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
};

std::optional<vms_common::network::AuthenticationResponse>
siteTestLogin(const std::string& user, const std::string& password, uint16_t port = 10000)
{
    return vms_common::network::DefaultAuthenticator(user, password, "", 2, "https", port).authenticate("127.0.0.1");
}

// A user-server link of the test, authorized as the login's user: the texts it received, once "user data
// complete" came.
nlohmann::json siteTestUserTexts(uint16_t port, const vms_common::network::AuthenticationResponse& login)
{
    SiteTestEvents events;
    bool applied = false;
    TCtrlUserServerConnection link;
    link.connection().setReconnectPause(50);
    link.onUserApplied = [&] { events.note([&] { applied = true; }); };
    link.connection().setHost("127.0.0.1", "");
    link.connection().setPort(port);
    link.init(nullptr);
    vms_common::network::AuthorizationRequest request;
    request.userId = login.userId;
    request.username = login.username;
    request.connectionType = 2;
    request.description = "UserServerClient";
    const bool authorized = link.authorize("127.0.0.1", port, request);
    const bool complete = events.wait([&] { return applied; }, 60s);
    const auto rights = link.userRights();
    nlohmann::json report = {{"authorized", authorized},
                             {"complete", complete},
                             {"serverList", link.userText(UserTextSlot::ServerList)},
                             {"layouts", link.userText(UserTextSlot::Layouts)},
                             {"deviceGroups", link.userText(UserTextSlot::DeviceSequence)},
                             {"operator", link.userText(UserTextSlot::ViewerText)},
                             {"rightsGiven", !link.userText(UserTextSlot::Rights).empty()},
                             {"rightsInClear", link.userText(UserTextSlot::Rights).find("[Live]") != std::string::npos},
                             {"live", rights.live},
                             {"setup", rights.setup},
                             {"serverManagement", rights.serverManagement},
                             {"viewerManagement", rights.viewerManagement}};
    link.stop();
    return report;
}

TNVPacket siteTestParse(const std::string& bytes)
{
    vms_common::network::NVStreamHandle stream = vms_common::network::makeOwnedNVStream();
    stream->write(bytes.data(), static_cast<int>(bytes.size()));
    TNVPacket parsed{vms_common::network::NVStreamHandle()};
    parsed.setStream(std::move(stream));
    return parsed;
}

void siteTestAddInt(TNVPacket& packet, uint32_t id, int32_t value)
{
    packet.addField(id, &value, 4, vms_common::network::NVKind::Field);
}

void siteTestAddDouble(TNVPacket& packet, uint32_t id, double value)
{
    packet.addField(id, &value, 8, vms_common::network::NVKind::Field);
}

int32_t siteTestInt(const TNVPacket& packet, uint32_t id)
{
    int32_t value = 0;
    packet.getValue(id, value);
    return value;
}

// The events search (0x400300D4) of a "getevents" XML, its text counted as a recording server reads it.
TNVPacket siteTestEventSearch(const std::string& xml)
{
    TNVPacket search(0x400300D4);
    std::string counted(4, '\0');
    const auto length = static_cast<uint32_t>(xml.size());
    std::memcpy(&counted[0], &length, 4);
    counted += xml;
    search.addField(0x40110014, counted.data(), static_cast<int32_t>(counted.size()),
                    vms_common::network::NVKind::Field);
    return search;
}

std::optional<double> siteTestDouble(const TNVPacket& packet, uint32_t id)
{
    const vms_common::network::NVItem* item = packet.findItem(id);
    if (item == nullptr || item->size != 8) {
        return std::nullopt;
    }
    double value = 0;
    std::memcpy(&value, item->data, 8);
    return value;
}

int64_t siteTestFrameOf(double dayCount)
{
    return static_cast<int64_t>(std::llround(vexor::demo::demoFrameOfDayCount(dayCount)));
}

// 0x400300D2 for the cameras, each at the picture's size, as the client sends it.
TNVPacket siteTestLiveList(const std::vector<int32_t>& cameras)
{
    TNVPacket packet(0x400300D2);
    siteTestAddInt(packet, 0x00110005, static_cast<int32_t>(cameras.size()));
    for (int32_t camera : cameras) {
        for (int32_t value : {camera, 1, kSiteTestWidth, kSiteTestHeight}) {
            siteTestAddInt(packet, 0x40110005, value);
        }
    }
    const uint8_t flag = 0;
    packet.addField(0x40110002, &flag, 1, vms_common::network::NVKind::Field);
    for (int32_t value : {2, 0, -1}) {
        siteTestAddInt(packet, 0x40110005, value);
    }
    packet.addField(0x40110002, &flag, 1, vms_common::network::NVKind::Field);
    return packet;
}

// One recorded picture asked for (0x4003011C), as the request service writes it.
TNVPacket siteTestPictureRequest(int32_t location, int64_t number, int32_t camera, double dayCount, int32_t kind = 1)
{
    std::string record(40, '\0');
    const int32_t marker = 1;
    const int32_t viewer = 11;
    const int32_t group = 3;
    std::memcpy(&record[0], &marker, 4);
    std::memcpy(&record[4], &location, 4);
    std::memcpy(&record[8], &number, 8);
    std::memcpy(&record[16], &camera, 4);
    std::memcpy(&record[20], &dayCount, 8);
    std::memcpy(&record[28], &kind, 4);
    std::memcpy(&record[32], &viewer, 4);
    std::memcpy(&record[36], &group, 4);
    record += std::string("\0\0\0\0\0", 5);
    TNVPacket packet(0x4003011C);
    packet.addField(0x4003011C, record.data(), static_cast<int32_t>(record.size()), vms_common::network::NVKind::Field);
    return packet;
}

// A decoded picture of a picture message: its camera, the time its frame carries and its RGB rows.
struct SiteTestPicture {
    int32_t camera = 0;
    double time = 0;
    int frameType = -1;
    bool keyFrame = false;
    std::vector<uint8_t> rgb;
};

std::optional<std::vector<uint8_t>> siteTestDecode(const uint8_t* jpeg, size_t size)
{
    vms_common::graphics::JpegDecoder decoder;
    std::vector<uint8_t> rgb(static_cast<size_t>(kSiteTestWidth) * kSiteTestHeight * 3);
    uint8_t* planes[3] = {rgb.data(), nullptr, nullptr};
    const int strides[3] = {kSiteTestWidth * 3, 0, 0};
    if (!decoder.decodeTo(jpeg, size, planes, kSiteTestWidth, kSiteTestHeight, strides, vms_common::graphics::RGB24)) {
        return std::nullopt;
    }
    return rgb;
}

std::optional<SiteTestPicture> siteTestPictureOf(const TNVPacket& packet)
{
    const vms_common::network::NVItem* frame = packet.findItem(0x40010046);
    if (frame == nullptr || frame->size <= 12) {
        return std::nullopt;
    }
    vms_common::graphics::TVideoDataStream stream;
    stream.assignRaw(frame->data, static_cast<uint64_t>(frame->size));
    SiteTestPicture picture;
    picture.camera = siteTestInt(packet, 0x110003);
    picture.time = stream.timestamp();
    picture.frameType = stream.frameType();
    picture.keyFrame = stream.isKeyFrame();
    std::optional<std::vector<uint8_t>> rgb =
        siteTestDecode(reinterpret_cast<const uint8_t*>(stream.memory()), stream.size());
    if (!rgb) {
        return std::nullopt;
    }
    picture.rgb = std::move(*rgb);
    return picture;
}

// The burnt-in clock of a decoded picture, read as the road tests read it from the screen.
std::optional<int64_t> siteTestClock(const SiteTestPicture& picture)
{
    return vexor::demo::readDemoClock(picture.rgb.data(), kSiteTestWidth * 3, kSiteTestWidth, kSiteTestHeight,
                                      vexor::demo::DemoClockPicture{}, vexor::demo::demoFrameNow());
}

// The pictures of a camera's clip (concatenated JPEGs), decoded.
std::vector<std::vector<uint8_t>> siteTestClip(const std::string& file)
{
    const std::string bytes = vexor::test::readFile(file);
    std::vector<std::vector<uint8_t>> pictures;
    size_t begin = 0;
    for (size_t at = 0; at + 1 < bytes.size(); ++at) {
        if (static_cast<uint8_t>(bytes[at]) == 0xFF && static_cast<uint8_t>(bytes[at + 1]) == 0xD9) {
            if (auto rgb = siteTestDecode(reinterpret_cast<const uint8_t*>(bytes.data()) + begin, at + 2 - begin)) {
                pictures.push_back(std::move(*rgb));
            }
            begin = at + 2;
            ++at;
        }
    }
    return pictures;
}

// Mean absolute difference of two pictures below the clock band.
double siteTestBelowClock(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    const size_t from = static_cast<size_t>(kSiteTestWidth) * kSiteTestClockRows * 3;
    if (a.size() != b.size() || a.size() <= from) {
        return 1e9;
    }
    double sum = 0;
    for (size_t i = from; i < a.size(); ++i) {
        sum += std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i]));
    }
    return sum / static_cast<double>(a.size() - from);
}

// A client's link to one of the site's servers, logged in as a user: every packet of its connections kept
// in arrival order.
class SiteTestLink {
public:
    SiteTestLink(const std::string& host, uint16_t commandPort, uint16_t streamPort, const std::string& user,
                 const std::string& password, const std::string& userId, const std::string& description = std::string(),
                 int32_t steps = NVMessageClient::Authentication | NVMessageClient::Authorization)
        : client_(streamPort != 0)
    {
        client_.setReconnectPause(50);
        client_.setHost(host, host);
        client_.setPort(commandPort);
        if (streamPort != 0) {
            client_.setStreamPort(streamPort);
        }
        client_.setCredentials(user, crypto::hashPassword(password));
        vms_common::network::AuthorizationRequest authorization;
        authorization.userId = userId;
        authorization.username = user;
        authorization.connectionType = 2;
        authorization.description = description;
        client_.setAuthorizationRequest(authorization);
        client_.setLoginSteps(steps);
        client_.connectionStateHandler = [this](bool up) {
            events_.note([&] {
                up_ = up;
                ups_ += up ? 1 : 0;
                downs_ += up ? 0 : 1;
            });
        };
        client_.streamConnectionStateHandler = [this](bool up) { events_.note([&] { streamUp_ = up; }); };
        client_.authorizationHandler = [this](const vms_common::network::AuthorizationResponse& response) {
            events_.note([&] { authorizations_.push_back(response); });
        };
        client_.packetHandler = [this](TNVPacket* packet) { keep(packet, command_); };
        client_.streamPacketHandler = [this](TNVPacket* packet) { keep(packet, stream_); };
        loggedIn_ = client_.connect(NVMessageClient::LoggedIn, 30000);
        if (streamPort != 0) {
            events_.wait([this] { return streamUp_; }, 30s);
        }
    }
    ~SiteTestLink() { client_.stop(); }

    bool loggedIn() const { return loggedIn_; }
    void send(TNVPacket packet) { client_.send(packet); }
    // The next packet of the connection after the cursor that matches, waiting for it; the cursor moves past it.
    std::optional<TNVPacket> next(bool stream, size_t& cursor, const std::function<bool(const TNVPacket&)>& match,
                                  std::chrono::milliseconds timeout)
    {
        std::optional<TNVPacket> found;
        events_.wait(
            [&] {
                const std::vector<std::string>& packets = stream ? stream_ : command_;
                for (; cursor < packets.size(); ++cursor) {
                    TNVPacket packet = siteTestParse(packets[cursor]);
                    if (match(packet)) {
                        found = std::move(packet);
                        ++cursor;
                        return true;
                    }
                }
                return false;
            },
            timeout);
        return found;
    }
    size_t count(bool stream)
    {
        return events_.read<size_t>([&] { return stream ? stream_.size() : command_.size(); });
    }
    // Waits until the command connection went down (true) or came up again (false) that many times.
    bool waitForDowns(int downs, std::chrono::milliseconds timeout)
    {
        return events_.wait([&] { return downs_ >= downs; }, timeout);
    }
    bool waitForUps(int ups, std::chrono::milliseconds timeout)
    {
        return events_.wait([&] { return ups_ >= ups && up_; }, timeout);
    }
    bool waitForStream(std::chrono::milliseconds timeout)
    {
        return events_.wait([&] { return streamUp_; }, timeout);
    }
    std::vector<vms_common::network::AuthorizationResponse> authorizations()
    {
        return events_.read<std::vector<vms_common::network::AuthorizationResponse>>([&] { return authorizations_; });
    }
    bool waitForAuthorizations(size_t count, std::chrono::milliseconds timeout)
    {
        return events_.wait([&] { return authorizations_.size() >= count; }, timeout);
    }

private:
    void keep(TNVPacket* packet, std::vector<std::string>& into)
    {
        if (packet == nullptr) {
            return;
        }
        std::string bytes(packet->stream()->memory(), packet->stream()->size());
        events_.note([&] { into.push_back(std::move(bytes)); });
    }

    SiteTestEvents events_;
    std::vector<std::string> command_;  // guarded by the events' lock, as are the members below
    std::vector<std::string> stream_;
    std::vector<vms_common::network::AuthorizationResponse> authorizations_;
    bool up_ = false;
    bool streamUp_ = false;
    int ups_ = 0;
    int downs_ = 0;
    bool loggedIn_ = false;
    NVMessageClient client_;
};

bool siteTestIsPicture(const TNVPacket& packet, uint32_t command, int32_t camera)
{
    return packet.commandId() == command && (camera == 0 || siteTestInt(packet, 0x110003) == camera);
}

// Counts the live pictures the session hands on, by camera, for the server they came from.
class SiteTestImages : public vms_common::kova_core_client::IServerIdMessageHandler {
public:
    void handleImage(uint64_t serverId, const TNVPacket& picture, int kind) override
    {
        int32_t camera = 0;
        picture.getValue(0x110003, camera);
        events.note([&] {
            if (kind == 1 && picture.commandId() == 0x400D012D) {
                ++live;
                lastServer = serverId;
                lastCamera = camera;
            }
        });
    }
    void handlePtzPosition(uint64_t, int, const vms_common::kova_core_client::PtzPosition*) override {}
    void handleDeviceSettings(uint64_t, int, vms_common::kova_core::TDeviceSettings*) override {}
    void handleProcessSettings(uint64_t, int, vms_common::kova_core::TProcessSettings*) override {}
    void handleServerConnectionReady(uint64_t) override {}
    void handleServerConnectionChange(uint64_t, bool) override {}
    void handleVideoTag(uint64_t, vms_common::kova_storage::VideoTag&, int) override {}
    void handleVideoTagProgress(uint64_t, int) override {}
    void handleVideoTagReleased(uint64_t, uint64_t) override {}

    SiteTestEvents events;
    int live = 0;  // guarded by the events' lock, as are the two below
    uint64_t lastServer = 0;
    int32_t lastCamera = 0;
};

// The map icons of a layouts text as the map scene draws them: the items of the map mapUid, made from the
// map item controller's rows over a plain picture of 1200 x 600 in a view of that size, and the colour of
// the grabbed view at each item's middle, by the item's "DeviceId".
std::map<int, QColor> siteTestMapIconColours(const std::string& layoutsText, const std::string& mapUid,
                                             const QColor& background)
{
    constexpr int kWidth = 1200;
    constexpr int kHeight = 600;
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    std::unique_ptr<QApplication> app;
    if (QCoreApplication::instance() == nullptr) {
        app = std::make_unique<QApplication>(argc, argv);
    }
    maps::ensureResources();
    vms_common::config::LayoutConfigSet set;
    set.readIni(layoutsText);
    auto& items = dynamic_cast<QMapItemConfigCtrl&>(*ConfigCtrlRegistry::instance().controller(11));
    items.setMapItems(set);
    std::map<int, QColor> colours;
    {
        GraphicsMapView view;
        view.setFrameShape(QFrame::NoFrame);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.resize(kWidth, kHeight);
        view.show();
        QImage plain(kWidth, kHeight, QImage::Format_RGB32);
        plain.fill(background);
        view.setBackgroundImage(plain);
        AbstractBaseModel* model = items.configModel();
        std::map<int, QPointF> middles;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            if (columnData(index, std::string("ParentUid")).toString().toStdString() != mapUid) {
                continue;
            }
            view.addItem(index, false);
            const QPolygonF points = polygonFromText(columnData(index, std::string("Points")).toString());
            const QPointF middle = points.boundingRect().center();
            middles[columnData(index, std::string("DeviceId")).toInt()] =
                QPointF(middle.x() * kWidth, middle.y() * kHeight);
        }
        QApplication::processEvents();
        const QImage shown = view.viewport()->grab().toImage();
        const double ratio = shown.devicePixelRatio();
        for (const auto& [device, middle] : middles) {
            const QPoint at = view.mapFromScene(middle);
            colours[device] = shown.pixelColor(static_cast<int>(std::lround(at.x() * ratio)),
                                               static_cast<int>(std::lround(at.y() * ratio)));
        }
    }
    ConfigCtrlRegistry::instance().clear(11);
    return colours;
}

class DemoSite_peer_netns_slow : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* program : {"/usr/bin/python3", "openssl", "socat", "ffmpeg"}) {
            VEXOR_REQUIRE_PROGRAM(found, program);
        }
    }

    // Runs the body against a fresh site in a network namespace; the body's report, or why it did not run.
    nlohmann::json run(const std::function<nlohmann::json(DemoSiteProcess&)>& body,
                       const std::vector<std::string>& arguments = {})
    {
        const auto result = vexor::test::runInNetworkNamespace(
            [&]() -> std::string {
                DemoSiteProcess site(arguments);
                if (!site.ok()) {
                    return nlohmann::json{{"error", "the site did not start: " + site.output()}}.dump();
                }
                const std::string keyFile = siteTestKeyFile(site.folder());
                struct stat keyStat {};
                const bool privateKeys = ::stat(keyFile.c_str(), &keyStat) == 0 && (keyStat.st_mode & 0777) == 0600;
                crypto::setKeyFilePath(keyFile);
                ScopedEnv trust("SSL_CERT_FILE", site.authorityFile().c_str());
                ScopedEnv plain("VEXOR_DISABLE_TLS", nullptr);
                nlohmann::json report = body(site);
                report["privateKeys"] = privateKeys;
                report["keyFileInFolder"] = keyFile.rfind(site.folder() + "/", 0) == 0;
                crypto::setKeyFilePath("");
                report["siteEnd"] = site.stop();
                struct stat gone {};
                report["folderGone"] = ::stat(site.folder().c_str(), &gone) != 0;
                return report.dump();
            },
            300s);
        if (!result.made) {
            return nlohmann::json{{result.bodyFailed ? "error" : "namespace", result.text}};
        }
        const nlohmann::json report = nlohmann::json::parse(result.text, nullptr, false);
        return report.is_discarded() ? nlohmann::json{{"error", result.text}} : report;
    }
};

#define SITE_TEST_REQUIRE(report)                                                                                      \
    if ((report).contains("namespace")) {                                                                              \
        vexor::test::NamespaceRun failed;                                                                              \
        failed.text = (report)["namespace"];                                                                           \
        VEXOR_REQUIRE_NAMESPACE(failed);                                                                               \
    }                                                                                                                  \
    ASSERT_FALSE((report).contains("error")) << (report).dump()

// The password login accepts the three users with their own passwords only; each user-server link then
// receives the server list naming the recording server and the failover server, the five layouts ("demo" a sixth), the rights enciphered with the
// site set (the administrator's with the setup mode), the device groups and "user data complete".
TEST_F(DemoSite_peer_netns_slow, LogsInTheThreeUsersAndPushesTheirTexts)
{
    const nlohmann::json report = run([](DemoSiteProcess& site) {
        nlohmann::json result;
        for (const auto& [user, password] : std::vector<std::pair<std::string, std::string>>{
                 {"demo", "demo"}, {"demo-admin", "demo-admin"}, {"guard", "guard"}}) {
            const auto login = siteTestLogin(user, password);
            nlohmann::json entry{{"accepted", login && login->success}};
            if (login && login->success) {
                entry["userId"] = login->userId;
                entry["username"] = login->username;
                entry["isAdmin"] = login->isAdmin;
                entry["firstLogin"] = login->firstLogin;
                entry["texts"] = siteTestUserTexts(site.commandPort(), *login);
            }
            result[user] = entry;
        }
        for (const auto& [name, user, password] :
             std::vector<std::tuple<std::string, std::string, std::string>>{{"wrongPassword", "demo", "Demo"},
                                                                            {"emptyPassword", "demo", ""},
                                                                            {"otherUser", "admin", "demo"},
                                                                            {"anothersPassword", "guard", "demo"}}) {
            result[name] = siteTestLogin(user, password).has_value();
        }
        result["port"] = site.commandPort();
        {
            kova::TIniFile options(nullptr, false);
            options.setText(
                vexor::test::readFile(site.folder() + "/client/vexor/vexorclient/settings/VexorClient.ini"));
            result["audioPanelsOffered"] = options.readString("EnableAudioPanel", "Value", "");
        }
        result["recorderPort"] = site.recorderCommandPort();
        result["recorderStreamPort"] = site.recorderStreamPort();
        return result;
    });
    SITE_TEST_REQUIRE(report);
    EXPECT_TRUE(report["privateKeys"].get<bool>());
    EXPECT_TRUE(report["keyFileInFolder"].get<bool>()) << "the client's settings name the site's own key file";
    EXPECT_EQ(report.value("audioPanelsOffered", std::string()), "1") << "the layout manager offers the audio panels";
    EXPECT_EQ(report["siteEnd"], 0);
    EXPECT_TRUE(report["folderGone"].get<bool>());
    for (const char* refused : {"wrongPassword", "emptyPassword", "otherUser", "anothersPassword"}) {
        EXPECT_FALSE(report[refused].get<bool>()) << refused;
    }
    const struct {
        const char* user;
        bool admin;
        bool firstLogin;
    } users[] = {{"demo", false, false}, {"demo-admin", true, false}, {"guard", false, true}};
    for (const auto& user : users) {
        SCOPED_TRACE(user.user);
        const nlohmann::json& entry = report[user.user];
        ASSERT_TRUE(entry["accepted"].get<bool>()) << report.dump();
        EXPECT_EQ(entry["username"], user.user);
        EXPECT_EQ(entry["isAdmin"], user.admin);
        EXPECT_EQ(entry["firstLogin"], user.firstLogin);
        const nlohmann::json& texts = entry["texts"];
        ASSERT_TRUE(texts["complete"].get<bool>()) << "user data complete (0x4011010A) " << entry.dump();
        EXPECT_EQ(texts["operator"], user.user) << "the operator's name of the audit lines";

        kova::TIniFile servers(nullptr, false);
        servers.setText(texts["serverList"].get<std::string>());
        EXPECT_EQ(servers.getSections(), (std::vector<std::string>{"127.0.0.1", "127.0.0.2"}))
            << "the recording server on a host of its own, the failover server's on the user server's";
        EXPECT_EQ(servers.readInteger("127.0.0.2", "CommandPort", 0), report["recorderPort"].get<int>());
        EXPECT_EQ(servers.readInteger("127.0.0.2", "CommandPort", 0), report["port"].get<int>())
            << "the command port of the user server, which a client gives every recording server";
        EXPECT_EQ(servers.readInteger("127.0.0.2", "StreamPort", 0), report["recorderStreamPort"].get<int>());
        EXPECT_EQ(servers.readString("127.0.0.2", "id", ""), "7300");
        EXPECT_EQ(servers.readString("127.0.0.1", "id", ""), "7301");
        EXPECT_EQ(servers.readString("127.0.0.1", "Description", ""), "Failover server");
        EXPECT_EQ(servers.readInteger("127.0.0.1", "CommandPort", 0), report["port"].get<int>());

        kova::TIniFile layouts(nullptr, false);
        layouts.setText(texts["layouts"].get<std::string>());
        std::vector<std::string> sections = layouts.getSections();
        std::sort(sections.begin(), sections.end());
        // The operator "demo" has the panel kinds' layout too.
        std::vector<std::string> expected{
            "Demo 16", "Demo 2x2", "Demo map", "Demo timeline", "Demo wall", "Demo yard audio", "Demo yard street map"};
        if (std::string(user.user) == "demo") {
            expected.insert(expected.begin() + 3, "Demo panels");
        }
        ASSERT_EQ(sections, expected);
        EXPECT_EQ(texts["layouts"].get<std::string>().rfind("[Demo 2x2]\n", 0), 0u) << "the first of the text";
        EXPECT_EQ(layouts.readInteger("Demo 2x2", "PanelCount", 0), 4);
        std::vector<std::pair<int, int>> corners;
        for (int n = 1; n <= 4; ++n) {
            const std::string key = "Panel." + std::to_string(n) + ".";
            EXPECT_EQ(layouts.readInteger("Demo 2x2", key + "Type", 0), 1) << "a live panel";
            EXPECT_EQ(layouts.readInteger("Demo 2x2", key + "DeviceId", 0), n);
            EXPECT_EQ(layouts.readString("Demo 2x2", key + "ServerId", ""), "7300");
            EXPECT_EQ(layouts.readInteger("Demo 2x2", key + "FitToWindow", 0), 2) << "stretched over the panel";
            corners.emplace_back(layouts.readInteger("Demo 2x2", key + "Left", -1),
                                 layouts.readInteger("Demo 2x2", key + "Top", -1));
        }
        EXPECT_EQ(corners, (std::vector<std::pair<int, int>>{{0, 0}, {640, 0}, {0, 491}, {640, 491}}));
        // The timeline layout: recorded video of the chosen event's camera, the event list and the timeline.
        EXPECT_EQ(layouts.readInteger("Demo timeline", "PanelCount", 0), 3);
        EXPECT_EQ(layouts.readInteger("Demo timeline", "Panel.1.Type", 0), 6) << "event playback";
        EXPECT_EQ(layouts.readInteger("Demo timeline", "Panel.2.Type", 0), 3);
        EXPECT_EQ(layouts.readInteger("Demo timeline", "Panel.3.Type", 0), 28);
        // An event list without enabled event types shows none: the site's own types are enabled, and the
        // client's own of a lost and restored recording server.
        EXPECT_EQ(layouts.readString("Demo timeline", "Panel.2.EnabledEvents", ""),
                  "CamAlarmInputHigh,CamAlarmInputLow,Motion,LicensePlateFound,POS.FillingStarted,"
                  "ServerConnectionLost,ServerConnectionRestored");
        // The map: one map panel whose map holds the four cameras, each at its own place.
        EXPECT_EQ(layouts.readInteger("Demo map", "PanelCount", 0), 4);
        EXPECT_EQ(layouts.readInteger("Demo map", "Panel.1.Type", 0), 11);
        EXPECT_EQ(layouts.readString("Demo map", "Panel.1.Map.1.File", ""), "demo-floor-plan.jpg");
        EXPECT_EQ(layouts.readInteger("Demo map", "Panel.1.Map.1.IconCount", 0), 4);
        for (int n = 1; n <= 4; ++n) {
            EXPECT_EQ(layouts.readInteger("Demo map", "Panel.1.Map.1.Icon." + std::to_string(n) + ".DeviceId", 0), n);
        }
        // Drawn by the map scene, each of the four icons shows at its place over the picture (an icon the
        // scene draws fully transparent leaves the picture's colour there).
        const QColor plain(0x20, 0x30, 0xA0);
        const std::map<int, QColor> icons =
            siteTestMapIconColours(texts["layouts"].get<std::string>(), "demo-floor-plan", plain);
        ASSERT_EQ(icons.size(), 4u);
        for (const auto& [device, colour] : icons) {
            const int away = std::abs(colour.red() - plain.red()) + std::abs(colour.green() - plain.green()) +
                             std::abs(colour.blue() - plain.blue());
            EXPECT_GT(away, 90) << "camera " << device << "'s icon is not seen: " << colour.name().toStdString();
        }
        // Beside the map, the dome live and the live PTZ controls under it, in a column no narrower than the
        // controls' strip (655 pixels) on a 1920 pixels wide screen, side by side with the map, none overlapping.
        EXPECT_EQ(layouts.readInteger("Demo map", "Panel.2.Type", 0), 1);
        EXPECT_EQ(layouts.readInteger("Demo map", "Panel.2.DeviceId", 0), 3);
        EXPECT_EQ(layouts.readString("Demo map", "Panel.2.ServerId", ""), "7300");
        EXPECT_EQ(layouts.readInteger("Demo map", "Panel.3.Type", 0), 7);
        const auto box = [&](int n, const char* side) {
            return layouts.readInteger("Demo map", "Panel." + std::to_string(n) + "." + side, -1);
        };
        EXPECT_EQ(box(1, "Left") + box(1, "Width"), box(2, "Left")) << "the dome right of the map";
        EXPECT_EQ(box(2, "Left"), box(3, "Left"));
        EXPECT_EQ(box(2, "Top") + box(2, "Height"), box(3, "Top")) << "the controls under the dome";
        EXPECT_EQ(box(2, "Left") + box(2, "Width"), 1920);
        EXPECT_GE(box(3, "Width") * (1920 - 50) / 1920, 655) << "the strip whole beside the live menu";
        EXPECT_GE(box(3, "Height"), 115);
        EXPECT_LE(box(3, "Top") + box(3, "Height"), 1080 - 42);
        // Below the controls to the layout's foot, the target panel that shows a camera chosen on the map.
        EXPECT_EQ(layouts.readInteger("Demo map", "Panel.4.Type", 0), 4);
        EXPECT_EQ(box(4, "Left"), box(3, "Left"));
        EXPECT_EQ(box(3, "Top") + box(3, "Height"), box(4, "Top"));
        EXPECT_EQ(box(4, "Top") + box(4, "Height"), 1080 - 42) << "no empty band below it";
        EXPECT_EQ(layouts.readInteger("Demo 16", "PanelCount", 0), 16);
        EXPECT_EQ(layouts.readInteger("Demo 16", "Panel.16.DeviceId", 0), 4);
        // The wall: the event looked at plays, the event list beside it, and below them one chain of four
        // event-history panels that take camera 1's motion.
        // The audio panels of the door camera, live and recorded, beside its video; the street map and a camera.
        EXPECT_EQ(layouts.readInteger("Demo yard audio", "PanelCount", 0), 3);
        for (const auto& [key, type] : {std::pair{"Panel.1.", 1}, {"Panel.2.", 21}, {"Panel.3.", 22}}) {
            EXPECT_EQ(layouts.readInteger("Demo yard audio", std::string(key) + "Type", 0), type) << key;
            EXPECT_EQ(layouts.readInteger("Demo yard audio", std::string(key) + "DeviceId", 0), 2) << key;
            EXPECT_EQ(layouts.readString("Demo yard audio", std::string(key) + "ServerId", ""), "7300") << key;
        }
        EXPECT_EQ(layouts.readInteger("Demo yard street map", "Panel.1.Type", 0), 31);
        EXPECT_NEAR(layouts.readFloat("Demo yard street map", "Panel.1.centerLatitude", 0), 52.09, 0.01);
        EXPECT_NEAR(layouts.readFloat("Demo yard street map", "Panel.1.centerLongitude", 0), 5.12, 0.01);
        EXPECT_EQ(layouts.readInteger("Demo yard street map", "Panel.1.zoomlevel", 0), 18);
        EXPECT_EQ(layouts.readInteger("Demo yard street map", "Panel.2.Type", 0), 1);
        EXPECT_EQ(layouts.readInteger("Demo wall", "PanelCount", 0), 6);
        EXPECT_EQ(layouts.readInteger("Demo wall", "Panel.1.Type", 0), 6);
        EXPECT_EQ(layouts.readInteger("Demo wall", "Panel.2.Type", 0), 3);
        for (int n = 1; n <= 4; ++n) {
            const std::string key = "Panel." + std::to_string(n + 2) + ".";
            EXPECT_EQ(layouts.readInteger("Demo wall", key + "Type", 0), 18);
            EXPECT_EQ(layouts.readInteger("Demo wall", key + "EventHistoryId", 0), n);
            EXPECT_EQ(layouts.readInteger("Demo wall", key + "EventHistoryLinkId", -1), n - 1);
            EXPECT_EQ(layouts.readString("Demo wall", key + "EventHistoryServerIds", ""), "7300");
            EXPECT_EQ(layouts.readString("Demo wall", key + "EventHistoryDeviceIds", ""), "1");
            EXPECT_EQ(layouts.readString("Demo wall", key + "EventHistoryEnabledEvents", ""), "Motion");
        }

        kova::TIniFile groups(nullptr, false);
        groups.setText(texts["deviceGroups"].get<std::string>());
        std::vector<std::string> groupNames = groups.getSections();
        std::sort(groupNames.begin(), groupNames.end());
        EXPECT_EQ(groupNames, (std::vector<std::string>{"Demo tour", "Entrance"}));
        EXPECT_EQ(groups.readInteger("Demo tour", "count", 0), 4);

        EXPECT_TRUE(texts["rightsGiven"].get<bool>());
        EXPECT_FALSE(texts["rightsInClear"].get<bool>()) << "enciphered with the site set";
        EXPECT_TRUE(texts["live"].get<bool>());
        EXPECT_EQ(texts["setup"], user.admin);
        EXPECT_EQ(texts["serverManagement"], user.admin);
        EXPECT_EQ(texts["viewerManagement"], user.admin);
    }
}

// The guard's account asks for a new password at its first login; the client sends it to the user
// management (PATCH .../users/<id>/password, as the login window does): from then on the new password logs
// in without the first-login flag, the old one no longer does, and the recording server takes the new one
// too. The site's log names the write without the password.
TEST_F(DemoSite_peer_netns_slow, TheGuardsNewPasswordReplacesTheFirstLoginOne)
{
    const nlohmann::json report = run([](DemoSiteProcess& site) {
        nlohmann::json result;
        const auto first = siteTestLogin("guard", "guard");
        result["firstLogin"] = first && first->success && first->firstLogin;
        // The change as the client's REST client sends it, over HTTPS with the site's authority.
        const std::string script =
            "import json, ssl, sys, urllib.request\n"
            "context = ssl.create_default_context(cafile=sys.argv[1])\n"
            "request = urllib.request.Request('https://127.0.0.1:10000/usermanagement/v1/users/uid-guard/password',\n"
            "    data=json.dumps({'password': 'Night-Sh1ft'}).encode(), method='PATCH',\n"
            "    headers={'Content-Type': 'application/json'})\n"
            "print(urllib.request.urlopen(request, context=context).status)\n";
        vexor::test::ChildProgram patch("/usr/bin/python3", {"python3", "-c", script, site.authorityFile()},
                                        std::vector<std::string>());
        const vexor::test::ChildEnd end = patch.wait(60s);
        result["patched"] = end.ended && end.exitCode == 0 && patch.output().find("200") != std::string::npos;
        result["patchOutput"] = patch.output();
        const auto old = siteTestLogin("guard", "guard");
        result["oldPasswordAccepted"] = old.has_value() && old->success;
        const auto fresh = siteTestLogin("guard", "Night-Sh1ft");
        result["newPasswordAccepted"] = fresh && fresh->success;
        result["firstLoginAfter"] = fresh && fresh->firstLogin;
        SiteTestLink recorder(site.recorderHost(), site.recorderCommandPort(), 0, "guard", "Night-Sh1ft", "uid-guard");
        result["recorderAccepted"] = recorder.loggedIn();
        SiteTestLink stale(site.recorderHost(), site.recorderCommandPort(), 0, "guard", "guard", "uid-guard");
        result["recorderStaleAccepted"] = stale.loggedIn();
        nlohmann::json log = nlohmann::json::array();
        for (const auto& write : site.received()) {
            log.push_back(
                {{"server", write.server}, {"command", write.command}, {"kind", write.kind}, {"text", write.text}});
        }
        result["log"] = log;
        return result;
    });
    SITE_TEST_REQUIRE(report);
    EXPECT_TRUE(report["firstLogin"].get<bool>()) << report.dump();
    ASSERT_TRUE(report["patched"].get<bool>()) << report.dump();
    EXPECT_FALSE(report["oldPasswordAccepted"].get<bool>());
    EXPECT_TRUE(report["newPasswordAccepted"].get<bool>());
    EXPECT_FALSE(report["firstLoginAfter"].get<bool>());
    EXPECT_TRUE(report["recorderAccepted"].get<bool>());
    EXPECT_FALSE(report["recorderStaleAccepted"].get<bool>());
    bool logged = false;
    for (const auto& write : report["log"]) {
        if (write["server"] == "rest" && write["command"] == "PATCH" &&
            write["kind"] == "/usermanagement/v1/users/uid-guard/password") {
            logged = true;
            EXPECT_EQ(write["text"].get<std::string>().find("Night-Sh1ft"), std::string::npos)
                << "no password in the log";
        }
    }
    EXPECT_TRUE(logged) << report["log"].dump();
}

// With --default-ports the site takes the ports of an installation: the login on 443, the user server on
// 51410 of 127.0.0.1, the recording server's command and stream connections on 51410 and 51411 of its host
// 127.0.0.2, as the server list tells.
TEST_F(DemoSite_peer_netns_slow, DefaultPortsAreAnInstallationsPorts)
{
    const nlohmann::json report = run(
        [](DemoSiteProcess& site) {
            const auto login = siteTestLogin("demo", "demo", 443);
            nlohmann::json result{{"port", site.commandPort()}, {"login", login && login->success}};
            if (login && login->success) {
                result["texts"] = siteTestUserTexts(site.commandPort(), *login);
            }
            return result;
        },
        {"--default-ports"});
    SITE_TEST_REQUIRE(report);
    EXPECT_EQ(report["port"], 51410);
    ASSERT_TRUE(report["login"].get<bool>()) << report.dump();
    ASSERT_TRUE(report["texts"]["complete"].get<bool>()) << report.dump();
    kova::TIniFile servers(nullptr, false);
    servers.setText(report["texts"]["serverList"].get<std::string>());
    EXPECT_EQ(servers.readInteger("127.0.0.2", "CommandPort", 0), 51410);
    EXPECT_EQ(servers.readInteger("127.0.0.2", "StreamPort", 0), 51411);
    EXPECT_TRUE(report["folderGone"].get<bool>());
}

// A port the site needs that something else holds is named, and nothing is left behind.
TEST(DemoSite_peer_netns, AHeldPortIsNamed)
{
    const auto result = vexor::test::runInNetworkNamespace(
        []() -> std::string {
            const int holder = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(10000);
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
                ::listen(holder, 4) != 0) {
                return "port 10000 could not be held";
            }
            std::vector<std::string> environment;
            for (char** entry = environ; *entry != nullptr; ++entry) {
                environment.emplace_back(*entry);
            }
            vexor::test::ChildProgram site(vexor::test::demoSiteProgram(), {vexor::test::demoSiteProgram()},
                                           environment);
            const vexor::test::ChildEnd end = site.wait(60s);
            ::close(holder);
            return nlohmann::json{{"ended", end.ended}, {"exitCode", end.exitCode}, {"output", site.output()}}.dump();
        },
        120s);
    VEXOR_REQUIRE_NAMESPACE(result);
    const nlohmann::json report = nlohmann::json::parse(result.text, nullptr, false);
    ASSERT_TRUE(report.is_object()) << result.text;
    ASSERT_TRUE(report["ended"].get<bool>());
    EXPECT_EQ(report["exitCode"], 1);
    const std::string output = report["output"];
    EXPECT_NE(output.find("The demonstration site could not start: port 10000 is in use"), std::string::npos) << output;
    EXPECT_EQ(output.find("FOLDER "), std::string::npos) << output;
}

// The client's own recording-server session, as the servers controller connects it with the current login
// (the password login at 127.0.0.1:10000 under VEXOR_BYPASS_HTTP_PROXY=true): it logs in through the TLS
// fronts of the server list, finds the server id the layout's panels name and the four cameras, and gets
// live pictures of the camera it asks for.
TEST_F(DemoSite_peer_netns_slow, TheClientsServerSessionLogsInAndSeesTheCameras)
{
    const nlohmann::json report = run([](DemoSiteProcess& site) {
        ScopedEnv bypass("VEXOR_BYPASS_HTTP_PROXY", "true");
        const auto login = vms_common::network::DefaultAuthenticator("demo", "demo", "", 2).authenticate("127.0.0.1");
        if (!login || !login->success) {
            return nlohmann::json{{"error", "no login at 10000"}};
        }
        const nlohmann::json texts = siteTestUserTexts(site.commandPort(), *login);
        kova::TIniFile servers(nullptr, false);
        servers.setText(texts["serverList"].get<std::string>());
        vexor::test::PostRecorder posts;
        vms_common::kova_core_client::ClientServerMessageHandler fanOut;
        auto images = std::make_shared<SiteTestImages>();
        auto subscription = fanOut.subscribe(images);
        using vms_common::kova_core_client::KovaServerCommands;
        using vms_common::kova_core_client::TKovaServer;
        TKovaServer session;
        // The recording server of the cameras, by its id.
        std::string host;
        for (const std::string& section : servers.getSections()) {
            if (servers.readString(section, "id", "") == "7300") {
                host = section;
            }
        }
        session.SetHost(host);
        session.SetPorts(static_cast<uint32_t>(servers.readInteger(host, "CommandPort", 0)),
                         static_cast<uint32_t>(servers.readInteger(host, "StreamPort", 0)));
        session.SetClientIdentity(77, "Demo desk");
        session.Connection().Client().setReconnectPause(50);
        session.AddMessageHandler(std::make_unique<vms_common::kova_core_client::ServerPtr2IdMessageHandler>(&fanOut));
        nlohmann::json result;
        result["loggedIn"] = session.Connection().Connect(
            std::make_unique<vms_common::network::DefaultAuthenticator>("demo", "demo", "", 2),
            NVMessageClient::LoggedIn);
        session.Commands().SendStartupRequest(KovaServerCommands::StartupServerSettings);
        session.Commands().SendStartupRequest(KovaServerCommands::StartupDeviceList);
        result["listed"] = posts.waitFor(3, 1, 30s);
        result["serverId"] = std::to_string(session.ServerId());
        result["listedId"] = servers.readString(host, "id", "");
        result["cameras"] = session.Lists().devices->count();
        // The dome's presets and home as the live controls read them.
        if (session.Lists().devices->count() >= 3) {
            const auto& dome = *session.Lists().devices->get(2);
            result["presets"] = dome.getDomePresetList().lines;
            result["homePreset"] = dome.HomePreset->getValue();
            result["domeType"] = dome.getDomeType();
        }
        // Every camera of a type the client's catalogue knows (the export's search finds cameras by it).
        for (int32_t n = 0; n < session.Lists().devices->count(); ++n) {
            result["types"].push_back(session.Lists().devices->get(n)->CameraType->getText());
        }
        // The devices page's network search: two cameras at addresses no device of the site has.
        session.Commands().SendCommand(0x401100EF);
        if (posts.waitFor(32, 1, 30s)) {
            auto& found = *session.Lists().discoveredDevices;
            kova::TReadLocker reader(*found.lock);
            for (const vms_common::kova_core::TDeviceDescription* device : found) {
                result["found"].push_back({{"kind", device->kind},
                                           {"address", device->ipAddress},
                                           {"brand", device->deviceBrand},
                                           {"type", device->type}});
            }
        }
        // The device statuses the session asks for after the list: every camera working, read as the
        // program reads them. The session's other HTTP answers (each camera's privacy masks) come beside them.
        std::shared_ptr<vms_common::kova_core_client::RestPacketObject> statusNotice;
        for (size_t count = 1; !statusNotice && count <= 16 && posts.waitFor(100, count, 30s); ++count) {
            const auto notice = std::static_pointer_cast<vms_common::kova_core_client::RestPacketObject>(
                posts.posts(100)[count - 1].object);
            notice->payload->setReadIndex(0);
            if (notice->payload->nextPathSegment() == "status") {
                statusNotice = notice;
            }
        }
        if (statusNotice) {
            statusNotice->payload->setReadIndex(0);
            statusNotice->payload->nextPathSegment();
            if (applyDeviceStatusNotification(*statusNotice->payload)) {
                for (int camera = 1; camera <= 4; ++camera) {
                    const std::string uid = session.Lists().devices->get(camera - 1)->CameraUid->getText();
                    result["statuses"].push_back(vms_common::kova_core_client::status::StatusList::get(
                                                     vms_common::kova_core_client::status::kDeviceStatusType)
                                                     .value(uid));
                }
            }
        }
        // The statistics page's request: one record a camera, its recording from the site's first picture on.
        session.Commands().SendCommand(0x401100E3);
        if (posts.waitFor(26, 1, 30s)) {
            const std::lock_guard<std::mutex> lock(session.Lists().processStatisticsMutex);
            for (const vms_common::kova_core::TProcessStatistics* record : session.Lists().processStatistics) {
                result["statistics"].push_back({{"name", record->name},
                                                {"device", record->deviceId},
                                                {"span", record->lastImage.value() - record->firstImage.value()},
                                                {"diskUsed", record->diskUsed},
                                                {"live", record->livePercentage}});
            }
        }
        session.Commands().RequestLiveStreams({{4, {{kSiteTestWidth, kSiteTestHeight}}}});
        result["pictures"] = images->events.wait([&] { return images->live >= 25; }, 60s);
        images->events.note([&] {
            result["pictureServer"] = std::to_string(images->lastServer);
            result["pictureCamera"] = images->lastCamera;
        });
        session.Connection().Stop();
        subscription.reset();
        return result;
    });
    SITE_TEST_REQUIRE(report);
    ASSERT_TRUE(report["loggedIn"].get<bool>()) << report.dump();
    ASSERT_TRUE(report["listed"].get<bool>()) << report.dump();
    EXPECT_EQ(report["serverId"], report["listedId"]) << "the id the layout's panels name";
    EXPECT_EQ(report["cameras"], 4);
    EXPECT_EQ(report["presets"], nlohmann::json::array({"Yard", "Middle", "Gate"})) << report.dump();
    EXPECT_EQ(report["homePreset"], 1);
    EXPECT_EQ(report["domeType"], 13) << "the network dome of an IP Axis camera, which the live controls steer";
    ASSERT_EQ(report["types"].size(), 4U) << report.dump();
    for (const nlohmann::json& type : report["types"]) {
        EXPECT_NE(vms_common::kova_core::getCameraBrandId(type.get<std::string>()), 0) << type;
    }
    ASSERT_TRUE(report.contains("found")) << "no answer to the device search: " << report.dump();
    ASSERT_EQ(report["found"].size(), 2U) << report.dump();
    std::vector<std::string> addresses{"127.0.0.2"};
    for (const nlohmann::json& device : report["found"]) {
        EXPECT_EQ(device["kind"], vms_common::kova_core::TDeviceDescription::kindCamera) << device.dump();
        EXPECT_NE(vms_common::kova_core::getCameraBrandId(device["brand"].get<std::string>()), 0) << device.dump();
        const std::string address = device["address"].get<std::string>();
        EXPECT_EQ(std::count(addresses.begin(), addresses.end(), address), 0)
            << address << ": a site device's address, or found twice";
        addresses.push_back(address);
    }
    EXPECT_EQ(report["statuses"],
              nlohmann::json::array({"CameraNormal", "CameraNormal", "CameraNormal", "CameraNormal"}))
        << report.dump();
    ASSERT_TRUE(report.contains("statistics")) << report.dump();
    ASSERT_EQ(report["statistics"].size(), 4U) << report.dump();
    for (size_t i = 0; i < 4; ++i) {
        const nlohmann::json& record = report["statistics"][i];
        EXPECT_EQ(record["device"], static_cast<int>(i) + 1) << record.dump();
        EXPECT_FALSE(record["name"].get<std::string>().empty());
        EXPECT_GT(record["span"].get<double>(), 0.0) << "recorded from the site's first picture up to now";
        EXPECT_GT(record["diskUsed"].get<int64_t>(), 0);
        EXPECT_FLOAT_EQ(record["live"].get<float>(), 100.0F);
    }
    ASSERT_TRUE(report["pictures"].get<bool>()) << report.dump();
    EXPECT_EQ(report["pictureServer"], report["listedId"]);
    EXPECT_EQ(report["pictureCamera"], 4);
}

// Every search tab finds something in the last five minutes: the motion search camera 1's box (a start every
// 10 s) where the area holds its way and nothing elsewhere, the event search the licence plates (one a
// minute), the POS search the filling records (one a minute); the VCA search finishes with nothing.
TEST_F(DemoSite_peer_netns_slow, EverySearchFindsItsEvents)
{
    const nlohmann::json report = run([](DemoSiteProcess& site) {
        nlohmann::json result;
        SiteTestLink link(site.recorderHost(), site.recorderCommandPort(), 0, "demo", "demo", "uid-demo");
        result["loggedIn"] = link.loggedIn();
        size_t cursor = 0;
        // The signals of the search, until its finished status; -1 when it did not finish.
        const auto search = [&](TNVPacket request, const std::string& name) {
            link.send(std::move(request));
            int found = 0;
            while (std::optional<TNVPacket> packet = link.next(
                       false, cursor,
                       [](const TNVPacket& p) { return p.commandId() == 0x400100C9 || p.commandId() == 0x40010040; },
                       30s)) {
                if (packet->commandId() == 0x400100C9) {
                    if (siteTestInt(*packet, 0x40110005) == 1) {
                        return found;
                    }
                    continue;
                }
                std::string xml;
                packet->getString(0x4011000D, xml);
                const std::optional<double> time = siteTestDouble(*packet, 0x40110004);
                // The live signals of the present come on the same connection: only those of the span count.
                if (xml.find("<name><![CDATA[" + name + "]]></name>") != std::string::npos && time &&
                    siteTestFrameOf(*time) <= vexor::demo::demoFrameNow() - 2) {
                    ++found;
                }
            }
            return -1;
        };
        const int64_t now = vexor::demo::demoFrameNow();
        const double from = vexor::demo::demoDayCountOfFrame(now - 300 * kSiteTestFramesPerSecond);
        const double to = vexor::demo::demoDayCountOfFrame(now);
        const auto motion = [&](int32_t camera, const std::vector<uint8_t>& cells) {
            TNVPacket request(0x400300E5);
            siteTestAddInt(request, 0x110003, camera);
            siteTestAddDouble(request, 0x40010002, from);
            siteTestAddDouble(request, 0x40010002, to);
            request.addField(0x40030006, cells.data(), static_cast<int32_t>(cells.size()),
                             vms_common::network::NVKind::Field);
            return search(std::move(request), "Motion");
        };
        std::vector<uint8_t> all(1200, 1);
        std::vector<uint8_t> corner(1200, 0);
        corner[0] = 1;
        result["motionAll"] = motion(1, all);
        result["motionCorner"] = motion(1, corner);
        result["motionOtherCamera"] = motion(2, all);
        const auto stamp = [](double dayCount) {
            const int64_t frame = siteTestFrameOf(dayCount);
            const time_t seconds = static_cast<time_t>(frame / kSiteTestFramesPerSecond);
            struct tm utc {};
            gmtime_r(&seconds, &utc);
            char text[40];
            std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d.%03d", utc.tm_year + 1900, utc.tm_mon + 1,
                          utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                          static_cast<int>(frame % kSiteTestFramesPerSecond) * 40);
            return std::string(text);
        };
        const std::string xml = "<getevents><timestamps><start>" + stamp(from) + "</start><end>" + stamp(to) +
                                "</end></timestamps><signals><signal><name>LicensePlateFound</name></signal>"
                                "</signals></getevents>";
        result["plates"] = search(siteTestEventSearch(xml), "LicensePlateFound");
        std::string filter(56, '\0');
        const int32_t anyToken = -1;
        std::memcpy(&filter[0], &from, 8);
        std::memcpy(&filter[8], &to, 8);
        std::memcpy(&filter[40], &anyToken, 4);
        TNVPacket pos(0x400300F6);
        pos.addField(0x4001003F, filter.data(), 56, vms_common::network::NVKind::Field);
        result["pos"] = search(std::move(pos), "POS.FillingStarted");
        TNVPacket vca(0x40030123);
        result["vca"] = search(std::move(vca), "VCA");
        return result;
    });
    SITE_TEST_REQUIRE(report);
    ASSERT_TRUE(report["loggedIn"].get<bool>()) << report.dump();
    // 30 starts in five minutes, give or take the span's ends.
    EXPECT_GE(report["motionAll"].get<int>(), 29) << report.dump();
    EXPECT_LE(report["motionAll"].get<int>(), 31) << report.dump();
    EXPECT_EQ(report["motionCorner"], 0) << "the box never passes the top left cell";
    EXPECT_EQ(report["motionOtherCamera"], 0);
    for (const char* kind : {"plates", "pos"}) {
        EXPECT_GE(report[kind].get<int>(), 4) << kind << " " << report.dump();
        EXPECT_LE(report[kind].get<int>(), 6) << kind << " " << report.dump();
    }
    EXPECT_EQ(report["vca"], 0) << "finished, with nothing";
}

// The event clips, cut from the recordings by time and downloaded without edge storage, through the client's
// own clip client: a clip of camera 2 of 30 s ten minutes back is added (and finished at once), listed, and
// downloads in chunks into two MP4 parts of 20 s and 10 s whose pictures are camera 2's of those moments,
// their clocks reading them; deleting it leaves the list empty, and the site's log names the clip.
TEST_F(DemoSite_peer_netns_slow, EventClipsAreCutByTimeAndDownloadInChunks)
{
    const nlohmann::json report = run([](DemoSiteProcess& site) {
        using vms_common::kova_core::event_clip::ClipRequest;
        using vms_common::kova_core_client::KovaServerCommands;
        using vms_common::kova_core_client::TKovaServer;
        ScopedEnv bypass("VEXOR_BYPASS_HTTP_PROXY", "true");
        nlohmann::json result;
        TKovaServer session;
        session.SetHost(site.recorderHost());
        session.SetPorts(site.recorderCommandPort(), site.recorderStreamPort());
        session.SetClientIdentity(77, "Demo desk");
        session.Connection().Client().setReconnectPause(50);
        result["loggedIn"] = session.Connection().Connect(
            std::make_unique<vms_common::network::DefaultAuthenticator>("demo", "demo", "", 2),
            NVMessageClient::LoggedIn);
        session.Commands().SendStartupRequest(KovaServerCommands::StartupServerSettings);
        vms_common::kova_core_client::EventClipClient& clips = session.EventClips();
        clips.setReplyTimeout(30s);
        const int64_t start = vexor::demo::demoFrameNow() - 10 * 60 * kSiteTestFramesPerSecond;
        ClipRequest clip;
        clip.serverId = kSiteTestServerId;
        clip.deviceId = 2;
        clip.startDate = vexor::demo::demoDayCountOfFrame(start);
        clip.endDate = vexor::demo::demoDayCountOfFrame(start + 30 * kSiteTestFramesPerSecond);
        clip.description = "The door at ten past";
        uint64_t clipId = 0;
        const auto added = clips.addClip(clip, clipId);
        result["added"] = added.code;
        result["clipId"] = clipId;
        std::vector<ClipRequest> listed;
        result["listResult"] = clips.getClips(listed).code;
        result["listed"] = listed.size();
        if (!listed.empty()) {
            result["listedStatus"] = listed.front().status;
            result["listedDescription"] = listed.front().description;
            result["listedStart"] = siteTestFrameOf(listed.front().startDate);
        }
        TRyxMemoryStream path;
        result["downloaded"] = clips.downloadClip(clipId, path).code;
        result["start"] = start;
        nlohmann::json parts = nlohmann::json::array();
        for (int part = 0; part < 3; ++part) {
            const std::string file =
                vms_common::kova_core::event_clip::clipPartFileName(kSiteTestServerId, clipId, part);
            const std::string bytes = vexor::test::readFile(file);
            if (bytes.empty()) {
                continue;
            }
            // Each part's first and last pictures, by ffmpeg, which reads the MP4 as a player does.
            nlohmann::json entry{{"part", part}, {"isMp4", bytes.find("ftyp") == 4}};
            for (const char* which : {"first", "last"}) {
                vexor::test::TempDir folder;
                const std::string picture = folder.file("picture.jpg");
                std::vector<std::string> arguments{"ffmpeg", "-nostdin", "-v", "error"};
                if (std::string(which) == "last") {
                    arguments.insert(arguments.end(), {"-sseof", "-0.04"});
                }
                arguments.insert(arguments.end(), {"-i", file, "-frames:v", "1", "-c:v", "copy", picture});
                vexor::test::ChildProgram ffmpeg(vexor::test::findProgram("ffmpeg"), arguments,
                                                 std::vector<std::string>());
                ffmpeg.wait(60s);
                const std::string jpeg = vexor::test::readFile(picture);
                if (std::optional<std::vector<uint8_t>> rgb =
                        siteTestDecode(reinterpret_cast<const uint8_t*>(jpeg.data()), jpeg.size())) {
                    SiteTestPicture shown;
                    shown.rgb = std::move(*rgb);
                    if (const std::optional<int64_t> clock = siteTestClock(shown)) {
                        entry[which] = *clock;
                    }
                }
            }
            parts.push_back(entry);
            std::remove(file.c_str());
        }
        result["parts"] = parts;
        result["deleted"] = clips.deleteClip(clipId).code;
        listed.clear();
        clips.getClips(listed);
        result["afterDelete"] = listed.size();
        nlohmann::json log = nlohmann::json::array();
        for (const auto& write : site.received()) {
            log.push_back(write.kind + ": " + write.text);
        }
        result["log"] = log;
        session.Connection().Stop();
        return result;
    });
    SITE_TEST_REQUIRE(report);
    ASSERT_TRUE(report["loggedIn"].get<bool>()) << report.dump();
    ASSERT_EQ(report["added"], 0) << report.dump();
    EXPECT_GT(report["clipId"].get<uint64_t>(), 0u);
    EXPECT_EQ(report["listResult"], 0);
    ASSERT_EQ(report["listed"], 1) << report.dump();
    EXPECT_EQ(report["listedStatus"], 2) << "finished";
    EXPECT_EQ(report["listedDescription"], "The door at ten past");
    EXPECT_EQ(report["listedStart"], report["start"]);
    ASSERT_EQ(report["downloaded"], 0) << report.dump();
    const int64_t start = report["start"];
    ASSERT_EQ(report["parts"].size(), 2u) << report.dump();
    const int64_t part = 20 * kSiteTestFramesPerSecond;
    for (size_t n = 0; n < 2; ++n) {
        const nlohmann::json& entry = report["parts"][n];
        SCOPED_TRACE(entry.dump());
        EXPECT_TRUE(entry["isMp4"].get<bool>());
        EXPECT_EQ(entry["first"], start + static_cast<int64_t>(n) * part);
        EXPECT_EQ(entry["last"], n == 0 ? start + part - 1 : start + 30 * kSiteTestFramesPerSecond - 1);
    }
    EXPECT_EQ(report["deleted"], 0);
    EXPECT_EQ(report["afterDelete"], 0);
    bool addLogged = false;
    for (const auto& line : report["log"]) {
        addLogged = addLogged || line.get<std::string>().find("event clip added: clip") == 0;
    }
    EXPECT_TRUE(addLogged) << report["log"].dump();
}

// A live request for one camera yields only that camera, at 25 pictures a second, each a JPEG key frame
// whose burnt-in clock reads the picture's own time, which is the present; below the clock each picture is
// its camera's loop picture of that moment (the site's clip), and none of the other cameras'.
TEST_F(DemoSite_peer_netns_slow, StreamsTheLiveCameraAtItsPaceWithItsClock)
{
    const nlohmann::json report = run([](DemoSiteProcess& site) {
        nlohmann::json result;
        SiteTestLink link(site.recorderHost(), site.recorderCommandPort(), site.recorderStreamPort(), "demo", "demo",
                          "uid-demo");
        result["loggedIn"] = link.loggedIn();
        link.send(siteTestLiveList({2}));
        size_t cursor = 0;
        std::vector<std::chrono::steady_clock::time_point> arrivals;
        std::vector<int64_t> frames;
        std::vector<SiteTestPicture> pictures;
        // The present at each kept picture's arrival: the comparison with its clock comes after the clips
        // are read, which on a busy machine takes seconds.
        std::vector<int64_t> arrivedAt;
        std::set<int32_t> cameras;
        for (int n = 0; n < 60; ++n) {
            std::optional<TNVPacket> packet = link.next(
                true, cursor, [](const TNVPacket& p) { return p.commandId() == 0x400D012D; }, 30s);
            if (!packet) {
                break;
            }
            arrivals.push_back(std::chrono::steady_clock::now());
            cameras.insert(siteTestInt(*packet, 0x110003));
            if (const std::optional<double> time = siteTestDouble(*packet, 0x400D0016)) {
                frames.push_back(siteTestFrameOf(*time));
            }
            if (n % 10 == 0) {
                const int64_t present = vexor::demo::demoFrameNow();
                if (std::optional<SiteTestPicture> picture = siteTestPictureOf(*packet)) {
                    pictures.push_back(std::move(*picture));
                    arrivedAt.push_back(present);
                }
            }
        }
        result["received"] = arrivals.size();
        result["cameras"] = std::vector<int32_t>(cameras.begin(), cameras.end());
        if (arrivals.size() == 60) {
            result["intervalMs"] =
                std::chrono::duration<double, std::milli>(arrivals.back() - arrivals[10]).count() / 49.0;
        }
        result["increasing"] = std::is_sorted(frames.begin(), frames.end()) &&
                               std::adjacent_find(frames.begin(), frames.end()) == frames.end();
        result["frameSpan"] = frames.size() == 60 ? frames.back() - frames.front() : -1;
        std::vector<std::vector<std::vector<uint8_t>>> clips;
        for (int camera = 1; camera <= 4; ++camera) {
            clips.push_back(siteTestClip(site.clipFile(camera)));
        }
        result["clipPictures"] = {clips[0].size(), clips[1].size(), clips[2].size(), clips[3].size()};
        nlohmann::json seen = nlohmann::json::array();
        for (size_t i = 0; i < pictures.size(); ++i) {
            const SiteTestPicture& picture = pictures[i];
            const std::optional<int64_t> clock = siteTestClock(picture);
            nlohmann::json entry{{"type", picture.frameType},
                                 {"key", picture.keyFrame},
                                 {"clockRead", clock.has_value()},
                                 {"frame", siteTestFrameOf(picture.time)}};
            if (clock) {
                entry["clock"] = *clock;
                entry["behindNow"] = arrivedAt[i] - *clock;
                const size_t loop = static_cast<size_t>(*clock % 250);
                for (int camera = 1; camera <= 4; ++camera) {
                    const auto& clip = clips[static_cast<size_t>(camera - 1)];
                    entry["difference"].push_back(
                        clip.empty() ? 1e9
                                     : siteTestBelowClock(picture.rgb, clip[camera == 3 ? 0 : loop % clip.size()]));
                }
            }
            seen.push_back(entry);
        }
        result["pictures"] = seen;
        return result;
    });
    SITE_TEST_REQUIRE(report);
    ASSERT_TRUE(report["loggedIn"].get<bool>()) << report.dump();
    ASSERT_EQ(report["received"], 60) << report.dump();
    EXPECT_EQ(report["cameras"], nlohmann::json::array({2}));
    // A picture every 40 ms of the pictures' own times (the site skips to the present after a stall of its
    // own, so a busy machine may cost a few), arriving about as fast.
    EXPECT_TRUE(report["increasing"].get<bool>()) << report.dump();
    EXPECT_GE(report["frameSpan"].get<int>(), 59) << report.dump();
    EXPECT_LE(report["frameSpan"].get<int>(), 90) << report.dump();
    EXPECT_GE(report["intervalMs"].get<double>(), 20.0) << report.dump();
    EXPECT_LE(report["intervalMs"].get<double>(), 100.0) << report.dump();
    EXPECT_EQ(report["clipPictures"], nlohmann::json::array({250, 250, 1, 250}));
    ASSERT_EQ(report["pictures"].size(), 6u) << report.dump();
    for (const auto& picture : report["pictures"]) {
        SCOPED_TRACE(picture.dump());
        EXPECT_EQ(picture["type"], 0) << "a JPEG";
        EXPECT_TRUE(picture["key"].get<bool>());
        ASSERT_TRUE(picture["clockRead"].get<bool>());
        EXPECT_EQ(picture["clock"], picture["frame"]) << "the clock reads the picture's own time";
        EXPECT_GE(picture["behindNow"].get<int64_t>(), 0);
        EXPECT_LE(picture["behindNow"].get<int64_t>(), 5 * kSiteTestFramesPerSecond) << "live: the present";
        // Measured: about 0.3 against its own loop picture, 40 and more against the others.
        EXPECT_LE(picture["difference"][1].get<double>(), 3.0);
        for (int other : {0, 2, 3}) {
            EXPECT_GE(picture["difference"][static_cast<size_t>(other)].get<double>(), 20.0) << "camera " << other + 1;
        }
    }
}

// With --full-hd the site has sixteen cameras that all send the same 1920x1080 H.264 loop, picture f of the
// clock being loop picture f mod 250 as the site's stream file holds it, intra pictures marked as key
// pictures; the operator's layouts end with "Demo full HD" of the panels asked for. A live list beyond the
// sixteen is cut to them, and more than sixteen panels are refused at the start.
TEST_F(DemoSite_peer_netns_slow, FullHdCamerasSendTheLoopOfTheirStreamFile)
{
    const nlohmann::json report = run(
        [](DemoSiteProcess& site) {
            nlohmann::json result;
            const auto login = siteTestLogin("demo", "demo");
            result["texts"] =
                login && login->success ? siteTestUserTexts(site.commandPort(), *login) : nlohmann::json();
            std::vector<std::string> loop;
            for (const auto& frame :
                 vexor::test::media::splitH264(vexor::test::readFile(site.folder() + "/full-hd.h264"))) {
                loop.emplace_back(frame->memory(), frame->size());
            }
            result["loopPictures"] = loop.size();
            SiteTestLink link(site.recorderHost(), site.recorderCommandPort(), site.recorderStreamPort(), "demo",
                              "demo", "uid-demo");
            result["loggedIn"] = link.loggedIn();
            link.send(siteTestLiveList({16, 2, 17}));
            size_t cursor = 0;
            std::set<int32_t> cameras;
            nlohmann::json pictures = nlohmann::json::array();
            // Two cameras at 25 pictures a second: 120 pictures are 2.4 s of each, past its 2 s between keys.
            for (int n = 0; n < 120; ++n) {
                std::optional<TNVPacket> packet = link.next(
                    true, cursor, [](const TNVPacket& p) { return p.commandId() == 0x400D012D; }, 30s);
                const vms_common::network::NVItem* frame = packet ? packet->findItem(0x40010046) : nullptr;
                const std::optional<double> time = packet ? siteTestDouble(*packet, 0x400D0016) : std::nullopt;
                if (frame == nullptr || frame->size <= 12 || !time) {
                    break;
                }
                cameras.insert(siteTestInt(*packet, 0x110003));
                vms_common::graphics::TVideoDataStream stream;
                stream.assignRaw(frame->data, static_cast<uint64_t>(frame->size));
                const int64_t number = siteTestFrameOf(*time);
                const size_t at = static_cast<size_t>(number % 250);
                // A field pads its bytes to whole words: the picture is the loop's, then at most three zeros.
                const std::string bytes(stream.memory(), stream.size());
                const bool same = at < loop.size() && bytes.compare(0, loop[at].size(), loop[at]) == 0 &&
                                  bytes.size() - loop[at].size() < 4 &&
                                  bytes.find_first_not_of('\0', loop[at].size()) == std::string::npos;
                pictures.push_back({{"type", stream.frameType()},
                                    {"key", stream.isKeyFrame()},
                                    {"loopPicture", at},
                                    {"size", bytes.size()},
                                    {"loopSize", at < loop.size() ? loop[at].size() : 0},
                                    {"sameBytes", same}});
            }
            result["cameras"] = std::vector<int32_t>(cameras.begin(), cameras.end());
            result["pictures"] = pictures;
            return result;
        },
        {"--full-hd", "2"});
    SITE_TEST_REQUIRE(report);
    ASSERT_TRUE(report["loggedIn"].get<bool>()) << report.dump();
    EXPECT_EQ(report["loopPictures"], 250);
    EXPECT_EQ(report["cameras"], nlohmann::json::array({2, 16})) << "camera 17 is none of the site's";
    ASSERT_EQ(report["pictures"].size(), 120u) << report.dump();
    bool sawKey = false;
    for (const auto& picture : report["pictures"]) {
        SCOPED_TRACE(picture.dump());
        EXPECT_TRUE(picture["sameBytes"].get<bool>()) << "the loop's picture of the clock's number";
        const bool key = picture["key"].get<bool>();
        EXPECT_EQ(picture["type"], key ? 7 : 8) << "H.264: intra pictures are the key pictures";
        EXPECT_EQ(key, picture["loopPicture"].get<size_t>() % 50 == 0) << "a key picture every 2 s";
        sawKey = sawKey || key;
    }
    EXPECT_TRUE(sawKey) << "2.4 s of pictures span a key picture";

    kova::TIniFile layouts(nullptr, false);
    layouts.setText(report["texts"]["layouts"].get<std::string>());
    EXPECT_EQ(layouts.readInteger("Demo full HD", "PanelCount", 0), 2);
    EXPECT_EQ(layouts.readInteger("Demo full HD", "Panel.2.DeviceId", 0), 2);
    EXPECT_EQ(layouts.readInteger("Demo full HD", "Panel.2.Left", 0), 960) << "two columns of the design's width";
    EXPECT_EQ(layouts.readInteger("Demo 2x2", "PanelCount", 0), 4) << "the other layouts stay";

    const nlohmann::json refused = run([](DemoSiteProcess&) { return nlohmann::json::object(); }, {"--full-hd", "17"});
    EXPECT_TRUE(refused.contains("error")) << "17 panels: " << refused.dump();
}

// With --cameras 64 --picture-size 640x360 --full-hd 64 the site's 64 loop cameras of that size reach a
// client that shows them all in every moment (64 pictures a moment, spread over it) and none is left out;
// "Demo full HD" holds the 64. Counts and sizes a site cannot have are refused at the start.
TEST_F(DemoSite_peer_netns_slow, SixtyFourSmallLoopCamerasReachAClientWithNoPictureLeftOut)
{
    const nlohmann::json report = run(
        [](DemoSiteProcess& site) {
            nlohmann::json result;
            const auto login = siteTestLogin("demo", "demo");
            result["texts"] =
                login && login->success ? siteTestUserTexts(site.commandPort(), *login) : nlohmann::json();
            SiteTestLink link(site.recorderHost(), site.recorderCommandPort(), site.recorderStreamPort(), "demo",
                              "demo", "uid-demo");
            result["loggedIn"] = link.loggedIn();
            std::vector<int32_t> all;
            for (int32_t camera = 1; camera <= 64; ++camera) {
                all.push_back(camera);
            }
            link.send(siteTestLiveList(all));
            size_t cursor = 0;
            std::map<int32_t, int> pictures;
            // The first and the last arrival of each moment's pictures.
            std::map<int64_t, std::pair<std::chrono::steady_clock::time_point, std::chrono::steady_clock::time_point>>
                moments;
            // Two seconds of 64 cameras at 25 a second.
            for (int n = 0; n < 64 * 50; ++n) {
                std::optional<TNVPacket> packet = link.next(
                    true, cursor, [](const TNVPacket& p) { return p.commandId() == 0x400D012D; }, 30s);
                if (!packet) {
                    break;
                }
                const auto arrived = std::chrono::steady_clock::now();
                ++pictures[siteTestInt(*packet, 0x110003)];
                if (const std::optional<double> time = siteTestDouble(*packet, 0x400D0016)) {
                    auto [moment, added] = moments.emplace(siteTestFrameOf(*time), std::make_pair(arrived, arrived));
                    moment->second.second = arrived;
                }
            }
            std::vector<double> spans;
            for (const auto& [frame, arrivals] : moments) {
                spans.push_back(std::chrono::duration<double, std::milli>(arrivals.second - arrivals.first).count());
            }
            std::sort(spans.begin(), spans.end());
            result["medianSpanMs"] = spans.empty() ? 0.0 : spans[spans.size() / 2];
            nlohmann::json counts = nlohmann::json::object();
            for (const auto& [camera, count] : pictures) {
                counts[std::to_string(camera)] = count;
            }
            result["pictures"] = counts;
            result["status"] = site.control("status");
            return result;
        },
        {"--cameras", "64", "--picture-size", "640x360", "--full-hd", "64"});
    SITE_TEST_REQUIRE(report);
    ASSERT_TRUE(report["loggedIn"].get<bool>()) << report.dump();
    ASSERT_EQ(report["pictures"].size(), 64u) << report.dump();
    for (const auto& [camera, count] : report["pictures"].items()) {
        // 50 each when every camera sent its two seconds; a camera whose pictures were left out has fewer.
        EXPECT_GE(count.get<int>(), 40) << "camera " << camera;
    }
    EXPECT_NE(report["status"].get<std::string>().find(" dropped=0"), std::string::npos) << report["status"];
    // Spread over 24 ms in eight groups: the last group leaves 21 ms after the first (in one burst, a
    // millisecond or two).
    EXPECT_GE(report["medianSpanMs"].get<double>(), 8.0) << "a moment's pictures in one burst";
    kova::TIniFile layouts(nullptr, false);
    layouts.setText(report["texts"]["layouts"].get<std::string>());
    EXPECT_EQ(layouts.readInteger("Demo full HD", "PanelCount", 0), 64);
    EXPECT_EQ(layouts.readInteger("Demo full HD", "Panel.64.DeviceId", 0), 64);
    EXPECT_EQ(layouts.readInteger("Demo full HD", "Panel.9.Top", 0), 129) << "eight rows of 1038 / 8";

    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"--full-hd", "65"},
                                               {"--cameras", "4", "--full-hd", "5"},
                                               {"--cameras", "0"},
                                               {"--cameras", "20001"},
                                               {"--cameras", "12x"},
                                               {"--picture-size", "641x360"},
                                               {"--picture-size", "32x32"},
                                               {"--picture-size", "7680x4320"},
                                               {"--picture-size", "x360"},
                                               {"--picture-size", "640x"}}) {
        const nlohmann::json refused = run([](DemoSiteProcess&) { return nlohmann::json::object(); }, arguments);
        EXPECT_TRUE(refused.contains("error")) << nlohmann::json(arguments).dump() << ": " << refused.dump();
    }
}

// The recordings: a picture asked for ten minutes back comes on the client's stream connection with the
// request's number, camera, viewer and kind, its own time and those of its neighbours, and its burnt-in
// clock reads that moment, for every camera; "after" and "before" give the next and the previous picture;
// a time before the recording gives the message without a picture; the range reply covers the hour before
// the site started up to now.
TEST_F(DemoSite_peer_netns_slow, RecordedPicturesCarryTheClockOfTheMomentAskedFor)
{
    const nlohmann::json report = run([](DemoSiteProcess& site) {
        nlohmann::json result;
        SiteTestLink link(site.recorderHost(), site.recorderCommandPort(), site.recorderStreamPort(), "demo", "demo",
                          "uid-demo");
        result["loggedIn"] = link.loggedIn();
        const int64_t asked = vexor::demo::demoFrameNow() - 10 * 60 * kSiteTestFramesPerSecond;
        const double askedTime = vexor::demo::demoDayCountOfFrame(asked);
        size_t cursor = 0;
        int64_t number = 100;
        const auto ask = [&](int32_t location, int32_t camera, double time) -> nlohmann::json {
            const int64_t mine = ++number;
            link.send(siteTestPictureRequest(location, mine, camera, time));
            std::optional<TNVPacket> answer = link.next(
                true, cursor,
                [mine](const TNVPacket& p) {
                    const vms_common::network::NVItem* item = p.findItem(0x40010003);
                    int64_t n = 0;
                    if (p.commandId() != 0x40010137 || item == nullptr || item->size != 8) {
                        return false;
                    }
                    std::memcpy(&n, item->data, 8);
                    return n == mine;
                },
                30s);
            if (!answer) {
                return {{"answered", false}, {"streamPackets", link.count(true)}};
            }
            nlohmann::json entry{{"answered", true},
                                 {"camera", siteTestInt(*answer, 0x110003)},
                                 {"viewer", siteTestInt(*answer, 0x40110163)},
                                 {"group", siteTestInt(*answer, 0x4011016A)},
                                 {"kind", siteTestInt(*answer, 0x40030003)},
                                 {"hasPicture", answer->findItem(0x40010046) != nullptr}};
            if (const std::optional<double> frameTime = siteTestDouble(*answer, 0x400D0016)) {
                entry["frame"] = siteTestFrameOf(*frameTime);
            }
            if (const std::optional<double> previous = siteTestDouble(*answer, 0x40010009); previous && *previous > 0) {
                entry["previous"] = siteTestFrameOf(*previous);
            }
            if (const std::optional<double> next = siteTestDouble(*answer, 0x4001000A); next && *next > 0) {
                entry["next"] = siteTestFrameOf(*next);
            }
            if (std::optional<SiteTestPicture> picture = siteTestPictureOf(*answer)) {
                if (const std::optional<int64_t> clock = siteTestClock(*picture)) {
                    entry["clock"] = *clock;
                }
                entry["header"] = siteTestFrameOf(picture->time);
            }
            return entry;
        };
        result["asked"] = asked;
        for (int32_t camera = 1; camera <= 4; ++camera) {
            result["at"].push_back(ask(2, camera, askedTime));
        }
        result["after"] = ask(1, 2, askedTime);
        result["before"] = ask(0, 2, askedTime);
        // Half a picture on: the picture at that time is still the one asked for.
        result["within"] = ask(2, 2, askedTime + 0.5 / (86400.0 * kSiteTestFramesPerSecond));
        result["beforeRecording"] = ask(
            2, 2, vexor::demo::demoDayCountOfFrame(vexor::demo::demoFrameNow() - 2 * 3600 * kSiteTestFramesPerSecond));
        // The range the recording server reports.
        size_t commands = 0;
        TNVPacket range(0x400300CA);
        link.send(range);
        const std::optional<TNVPacket> recorded = link.next(
            false, commands, [](const TNVPacket& p) { return p.commandId() == 0x40010136; }, 30s);
        if (recorded && recorded->items().size() == 2) {
            double first = 0;
            double last = 0;
            std::memcpy(&first, recorded->items()[0].data, 8);
            std::memcpy(&last, recorded->items()[1].data, 8);
            result["rangeStartSeconds"] =
                (vexor::demo::demoFrameNow() - siteTestFrameOf(first)) / kSiteTestFramesPerSecond;
            result["rangeEndSeconds"] =
                (vexor::demo::demoFrameNow() - siteTestFrameOf(last)) / kSiteTestFramesPerSecond;
        }
        const std::optional<TNVPacket> ranges = link.next(
            false, commands, [](const TNVPacket& p) { return p.commandId() == 0x40010140; }, 30s);
        result["deviceRangeItems"] = ranges ? ranges->items().size() : 0;
        return result;
    });
    SITE_TEST_REQUIRE(report);
    ASSERT_TRUE(report["loggedIn"].get<bool>()) << report.dump();
    const int64_t asked = report["asked"];
    ASSERT_EQ(report["at"].size(), 4u) << report.dump();
    for (int32_t camera = 1; camera <= 4; ++camera) {
        const nlohmann::json& at = report["at"][static_cast<size_t>(camera - 1)];
        SCOPED_TRACE(at.dump());
        ASSERT_TRUE(at["answered"].get<bool>());
        EXPECT_EQ(at["camera"], camera);
        EXPECT_EQ(at["viewer"], 11);
        EXPECT_EQ(at["group"], 3);
        EXPECT_EQ(at["kind"], 1);
        ASSERT_TRUE(at["hasPicture"].get<bool>());
        EXPECT_EQ(at["frame"], asked);
        EXPECT_EQ(at["header"], asked);
        EXPECT_EQ(at["clock"], asked) << "the burnt-in clock reads the moment asked for";
        EXPECT_EQ(at["previous"], asked - 1);
        EXPECT_EQ(at["next"], asked + 1);
    }
    EXPECT_EQ(report["after"]["clock"], asked + 1) << report["after"].dump();
    EXPECT_EQ(report["before"]["clock"], asked - 1) << report["before"].dump();
    EXPECT_EQ(report["within"]["clock"], asked) << report["within"].dump();
    ASSERT_TRUE(report["beforeRecording"]["answered"].get<bool>()) << report.dump();
    EXPECT_FALSE(report["beforeRecording"]["hasPicture"].get<bool>()) << "nothing is recorded two hours back";
    // The hour before the start (give or take the test's own minutes) up to now.
    EXPECT_GE(report["rangeStartSeconds"].get<int64_t>(), 3600) << report.dump();
    EXPECT_LE(report["rangeStartSeconds"].get<int64_t>(), 3600 + 300);
    EXPECT_LE(report["rangeEndSeconds"].get<int64_t>(), 5);
    EXPECT_EQ(report["deviceRangeItems"], 24) << "four cameras, six items each";
}

// The timeline's days: camera 1's motion a byte a second, 200 while its box moves (4 s of every 10 s) and 0
// otherwise; camera 2's events the door's highs and lows of the day so far, as "<type>(<value>)".
TEST_F(DemoSite_peer_netns_slow, TheTimelineDaysHoldTheMotionAndTheDoorEvents)
{
    const nlohmann::json report = run([](DemoSiteProcess& site) {
        nlohmann::json result;
        SiteTestLink link(site.recorderHost(), site.recorderCommandPort(), 0, "demo", "demo", "uid-demo");
        const double now = vexor::demo::demoDayCountOfFrame(vexor::demo::demoFrameNow());
        // The day before: it reaches back into the recording only when the site started near midnight.
        const double day = std::floor(now);
        size_t cursor = 0;
        const auto ask = [&](int32_t camera, const std::string& kind) -> std::optional<std::string> {
            TNVPacket request(0x40030117);
            const uint64_t server = kSiteTestServerId;
            request.addField(0x401100F4, &server, 8, vms_common::network::NVKind::Field);
            siteTestAddInt(request, 0x40110151, camera);
            request.addField(0x4011000F, kind.c_str(), static_cast<int32_t>(kind.size() + 1),
                             vms_common::network::NVKind::Field);
            siteTestAddDouble(request, 0x40110004, day);
            siteTestAddDouble(request, 0x40110004, day + 1);
            siteTestAddDouble(request, 0x40110004, now);
            siteTestAddInt(request, 0x40110005, 0);
            link.send(request);
            std::optional<TNVPacket> reply = link.next(
                false, cursor, [](const TNVPacket& p) { return p.commandId() == 0x40110156; }, 30s);
            if (!reply || reply->items().size() < 8) {
                return std::nullopt;
            }
            const auto& block = reply->items()[7];
            int32_t length = 0;
            std::memcpy(&length, reply->items()[6].data, 4);
            return std::string(reinterpret_cast<const char*>(block.data), static_cast<size_t>(length));
        };
        const std::optional<std::string> motion = ask(1, "Motion");
        result["motionBytes"] = motion ? motion->size() : 0;
        if (motion && motion->size() == 86400) {
            // The last minute before the present, second by second against the box's own rule.
            const int64_t nowSecond = static_cast<int64_t>((now - day) * 86400.0);
            int agree = 0;
            int moving = 0;
            // Just after midnight the day holds less than a minute before the present.
            const int64_t first = std::max<int64_t>(0, nowSecond - 70);
            result["daySeconds"] = nowSecond;
            result["motionWindow"] = std::max<int64_t>(0, nowSecond - 10 - first);
            for (int64_t second = first; second < nowSecond - 10; ++second) {
                const int64_t start = static_cast<int64_t>(
                    std::llround(vexor::demo::demoFrameOfDayCount(day + static_cast<double>(second) / 86400.0)));
                const bool expected = start % 250 < 100;
                const uint8_t level = static_cast<uint8_t>((*motion)[static_cast<size_t>(second)]);
                agree += (level == 200) == expected ? 1 : 0;
                moving += level == 200 ? 1 : 0;
            }
            result["motionAgree"] = agree;
            result["motionSeconds"] = moving;
        }
        const std::optional<std::string> quiet = ask(2, "Motion");
        result["otherMotion"] = quiet && std::all_of(quiet->begin(), quiet->end(), [](char c) { return c == 0; });
        const std::optional<std::string> events = ask(2, "Event");
        if (events && events->size() >= 4) {
            int32_t count = 0;
            std::memcpy(&count, events->data(), 4);
            result["eventCount"] = count;
            size_t at = 4;
            nlohmann::json texts = nlohmann::json::array();
            for (int32_t n = 0; n < count && at + 8 < events->size(); ++n) {
                at += 8;
                const size_t end = events->find('\0', at);
                texts.push_back(events->substr(at, end - at));
                at = end + 1;
            }
            result["lastEvents"] = nlohmann::json::array();
            for (size_t i = texts.size() >= 3 ? texts.size() - 3 : 0; i < texts.size(); ++i) {
                result["lastEvents"].push_back(texts[i]);
            }
            result["doorTexts"] = std::count_if(texts.begin(), texts.end(), [](const nlohmann::json& t) {
                return t.get<std::string>().rfind("CamAlarmInput", 0) == 0;
            });
        }
        return result;
    });
    SITE_TEST_REQUIRE(report);
    ASSERT_EQ(report["motionBytes"], 86400) << report.dump();
    EXPECT_EQ(report["motionAgree"], report["motionWindow"]) << report.dump();
    // A box moves 100 of every 250 pictures: 24 of 60 seconds, give or take the seconds cut at its edges.
    if (report["motionWindow"].get<int>() == 60) {
        EXPECT_GE(report["motionSeconds"].get<int>(), 20);
        EXPECT_LE(report["motionSeconds"].get<int>(), 28);
    }
    EXPECT_TRUE(report["otherMotion"].get<bool>()) << "only camera 1 moves";
    // Three events a minute: two minutes of the day hold six at least.
    if (report.value("daySeconds", 0) >= 120) {
        EXPECT_GE(report["eventCount"].get<int>(), 6) << report.dump();
        EXPECT_GE(report["doorTexts"].get<int>(), 6) << report.dump();
    }
    for (const auto& text : report["lastEvents"]) {
        const std::string event = text;
        EXPECT_TRUE(event == "CamAlarmInputHigh(Door open)" || event == "AlarmInput1(Door open)" ||
                    event == "CamAlarmInputLow(Door open)" || event == "POSFillingStarted(Pump 1)")
            << event;
    }
}

// Camera 2's door: the live signal "CamAlarmInputHigh" with "Door open" at a whole 20 s of the clock, its
// "CamAlarmInputLow" 5 s later and the next high 20 s after the first; the event search of the last ten
// minutes finds the highs of that time, about one every 20 s.
TEST_F(DemoSite_peer_netns_slow, TheDoorAlarmFiresEveryTwentySecondsWithItsEnd)
{
    const nlohmann::json report = run([](DemoSiteProcess& site) {
        nlohmann::json result;
        SiteTestLink link(site.recorderHost(), site.recorderCommandPort(), 0, "demo", "demo", "uid-demo");
        result["loggedIn"] = link.loggedIn();
        size_t cursor = 0;
        const auto signalOf = [](const std::string& name) {
            return [name](const TNVPacket& p) {
                std::string xml;
                p.getString(0x4011000D, xml);
                return p.commandId() == 0x40010040 && xml.find(name) != std::string::npos &&
                       xml.find("Door open") != std::string::npos &&
                       xml.find("<parameter name=\"deviceid\" type=\"string\"><![CDATA[2]]>") != std::string::npos;
            };
        };
        const auto timeOf = [](const TNVPacket& p) {
            const std::optional<double> time = siteTestDouble(p, 0x40110004);
            return time ? siteTestFrameOf(*time) : int64_t(0);
        };
        const std::optional<TNVPacket> high = link.next(false, cursor, signalOf("CamAlarmInputHigh"), 40s);
        const std::optional<TNVPacket> low = link.next(false, cursor, signalOf("CamAlarmInputLow"), 40s);
        const std::optional<TNVPacket> again = link.next(false, cursor, signalOf("CamAlarmInputHigh"), 40s);
        if (high && low && again) {
            std::string text;
            high->getString(0x4011000D, text);
            result["highText"] = text;
            result["highSecond"] = (timeOf(*high) / kSiteTestFramesPerSecond) % 20;
            result["highFrames"] = timeOf(*high) % kSiteTestFramesPerSecond;
            result["lowAfter"] = timeOf(*low) - timeOf(*high);
            result["nextAfter"] = timeOf(*again) - timeOf(*high);
        }
        // The search of the last ten minutes for the door's highs.
        const auto stamp = [](int64_t frame) {
            const time_t seconds = static_cast<time_t>(frame / kSiteTestFramesPerSecond);
            struct tm utc {};
            gmtime_r(&seconds, &utc);
            char text[40];
            std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d.%03d", utc.tm_year + 1900, utc.tm_mon + 1,
                          utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                          static_cast<int>(frame % kSiteTestFramesPerSecond) * 40);
            return std::string(text);
        };
        const int64_t now = vexor::demo::demoFrameNow();
        const std::string xml = "<getevents><timestamps><start>" + stamp(now - 600 * kSiteTestFramesPerSecond) +
                                "</start><end>" + stamp(now) +
                                "</end></timestamps><signals><signal><name>CamAlarmInputHigh</name></signal></signals>"
                                "</getevents>";
        link.send(siteTestEventSearch(xml));
        int found = 0;
        int triggered = 0;
        while (std::optional<TNVPacket> packet = link.next(
                   false, cursor,
                   [](const TNVPacket& p) { return p.commandId() == 0x400100C9 || (p.commandId() == 0x40010040); },
                   30s)) {
            if (packet->commandId() == 0x400100C9 && siteTestInt(*packet, 0x40110005) == 1) {
                result["searchFinished"] = true;
                break;
            }
            std::string text;
            packet->getString(0x4011000D, text);
            const std::optional<double> time = siteTestDouble(*packet, 0x40110004);
            // Only the search's answers: the highs of the last ten minutes (the live ones also come here).
            if (text.find("CamAlarmInputHigh") != std::string::npos && time && siteTestFrameOf(*time) <= now) {
                ++found;
                triggered += text.find("name=\"triggered\"") != std::string::npos ? 1 : 0;
            }
        }
        result["searchFound"] = found;
        result["searchTriggered"] = triggered;
        return result;
    });
    SITE_TEST_REQUIRE(report);
    ASSERT_TRUE(report["loggedIn"].get<bool>()) << report.dump();
    ASSERT_TRUE(report.contains("lowAfter")) << report.dump();
    EXPECT_EQ(report["highSecond"], 0) << "at a whole 20 s";
    EXPECT_EQ(report["highFrames"], 0);
    EXPECT_EQ(report["lowAfter"], 5 * kSiteTestFramesPerSecond);
    EXPECT_EQ(report["nextAfter"], 20 * kSiteTestFramesPerSecond);
    EXPECT_TRUE(report.value("searchFinished", false)) << report.dump();
    // 30 in ten minutes, and the live highs the link heard before it searched (two).
    EXPECT_GE(report["searchFound"].get<int>(), 30);
    EXPECT_LE(report["searchFound"].get<int>(), 34);
    // Raised as a server raises its events: triggered, with every parameter of a signal, which a viewer macro
    // matches against; the search's answers are records, not raised.
    const std::string high = report["highText"].get<std::string>();
    for (const char* parameter :
         {"<parameter name=\"triggered\" type=\"integer\"><![CDATA[1]]>",
          "<parameter name=\"devicetype\" type=\"string\"><![CDATA[Camera]]>",
          "<parameter name=\"devicelocation\" type=\"string\"><![CDATA[Door]]>",
          "<parameter name=\"parametervalue\" type=\"string\">", "<parameter name=\"extravalue\" type=\"string\">",
          "<parameter name=\"serverid\" type=\"string\"><![CDATA[7300]]>"}) {
        EXPECT_NE(high.find(parameter), std::string::npos) << parameter << " in " << high;
    }
    EXPECT_EQ(report["searchTriggered"], 0);
}

// Camera 3's dome: its live picture is the scene's home view (the site's clip of camera 3) until a command
// record moves it; preset 2 shows another part of the scene at zoom 2; a pan to the right moves the window
// on, picture by picture; home brings the home view back, and so does preset 1, the home preset; once
// another view is stored as preset 1, home goes there.
TEST_F(DemoSite_peer_netns_slow, TheDomeMovesItsWindowOverTheScene)
{
    const nlohmann::json report = run([](DemoSiteProcess& site) {
        nlohmann::json result;
        SiteTestLink link(site.recorderHost(), site.recorderCommandPort(), site.recorderStreamPort(), "demo", "demo",
                          "uid-demo");
        result["loggedIn"] = link.loggedIn();
        const std::vector<std::vector<uint8_t>> home = siteTestClip(site.clipFile(3));
        if (home.size() != 1) {
            return nlohmann::json{{"error", "no home view in the clip of camera 3"}};
        }
        link.send(siteTestLiveList({3}));
        size_t cursor = 0;
        // The next live picture of camera 3 sent after the moment: its difference from the home view.
        const auto pictureAfter = [&](int64_t frame) -> std::optional<SiteTestPicture> {
            while (std::optional<TNVPacket> packet = link.next(
                       true, cursor, [](const TNVPacket& p) { return siteTestIsPicture(p, 0x400D012D, 3); }, 30s)) {
                std::optional<SiteTestPicture> picture = siteTestPictureOf(*packet);
                if (picture && siteTestFrameOf(picture->time) > frame) {
                    return picture;
                }
            }
            return std::nullopt;
        };
        const auto dome = [&](int32_t code, int32_t kept1, int32_t parameter) {
            std::string record(44, '\0');
            const int32_t address = 1;
            std::memcpy(&record[0], &address, 4);
            std::memcpy(&record[4], &code, 4);
            std::memcpy(&record[8], &kept1, 4);
            std::memcpy(&record[20], &parameter, 4);
            TNVPacket packet(0x401100F0);
            siteTestAddInt(packet, 0x00110003, 3);
            packet.addField(0x40110008, record.data(), 44, vms_common::network::NVKind::Field);
            link.send(packet);
            return vexor::demo::demoFrameNow();
        };
        const std::optional<SiteTestPicture> first = pictureAfter(0);
        result["homeFirst"] = first ? siteTestBelowClock(first->rgb, home[0]) : 1e9;
        const std::optional<SiteTestPicture> preset = pictureAfter(dome(9, 0, 2) + kSiteTestFramesPerSecond);
        result["preset"] = preset ? siteTestBelowClock(preset->rgb, home[0]) : -1;
        // Pan right at speed 20 (120 pixels a second): two pictures a second apart differ.
        const std::optional<SiteTestPicture> panStart = pictureAfter(dome(1, 20, 0));
        const std::optional<SiteTestPicture> panLater =
            panStart ? pictureAfter(siteTestFrameOf(panStart->time) + kSiteTestFramesPerSecond) : std::nullopt;
        result["panMoved"] = panStart && panLater ? siteTestBelowClock(panStart->rgb, panLater->rgb) : -1;
        dome(26, 0, 0);
        const std::optional<SiteTestPicture> back = pictureAfter(dome(34, 0, 0) + kSiteTestFramesPerSecond);
        result["homeAgain"] = back ? siteTestBelowClock(back->rgb, home[0]) : 1e9;
        // A client's home button moves to the home preset, 1: from preset 3 back to the home view.
        dome(9, 0, 3);
        const std::optional<SiteTestPicture> homeByPreset = pictureAfter(dome(9, 0, 1) + kSiteTestFramesPerSecond);
        result["homeByPreset"] = homeByPreset ? siteTestBelowClock(homeByPreset->rgb, home[0]) : 1e9;
        // Preset 3 stored as preset 1 moves home there: the home return (34) goes to it as well.
        const std::optional<SiteTestPicture> third = pictureAfter(dome(9, 0, 3) + kSiteTestFramesPerSecond);
        dome(10, 0, 1);
        dome(9, 0, 2);
        const std::optional<SiteTestPicture> storedHome = pictureAfter(dome(34, 0, 0) + kSiteTestFramesPerSecond);
        result["thirdAwayFromHome"] = third ? siteTestBelowClock(third->rgb, home[0]) : -1;
        result["storedHome"] = third && storedHome ? siteTestBelowClock(storedHome->rgb, third->rgb) : 1e9;
        return result;
    });
    SITE_TEST_REQUIRE(report);
    ASSERT_TRUE(report["loggedIn"].get<bool>()) << report.dump();
    // Measured: 0 at home (the same blocks), 40 and more elsewhere.
    EXPECT_LE(report["homeFirst"].get<double>(), 1.0) << report.dump();
    EXPECT_GE(report["preset"].get<double>(), 15.0) << report.dump();
    EXPECT_GE(report["panMoved"].get<double>(), 5.0) << report.dump();
    EXPECT_LE(report["homeAgain"].get<double>(), 1.0) << report.dump();
    EXPECT_LE(report["homeByPreset"].get<double>(), 1.0) << report.dump();
    EXPECT_GE(report["thirdAwayFromHome"].get<double>(), 15.0) << report.dump();
    EXPECT_LE(report["storedHome"].get<double>(), 1.0) << report.dump();
}

// The control channel: "silence 2" stops camera 2's pictures while camera 1's go on; "pause hang" stops
// every answer and picture with the connection left open, "resume" brings them back; "pause drop" ends the
// connections and closes the ports (a connection is refused) until "resume"; "refuse-admin-once" refuses
// the administrator's next authorization with its reason, and only that one.
TEST_F(DemoSite_peer_netns_slow, TheControlChannelPausesSilencesAndRefuses)
{
    const nlohmann::json report = run([](DemoSiteProcess& site) {
        nlohmann::json result;
        result["badCommand"] = site.control("jump");
        SiteTestLink link(site.recorderHost(), site.recorderCommandPort(), site.recorderStreamPort(), "demo", "demo",
                          "uid-demo");
        result["loggedIn"] = link.loggedIn();
        link.send(siteTestLiveList({1, 2}));
        size_t cursor = 0;
        const auto pictures = [&](int32_t camera, int count) {
            for (int n = 0; n < count; ++n) {
                if (!link.next(
                        true, cursor, [camera](const TNVPacket& p) { return siteTestIsPicture(p, 0x400D012D, camera); },
                        30s)) {
                    return false;
                }
            }
            return true;
        };
        result["bothStreaming"] = pictures(1, 5) && pictures(2, 5);
        result["silence"] = site.control("silence 2");
        // Past what was on its way, then 50 of camera 1's pictures: none of camera 2 among them.
        pictures(1, 10);
        size_t mark = cursor;
        const bool onward = pictures(1, 50);
        int camera2 = 0;
        size_t scan = mark;
        while (link.next(
                   true, scan, [](const TNVPacket& p) { return siteTestIsPicture(p, 0x400D012D, 2); }, 0ms) &&
               scan <= cursor) {
            ++camera2;
        }
        result["camera1Onward"] = onward;
        result["camera2WhileSilent"] = camera2;
        result["status"] = site.control("status");
        result["unsilence"] = site.control("unsilence 2");
        result["camera2Back"] = pictures(2, 5);

        // Hang: the connection stays, nothing comes.
        result["hang"] = site.control("pause hang");
        const size_t before = link.count(true);
        size_t commands = link.count(false);
        link.send(TNVPacket(0x400300CA));
        result["answeredWhileHung"] =
            link.next(
                    false, commands, [](const TNVPacket& p) { return p.commandId() == 0x40010136; }, 3s)
                .has_value();
        result["picturesWhileHung"] = link.count(true) - before;
        result["droppedWhileHung"] = link.waitForDowns(1, 0ms);
        result["resumeHang"] = site.control("resume");
        result["answeredAfterHang"] =
            link.next(
                    false, commands, [](const TNVPacket& p) { return p.commandId() == 0x40010136; }, 0ms)
                .has_value() ||
            [&] {
                link.send(TNVPacket(0x400300CA));
                return link
                    .next(
                        false, commands, [](const TNVPacket& p) { return p.commandId() == 0x40010136; }, 30s)
                    .has_value();
            }();
        cursor = link.count(true);
        result["picturesAfterHang"] = pictures(1, 5);

        // Drop: the connections end, the port refuses, and after resume the link logs in again.
        result["drop"] = site.control("pause drop");
        result["droppedOnDrop"] = link.waitForDowns(1, 30s);
        const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(site.recorderCommandPort());
        ::inet_pton(AF_INET, site.recorderHost().c_str(), &address.sin_addr);
        result["refusedWhileDropped"] =
            ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 && errno == ECONNREFUSED;
        ::close(probe);
        result["resumeDrop"] = site.control("resume");
        result["backAfterDrop"] = link.waitForUps(2, 60s) && link.waitForStream(60s);
        cursor = link.count(true);
        link.send(siteTestLiveList({1}));
        result["picturesAfterDrop"] = pictures(1, 5);

        // The administrator refused once, with the reason.
        result["refuse"] = site.control("refuse-admin-once The server is in maintenance");
        nlohmann::json answers = nlohmann::json::array();
        for (int attempt = 0; attempt < 2; ++attempt) {
            SiteTestLink admin("127.0.0.1", site.commandPort(), 0, "demo-admin", "demo-admin", "uid-demo-admin",
                               "UserServerClient", NVMessageClient::Authorization);
            admin.waitForAuthorizations(1, 60s);
            for (const auto& answer : admin.authorizations()) {
                answers.push_back({{"success", answer.success}, {"error", answer.error}});
            }
        }
        result["adminAuthorizations"] = answers;
        return result;
    });
    SITE_TEST_REQUIRE(report);
    EXPECT_EQ(report["badCommand"].get<std::string>().rfind("ERROR", 0), 0u) << report.dump();
    ASSERT_TRUE(report["loggedIn"].get<bool>()) << report.dump();
    ASSERT_TRUE(report["bothStreaming"].get<bool>()) << report.dump();
    EXPECT_EQ(report["silence"], "OK");
    EXPECT_TRUE(report["camera1Onward"].get<bool>());
    EXPECT_EQ(report["camera2WhileSilent"], 0) << report.dump();
    EXPECT_EQ(report["status"], "OK paused=none silent=2 dropped=0");
    EXPECT_TRUE(report["camera2Back"].get<bool>());
    EXPECT_EQ(report["hang"], "OK paused=hang");
    EXPECT_FALSE(report["answeredWhileHung"].get<bool>());
    EXPECT_LE(report["picturesWhileHung"].get<int>(), 2) << "at most what was on its way";
    EXPECT_FALSE(report["droppedWhileHung"].get<bool>()) << "a hung server keeps its connections";
    EXPECT_EQ(report["resumeHang"], "OK resumed");
    EXPECT_TRUE(report["answeredAfterHang"].get<bool>());
    EXPECT_TRUE(report["picturesAfterHang"].get<bool>());
    EXPECT_EQ(report["drop"], "OK paused=drop");
    EXPECT_TRUE(report["droppedOnDrop"].get<bool>());
    EXPECT_TRUE(report["refusedWhileDropped"].get<bool>()) << "a stopped server's port is closed";
    EXPECT_EQ(report["resumeDrop"], "OK resumed");
    EXPECT_TRUE(report["backAfterDrop"].get<bool>());
    EXPECT_TRUE(report["picturesAfterDrop"].get<bool>());
    EXPECT_EQ(report["refuse"], "OK");
    ASSERT_GE(report["adminAuthorizations"].size(), 2u) << report.dump();
    EXPECT_FALSE(report["adminAuthorizations"][0]["success"].get<bool>());
    EXPECT_EQ(report["adminAuthorizations"][0]["error"], "The server is in maintenance");
    EXPECT_TRUE(report["adminAuthorizations"][1]["success"].get<bool>()) << "refused once only";
}

// What clients write is stored, logged in order and pushed back: a user's layouts stored on one user-server
// link reach the user's other link and the user's next login, and the log names them; a camera's settings
// written to the recording server change its device list, and the log holds the deciphered text.
TEST_F(DemoSite_peer_netns_slow, WritesAreStoredLoggedAndPushedBack)
{
    const nlohmann::json report = run([](DemoSiteProcess& site) {
        nlohmann::json result;
        const auto login = siteTestLogin("demo", "demo");
        if (!login || !login->success) {
            return nlohmann::json{{"error", "no login"}};
        }
        SiteTestLink other("127.0.0.1", site.commandPort(), 0, "demo", "demo", "uid-demo", "UserServerClient",
                           NVMessageClient::Authorization);
        result["otherLinked"] = other.waitForAuthorizations(1, 30s);
        SiteTestEvents events;
        bool applied = false;
        std::map<std::string, std::string> images;
        TCtrlUserServerConnection link;
        link.connection().setReconnectPause(50);
        link.onUserApplied = [&] { events.note([&] { applied = true; }); };
        link.onMapImage = [&](const std::string& name, const uint8_t* data, int32_t size) {
            events.note([&] { images[name].assign(reinterpret_cast<const char*>(data), static_cast<size_t>(size)); });
        };
        link.connection().setHost("127.0.0.1", "");
        link.connection().setPort(site.commandPort());
        link.init(nullptr);
        vms_common::network::AuthorizationRequest request;
        request.userId = login->userId;
        request.username = login->username;
        request.connectionType = 2;
        request.description = "UserServerClient";
        link.authorize("127.0.0.1", site.commandPort(), request);
        result["applied"] = events.wait([&] { return applied; }, 60s);
        const std::string layouts = "[Mine]\nPanelCount=1\nPanel.1.Type=1\nPanel.1.DeviceId=2\nPanel.1.ServerId=7300\n";
        link.storeLayouts(layouts);
        result["logged"] = site.waitForReceived("layouts", 1, 30s);
        size_t cursor = 0;
        const std::optional<TNVPacket> pushed = other.next(
            false, cursor,
            [](const TNVPacket& p) { return p.commandId() == 0x401100F9 && p.findItem(0x40110014) != nullptr; }, 30s);
        // The other link's login texts come first: the push is the one with the stored text, which the site
        // gave the id that a layout keeps across renames.
        const auto withoutIds = [](const std::string& text) {
            std::string kept;
            std::istringstream lines(text);
            for (std::string line; std::getline(lines, line);) {
                if (line.rfind("id=", 0) != 0) {
                    kept += line + "\n";
                }
            }
            return kept;
        };
        std::optional<TNVPacket> latest = pushed;
        while (latest && withoutIds(vms_common::network::nvItemText(*latest->findItem(0x40110014))) != layouts) {
            latest = other.next(
                false, cursor,
                [](const TNVPacket& p) { return p.commandId() == 0x401100F9 && p.findItem(0x40110014) != nullptr; },
                30s);
        }
        result["pushedToOther"] = latest.has_value();
        result["pushedWithId"] =
            latest && vms_common::network::nvItemText(*latest->findItem(0x40110014)).find("\nid=") != std::string::npos;
        // The floor plan of "Demo map", and a map image the editor uploads, each asked for by its name.
        TRyxMemoryStream upload;
        const std::string uploaded = "\xFF\xD8 a map picture \xFF\xD9";
        upload.write(uploaded.data(), static_cast<int>(uploaded.size()));
        link.storeMapImage("upstairs.jpg", upload);
        link.requestMapImage("demo-floor-plan.jpg");
        link.requestMapImage("upstairs.jpg");
        result["mapImages"] = events.wait([&] { return images.size() == 2; }, 30s);
        events.note([&] {
            result["floorPlanIsJpeg"] =
                images["demo-floor-plan.jpg"].rfind("\xFF\xD8", 0) == 0 && images["demo-floor-plan.jpg"].size() > 1000;
            // A field's bytes come padded with zeros to whole words.
            const std::string& back = images["upstairs.jpg"];
            result["uploadBack"] = back.compare(0, uploaded.size(), uploaded) == 0 && back.size() - uploaded.size() < 4;
        });
        link.stop();
        result["nextLogin"] = siteTestUserTexts(site.commandPort(), *login)["layouts"];

        // A camera's settings on the recording server.
        SiteTestLink watcher(site.recorderHost(), site.recorderCommandPort(), 0, "demo", "demo", "uid-demo");
        SiteTestLink recorder(site.recorderHost(), site.recorderCommandPort(), 0, "demo-admin", "demo-admin",
                              "uid-demo-admin");
        const std::string text = vms_common::kova_core::encipherForPeer("name=CameraName;value=Front door\n", "test");
        TNVPacket update(0x401100CA);
        siteTestAddInt(update, 0x110003, 2);
        siteTestAddInt(update, 0x40110005, 1);
        std::string counted(4, '\0');
        const auto length = static_cast<uint32_t>(text.size());
        std::memcpy(&counted[0], &length, 4);
        counted += text;
        update.addField(0x40110014, counted.data(), static_cast<int32_t>(counted.size()),
                        vms_common::network::NVKind::Field);
        recorder.send(update);
        size_t commands = 0;
        const std::optional<TNVPacket> list = recorder.next(
            false, commands, [](const TNVPacket& p) { return p.commandId() == 0x40010135; }, 30s);
        std::string listed;
        if (list) {
            for (const auto& item : list->items()) {
                listed += vms_common::network::nvItemText(item);
            }
        }
        result["listedName"] = listed.find("CameraName=Front door") != std::string::npos;
        // Another client of the server hears of the change too.
        size_t watched = 0;
        const std::optional<TNVPacket> heard = watcher.next(
            false, watched,
            [](const TNVPacket& p) {
                if (p.commandId() != 0x40010135) {
                    return false;
                }
                std::string texts;
                for (const auto& item : p.items()) {
                    texts += vms_common::network::nvItemText(item);
                }
                return texts.find("CameraName=Front door") != std::string::npos;
            },
            30s);
        result["otherClientListed"] = heard.has_value();
        result["deviceLogged"] = site.waitForReceived("device", 1, 30s);
        nlohmann::json log = nlohmann::json::array();
        for (const auto& write : site.received()) {
            log.push_back(
                {{"server", write.server}, {"command", write.command}, {"kind", write.kind}, {"text", write.text}});
        }
        result["log"] = log;
        return result;
    });
    SITE_TEST_REQUIRE(report);
    EXPECT_TRUE(report["otherLinked"].get<bool>()) << report.dump();
    ASSERT_TRUE(report["applied"].get<bool>()) << report.dump();
    EXPECT_TRUE(report["logged"].get<bool>()) << report.dump();
    EXPECT_TRUE(report["pushedToOther"].get<bool>()) << report.dump();
    EXPECT_TRUE(report["pushedWithId"].get<bool>()) << report.dump();
    EXPECT_EQ(report["nextLogin"].get<std::string>().rfind("[Mine]", 0), 0u) << report.dump();
    EXPECT_TRUE(report["mapImages"].get<bool>()) << report.dump();
    EXPECT_TRUE(report["floorPlanIsJpeg"].get<bool>());
    EXPECT_TRUE(report["uploadBack"].get<bool>());
    EXPECT_TRUE(report["listedName"].get<bool>()) << report.dump();
    EXPECT_TRUE(report["otherClientListed"].get<bool>()) << "the server pushes the new list to every client";
    EXPECT_TRUE(report["deviceLogged"].get<bool>()) << report.dump();
    // In order: the layouts, then the camera.
    std::vector<std::string> kinds;
    for (const auto& write : report["log"]) {
        kinds.push_back(write["kind"]);
        if (write["kind"] == "device") {
            EXPECT_EQ(write["text"], "name=CameraName;value=Front door\n") << "deciphered";
            EXPECT_EQ(write["server"], "recording");
        }
        if (write["kind"] == "layouts") {
            EXPECT_EQ(write["server"], "user");
            EXPECT_EQ(write["command"], "0x401100FA");
        }
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"layouts", "map image", "device"})) << report["log"].dump();
}

// ---- The failover server and the person database

// One request to a REST path of the site's 127.0.0.1 over TLS (the site's authority trusted): its status and
// its body read as JSON (discarded when it is none).
std::pair<int32_t, nlohmann::json> siteTestRest(uint16_t port, const std::string& method, const std::string& path,
                                                const std::string& body = std::string())
{
    vms_common::http::client::CurlClient client;
    vms_common::http::client::Request request("https://127.0.0.1:" + std::to_string(port) + path);
    if (method == "PATCH") {
        request.method = vms_common::http::client::Request::Patch;
        request.setContentType("application/json");
        request.setBody(body);
    }
    vms_common::http::client::Response response;
    client.execute(request, response);
    return {response.status,
            nlohmann::json::parse(std::string(response.body.begin(), response.body.end()), nullptr, false)};
}

// The failover server answers on its own ports of the user server's host: it monitors the site's recording
// server, names its failover client, options and timeouts, reports the recording server reachable, and keeps
// a change for the next reader, logged as the site logs every write. The recording server of its host is the
// user server's other face on the same command port: a login there gets the server's settings with its id,
// no camera and its system status.
TEST_F(DemoSite_peer_netns_slow, TheFailoverServerMonitorsTheRecordingServerFromTheUserServersHost)
{
    const nlohmann::json report = run([](DemoSiteProcess& site) {
        nlohmann::json result;
        const auto [serversStatus, servers] = siteTestRest(30000, "GET", "/failover/v1/monitoredservers");
        result["serversStatus"] = serversStatus;
        result["servers"] = servers;
        result["clients"] = siteTestRest(30000, "GET", "/failover/v1/failoverclients").second;
        result["options"] = siteTestRest(30000, "GET", "/failover/v1/options").second;
        result["states"] = siteTestRest(30000, "GET", "/failover/v1/states").second;
        const auto [timeoutsStatus, timeouts] = siteTestRest(30000, "GET", "/failover/v1/timeouts");
        std::string href;
        if (timeouts.is_object() && timeouts.value("items", nlohmann::json()).is_array() &&
            !timeouts["items"].empty()) {
            href = timeouts["items"][0].value("href", std::string());
        }
        result["timeoutsHref"] = href;
        result["patched"] = siteTestRest(30000, "PATCH", href, R"({"keepalive": 45})").first;
        result["timeoutsAfter"] = siteTestRest(30000, "GET", "/failover/v1/timeouts").second;
        result["logged"] = site.waitForReceived(href, 1, 30s);
        // The websocket port serves the same service.
        result["onWebsocketPort"] = siteTestRest(30001, "GET", "/failover/v1/monitoredservers").first;

        // A client authenticates at the password login of the server's host, and is authorized on the link.
        SiteTestLink link("127.0.0.1", site.commandPort(), 0, "demo-admin", "demo-admin", "uid-demo-admin", "Demo desk",
                          NVMessageClient::Authorization);
        result["loggedIn"] = link.loggedIn();
        size_t cursor = 0;
        link.send(TNVPacket(0x400300E0));
        const std::optional<TNVPacket> settings = link.next(
            false, cursor, [](const TNVPacket& packet) { return packet.commandId() == 0x40010012; }, 30s);
        if (settings) {
            std::string uniqueId;
            std::string description;
            settings->getString(0x4011000B, uniqueId);
            settings->getString(0x40010013, description);
            result["uniqueId"] = uniqueId.substr(0, uniqueId.find('\0'));
            result["description"] = description.substr(0, description.find('\0'));
        }
        link.send(TNVPacket(0x400300C9));
        const std::optional<TNVPacket> devices = link.next(
            false, cursor, [](const TNVPacket& packet) { return packet.commandId() == 0x40010135; }, 30s);
        result["deviceList"] = devices.has_value();
        link.send(TNVPacket(0x40110131));
        result["systemStatus"] =
            link.next(
                    false, cursor, [](const TNVPacket& packet) { return packet.commandId() == 0x40110132; }, 30s)
                .has_value();
        // A search of every server reaches this one too: it ends, finding nothing.
        link.send(siteTestEventSearch("<getevents></getevents>"));
        int found = 0;
        while (std::optional<TNVPacket> packet = link.next(
                   false, cursor,
                   [](const TNVPacket& p) { return p.commandId() == 0x400100C9 || p.commandId() == 0x40010040; },
                   30s)) {
            if (packet->commandId() == 0x400100C9 && siteTestInt(*packet, 0x40110005) == 1) {
                result["searchFinished"] = true;
                break;
            }
            found += packet->commandId() == 0x40010040 ? 1 : 0;
        }
        result["searchFound"] = found;
        result["recorderPort"] = site.recorderCommandPort();
        return result;
    });
    SITE_TEST_REQUIRE(report);
    ASSERT_EQ(report["serversStatus"], 200) << report.dump();
    const nlohmann::json& servers = report["servers"]["items"];
    ASSERT_EQ(servers.size(), 1u) << report.dump();
    EXPECT_EQ(servers[0]["host"], "127.0.0.2");
    EXPECT_EQ(servers[0]["port"], report["recorderPort"]);
    EXPECT_EQ(report["clients"]["items"].size(), 1u) << report.dump();
    EXPECT_EQ(report["options"]["items"].size(), 1u) << report.dump();
    bool ownStateSaysReachable = false;
    for (const nlohmann::json& state : report["states"]["items"]) {
        ownStateSaysReachable = ownStateSaysReachable || state["monitoring"]["message"] == "All 1 servers reachable";
        if (state["monitoredServerId"] == servers[0]["id"]) {
            EXPECT_EQ(state["watchdog"]["code"], 0) << "the recording server accepts connections";
        }
    }
    EXPECT_TRUE(ownStateSaysReachable) << report["states"].dump();
    EXPECT_EQ(report["patched"], 200);
    EXPECT_EQ(report["timeoutsAfter"]["items"][0]["keepalive"], 45) << report.dump();
    EXPECT_TRUE(report["logged"].get<bool>()) << "the change is in the site's log";
    EXPECT_EQ(report["onWebsocketPort"], 200);
    ASSERT_TRUE(report["loggedIn"].get<bool>());
    EXPECT_EQ(report["uniqueId"], "7301") << report.dump();
    EXPECT_EQ(report["description"], "Failover server");
    EXPECT_TRUE(report["deviceList"].get<bool>());
    EXPECT_TRUE(report["systemStatus"].get<bool>());
    EXPECT_TRUE(report.value("searchFinished", false)) << report.dump();
    EXPECT_EQ(report["searchFound"], 0);
}

// A match of the match list (0x4001028D) as the server writes it.
struct SiteTestMatch {
    int32_t id = 0;
    double time = 0;
    int32_t device = 0;
    std::string plate;
    int32_t person = 0;
};

std::vector<SiteTestMatch> siteTestMatches(const TNVPacket& packet)
{
    std::vector<SiteTestMatch> matches;
    for (const vms_common::network::NVItem& item : packet.items()) {
        if (item.id != 0x40070002 || item.size < 21) {
            continue;
        }
        SiteTestMatch match;
        std::memcpy(&match.id, item.data, 4);
        std::memcpy(&match.time, item.data + 4, 8);
        std::memcpy(&match.device, item.data + 12, 4);
        const auto* text = reinterpret_cast<const char*>(item.data + 16);
        match.plate = std::string(text, strnlen(text, static_cast<size_t>(item.size) - 16));
        if (16 + match.plate.size() + 1 + 4 <= static_cast<size_t>(item.size)) {
            std::memcpy(&match.person, item.data + 16 + match.plate.size() + 1, 4);
        }
        matches.push_back(match);
    }
    return matches;
}

// The person database of the recording server: four persons with their ID pictures, two of whose plates
// camera 4 read in the recorded hour, which are the two matches of the match list, newest first; a match
// chosen is answered with its scan image, camera 4's picture of the read.
TEST_F(DemoSite_peer_netns_slow, ThePersonDatabaseHoldsFourPersonsAndTheirPlatesMatches)
{
    const nlohmann::json report = run([](DemoSiteProcess& site) {
        nlohmann::json result;
        SiteTestLink link(site.recorderHost(), site.recorderCommandPort(), 0, "demo", "demo", "uid-demo");
        result["loggedIn"] = link.loggedIn();
        size_t cursor = 0;
        link.send(TNVPacket(0x400300E1));
        const std::optional<TNVPacket> persons = link.next(
            false, cursor, [](const TNVPacket& packet) { return packet.commandId() == 0x40010259; }, 30s);
        if (persons) {
            for (const vms_common::network::NVItem& item : persons->items()) {
                if (item.id == 0x40110014) {
                    result["persons"].push_back(vms_common::network::nvItemText(item));
                }
            }
        }
        for (int32_t id = 1; id <= 4; ++id) {
            TNVPacket request(0x400300E3);
            siteTestAddInt(request, 0x40010258, id);
            link.send(std::move(request));
            const std::optional<TNVPacket> image = link.next(
                false, cursor,
                [id](const TNVPacket& packet) {
                    return packet.commandId() == 0x4001028C && siteTestInt(packet, 0x40010258) == id;
                },
                30s);
            const vms_common::network::NVItem* jpeg = image ? image->findItem(0x00090001) : nullptr;
            const QImage picture = jpeg != nullptr ? QImage::fromData(jpeg->data, jpeg->size, "JPEG") : QImage();
            result["pictures"].push_back({picture.width(), picture.height()});
        }
        link.send(TNVPacket(0x400300E4));
        const std::optional<TNVPacket> list = link.next(
            false, cursor, [](const TNVPacket& packet) { return packet.commandId() == 0x4001028D; }, 30s);
        const std::vector<SiteTestMatch> matches = list ? siteTestMatches(*list) : std::vector<SiteTestMatch>();
        for (const SiteTestMatch& match : matches) {
            result["matches"].push_back({{"id", match.id},
                                         {"frame", siteTestFrameOf(match.time)},
                                         {"device", match.device},
                                         {"plate", match.plate},
                                         {"person", match.person}});
        }
        if (!matches.empty()) {
            TNVPacket chosen(0x401100ED);
            siteTestAddInt(chosen, 0x4001028F, matches.front().id);
            link.send(std::move(chosen));
            const std::optional<TNVPacket> scan = link.next(
                false, cursor, [](const TNVPacket& packet) { return packet.commandId() == 0x40010290; }, 30s);
            const vms_common::network::NVItem* jpeg = scan ? scan->findItem(0x00090001) : nullptr;
            if (jpeg != nullptr) {
                SiteTestPicture picture;
                if (std::optional<std::vector<uint8_t>> rgb = siteTestDecode(jpeg->data, jpeg->size)) {
                    picture.rgb = std::move(*rgb);
                    const std::optional<int64_t> clock = siteTestClock(picture);
                    result["scanClock"] = clock ? *clock : -1;
                }
            }
        }
        result["now"] = vexor::demo::demoFrameNow();
        return result;
    });
    SITE_TEST_REQUIRE(report);
    ASSERT_TRUE(report["loggedIn"].get<bool>());
    ASSERT_EQ(report["persons"].size(), 4u) << report.dump();
    std::map<int, std::string> plates;
    for (const nlohmann::json& text : report["persons"]) {
        const std::string line = text.get<std::string>();
        std::vector<std::string> fields;
        size_t start = 0;
        for (size_t end = line.find(';'); end != std::string::npos; end = line.find(';', start)) {
            fields.push_back(line.substr(start, end - start));
            start = end + 1;
        }
        fields.push_back(line.substr(start));
        ASSERT_EQ(fields.size(), 17u) << line;
        EXPECT_FALSE(fields[1].empty()) << "a first name: " << line;
        EXPECT_FALSE(fields[2].empty()) << "a last name: " << line;
        plates[std::stoi(fields[0])] = fields[9];
    }
    for (const nlohmann::json& size : report["pictures"]) {
        EXPECT_EQ(size, nlohmann::json::array({240, 320})) << "each person's ID picture";
    }
    const nlohmann::json& matches = report["matches"];
    ASSERT_EQ(matches.size(), 2u) << report.dump();
    EXPECT_EQ(matches[0]["person"], 1);
    EXPECT_EQ(matches[1]["person"], 4);
    const int64_t now = report["now"].get<int64_t>();
    for (const nlohmann::json& match : matches) {
        EXPECT_EQ(match["device"], 4) << "camera 4 reads the plates";
        EXPECT_EQ(match["plate"], plates[match["person"].get<int>()]) << "the person's own plate";
        EXPECT_LT(match["frame"].get<int64_t>(), now) << "read in the recorded hour";
        EXPECT_GT(match["frame"].get<int64_t>(), now - 3600 * kSiteTestFramesPerSecond);
    }
    EXPECT_GT(matches[0]["frame"].get<int64_t>(), matches[1]["frame"].get<int64_t>()) << "newest first";
    EXPECT_EQ(report.value("scanClock", int64_t(-2)), matches[0]["frame"].get<int64_t>())
        << "the scan image is camera 4's picture of the read";
}

}  // namespace
