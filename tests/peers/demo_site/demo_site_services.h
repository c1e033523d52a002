// The demonstration site's side services: what the setup pages and views beyond the recording server reach,
// each a stand-in on a plain port of 127.0.0.1 behind the site's HTTPS front (the authentication stand-in,
// which forwards their paths to them, as an installation's front routes paths to its services):
// - the plug-in manager (tests/peers/plugin_manager_standin.py) with the plug-in "Lights" and its settings
//   tree, and the calendar plug-in "voverir" with its events: "/kovamanager/", "/plugins" and the push
//   channel "/command";
// - the edge-recording service (tests/peers/edge_standin.py) with the edge server "Demo edge server", its
//   device (camera 1 of the recording server) and each camera's recordings on its edge storage over the
//   last hour: "/edge/";
// - the Citilog settings of the server (tests/peers/citilog_standin.py) and a Citilog system of its own that
//   they name, so that the link reads "Connected": "/vexorcitilog/";
// - the street map around the cameras, drawn on request (demo_site_tiles.py): "/tiles/".
// It also answers the recording server's reference-image request (0x400300E3) with a drawn ID picture and its
// device-image request (0x400300E6: a camera's current picture, the edge recordings' placeholder) with the
// camera's picture of the moment, and gives the client's options that point the demonstration at these
// (never the client's defaults).
//
//   DemoServices services;
//   if (!services.start(demoCameraName(kDemoEdgeCamera), &why)) { ... }
//   standinOptions.arguments = services.forwardArguments();   // the HTTPS front's routes
//   DemoServices::answerReferenceImages(recorder);
//   ini += demoServicesClientOptions(httpsPort);               // the demonstration's VexorClient.ini
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vexor::test {
class EdgeStandin;
class HttpStandin;
class NvRecordingServer;
class PeerProcess;
}  // namespace vexor::test

namespace vexor::demo {

class DemoCameras;

// Where the site's cameras stand on the street map, and the map's centre.
constexpr double kDemoLatitude = 52.0907;
constexpr double kDemoLongitude = 5.1214;
// The edge server the edge-recording service keeps, and its device.
constexpr const char* kDemoEdgeServerName = "Demo edge server";
constexpr const char* kDemoEdgeServerHost = "192.168.10.20";
constexpr int kDemoEdgeCamera = 1;
// The one plug-in of the plug-in manager.
constexpr const char* kDemoPluginName = "Lights";
// The second plug-in: one with a calendar of events, which its setup page shows in a month and a week.
constexpr const char* kDemoCalendarPluginName = "voverir";

// The client options of the demonstration, as VexorClient.ini sections: the street map's tiles from the
// site's HTTPS front on that port, centred on the cameras, and the edge recordings view switched on.
std::string demoServicesClientOptions(uint16_t httpsPort);
// Camera n's place on the street map, appended to its settings (GeoMapEnabled, Latitude, Longitude,
// Orientation, Icon).
void demoAddCameraPlace(int camera, std::vector<std::pair<std::string, std::string>>& settings);
// The JPEG of the ID picture of a person: a head and shoulders drawn in colours of its id.
std::string demoReferenceImage(int32_t personId);

class DemoServices {
public:
    DemoServices();
    ~DemoServices();
    DemoServices(const DemoServices&) = delete;
    DemoServices& operator=(const DemoServices&) = delete;

    // Starts the four stand-ins and seeds the edge service, its camera (kDemoEdgeCamera) shown under that
    // name; false, with the reason, when one did not start (what did start is stopped again when the object
    // goes).
    bool start(const std::string& edgeCamera, std::string* why);
    // "--forward PREFIX=PORT" of each service, for the HTTPS front (tests/peers/http_standin.py).
    std::vector<std::string> forwardArguments() const;
    // From now on the recording server answers 0x400300E3 with 0x4001028C holding demoReferenceImage. The
    // server must outlive its use of the answer (it holds no pointer to this object).
    static void answerReferenceImages(vexor::test::NvRecordingServer& recorder);

private:
    std::unique_ptr<vexor::test::HttpStandin> plugins_;
    std::unique_ptr<vexor::test::EdgeStandin> edge_;
    std::unique_ptr<vexor::test::HttpStandin> citilog_;
    std::unique_ptr<vexor::test::PeerProcess> tiles_;
    uint16_t tilesPort_ = 0;
};

}  // namespace vexor::demo
