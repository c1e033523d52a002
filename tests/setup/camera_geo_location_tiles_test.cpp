// The camera geolocation view's street map from a tile server over TLS, as the demonstration site serves it
// (tests/peers/demo_site/demo_site_tiles.py behind the HTTPS stand-in's forward, with a throw-away authority
// trusted through SSL_CERT_FILE), inside a network namespace of the test's own: the page shows the served
// tiles, not the map's blank grey, and the line beside the map says "Loading…" and then goes. A tile host
// that gives no tile (a closed port, an authority the program does not trust, a missing tile, an answer
// that is no picture) is said beside the map with the reason.
#include "client/setup/camera/setup_devices_cameras_geo_location_view.h"
#include "client/viewer/panels/viewer_geo_tile_probe.h"
#include "client/viewer/panels/viewer_panel_geo_map.h"
#include "tests/common/event_wait.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"
#include "tests/peers/http_peers.h"
#include "tests/peers/peer_process.h"
#include "tests/viewer/viewer_namespace_run.h"
#include "tests/widgets/widgets_test_support.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QLabel>
#include <QQuickView>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Where the demonstration site's cameras stand.
constexpr double kGeoTilesLatitude = 52.0907;
constexpr double kGeoTilesLongitude = 5.1214;

// The colours the site's tiles are drawn in: land, streets, main roads, buildings and parks.
const QColor kGeoTilesPalette[] = {QColor(242, 239, 233), QColor(255, 255, 255), QColor(252, 214, 164),
                                   QColor(217, 208, 201), QColor(200, 230, 185)};

bool geoTilesWait(const std::function<bool()>& condition, int milliseconds = 30000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        vexor::test::handleEventsOrSleep(50);
    }
    return true;
}

// The share of the picture's pixels in the colours of the site's map.
double geoTilesMapShare(const QImage& picture)
{
    if (picture.isNull()) {
        return 0;
    }
    int matched = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor pixel = picture.pixelColor(x, y);
            for (const QColor& colour : kGeoTilesPalette) {
                if (std::abs(pixel.red() - colour.red()) <= 3 && std::abs(pixel.green() - colour.green()) <= 3 &&
                    std::abs(pixel.blue() - colour.blue()) <= 3) {
                    ++matched;
                    break;
                }
            }
        }
    }
    return double(matched) / (double(picture.width()) * picture.height());
}

// The site's tile server on a plain port behind an HTTPS front of its own authority: "/tiles/" forwarded
// (without the forward, the front answers 404 for every tile).
struct GeoTilesSite {
    explicit GeoTilesSite(bool forwardTiles = true)
    {
        if (!vexor::test::makeTestCertificates(certificates.path(), "IP:127.0.0.1,DNS:localhost")) {
            problem = "openssl could not make the certificates";
            return;
        }
        tiles = std::make_unique<vexor::test::PeerProcess>(
            "/usr/bin/python3", std::vector<std::string>{vexor::test::peersDir() + "/demo_site/demo_site_tiles.py"});
        const std::string line = tiles->waitForLine("PORT ", 20s);
        if (line.empty()) {
            problem = "demo_site_tiles.py did not start: " + tiles->output();
            return;
        }
        vexor::test::HttpStandin::Options options;
        options.certificate = certificates.file("server.pem");
        options.key = certificates.file("server.key");
        if (forwardTiles) {
            options.arguments = {"--forward", "/tiles/=" + line.substr(5)};
        }
        front = std::make_unique<vexor::test::HttpStandin>(options);
        if (!front->ok()) {
            problem = "the HTTPS front did not start";
        }
    }
    QString tileHost() const { return QStringLiteral("https://127.0.0.1:%1/tiles/").arg(front ? front->port() : 0); }

    vexor::test::TempDir certificates;
    std::unique_ptr<vexor::test::PeerProcess> tiles;
    std::unique_ptr<vexor::test::HttpStandin> front;
    std::string problem;
};

GeoMapSettings geoTilesSettings(const QString& tileHost, const QString& cache)
{
    GeoMapSettings settings;
    settings.tileHost = tileHost;
    settings.cacheDirectory = cache;
    settings.centreLatitude = kGeoTilesLatitude;
    settings.centreLongitude = kGeoTilesLongitude;
    return settings;
}

class GeoLocationTiles_peer_netns : public ::testing::Test, public widgets_test::WithApp {
protected:
    void SetUp() override
    {
        VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
        VEXOR_REQUIRE_PROGRAM(openssl, "openssl");
        QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
    }
};

TEST_F(GeoLocationTiles_peer_netns, TheSitesTilesComeOverTlsAndTheLineBesideTheMapGoes)
{
    VEXOR_RUN_INSIDE_NAMESPACE(QStringList{QStringLiteral("QT_QUICK_BACKEND=software")});
    GeoTilesSite site;
    ASSERT_EQ(site.problem, "");
    const vexor::test::ScopedEnv trust("SSL_CERT_FILE", site.certificates.file("ca.pem").c_str());
    QTemporaryDir cache;
    SetupDevicesCamerasGeoLocationView view(geoTilesSettings(site.tileHost(), cache.path()));
    view.resize(900, 500);
    view.show();
    ASSERT_NE(view.tileStatus(), nullptr);
    EXPECT_EQ(view.tileStatus()->text(), "Loading…") << "said while the first tile is on its way";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.showLocation({true, kGeoTilesLatitude, kGeoTilesLongitude, 90, "camera"});
    QQuickView* page = view.quickView();
    QImage picture;
    double share = 0;
    const bool drawn = geoTilesWait([&] {
        picture = page->screen()->grabWindow(page->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        share = geoTilesMapShare(picture);
        return share > 0.9;
    });
    const std::string shot = widgets_test::saveScreenshot(picture, "geolocation_site_tiles", "setup");
    EXPECT_TRUE(drawn) << "only " << share << " of the page in the map's colours; " << shot;
    EXPECT_TRUE(geoTilesWait([&] { return !view.tileStatus()->isVisibleTo(&view); })) << "a tile came";
}

struct GeoTilesFailure {
    const char* name;
    // What the tile host is: "closed" (no server on the port), "untrusted" (a front of an authority the
    // program does not trust), "missing" (no tile behind the front), "no picture" (a page for the tile).
    const char* host;
    const char* reason;
};

void PrintTo(const GeoTilesFailure& failure, std::ostream* out)
{
    *out << failure.name;
}

class GeoLocationNoTiles_peer_netns : public GeoLocationTiles_peer_netns,
                                      public ::testing::WithParamInterface<GeoTilesFailure> {};

TEST_P(GeoLocationNoTiles_peer_netns, AHostThatGivesNoTileIsSaidBesideTheMap)
{
    VEXOR_RUN_INSIDE_NAMESPACE(QStringList{QStringLiteral("QT_QUICK_BACKEND=software")});
    const GeoTilesFailure& failure = GetParam();
    const std::string host = failure.host;
    GeoTilesSite site(host != "missing" && host != "no picture");
    ASSERT_EQ(site.problem, "");
    vexor::test::TempDir other;
    ASSERT_TRUE(vexor::test::makeTestCertificates(other.path(), "IP:127.0.0.1,DNS:localhost"));
    // The program trusts the site's authority, except where the case wants one it does not.
    const vexor::test::ScopedEnv trust(
        "SSL_CERT_FILE", (host == "untrusted" ? other.file("ca.pem") : site.certificates.file("ca.pem")).c_str());
    QString tileHost = site.tileHost();
    if (host == "closed") {
        tileHost = QStringLiteral("https://127.0.0.1:%1/tiles/").arg(vexor::test::freeLoopbackPort());
    } else if (host == "no picture") {
        const QUrl tile = GeoTileProbe::tileUrl(tileHost, kGeoTilesLatitude, kGeoTilesLongitude, 18);
        ASSERT_TRUE(site.front->script(tile.path().toStdString(), 200, "<html>Log in to the network first</html>"));
    }
    QTemporaryDir cache;
    SetupDevicesCamerasGeoLocationView view(geoTilesSettings(tileHost, cache.path()));
    view.resize(900, 500);
    view.show();
    EXPECT_EQ(view.tileStatus()->text(), "Loading…");
    const QString start = QStringLiteral("No map tiles from %1 (").arg(tileHost);
    ASSERT_TRUE(geoTilesWait([&] { return view.tileStatus()->text().startsWith(start); }))
        << view.tileStatus()->text().toStdString();
    const std::string said = view.tileStatus()->text().toStdString();
    EXPECT_NE(said.find(failure.reason), std::string::npos) << said;
    EXPECT_NE(said.find("The map needs a tile server this computer reaches: the client option GeoMapTileHost "
                        "names it."),
              std::string::npos)
        << said;
    EXPECT_TRUE(view.tileStatus()->isVisibleTo(&view));
    EXPECT_EQ(view.tileStatus()->property("level").toString(), "error");
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, GeoLocationNoTiles_peer_netns,
    ::testing::Values(GeoTilesFailure{"ClosedPort", "closed", "Connection refused"},
                      GeoTilesFailure{"UntrustedAuthority", "untrusted", "SSL"},
                      GeoTilesFailure{"MissingTile", "missing", "the tile server answered with HTTP status 404"},
                      GeoTilesFailure{"NoPicture", "no picture", "the tile server's answer is no picture"}),
    [](const ::testing::TestParamInfo<GeoTilesFailure>& info) { return std::string(info.param.name); });

// The slippy map's tile numbers of a place, as the map plugin asks for them.
TEST(GeoTileProbe, TheTileOfAPlaceIsTheSlippyMapsOne)
{
    const struct {
        double latitude;
        double longitude;
        int zoom;
        const char* path;
    } cases[] = {
        {52.0907, 5.1214, 18, "t/18/134801/86482.png"},
        {0, 0, 0, "t/0/0/0.png"},
        {90, 180, 2, "t/2/3/0.png"},
        {-90, -180, 2, "t/2/0/3.png"},
        {0, 0, 25, "t/19/262144/262144.png"},
        {0, 0, -3, "t/0/0/0.png"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GeoTileProbe::tileUrl(QStringLiteral("t/"), c.latitude, c.longitude, c.zoom).toString().toStdString(),
                  c.path)
            << c.latitude << " " << c.longitude << " " << c.zoom;
    }
}

}  // namespace
