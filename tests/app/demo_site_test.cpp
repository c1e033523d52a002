// The demonstration site (VexorDemoSite) on its own, in a network namespace of the test's own (its logins
// take the fixed port 10000): a client of the test's own, trusting the site's authority through
// SSL_CERT_FILE and using the key file its VexorClient.ini names, logs in as demo / demo and receives the
// operator's texts and "user data complete", a wrong password is refused, and a live request yields
// pictures at 25 a second whose decode matches ffmpeg's own pictures of that camera and not the others'.
#include "client/app/ctrl_main_object_events.h"
#include "common/base/ini/ini_file.h"
#include "common/http/auth/http_default_authenticator.h"
#include "common/link_records/messages/server_message_handler.h"
#include "common/link_records/status/status_list.h"
#include "common/media/decoders/video_decoder_set.h"
#include "common/media/frames/video_data_stream.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/functions/peer_text_cipher.h"
#include "common/network/client/nv_message_client.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/network/payload/payload_login_records.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/server_ptr_message_handler.h"
#include "common/server_link/userserver/user_server_connection.h"
#include "common/system/crypto/crypto_keys.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/common/child_program.h"
#include "tests/common/post_recorder.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"
#include "tests/media/media_test_streams.h"
#include "tests/peers/demo_site_process.h"
#include "tests/peers/netns_runner.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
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

constexpr int kSiteTestPictures = 60;
constexpr int kSiteTestWidth = 640;
constexpr int kSiteTestHeight = 360;
// The hue of camera n, as the site's description gives it: a quarter turn apart.
constexpr int kSiteTestHues[] = {0, 90, 180, 270};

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

private:
    std::mutex mutex_;
    std::condition_variable changed_;
};

// The user-server link of the test, authorized as the login's user: the texts it received, once "user data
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
                             {"rightsGiven", !link.userText(UserTextSlot::Rights).empty()},
                             {"rightsInClear", link.userText(UserTextSlot::Rights).find("[Live]") != std::string::npos},
                             {"live", rights.live},
                             {"setup", rights.setup},
                             {"serverManagement", rights.serverManagement}};
    link.stop();
    return report;
}

// 0x400300D2 for the cameras, each at the picture's size, as the client sends it.
TNVPacket siteTestLiveList(const std::vector<int32_t>& cameras)
{
    TNVPacket packet(0x400300D2);
    const auto add = [&packet](uint32_t id, int32_t value) {
        packet.addField(id, &value, 4, vms_common::network::NVKind::Field);
    };
    add(0x00110005, static_cast<int32_t>(cameras.size()));
    for (int32_t camera : cameras) {
        for (int32_t value : {camera, 1, kSiteTestWidth, kSiteTestHeight}) {
            add(0x40110005, value);
        }
    }
    const uint8_t flag = 0;
    packet.addField(0x40110002, &flag, 1, vms_common::network::NVKind::Field);
    for (int32_t value : {2, 0, -1}) {
        add(0x40110005, value);
    }
    packet.addField(0x40110002, &flag, 1, vms_common::network::NVKind::Field);
    return packet;
}

struct SiteTestPicture {
    int32_t camera = 0;
    std::string frame;
    std::chrono::steady_clock::time_point arrival;
};

// Mean absolute difference of two equal-sized byte runs.
double siteTestDifference(const char* a, const char* b, size_t size)
{
    double sum = 0;
    for (size_t i = 0; i < size; ++i) {
        sum += std::abs(static_cast<int>(static_cast<uint8_t>(a[i])) - static_cast<int>(static_cast<uint8_t>(b[i])));
    }
    return size == 0 ? 0 : sum / static_cast<double>(size);
}

// Logs in to the recording server (authentication with the hashed password, then authorization), asks for
// the camera live and reports what came: the cameras of the pictures, their pace, and how the pictures from
// the first key frame on compare with ffmpeg's pictures of each camera (luma and chroma apart: the cameras
// differ in hue only).
nlohmann::json siteTestLive(uint16_t commandPort, uint16_t streamPort, int32_t camera,
                            const vms_common::network::AuthenticationResponse& login)
{
    SiteTestEvents events;
    std::vector<SiteTestPicture> pictures;
    bool streamUp = false;
    NVMessageClient client(true);
    client.setReconnectPause(50);
    client.setHost("127.0.0.1", "127.0.0.1");
    client.setPort(commandPort);
    client.setStreamPort(streamPort);
    client.setCredentials(login.username, crypto::hashPassword("demo"));
    vms_common::network::AuthorizationRequest authorization;
    authorization.userId = login.userId;
    authorization.username = login.username;
    authorization.connectionType = 2;
    client.setAuthorizationRequest(authorization);
    client.streamConnectionStateHandler = [&](bool up) { events.note([&] { streamUp = up; }); };
    client.streamPacketHandler = [&](TNVPacket* packet) {
        if (packet->commandId() != 0x400D012D) {
            return;
        }
        SiteTestPicture picture;
        packet->getValue(0x110003, picture.camera);
        for (const auto& item : packet->items()) {
            if (item.id == 0x40010046 && item.data) {
                picture.frame.assign(reinterpret_cast<const char*>(item.data), static_cast<size_t>(item.size));
            }
        }
        picture.arrival = std::chrono::steady_clock::now();
        events.note([&] { pictures.push_back(std::move(picture)); });
    };
    nlohmann::json report;
    report["loggedIn"] = client.connect(NVMessageClient::LoggedIn, 30000);
    report["streamUp"] = events.wait([&] { return streamUp; }, 30s);
    TNVPacket list = siteTestLiveList({camera});
    client.send(list);
    report["received"] = events.wait([&] { return pictures.size() >= static_cast<size_t>(kSiteTestPictures); }, 60s);
    std::vector<SiteTestPicture> taken;
    events.note([&] { taken = pictures; });
    client.stop();
    if (taken.size() < static_cast<size_t>(kSiteTestPictures)) {
        report["count"] = taken.size();
        return report;
    }
    std::vector<int32_t> cameras;
    for (const auto& picture : taken) {
        if (std::find(cameras.begin(), cameras.end(), picture.camera) == cameras.end()) {
            cameras.push_back(picture.camera);
        }
    }
    report["cameras"] = cameras;
    // The pace over the last 50 intervals (the first pictures may have waited for the stream connection).
    const auto span = taken.back().arrival - taken[taken.size() - 51].arrival;
    report["intervalMs"] = std::chrono::duration<double, std::milli>(span).count() / 50.0;

    // From the first key frame, one second of pictures.
    vexor::test::media::Frames frames;
    size_t first = taken.size();
    for (size_t i = 0; i < taken.size(); ++i) {
        auto frame = std::make_unique<vms_common::graphics::TVideoDataStream>();
        frame->assignRaw(taken[i].frame.data(), taken[i].frame.size());
        if (first == taken.size() && frame->isKeyFrame()) {
            first = i;
        }
        if (first != taken.size() && frames.size() < 25) {
            frames.push_back(std::move(frame));
        }
    }
    report["firstKeyFrame"] = first;
    if (frames.size() < 25) {
        return report;
    }
    vms_common::graphics::VideoDecoderSet decoders("", 0);
    const vexor::test::media::DecodeRun run = vexor::test::media::decodeAll(decoders, frames);
    const size_t lumaSize = static_cast<size_t>(kSiteTestWidth) * kSiteTestHeight;
    const size_t pictureSize = lumaSize * 3 / 2;
    report["decoded"] = run.pictures;
    report["decodeErrors"] = run.errors;
    report["frameType"] = frames.front()->frameType();
    report["frameSize"] = frames.front()->rawSize();
    if (run.yuv.size() < pictureSize * 25) {
        return report;
    }
    // ffmpeg's own pictures of each camera, unencoded: two seconds, so that a first key frame at the second
    // second of the clip is found too.
    const std::string ffmpeg = vexor::test::findProgram("ffmpeg");
    vexor::test::TempDir folder;
    nlohmann::json compared = nlohmann::json::array();
    for (int hue : kSiteTestHues) {
        const std::string raw = folder.file("hue" + std::to_string(hue) + ".yuv");
        vexor::test::media::runProgram(ffmpeg, {"-nostdin", "-v", "error", "-f", "lavfi", "-i",
                                                "testsrc2=size=640x360:rate=25", "-vf", "hue=h=" + std::to_string(hue),
                                                "-frames:v", "50", "-pix_fmt", "yuv420p", "-f", "rawvideo", raw});
        const std::string reference = vexor::test::readFile(raw);
        // The clip's first picture of the decoded second: 0 or 25, whichever is nearer.
        double best = 1e9;
        double bestChroma = 1e9;
        for (size_t start : {size_t(0), size_t(25)}) {
            if (reference.size() < (start + 25) * pictureSize) {
                continue;
            }
            double luma = 0;
            double chroma = 0;
            for (size_t k = 0; k < 25; k += 6) {
                const char* shown = run.yuv.data() + k * pictureSize;
                const char* wanted = reference.data() + (start + k) * pictureSize;
                luma += siteTestDifference(shown, wanted, lumaSize) / 5;
                chroma += siteTestDifference(shown + lumaSize, wanted + lumaSize, pictureSize - lumaSize) / 5;
            }
            if (luma + chroma < best + bestChroma) {
                best = luma;
                bestChroma = chroma;
            }
        }
        compared.push_back({{"hue", hue}, {"luma", best}, {"chroma", bestChroma}});
    }
    report["compared"] = compared;
    return report;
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
            return nlohmann::json{{"namespace", result.text}};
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

// The password login accepts demo / demo only; the user-server link then receives the server list naming
// the site itself, the layout "Demo 2x2" of four live panels and the rights, enciphered with the site set,
// and "user data complete".
TEST_F(DemoSite_peer_netns_slow, LogsInTheOperatorAndPushesItsTexts)
{
    const nlohmann::json report = run([](DemoSiteProcess& site) {
        using vms_common::network::DefaultAuthenticator;
        nlohmann::json result;
        const auto accepted = DefaultAuthenticator("demo", "demo", "", 2, "https", 10000).authenticate("127.0.0.1");
        result["accepted"] = accepted && accepted->success;
        for (const auto& [name, password] : std::vector<std::pair<std::string, std::string>>{
                 {"wrongPassword", "Demo"}, {"emptyPassword", ""}, {"otherUser", "demo"}}) {
            const std::string user = name == "otherUser" ? "admin" : "demo";
            result[name] =
                DefaultAuthenticator(user, password, "", 2, "https", 10000).authenticate("127.0.0.1").has_value();
        }
        if (!accepted || !accepted->success) {
            return result;
        }
        result["userId"] = accepted->userId;
        result["username"] = accepted->username;
        result["isAdmin"] = accepted->isAdmin;
        result["texts"] = siteTestUserTexts(site.commandPort(), *accepted);
        result["port"] = site.commandPort();
        return result;
    });
    SITE_TEST_REQUIRE(report);
    EXPECT_TRUE(report["privateKeys"].get<bool>());
    EXPECT_TRUE(report["keyFileInFolder"].get<bool>()) << "the client's settings name the site's own key file";
    EXPECT_EQ(report["siteEnd"], 0);
    EXPECT_TRUE(report["folderGone"].get<bool>());
    ASSERT_TRUE(report["accepted"].get<bool>()) << report.dump();
    EXPECT_FALSE(report["wrongPassword"].get<bool>());
    EXPECT_FALSE(report["emptyPassword"].get<bool>());
    EXPECT_FALSE(report["otherUser"].get<bool>());
    EXPECT_EQ(report["username"], "demo");
    EXPECT_FALSE(report["isAdmin"].get<bool>());
    const nlohmann::json& texts = report["texts"];
    ASSERT_TRUE(texts["authorized"].get<bool>()) << report.dump();
    ASSERT_TRUE(texts["complete"].get<bool>()) << "user data complete (0x4011010A) " << report.dump();

    kova::TIniFile servers(nullptr, false);
    servers.setText(texts["serverList"].get<std::string>());
    EXPECT_EQ(servers.getSections(), std::vector<std::string>{"127.0.0.1"});
    EXPECT_EQ(servers.readInteger("127.0.0.1", "CommandPort", 0), report["port"].get<int>())
        << "the recording server is the site itself, behind the same TLS front";
    const int streamPort = servers.readInteger("127.0.0.1", "StreamPort", 0);
    EXPECT_GT(streamPort, 0);
    EXPECT_NE(streamPort, report["port"].get<int>());
    EXPECT_FALSE(servers.readString("127.0.0.1", "id", "").empty());

    kova::TIniFile layouts(nullptr, false);
    layouts.setText(texts["layouts"].get<std::string>());
    ASSERT_EQ(layouts.getSections(), std::vector<std::string>{"Demo 2x2"});
    EXPECT_EQ(layouts.readInteger("Demo 2x2", "PanelCount", 0), 4);
    EXPECT_EQ(layouts.readInteger("Demo 2x2", "Version", 0), 2);
    std::vector<std::pair<int, int>> corners;
    for (int n = 1; n <= 4; ++n) {
        const std::string key = "Panel." + std::to_string(n) + ".";
        EXPECT_EQ(layouts.readInteger("Demo 2x2", key + "Type", 0), 1) << "a live panel";
        EXPECT_EQ(layouts.readInteger("Demo 2x2", key + "DeviceId", 0), n);
        EXPECT_EQ(layouts.readString("Demo 2x2", key + "ServerId", ""), servers.readString("127.0.0.1", "id", ""))
            << "the panels show the cameras of the listed server";
        EXPECT_EQ(layouts.readInteger("Demo 2x2", key + "FitToWindow", 0), 2) << "stretched over the panel";
        corners.emplace_back(layouts.readInteger("Demo 2x2", key + "Left", -1),
                             layouts.readInteger("Demo 2x2", key + "Top", -1));
        EXPECT_EQ(layouts.readInteger("Demo 2x2", key + "Width", 0) * 2, layouts.readInteger("Demo 2x2", "Width", 0));
    }
    EXPECT_EQ(corners, (std::vector<std::pair<int, int>>{{0, 0}, {640, 0}, {0, 491}, {640, 491}}));

    // The rights are enciphered; the key file's site set deciphers them.
    EXPECT_TRUE(texts["rightsGiven"].get<bool>());
    EXPECT_FALSE(texts["rightsInClear"].get<bool>());
    EXPECT_TRUE(texts["live"].get<bool>());
    EXPECT_FALSE(texts["setup"].get<bool>()) << "no administrator";
    EXPECT_FALSE(texts["serverManagement"].get<bool>());
}

// With --default-ports the site takes the ports of an installation: the login on 443, the command and
// stream connections on 51410 and 51411, as the server list tells.
TEST_F(DemoSite_peer_netns_slow, DefaultPortsAreAnInstallationsPorts)
{
    const nlohmann::json report = run(
        [](DemoSiteProcess& site) {
            const auto login = vms_common::network::DefaultAuthenticator("demo", "demo", "", 2, "https", 443)
                                   .authenticate("127.0.0.1");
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
    EXPECT_EQ(servers.readInteger("127.0.0.1", "CommandPort", 0), 51410);
    EXPECT_EQ(servers.readInteger("127.0.0.1", "StreamPort", 0), 51411);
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
        using vms_common::kova_core_client::TKovaServer;
        TKovaServer session;
        session.SetHost("127.0.0.1");
        session.SetPorts(static_cast<uint32_t>(servers.readInteger("127.0.0.1", "CommandPort", 0)),
                         static_cast<uint32_t>(servers.readInteger("127.0.0.1", "StreamPort", 0)));
        session.SetClientIdentity(77, "Demo desk");
        session.Connection().setReconnectPause(50);
        session.AddMessageHandler(std::make_unique<vms_common::kova_core_client::ServerPtr2IdMessageHandler>(&fanOut));
        nlohmann::json result;
        result["loggedIn"] =
            session.Connect(std::make_unique<vms_common::network::DefaultAuthenticator>("demo", "demo", "", 2),
                            NVMessageClient::LoggedIn);
        session.SendStartupRequest(TKovaServer::StartupServerSettings);
        session.SendStartupRequest(TKovaServer::StartupDeviceList);
        result["listed"] = posts.waitFor(3, 1, 30s);
        result["serverId"] = std::to_string(session.ServerId());
        result["listedId"] = servers.readString("127.0.0.1", "id", "");
        result["cameras"] = session.devices->count();
        // The device statuses the session asks for after the list: every camera working, read as the
        // program reads them.
        if (posts.waitFor(100, 1, 30s)) {
            const auto notice = std::static_pointer_cast<vms_common::kova_core_client::RestPacketObject>(
                posts.posts(100).front().object);
            notice->payload->setReadIndex(0);
            if (notice->payload->nextPathSegment() == "status" && applyDeviceStatusNotification(*notice->payload)) {
                for (int camera = 1; camera <= 4; ++camera) {
                    const std::string uid = session.devices->get(camera - 1)->CameraUid->getText();
                    result["statuses"].push_back(vms_common::kova_core_client::status::StatusList::get(
                                                     vms_common::kova_core_client::status::kDeviceStatusType)
                                                     .value(uid));
                }
            }
        }
        session.RequestLiveStreams({{4, {{kSiteTestWidth, kSiteTestHeight}}}});
        result["pictures"] = images->events.wait([&] { return images->live >= 25; }, 60s);
        images->events.note([&] {
            result["pictureServer"] = std::to_string(images->lastServer);
            result["pictureCamera"] = images->lastCamera;
        });
        session.Stop();
        subscription.reset();
        return result;
    });
    SITE_TEST_REQUIRE(report);
    ASSERT_TRUE(report["loggedIn"].get<bool>()) << report.dump();
    ASSERT_TRUE(report["listed"].get<bool>()) << report.dump();
    EXPECT_EQ(report["serverId"], report["listedId"]) << "the id the layout's panels name";
    EXPECT_EQ(report["cameras"], 4);
    EXPECT_EQ(report["statuses"],
              nlohmann::json::array({"CameraNormal", "CameraNormal", "CameraNormal", "CameraNormal"}))
        << report.dump();
    ASSERT_TRUE(report["pictures"].get<bool>()) << report.dump();
    EXPECT_EQ(report["pictureServer"], report["listedId"]);
    EXPECT_EQ(report["pictureCamera"], 4);
}

// A live request for one camera yields only that camera, at 25 pictures a second, starting from a key
// frame; the decoded pictures are that camera's and not the others'.
TEST_F(DemoSite_peer_netns_slow, StreamsTheLiveCameraAtItsPace)
{
    const nlohmann::json report = run([](DemoSiteProcess& site) {
        const auto login =
            vms_common::network::DefaultAuthenticator("demo", "demo", "", 2, "https", 10000).authenticate("127.0.0.1");
        if (!login || !login->success) {
            return nlohmann::json{{"error", "no login"}};
        }
        const nlohmann::json texts = siteTestUserTexts(site.commandPort(), *login);
        kova::TIniFile servers(nullptr, false);
        servers.setText(texts["serverList"].get<std::string>());
        const auto streamPort = static_cast<uint16_t>(servers.readInteger("127.0.0.1", "StreamPort", 0));
        return siteTestLive(site.commandPort(), streamPort, 3, *login);
    });
    SITE_TEST_REQUIRE(report);
    ASSERT_TRUE(report["loggedIn"].get<bool>()) << report.dump();
    ASSERT_TRUE(report["streamUp"].get<bool>()) << report.dump();
    ASSERT_TRUE(report["received"].get<bool>()) << report.dump();
    EXPECT_EQ(report["cameras"], nlohmann::json::array({3}));
    // 40 ms a picture; the site keeps its pace on a busy machine, the arrival may lag behind it.
    EXPECT_GE(report["intervalMs"].get<double>(), 38.0) << report.dump();
    EXPECT_LE(report["intervalMs"].get<double>(), 80.0) << report.dump();
    EXPECT_LE(report["firstKeyFrame"].get<size_t>(), 25u) << "a key frame a second";
    ASSERT_TRUE(report.contains("compared")) << report.dump();
    const nlohmann::json& compared = report["compared"];
    ASSERT_EQ(compared.size(), 4u);
    for (size_t camera = 1; camera <= 4; ++camera) {
        const double luma = compared[camera - 1]["luma"];
        const double chroma = compared[camera - 1]["chroma"];
        // Measured: luma 0.4 for every camera (a hue turn keeps it), chroma 0.5 for its own and 100 to 143
        // for the others.
        EXPECT_LE(luma, 2.0) << "camera " << camera << ": the same pattern at the same time " << report.dump();
        if (camera == 3) {
            EXPECT_LE(chroma, 2.0) << report.dump();
        } else {
            EXPECT_GE(chroma, 20.0) << "camera " << camera << " has another hue " << report.dump();
        }
    }
}

}  // namespace
