/*
 * Starts four local helper services for a demonstration site, fills the edge-recording one with
 * sample data, and hands out the routes and client options that lead to them. DemoServices::start
 * launches the services one after another and stops at the first failure; forwardArguments then
 * turns the ports it found into arguments for the HTTPS front, so it is of use after start. The
 * recordings are dated relative to the current time, so they look recent whenever the site is
 * started. The person pictures are a separate path: a recorder request is answered with a picture
 * drawn from the person id alone, without any DemoServices object.
 */
#include "tests/peers/demo_site/demo_site_services.h"

#include "common/network/nvpacket/nvpacket.h"
#include "tests/peers/demo_site/demo_site.h"
#include "tests/peers/demo_site/demo_site_cameras.h"
#include "tests/peers/demo_site/demo_site_clock.h"
#include "tests/peers/demo_site/demo_site_pictures.h"
#include "tests/peers/edge_peers.h"
#include "tests/peers/http_peers.h"
#include "tests/peers/nvpacket_recording_server.h"
#include "tests/peers/peer_process.h"
#include "tests/peers/recording_server_link.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>

namespace vexor::demo {

namespace {

using namespace std::chrono_literals;
using vexor::test::NvRecordingServer;
using vexor::test::RecordingServerLink;
using vms_common::network::TNVPacket;

constexpr uint32_t kServicesReferenceImageRequest = 0x400300E3;
constexpr uint32_t kServicesReferenceImage = 0x4001028C;
// Read from the request and written back into the reply, so both name the person by the same
// field.
constexpr uint32_t kServicesPersonId = 0x40010258;
// The head and coat in demoReferenceImage use fixed pixel numbers that fit this size: the coat
// reaches 70 pixels to either side of the centre, which leaves 10 pixels of background at each
// edge.
constexpr int kServicesPictureWidth = 160;
constexpr int kServicesPictureHeight = 192;
// The server record, the device's link to it and the collection paths in start are all built from
// this one id, and they have to agree.
constexpr const char* kServicesEdgeServerId = "1";

// A UTC text of the edge service ("yyyy-mm-dd hh:nn:ss") so many seconds before now.
std::string servicesUtcBefore(int seconds)
{
    const std::time_t when = std::time(nullptr) - seconds;
    std::tm parts{};
    gmtime_r(&when, &parts);
    char text[32];
    std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

// A recording of the edge camera: ten minutes that began so many minutes ago.
nlohmann::json servicesRecording(const std::string& camera, int id, int minutesAgo, const std::string& description)
{
    // With minutesAgo 50 the recording runs from 50 to 40 minutes ago. A value under 10 would put
    // its end in the future.
    const std::string start = servicesUtcBefore(minutesAgo * 60);
    return {{"address", kDemoEdgeServerHost},
            {"content", "video"},
            {"description", description},
            {"deviceid", kDemoEdgeCamera},
            {"end", servicesUtcBefore((minutesAgo - 10) * 60)},
            {"id", id},
            {"location", "Corridor"},
            {"name", camera},
            {"progress", 0},
            {"recordingToken", "demo-edge-" + std::to_string(id)},
            {"serverid", std::stoull(kDemoServerId)},
            {"sourceid", "edge-camera-1"},
            {"start", start},
            {"syncstate", "IDLE"},
            {"eventtime", start}};
}

// Returns false in all cases, so a caller can store the reason and leave in one return statement.
// A null why drops the text.
bool servicesFail(std::string* why, const std::string& text)
{
    if (why != nullptr) {
        *why = text;
    }
    return false;
}

}  // namespace

std::string demoServicesClientOptions(uint16_t httpsPort)
{
    char centre[96];
    std::snprintf(centre, sizeof(centre), "[GeoMapCenterLatitude]\nValue=%.4f\n[GeoMapCenterLongitude]\nValue=%.4f\n",
                  kDemoLatitude, kDemoLongitude);
    // The client reads this as sections, so each value ends with a newline before the next header
    // begins.
    return "[GeoMapTileHost]\nValue=https://127.0.0.1:" + std::to_string(httpsPort) + "/tiles/\n" + centre +
           "[EnableEdgeRecordingView]\nValue=1\n"
           // The layout manager offers the audio panels, which "Demo yard audio" holds.
           "[EnableAudioPanel]\nValue=1\n";
}

void demoAddCameraPlace(int camera, std::vector<std::pair<std::string, std::string>>& settings)
{
    // Along one street, some 30 m apart; the dome looks the other way.
    char latitude[32];
    char longitude[32];
    // Camera 2 stands exactly on the map's centre. Camera 1 comes out at 52.090500, 5.121000 and
    // camera 3 at 52.090900, 5.121800, so higher numbers continue the line to the north-east.
    std::snprintf(latitude, sizeof(latitude), "%.6f", kDemoLatitude + 0.0002 * (camera - 2));
    std::snprintf(longitude, sizeof(longitude), "%.6f", kDemoLongitude + 0.0004 * (camera - 2));
    settings.emplace_back("GeoMapEnabled", "1");
    settings.emplace_back("Latitude", latitude);
    settings.emplace_back("Longitude", longitude);
    settings.emplace_back("Orientation", std::to_string(camera == 3 ? 270 : 90));
    settings.emplace_back("Icon", camera == 3 ? "dome" : "camera");
}

std::string demoReferenceImage(int32_t personId)
{
    // Adds 0 to 119 to a base of 90, which keeps the backdrop of a positive id in the middle
    // tones. Person 1 gives 37, 9 and 2 for the shifts 0, 2 and 4, hence the colour 127, 99, 92.
    const auto level = [personId](int shift) { return static_cast<uint8_t>(90 + ((personId * 37) >> shift) % 120); };
    const uint8_t background[3] = {level(0), level(2), level(4)};
    const uint8_t skin[3] = {224, 186, 150};
    const uint8_t coat[3] = {40, 52, 80};
    std::string rgb(size_t(kServicesPictureWidth) * kServicesPictureHeight * 3, '\0');
    for (int y = 0; y < kServicesPictureHeight; ++y) {
        for (int x = 0; x < kServicesPictureWidth; ++x) {
            const int headX = x - kServicesPictureWidth / 2;
            const int headY = y - 70;
            const int bodyX = x - kServicesPictureWidth / 2;
            const int bodyY = y - kServicesPictureHeight;
            const uint8_t* colour = background;
            // A circle of radius 34 around column 80, row 70, so the head covers rows 36 to 104.
            if (headX * headX + headY * headY <= 34 * 34) {
                colour = skin;
            } else if (bodyX * bodyX * 9 + bodyY * bodyY * 16 <= 70 * 70 * 9) {
                // An ellipse centred on the bottom edge, 70 pixels wide to either side and 52.5
                // high, of which the upper half shows from row 140 down. The rows between head and
                // coat stay background.
                colour = coat;
            }
            // Rows lie one after another with three bytes to a pixel. The last pixel starts at
            // byte 92157 of 92160.
            const size_t at = (size_t(y) * kServicesPictureWidth + x) * 3;
            rgb[at] = static_cast<char>(colour[0]);
            rgb[at + 1] = static_cast<char>(colour[1]);
            rgb[at + 2] = static_cast<char>(colour[2]);
        }
    }
    std::string error;
    const std::optional<DemoBlockPicture> picture = DemoBlockPicture::encode(
        reinterpret_cast<const uint8_t*>(rgb.data()), kServicesPictureWidth, kServicesPictureHeight, &error);
    // A failed encoding gives an empty string, which answerReferenceImages turns into no answer at
    // all.
    return picture ? picture->jpeg() : std::string();
}

DemoServices::DemoServices() = default;

// Defined here and not in the header, because the header merely declares the classes the
// unique_ptr members hold and destroying them needs their full definitions.
DemoServices::~DemoServices() = default;

bool DemoServices::start(const std::string& edgeCamera, std::string* why)
{
    vexor::test::HttpStandin::Options plugins;
    plugins.script = "plugin_manager_standin.py";
    plugins.arguments = {"--plugins", std::string(kDemoPluginName) + "," + kDemoCalendarPluginName};
    // Stored in the member before the check, so a service that started earlier keeps running after
    // a later failure until this object is destroyed.
    plugins_ = std::make_unique<vexor::test::HttpStandin>(plugins);
    if (!plugins_->ok()) {
        return servicesFail(why, "the plug-in manager (plugin_manager_standin.py) did not start");
    }

    edge_ = std::make_unique<vexor::test::EdgeStandin>(vexor::test::EdgeStandin::Options{});
    if (!edge_->ok()) {
        return servicesFail(why, "the edge-recording service (edge_standin.py) did not start");
    }
    const nlohmann::json server = {{"id", kServicesEdgeServerId},
                                   {"href", std::string("/edge/servers/") + kServicesEdgeServerId},
                                   {"type", "edgeservers"},
                                   {"name", kDemoEdgeServerName},
                                   {"host", kDemoEdgeServerHost},
                                   {"port", 443},
                                   {"username", "edge"},
                                   {"retention", 168},
                                   {"bandwidth", 10000000},
                                   {"authorised", true},
                                   {"threshold", 120}};
    const std::string camera = std::to_string(kDemoEdgeCamera);
    const nlohmann::json device = {
        {"id", camera},
        {"href", std::string("/edge/servers/") + kServicesEdgeServerId + "/devices/" + camera},
        {"type", "edgedevices"},
        {"name", "Edge camera " + camera},
        {"edgeDeviceId", "edge-camera-" + camera},
        {"enabled", true},
        {"autoSync", false},
        {"server", kServicesEdgeServerId},
        {"cloudDevice", edgeCamera + " (Corridor)"},
        {"cloudDeviceId", camera},
        {"cloudServerId", kDemoServerId}};
    // These cover 50 to 40, 30 to 20 and 15 to 5 minutes ago, so they neither overlap nor reach
    // the present.
    nlohmann::json recordings = nlohmann::json::array();
    recordings.push_back(servicesRecording(edgeCamera, 1, 50, "Motion in the corridor"));
    recordings.push_back(servicesRecording(edgeCamera, 2, 30, "Door opened"));
    recordings.push_back(servicesRecording(edgeCamera, 3, 15, "Motion in the corridor"));
    const nlohmann::json cameraState = {
        {"server", std::stoull(kDemoServerId)},
        {"device", kDemoEdgeCamera},
        {"recordings", recordings},
        // What a search of the edge storage finds besides: two recordings of the hour before.
        {"search_results", nlohmann::json::array({servicesRecording(edgeCamera, 4, 110, "Night round"),
                                                  servicesRecording(edgeCamera, 5, 90, "Delivery")})}};
    // The calls run in this order and the first refusal skips the rest: the server, then its
    // devices, then the camera's recordings.
    if (!edge_->setCollection("/edge/servers", nlohmann::json::array({server}).dump()) ||
        !edge_->setCollection(std::string("/edge/servers/") + kServicesEdgeServerId + "/devices",
                              nlohmann::json::array({device}).dump()) ||
        !edge_->setCamera(cameraState.dump())) {
        return servicesFail(why, "the edge-recording service did not take the site's edge server");
    }

    vexor::test::HttpStandin::Options citilog;
    citilog.script = "citilog_standin.py";
    citilog.arguments = {"--citilog"};
    citilog_ = std::make_unique<vexor::test::HttpStandin>(citilog);
    if (!citilog_->ok()) {
        return servicesFail(why, "the Citilog settings service (citilog_standin.py) did not start");
    }

    tiles_ = std::make_unique<vexor::test::PeerProcess>(
        "/usr/bin/python3", std::vector<std::string>{vexor::test::peersDir() + "/demo_site/demo_site_tiles.py"});
    const std::string line = tiles_->waitForLine("PORT ", 20s);
    // Skips the five characters of "PORT ", so "PORT 8123" gives 8123. No line within 20 seconds,
    // or no number after the prefix, gives 0, which counts as not started.
    tilesPort_ = line.empty() ? 0 : static_cast<uint16_t>(std::atoi(line.c_str() + 5));
    if (tilesPort_ == 0) {
        return servicesFail(why, "the street map's tile server (demo_site_tiles.py) did not start");
    }
    return true;
}

std::vector<std::string> DemoServices::forwardArguments() const
{
    std::vector<std::string> arguments;
    // Port 0 stands for a service that is not there and adds no route, so calling this before
    // start gives an empty list. Port 8123 for the tiles adds "--forward" and "/tiles/=8123" as
    // two arguments.
    const auto route = [&arguments](const char* prefix, uint16_t port) {
        if (port != 0) {
            arguments.insert(arguments.end(), {"--forward", std::string(prefix) + "=" + std::to_string(port)});
        }
    };
    const uint16_t plugins = plugins_ ? plugins_->port() : 0;
    // The plug-in manager is reached under three prefixes, all leading to its one port.
    route("/kovamanager/", plugins);
    route("/plugins", plugins);
    route("/command", plugins);
    route("/edge/", edge_ ? edge_->port() : 0);
    route("/vexorcitilog/", citilog_ ? citilog_->port() : 0);
    route("/tiles/", tilesPort_);
    return arguments;
}

void DemoServices::answerReferenceImages(NvRecordingServer& recorder)
{
    recorder.respond(kServicesReferenceImageRequest, [](const NvRecordingServer::ReceivedPacket& received) {
        int32_t personId = 0;
        std::vector<NvRecordingServer::Answer> answers;
        // A request without a readable person id, or with one that is not positive, gets an empty
        // list of answers.
        if (received.packet().getValue(kServicesPersonId, personId) < 0 || personId <= 0) {
            return answers;
        }
        const std::string jpeg = demoReferenceImage(personId);
        if (jpeg.empty()) {
            return answers;
        }
        TNVPacket image(kServicesReferenceImage);
        image.addField(0x00090001, jpeg.data(), static_cast<int32_t>(jpeg.size()), vms_common::network::NVKind::Field);
        RecordingServerLink::addInt(image, 0x40010037, 0);
        RecordingServerLink::addInt(image, 0x40010038, 0);
        RecordingServerLink::addInt(image, kServicesPersonId, personId);
        answers.push_back({NvRecordingServer::Channel::Command, NvRecordingServer::packetBytes(image)});
        return answers;
    });
}

}  // namespace vexor::demo
