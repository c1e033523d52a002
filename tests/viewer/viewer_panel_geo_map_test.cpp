// The geographic map panel: its pins as signals (colour by status, geo-enabled devices only, reload rules,
// keys), and its Qt Quick page with the OpenStreetMap plugin. The page's tests run inside a network
// namespace of their own ("unshare -rn", only the loopback up) with the tiles served by
// "python3 -m http.server" on 127.0.0.1, so the map can reach nothing but the test's tiles.
#include "client/viewer/panels/viewer_panel_geo_map.h"

#include "ui_viewer_panel_geo_map.h"

#include "common/base/ini/ini_file.h"
#include "common/link_records/status/status_list.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/environment/client_environment.h"
#include "common/model/options/client_options.h"
#include "tests/common/event_wait.h"
#include "tests/common/test_support.h"
#include "tests/viewer/layouts_test_support.h"
#include "tests/viewer/viewer_namespace_run.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QJSValue>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QVariant>

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace layouts_test;
namespace status = vms_common::kova_core_client::status;
using vms_common::kova_core::TDeviceSettings;
using vms_common::kova_core_client::TDeviceSettingsList;

namespace {

const QColor kTileColour(0xa8, 0xc8, 0xe8);

struct MapCamera {
    const char* uid;
    bool geo;
    double latitude;
    double longitude;
    int orientation;
};

// Two cameras about 35 m apart east-west in Greenwich, and one that is not on the map.
const std::vector<MapCamera> kCameras = {
    {"cam-east", true, 51.4779, -0.0010, 90},
    {"cam-hidden", false, 51.4780, -0.0012, 0},
    {"cam-west", true, 51.4779, -0.0015, 0},
};

TDeviceSettings* makeMapCamera(const MapCamera& camera)
{
    auto* device = new TDeviceSettings();
    device->CameraUid->setText(camera.uid);
    device->GeoMapEnabled->setValue(camera.geo);
    device->Latitude->setValue(camera.latitude);
    device->Longitude->setValue(camera.longitude);
    device->Orientation->setValue(camera.orientation);
    return device;
}

void fillCameras(TDeviceSettingsList& list, const std::vector<MapCamera>& cameras)
{
    list.clear();
    for (const MapCamera& camera : cameras) {
        list.add(makeMapCamera(camera));
    }
}

// Runs the event loop until the condition holds or the time is up (20 s): waits on what the page does,
// never on a fixed time.
bool waitUntil(const std::function<bool()>& condition, int milliseconds = 20000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        vexor::test::handleEventsOrSleep(50);
        // What the event loop would delete (markers the page destroyed).
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// The application, with the scene graph drawing through the raster engine (no GPU here); before the first
// Qt Quick view of the process.
struct WithQuickApp : WithApp {
    WithQuickApp() { QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software); }
};

// The map of the client's options, with the tiles kept in a folder of the test's own.
GeoMapSettings mapSettingsWithCache(const ScratchFolder& cache)
{
    GeoMapSettings settings =
        GeoMapSettings::fromOptions(vms_common::kova_core_client::ClientEnvironment::instance().options);
    settings.cacheDirectory = QString::fromStdString(cache.path());
    return settings;
}

// Sets the client's map options for the life of the object, then puts back what they held.
class ScopedMapOptions {
public:
    ScopedMapOptions(const QString& tileHost, double latitude, double longitude)
    {
        namespace engine = vms_common::kova_core_client;
        auto& options = engine::ClientEnvironment::instance().options;
        tileHost_ = options.getString(engine::ClientOption::GeoMapTileHost);
        latitude_ = options.getDouble(engine::ClientOption::GeoMapCenterLatitude);
        longitude_ = options.getDouble(engine::ClientOption::GeoMapCenterLongitude);
        options.setString(engine::ClientOption::GeoMapTileHost, tileHost.toStdString());
        options.setDouble(engine::ClientOption::GeoMapCenterLatitude, latitude);
        options.setDouble(engine::ClientOption::GeoMapCenterLongitude, longitude);
    }
    ~ScopedMapOptions()
    {
        namespace engine = vms_common::kova_core_client;
        auto& options = engine::ClientEnvironment::instance().options;
        options.setString(engine::ClientOption::GeoMapTileHost, tileHost_);
        options.setDouble(engine::ClientOption::GeoMapCenterLatitude, latitude_);
        options.setDouble(engine::ClientOption::GeoMapCenterLongitude, longitude_);
    }
    ScopedMapOptions(const ScopedMapOptions&) = delete;
    ScopedMapOptions& operator=(const ScopedMapOptions&) = delete;

private:
    std::string tileHost_;
    double latitude_ = 0;
    double longitude_ = 0;
};

// The settings of panels built by tests that need no tiles: a closed port on the loopback.
struct NoTiles {
    NoTiles() { settings.tileHost = QStringLiteral("http://127.0.0.1:9/"); }
    ScratchFolder cache;
    GeoMapSettings settings = mapSettingsWithCache(cache);
};

// ---------------------------------------------------------------------------------------------------------
// The panel's side: signals, status colours, keys

class GeoMapPanelTest : public ::testing::Test, public WithQuickApp {
protected:
    NoTiles noTiles;
    TfoViewerPanelGeoMap panel{noTiles.settings};
};

TEST_F(GeoMapPanelTest, PinColourFollowsTheCameraState)
{
    const struct {
        const char* state;  // nullptr: no status known
        const char* colour;
    } cases[] = {
        {"NoVideo", "#ff0000"},      {"ConnectionLost", "#ff0000"}, {"ServerConnectionLost", "#ff0000"},
        {"CameraNormal", "#00ff00"}, {"novideo", "#00ff00"},        {nullptr, "#00ff00"},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string uid = "pin-colour-" + std::to_string(n++);
        if (c.state != nullptr) {
            status::StatusList::get(status::kDeviceStatusType).set(uid, c.state, status::kDeviceStatusType);
        }
        const QString image = panel.pinImage(uid, "camera");
        ASSERT_TRUE(image.startsWith(QStringLiteral("data:image/svg+xml;utf8,<?xml"))) << image.left(60).toStdString();
        EXPECT_FALSE(image.contains(QStringLiteral("fill=\"#CCCCCC\""))) << (c.state ? c.state : "none");
        EXPECT_EQ(image.count(QStringLiteral("fill=\"%1\"").arg(QLatin1String(c.colour))), 2)
            << (c.state ? c.state : "none");
        // The rest of the drawing is unchanged.
        EXPECT_TRUE(image.contains(QStringLiteral("fill=\"#202020\""))) << (c.state ? c.state : "none");
    }
    // An icon without a picture gives the bare prefix.
    EXPECT_EQ(panel.pinImage("pin-colour-0", "no such icon"), QStringLiteral("data:image/svg+xml;utf8,"));
}

// A map whose tile host gives no tile says so over the foot of the map, "Loading…" until the answer came.
TEST_F(GeoMapPanelTest, AMapWithoutTilesSaysSoOverItsFoot)
{
    panel.resize(640, 400);
    panel.show();
    QLabel* line = panel.tileStatus();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), "Loading…");
    EXPECT_TRUE(line->isVisibleTo(&panel));
    ASSERT_TRUE(waitUntil([&] { return line->text() != QStringLiteral("Loading…"); }));
    EXPECT_EQ(line->text().toStdString(), "No map tiles from http://127.0.0.1:9/ (Connection refused). The map needs a "
                                          "tile server this computer reaches: the client option GeoMapTileHost names "
                                          "it.");
    EXPECT_TRUE(line->isVisibleTo(&panel));
    EXPECT_EQ(line->geometry().bottom(), panel.view()->height() - 1) << "at the map's foot";
    EXPECT_EQ(line->width(), panel.view()->width());
}

// Qt's messages for the life of the object, in order.
class QtMessagesCaught {
public:
    QtMessagesCaught()
    {
        caught_ = &texts_;
        previous_ = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { caught_->push_back(text.toStdString()); });
    }
    ~QtMessagesCaught()
    {
        qInstallMessageHandler(previous_);
        caught_ = nullptr;
    }
    QtMessagesCaught(const QtMessagesCaught&) = delete;
    QtMessagesCaught& operator=(const QtMessagesCaught&) = delete;
    const std::vector<std::string>& texts() const { return texts_; }

private:
    static inline std::vector<std::string>* caught_ = nullptr;
    std::vector<std::string> texts_;
    QtMessageHandler previous_ = nullptr;
};

class GeoMapPanelPageTest : public ::testing::Test, public WithQuickApp {};

// The map is in the view's window when it attaches to its plugin, so that it follows the window's
// synchronisations: a map made outside it drew its tiles only now and then, and Qt warned of a null window.
TEST_F(GeoMapPanelPageTest, TheMapIsInTheViewsWindowWhenItsPluginAttaches)
{
    const QtMessagesCaught messages;
    NoTiles noTiles;
    TfoViewerPanelGeoMap panel(noTiles.settings);
    ASSERT_EQ(panel.view()->status(), QQuickWidget::Ready);
    EXPECT_EQ(panel.view()->source(), QUrl(QStringLiteral("qrc:/geomap.qml")));
    panel.resize(480, 360);
    panel.show();
    auto* map = panel.view()->rootObject()->findChild<QQuickItem*>(QStringLiteral("mapview"));
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(waitUntil([&] { return map->property("mapReady").toBool(); }));
    EXPECT_EQ(map->window(), panel.view()->quickWindow());
    EXPECT_EQ(panel.view()->rootObject()->size(), QSizeF(panel.view()->size())) << "the page fills the view";
    for (const std::string& text : messages.texts()) {
        EXPECT_EQ(text.find("invalid nullptr parameter"), std::string::npos) << text;
    }
}

TEST_F(GeoMapPanelTest, PinsAreAddedForGeoEnabledCamerasOnly)
{
    QSignalSpy cleared(&panel, &TfoViewerPanelGeoMap::doClearMap);
    QSignalSpy added(&panel, &TfoViewerPanelGeoMap::doAddPin);

    // An empty list places nothing and leaves the pins to be loaded.
    panel.placePins();
    EXPECT_EQ(cleared.count(), 1);
    EXPECT_EQ(added.count(), 0);
    EXPECT_FALSE(panel.pinsLoaded());

    // A list of cameras none of which is on the map still counts as loaded.
    fillCameras(panel.devices(), {kCameras[1]});
    panel.placePins();
    EXPECT_EQ(added.count(), 0);
    EXPECT_TRUE(panel.pinsLoaded());

    fillCameras(panel.devices(), kCameras);
    panel.placePins();
    ASSERT_EQ(added.count(), 2);
    EXPECT_EQ(cleared.count(), 3);
    const QList<QVariant>& east = added.at(0);
    EXPECT_EQ(east.at(0).toString(), QStringLiteral("cam-east"));
    // Float precision: exactly the device's value narrowed to float.
    EXPECT_EQ(east.at(1).toFloat(), static_cast<float>(51.4779));
    EXPECT_EQ(east.at(2).toFloat(), static_cast<float>(-0.0010));
    EXPECT_EQ(east.at(3).toInt(), 90);
    EXPECT_EQ(east.at(4).toString(), panel.pinImage("cam-east", "camera"));
    EXPECT_EQ(added.at(1).at(0).toString(), QStringLiteral("cam-west"));
}

TEST_F(GeoMapPanelTest, StatusChangesRenewTheGeoEnabledPinOnly)
{
    panel.onFillDevices = [](TDeviceSettingsList& list) { fillCameras(list, kCameras); };
    status::StatusList& states = status::StatusList::get(status::kDeviceStatusType);
    states.set("cam-east", "CameraNormal", status::kDeviceStatusType);
    states.set("cam-hidden", "CameraNormal", status::kDeviceStatusType);
    states.set("cam-west", "CameraNormal", status::kDeviceStatusType);
    panel.reload();
    QSignalSpy updated(&panel, &TfoViewerPanelGeoMap::doUpdatePin);

    states.set("cam-hidden", "NoVideo", status::kDeviceStatusType);
    states.set("unknown-camera", "NoVideo", status::kDeviceStatusType);
    EXPECT_EQ(updated.count(), 0);

    states.set("cam-east", "NoVideo", status::kDeviceStatusType);
    ASSERT_EQ(updated.count(), 1);
    EXPECT_EQ(updated.at(0).at(0).toString(), QStringLiteral("cam-east"));
    EXPECT_EQ(updated.at(0).at(3).toInt(), 90);
    EXPECT_TRUE(updated.at(0).at(4).toString().contains(QStringLiteral("fill=\"#ff0000\"")));

    // The fit follows each reload once, on the timer.
    QSignalSpy fitted(&panel, &TfoViewerPanelGeoMap::doFitToItems);
    ASSERT_TRUE(fitted.wait(20000));
    EXPECT_EQ(fitted.count(), 1);

    // A reload drops the old subscriptions: a camera that left the list no longer renews anything.
    panel.onFillDevices = [](TDeviceSettingsList& list) { fillCameras(list, {kCameras[2]}); };
    panel.reload();
    updated.clear();
    states.set("cam-east", "CameraNormal", status::kDeviceStatusType);
    EXPECT_EQ(updated.count(), 0);
    states.set("cam-west", "NoVideo", status::kDeviceStatusType);
    EXPECT_EQ(updated.count(), 1);
}

TEST_F(GeoMapPanelTest, ShowingReloadsAndHidingForgetsThePins)
{
    int fills = 0;
    panel.onFillDevices = [&](TDeviceSettingsList& list) {
        ++fills;
        fillCameras(list, kCameras);
    };
    panel.resize(400, 300);
    panel.show();
    EXPECT_EQ(fills, 1);
    EXPECT_TRUE(panel.pinsLoaded());
    panel.reloadIfNeeded();
    EXPECT_EQ(fills, 1);
    panel.hide();
    EXPECT_FALSE(panel.pinsLoaded());
    panel.reloadIfNeeded();
    EXPECT_EQ(fills, 2);
    EXPECT_TRUE(panel.pinsLoaded());
}

TEST_F(GeoMapPanelTest, ItemClickedHandsTheUidOnInUtf8)
{
    panel.itemClicked(QStringLiteral("nobody listens"));
    std::vector<std::string> clicked;
    panel.onItemClicked = [&](const std::string& uid) { clicked.push_back(uid); };
    QMetaObject::invokeMethod(&panel, "itemClicked", Q_ARG(QString, QStringLiteral("Kamera S\u00fcd")));
    ASSERT_EQ(clicked.size(), 1u);
    EXPECT_EQ(clicked[0], "Kamera S\xc3\xbc"
                          "d");
}

TEST(GeoMapSettingsTest, APanelTakesTheMapFromTheClientsOptions)
{
    WithQuickApp withApp;
    {
        // As a first start writes them: the public tile server and no provider repository.
        const GeoMapSettings defaults = GeoMapSettings::fromOptions(vms_common::kova_core_client::VexorClientOptions());
        EXPECT_EQ(defaults.tileHost, QStringLiteral("https://tile.openstreetmap.org/"));
        EXPECT_TRUE(defaults.providersRepository.isEmpty());
        EXPECT_EQ(defaults.centreLatitude, 51.477928);
        EXPECT_EQ(defaults.centreLongitude, -0.001545);
    }
    const ScopedMapOptions options(QStringLiteral("http://127.0.0.1:9/tiles/"), 48.5, -11.25);
    TfoViewerPanelGeoMap panel;
    EXPECT_EQ(panel.settings().tileHost, QStringLiteral("http://127.0.0.1:9/tiles/"));
    EXPECT_EQ(panel.settings().centreLatitude, 48.5);
    EXPECT_EQ(panel.settings().centreLongitude, -11.25);
    // The tiles go to the client's cache folder.
    EXPECT_TRUE(panel.settings().cacheDirectory.startsWith(
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QLatin1Char('/')))
        << panel.settings().cacheDirectory.toStdString();
    // What the page is given, and the defaults of the panel's centre keys.
    const QVariantMap page = panel.view()->rootContext()->contextProperty(QStringLiteral("mapSettings")).toMap();
    EXPECT_EQ(page.value(QStringLiteral("tileHost")).toString(), QStringLiteral("http://127.0.0.1:9/tiles/"));
    EXPECT_TRUE(page.value(QStringLiteral("providersRepositoryDisabled")).toBool());
    EXPECT_EQ(page.value(QStringLiteral("cacheDirectory")).toString(), panel.settings().cacheDirectory);
    kova::TIniFile ini(nullptr, false);
    panel.loadFromIni(ini, "Lobby", 1);
    EXPECT_EQ(panel.centreLatitude(), 48.5f);
    EXPECT_EQ(panel.centreLongitude(), -11.25f);
}

TEST_F(GeoMapPanelTest, FormAndEditMode)
{
    EXPECT_EQ(panel.getPanelType(), 31);
    EXPECT_EQ(panel.objectName(), QStringLiteral("foViewerPanelGeoMap"));
    EXPECT_TRUE(panel.skipRaise);
    EXPECT_FALSE(panel.selectOnChildClick);
    EXPECT_EQ(panel.positioning.minimumSize, QSize(400, 300));
    panel.resize(500, 400);
    panel.show();
    // The frame fills the panel and the page fills the frame's inside.
    EXPECT_EQ(panel.form()->frPanel->geometry(), panel.rect());
    EXPECT_EQ(panel.view()->parentWidget(), panel.form()->frPanel);
    EXPECT_EQ(panel.view()->source(), QUrl(QStringLiteral("qrc:/geomap.qml")));
    EXPECT_EQ(panel.view()->status(), QQuickWidget::Ready);
    panel.setEditMode(true);
    EXPECT_FALSE(panel.form()->frPanel->isVisible());
    panel.setEditMode(false);
    EXPECT_TRUE(panel.form()->frPanel->isVisible());
}

class GeoMapPanel_numbers : public ::testing::Test, public WithQuickApp {
protected:
    NoTiles noTiles;
};

TEST_F(GeoMapPanel_numbers, CentreAndZoomRoundTripWithAPointWhateverTheLocale)
{
    kova::TIniFile ini(nullptr, false);
    GeoMapSettings settings = noTiles.settings;
    settings.centreLatitude = 47.25;
    settings.centreLongitude = 8.5;
    TfoViewerPanelGeoMap fresh(settings);
    // Absent keys: the default centre and zoom 18.
    fresh.loadFromIni(ini, "Lobby", 2);
    EXPECT_EQ(fresh.centreLatitude(), 47.25f);
    EXPECT_EQ(fresh.centreLongitude(), 8.5f);
    EXPECT_EQ(fresh.zoomLevel(), 18);

    ini.writeString("Lobby", "Panel.2.centerLatitude", "48.1234567");
    ini.writeString("Lobby", "Panel.2.centerLongitude", "-11.5");
    ini.writeString("Lobby", "Panel.2.zoomlevel", "7");
    TfoViewerPanelGeoMap panel(noTiles.settings);
    QSignalSpy cleared(&panel, &TfoViewerPanelGeoMap::doClearMap);
    panel.loadFromIni(ini, "Lobby", 2);
    EXPECT_EQ(cleared.count(), 1) << "the pins are placed again after the keys";
    EXPECT_EQ(panel.centreLatitude(), 48.1234567f);
    EXPECT_EQ(panel.zoomLevel(), 7);

    // A locale with a decimal comma must not reach the file.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    const bool german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    kova::TIniFile out(nullptr, false);
    panel.saveToIni(out, "Lobby", 4);
    std::setlocale(LC_NUMERIC, previous.c_str());
    if (!german && vexor::test::runningInCi()) {
        ADD_FAILURE() << "de_DE.UTF-8 is not installed";
    }
    EXPECT_EQ(out.readString("Lobby", "Panel.4.centerLatitude", ""), "48.12345504760742");
    EXPECT_EQ(out.readString("Lobby", "Panel.4.centerLongitude", ""), "-11.50000000000000");
    EXPECT_EQ(out.readString("Lobby", "Panel.4.zoomlevel", ""), "7");
    EXPECT_EQ(out.readString("Lobby", "Panel.4.Type", ""), "31");
}

// ---------------------------------------------------------------------------------------------------------
// The page, in a network namespace of its own with a tile server on the loopback

// Whether this process is the one started inside the namespace.
bool insideNamespace()
{
    return viewer_test::insideTestNamespace();
}

// Runs the current test again in a new user and network namespace with only the loopback up; the
// namespace's run decides the test.
#define RUN_INSIDE_NAMESPACE() VEXOR_RUN_INSIDE_NAMESPACE(QStringList{QStringLiteral("QT_QUICK_BACKEND=software")})

// Slippy-map tile numbers of a place at a zoom level.
QPoint tileOf(double latitude, double longitude, int zoom)
{
    const double n = std::pow(2.0, zoom);
    const double radians = latitude * M_PI / 180.0;
    const int x = static_cast<int>(std::floor((longitude + 180.0) / 360.0 * n));
    const int y = static_cast<int>(std::floor((1.0 - std::asinh(std::tan(radians)) / M_PI) / 2.0 * n));
    return QPoint(x, y);
}

// A tile's colour by its zoom level and numbers.
using TileColouring = std::function<QColor(int zoom, int x, int y)>;

QColor plainTileColour(int, int, int)
{
    return kTileColour;
}

// A colour of its own for each tile of a zoom level's neighbourhood and for each zoom level: a picture shows
// which tile was drawn where, and a tile of another level drawn in its place (scaled) shows as wrong.
QColor numberedTileColour(int zoom, int x, int y)
{
    return QColor(60 + 45 * (x % 4), 60 + 45 * (y % 4), 30 + 9 * zoom);
}

// python3 -m http.server on 127.0.0.1 serving tiles around the test cameras (plain ones of one colour unless
// told), at every zoom level; counts the tiles it served from its request log.
class TileServer {
public:
    explicit TileServer(const TileColouring& colouring = plainTileColour)
    {
        QImage tile(256, 256, QImage::Format_RGB32);
        const QString root = QString::fromStdString(folder_.path());
        for (int zoom = 0; zoom <= 20; ++zoom) {
            const QPoint centre = tileOf(51.4779, -0.00125, zoom);
            const int last = (1 << zoom) - 1;
            for (int x = std::max(0, centre.x() - 3); x <= std::min(last, centre.x() + 3); ++x) {
                const QString column = QStringLiteral("%1/%2/%3").arg(root).arg(zoom).arg(x);
                QDir().mkpath(column);
                for (int y = std::max(0, centre.y() - 3); y <= std::min(last, centre.y() + 3); ++y) {
                    tile.fill(colouring(zoom, x, y));
                    tile.save(QStringLiteral("%1/%2.png").arg(column).arg(y), "PNG");
                }
            }
        }
        process_.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&process_, &QProcess::readyRead, [this] { log_ += QString::fromUtf8(process_.readAll()); });
        process_.start(QStringLiteral("/usr/bin/python3"),
                       {QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"), QStringLiteral("0"),
                        QStringLiteral("--bind"), QStringLiteral("127.0.0.1"), QStringLiteral("--directory"), root});
        const QRegularExpression portPattern(QStringLiteral("port (\\d+)"));
        waitUntil([&] {
            const QRegularExpressionMatch match = portPattern.match(log_);
            port_ = match.hasMatch() ? match.captured(1).toInt() : 0;
            return port_ != 0 || process_.state() == QProcess::NotRunning;
        });
    }
    ~TileServer()
    {
        process_.disconnect();
        process_.kill();
        process_.waitForFinished(20000);
    }
    int port() const { return port_; }
    QString host() const { return QStringLiteral("http://127.0.0.1:%1/").arg(port_); }
    int tilesServed() const
    {
        return log_.count(QRegularExpression(QStringLiteral("GET /\\d+/\\d+/\\d+\\.png [^\"]*\" 200")));
    }
    const QString& log() const { return log_; }

private:
    ScratchFolder folder_;
    QProcess process_;
    QString log_;
    int port_ = 0;
};

class GeoMapPanel_netns : public ::testing::Test, public WithQuickApp {
protected:
    void SetUp() override
    {
        if (!insideNamespace()) {
            return;  // the test body runs the test again inside a namespace
        }
        server = std::make_unique<TileServer>(colouring());
        ASSERT_GT(server->port(), 0) << "python3 -m http.server did not start: " << server->log().toStdString();
        panel = makePanel(cache);
        ASSERT_EQ(panel->view()->status(), QQuickWidget::Ready) << errors();
    }

    virtual TileColouring colouring() const { return plainTileColour; }

    // A panel of 480 x 360 on the test's tile server, its tiles kept in the folder.
    std::unique_ptr<TfoViewerPanelGeoMap> makePanel(const ScratchFolder& tiles) const
    {
        GeoMapSettings settings = mapSettingsWithCache(tiles);
        settings.tileHost = server->host();
        settings.providersRepository.clear();
        settings.centreLatitude = 51.4779;
        settings.centreLongitude = -0.00125;
        auto made = std::make_unique<TfoViewerPanelGeoMap>(settings);
        made->resize(480, 360);
        return made;
    }

    std::string errors() const
    {
        std::string text;
        for (const QQmlError& error : panel->view()->errors()) {
            text += error.toString().toStdString() + "\n";
        }
        return text;
    }
    QQuickItem* map() const { return panel->view()->rootObject()->findChild<QQuickItem*>(QStringLiteral("mapview")); }
    std::string mapTypeName() const
    {
        QObject* type = map()->property("activeMapType").value<QObject*>();
        return type != nullptr ? type->property("name").toString().toStdString() : std::string("no map type");
    }
    QList<QObject*> markers() const { return map()->property("mapItems").value<QList<QObject*>>(); }
    // The page's uid -> marker dictionary.
    std::map<QString, QObject*> items() const
    {
        std::map<QString, QObject*> result;
        QVariant value = panel->view()->rootObject()->property("items");
        if (value.canConvert<QJSValue>()) {
            value = value.value<QJSValue>().toVariant();
        }
        const QVariantMap dictionary = value.toMap();
        for (auto it = dictionary.begin(); it != dictionary.end(); ++it) {
            result[it.key()] = it.value().value<QObject*>();
        }
        return result;
    }
    std::multiset<QString> markerUids() const
    {
        std::multiset<QString> uids;
        for (QObject* marker : markers()) {
            uids.insert(marker->property("deviceUid").toString());
        }
        return uids;
    }
    // Where the marker's coordinate lies in the panel (the centre of its icon).
    QPoint markerPoint(QObject* marker) const
    {
        auto* item = qobject_cast<QQuickItem*>(marker);
        const QPointF anchor = marker->property("anchorPoint").toPointF();
        return panel->view()->mapTo(panel.get(), item->mapToScene(anchor).toPoint());
    }
    // Where the map's camera puts the marker's coordinate now, in the panel.
    QPoint projectedPoint(QObject* marker) const
    {
        const QVariant coordinate = marker->property("coordinate");
        QPointF point;
        QMetaObject::invokeMethod(map(), "fromCoordinate", Q_RETURN_ARG(QPointF, point),
                                  QGenericArgument("QGeoCoordinate", coordinate.constData()), Q_ARG(bool, false));
        return panel->view()->mapTo(panel.get(), map()->mapToScene(point).toPoint());
    }
    // The marker is drawn where the camera puts it, inside the view.
    bool markerSettled(QObject* marker) const
    {
        return QRect(20, 20, 440, 320).contains(markerPoint(marker)) &&
               (markerPoint(marker) - projectedPoint(marker)).manhattanLength() <= 1;
    }
    bool markerInside(QObject* marker) const { return markerSettled(marker); }
    void showAndFit()
    {
        QSignalSpy fitted(panel.get(), &TfoViewerPanelGeoMap::doFitToItems);
        panel->show();
        ASSERT_TRUE(fitted.wait(20000));
        ASSERT_TRUE(waitUntil([&] {
            const QList<QObject*> all = markers();
            return !all.isEmpty() && std::all_of(all.begin(), all.end(), [&](QObject* m) { return markerInside(m); });
        })) << "the markers did not come into view";
    }
    void emitPin(bool update, const char* uid, double latitude, double longitude)
    {
        const QString image = panel->pinImage(uid, "camera");
        if (update) {
            emit panel->doUpdatePin(QString::fromLatin1(uid), static_cast<float>(latitude),
                                    static_cast<float>(longitude), 0, image);
        } else {
            emit panel->doAddPin(QString::fromLatin1(uid), static_cast<float>(latitude), static_cast<float>(longitude),
                                 0, image);
        }
    }

    ScratchFolder cache;
    std::unique_ptr<TileServer> server;
    std::unique_ptr<TfoViewerPanelGeoMap> panel;
};

TEST_F(GeoMapPanel_netns, TwoReloadsLeaveOneMarkerPerGeoEnabledCamera)
{
    RUN_INSIDE_NAMESPACE();
    panel->onFillDevices = [](TDeviceSettingsList& list) { fillCameras(list, kCameras); };
    QSignalSpy cleared(panel.get(), &TfoViewerPanelGeoMap::doClearMap);
    showAndFit();
    EXPECT_EQ(cleared.count(), 1);
    panel->reload();
    EXPECT_EQ(cleared.count(), 2);
    EXPECT_EQ(markerUids(), (std::multiset<QString>{"cam-east", "cam-west"}));
    const std::map<QString, QObject*> dictionary = items();
    ASSERT_EQ(dictionary.size(), 2u);
    for (QObject* marker : markers()) {
        EXPECT_EQ(dictionary.at(marker->property("deviceUid").toString()), marker);
    }
    // The tiles come from the loopback server.
    EXPECT_TRUE(waitUntil([&] { return server->tilesServed() > 0; }))
        << server->log().toStdString() << errors() << mapTypeName();
}

// The tile server and the page's first centre come from the client's options.
TEST_F(GeoMapPanel_netns, TheClientsOptionsChooseTheTileServerAndTheCentre)
{
    RUN_INSIDE_NAMESPACE();
    const ScopedMapOptions options(server->host(), 51.4781, -0.0014);
    TfoViewerPanelGeoMap fromOptions;
    fromOptions.resize(480, 360);
    ASSERT_EQ(fromOptions.view()->status(), QQuickWidget::Ready);
    fromOptions.show();
    QQuickItem* root = fromOptions.view()->rootObject();
    const auto centre = [root](const char* part) {
        QQmlExpression expression(qmlContext(root), root, QStringLiteral("mapview.center.%1").arg(QLatin1String(part)));
        return expression.evaluate().toDouble();
    };
    EXPECT_NEAR(centre("latitude"), 51.4781, 1e-9);
    EXPECT_NEAR(centre("longitude"), -0.0014, 1e-9);
    EXPECT_TRUE(waitUntil([&] { return server->tilesServed() > 0; })) << server->log().toStdString();
}

TEST_F(GeoMapPanel_netns, DoubleClickOnAMarkerReportsItsUidOnce)
{
    RUN_INSIDE_NAMESPACE();
    panel->onFillDevices = [](TDeviceSettingsList& list) { fillCameras(list, kCameras); };
    std::vector<std::string> clicked;
    panel->onItemClicked = [&](const std::string& uid) { clicked.push_back(uid); };
    showAndFit();
    QObject* east = items().at(QStringLiteral("cam-east"));
    QWindow* window = panel->windowHandle();
    ASSERT_NE(window, nullptr);
    QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, markerPoint(east));
    QCoreApplication::processEvents();
    EXPECT_EQ(clicked, std::vector<std::string>{"cam-east"});

    // A double-click on the bare map reports nothing.
    clicked.clear();
    QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(30, 330));
    QCoreApplication::processEvents();
    EXPECT_TRUE(clicked.empty());
}

TEST_F(GeoMapPanel_netns, ADragStartingOnAMarkerPansTheMap)
{
    RUN_INSIDE_NAMESPACE();
    panel->onFillDevices = [](TDeviceSettingsList& list) { fillCameras(list, kCameras); };
    std::vector<std::string> clicked;
    panel->onItemClicked = [&](const std::string& uid) { clicked.push_back(uid); };
    showAndFit();
    QObject* west = items().at(QStringLiteral("cam-west"));
    const QPoint start = markerPoint(west);
    QWindow* window = panel->windowHandle();
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(window, start + QPoint(20, 10));
    QTest::mouseMove(window, start + QPoint(60, 30));
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, start + QPoint(60, 30));
    // The marker moved with the map, under the pointer.
    EXPECT_TRUE(waitUntil([&] {
        return markerSettled(west) && (markerPoint(west) - (start + QPoint(60, 30))).manhattanLength() <= 2;
    })) << markerPoint(west).x()
        << "," << markerPoint(west).y() << " from " << start.x() << "," << start.y();
    EXPECT_TRUE(clicked.empty());
}

TEST_F(GeoMapPanel_netns, PageKeepsOnlyTheLastMarkerOfAUid)
{
    RUN_INSIDE_NAMESPACE();
    panel->show();
    ASSERT_TRUE(waitUntil([&] { return map() != nullptr && map()->property("mapReady").toBool(); }));
    // An update for a uid never added creates its marker.
    emitPin(true, "new", 51.4779, -0.0010);
    ASSERT_EQ(markers().size(), 1);
    EXPECT_EQ(items().at(QStringLiteral("new")), markers().at(0));

    // Two adds for one uid: two markers, only the second remembered; an update replaces the second only.
    emitPin(false, "twice", 51.4779, -0.0011);
    QObject* first = markers().last();
    emitPin(false, "twice", 51.4779, -0.0012);
    QObject* second = markers().last();
    EXPECT_EQ(markers().size(), 3);
    EXPECT_EQ(items().at(QStringLiteral("twice")), second);
    const QPointer<QObject> replaced = second;
    emitPin(true, "twice", 51.4780, -0.0013);
    EXPECT_EQ(markers().size(), 3);
    EXPECT_TRUE(markers().contains(first));
    EXPECT_FALSE(markers().contains(second));
    // The replaced marker does not linger off the map.
    EXPECT_TRUE(waitUntil([&] { return replaced.isNull(); }));
    EXPECT_EQ(markerUids(), (std::multiset<QString>{"new", "twice", "twice"}));

    // Clearing empties the map but not the dictionary; an update then only adds.
    const QPointer<QObject> cleared = first;
    emit panel->doClearMap();
    EXPECT_TRUE(markers().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return cleared.isNull(); }));
    EXPECT_EQ(items().size(), 2u);
    emitPin(true, "new", 51.4779, -0.0010);
    ASSERT_EQ(markers().size(), 1);
    EXPECT_EQ(markers().at(0)->property("deviceUid").toString(), QStringLiteral("new"));

    // The markers' picture: the icon given, 25 x 25, turned as asked.
    emit panel->doAddPin(QStringLiteral("turned"), 51.4779f, -0.0011f, 135, panel->pinImage("turned", "camera"));
    QObject* turned = markers().last();
    auto* picture = turned->property("sourceItem").value<QQuickItem*>();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->property("rotationAngle").toInt(), 135);
    EXPECT_EQ(picture->property("sourceSize").toSize(), QSize(25, 25));
    EXPECT_TRUE(waitUntil([&] { return picture->property("status").toInt() == 1; }))  // Image.Ready
        << "the coloured icon did not load";

    // Fitting with markers on the map brings them into view.
    emit panel->doFitToItems();
    EXPECT_TRUE(waitUntil([&] { return markerInside(turned); }));
    EXPECT_TRUE(errors().empty()) << errors();
}

// Red for "NoVideo", green for "CameraNormal", the red icon turned by 90 degrees, over the server's tiles.
TEST_F(GeoMapPanel_netns, PinsShowTheStateColourAndTheOrientation)
{
    RUN_INSIDE_NAMESPACE();
    status::StatusList& states = status::StatusList::get(status::kDeviceStatusType);
    states.set("cam-east", "NoVideo", status::kDeviceStatusType);
    states.set("cam-west", "CameraNormal", status::kDeviceStatusType);
    panel->onFillDevices = [](TDeviceSettingsList& list) { fillCameras(list, kCameras); };
    showAndFit();
    QObject* east = items().at(QStringLiteral("cam-east"));
    QObject* west = items().at(QStringLiteral("cam-west"));
    const auto pictureReady = [](QObject* marker) {
        auto* picture = marker->property("sourceItem").value<QQuickItem*>();
        return picture != nullptr && picture->property("status").toInt() == 1;
    };
    ASSERT_TRUE(waitUntil([&] { return pictureReady(east) && pictureReady(west); }));

    // Counts of pixels near a colour on each side of a marker's centre, within its 25 x 25 icon.
    struct Sides {
        int top = 0, bottom = 0, left = 0, right = 0;
    };
    const auto sides = [](const QImage& image, QPoint centre, const QColor& colour) {
        Sides s;
        for (int dy = -12; dy <= 12; ++dy) {
            for (int dx = -12; dx <= 12; ++dx) {
                const QColor c = pixelAt(image, centre.x() + dx, centre.y() + dy);
                if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                        std::abs(c.blue() - colour.blue()) >
                    60) {
                    continue;
                }
                (dy < 0 ? s.top : s.bottom) += dy != 0 ? 1 : 0;
                (dx < 0 ? s.left : s.right) += dx != 0 ? 1 : 0;
            }
        }
        return s;
    };
    QImage picture;
    const QPoint farCorner(panel->width() - 40, panel->height() - 40);
    // The tiles have arrived once a corner far from the pins shows their colour.
    const bool tiled = waitUntil([&] {
        picture = panel->grab().toImage();
        const QColor c = pixelAt(picture, farCorner.x(), farCorner.y());
        return std::abs(c.red() - kTileColour.red()) + std::abs(c.green() - kTileColour.green()) +
                   std::abs(c.blue() - kTileColour.blue()) <=
               6;
    });
    saveScreenshot(picture, "geo_map_panel_pins");
    EXPECT_TRUE(tiled) << "no tile drawn; served: " << server->tilesServed();

    const Sides red = sides(picture, markerPoint(east), QColor(Qt::red));
    const Sides green = sides(picture, markerPoint(west), QColor(Qt::green));
    // No green on the red pin, no red on the green one.
    const Sides redOnGreen = sides(picture, markerPoint(west), QColor(Qt::red));
    const Sides greenOnRed = sides(picture, markerPoint(east), QColor(Qt::green));
    EXPECT_GT(red.left + red.right, 60);
    EXPECT_GT(green.top + green.bottom, 60);
    EXPECT_EQ(redOnGreen.left + redOnGreen.right, 0);
    EXPECT_EQ(greenOnRed.left + greenOnRed.right, 0);
    // The camera looks north at 0 degrees (its field of view above the centre) and east at 90.
    EXPECT_GT(green.top, 2 * green.bottom);
    EXPECT_GT(red.right, 2 * red.left);
    EXPECT_LT(std::abs(red.top - red.bottom), (red.top + red.bottom) / 3 + 2);
}

// ---------------------------------------------------------------------------------------------------------
// The tiles drawn: each place of the map shows the tile of the map's zoom level that lies there

class GeoMapTiles_netns : public GeoMapPanel_netns {
protected:
    TileColouring colouring() const override { return numberedTileColour; }

    double zoomLevel() const { return map()->property("zoomLevel").toDouble(); }
    double maximumZoomLevel() const { return map()->property("maximumZoomLevel").toDouble(); }

    // The place under a point of the map item, as its latitude and longitude.
    std::pair<double, double> placeAt(const QPointF& point) const
    {
        QQuickItem* root = panel->view()->rootObject();
        QQmlExpression expression(qmlContext(root), root,
                                  QStringLiteral("(function(x, y) { var c = mapview.toCoordinate(Qt.point(x, y), "
                                                 "false); return [c.latitude, c.longitude]; })"));
        QJSValue place = expression.evaluate().value<QJSValue>().call({point.x(), point.y()});
        return {place.property(0).toNumber(), place.property(1).toNumber()};
    }

    // What is wrong with the drawn map, in words; empty when every place shows its tile. Every 12th point of
    // the view in each direction is read, except near a marker and a tile's edge, and compared with the
    // colour of the tile that the map's camera puts under it at the map's zoom level: a grey place, one
    // of another tile or a tile of another level (scaled in its place) is wrong.
    std::string wrongTiles() const
    {
        const QImage picture = panel->grab().toImage();
        const int level = static_cast<int>(std::floor(zoomLevel()));
        const double side = std::pow(2.0, level);
        std::vector<QPoint> pins;
        for (QObject* marker : markers()) {
            pins.push_back(markerPoint(marker));
        }
        int read = 0;
        int wrong = 0;
        std::string first;
        for (int y = 6; y < panel->view()->height(); y += 12) {
            for (int x = 6; x < panel->view()->width(); x += 12) {
                const QPoint inPanel = panel->view()->mapTo(panel.get(), QPoint(x, y));
                if (std::any_of(pins.begin(), pins.end(),
                                [&](const QPoint& pin) { return (pin - inPanel).manhattanLength() < 32; })) {
                    continue;
                }
                const auto [latitude, longitude] = placeAt(map()->mapFromScene(QPointF(x, y)));
                const double column = (longitude + 180.0) / 360.0 * side;
                const double row = (1.0 - std::asinh(std::tan(latitude * M_PI / 180.0)) / M_PI) / 2.0 * side;
                const auto nearEdge = [](double number) {
                    const double inside = number - std::floor(number);
                    return inside < 0.03 || inside > 0.97;
                };
                if (nearEdge(column) || nearEdge(row)) {
                    continue;
                }
                ++read;
                const QColor want =
                    numberedTileColour(level, static_cast<int>(std::floor(column)), static_cast<int>(std::floor(row)));
                const QColor got = pixelAt(picture, inPanel.x(), inPanel.y());
                if (std::abs(got.red() - want.red()) > 3 || std::abs(got.green() - want.green()) > 3 ||
                    std::abs(got.blue() - want.blue()) > 3) {
                    if (wrong++ == 0) {
                        first = QStringLiteral("%1,%2 shows %3 for %4")
                                    .arg(x)
                                    .arg(y)
                                    .arg(got.name(), want.name())
                                    .toStdString();
                    }
                }
            }
        }
        if (read == 0) {
            return "no point of the view was read";
        }
        return wrong == 0 ? std::string()
                          : std::to_string(wrong) + " of " + std::to_string(read) + " points wrong at zoom " +
                                std::to_string(zoomLevel()) + " (first " + first + ")";
    }

    // Waits until the drawn map holds the right tiles everywhere; the last finding otherwise. The time-out is
    // generous: on a machine whose cores are shared by many tests, the tiles' fetch, decoding and drawing, and
    // each reading of the whole view, take many times their usual time.
    std::string waitForTheRightTiles()
    {
        std::string finding;
        waitUntil([&] { return (finding = wrongTiles()).empty(); }, 120000);
        return finding;
    }
};

// Fitting the view to the pins may ask for a zoom deeper than the tile server's levels (one pin, or pins
// close together); the map then stays at the deepest level there are tiles for, and shows them all.
TEST_F(GeoMapTiles_netns, FittingToThePinsStaysAtALevelWithTiles)
{
    RUN_INSIDE_NAMESPACE();
    const struct {
        const char* what;
        std::vector<MapCamera> cameras;
    } cases[] = {
        {"one camera", {kCameras[0]}},
        {"two cameras 35 m apart", kCameras},
    };
    for (const auto& c : cases) {
        const ScratchFolder tiles;
        panel = makePanel(tiles);
        const std::vector<MapCamera> cameras = c.cameras;
        panel->onFillDevices = [cameras](TDeviceSettingsList& list) { fillCameras(list, cameras); };
        showAndFit();
        ASSERT_TRUE(map()->property("mapReady").toBool()) << c.what;
        // The fit may come once the map has its size, and the zoom is brought back a turn of the event loop
        // after it was set.
        EXPECT_TRUE(waitUntil([&] { return zoomLevel() <= maximumZoomLevel(); })) << c.what << ": zoom " << zoomLevel();
        EXPECT_EQ(maximumZoomLevel(), 19) << c.what << ": the plugin's tiles end at level 19";
        const std::string wrong = waitForTheRightTiles();
        EXPECT_EQ(wrong, "") << c.what << "; tiles served: " << server->tilesServed();
        saveScreenshot(panel->grab().toImage(), std::string("geo_map_tiles_fit_") + std::to_string(cameras.size()));
    }
}

// The whole view keeps its tiles as the panel grows, while hidden and shown again, after a drag and at another
// zoom level.
TEST_F(GeoMapTiles_netns, TheWholeViewKeepsItsTilesThroughResizesPansAndZooms)
{
    RUN_INSIDE_NAMESPACE();
    panel->onFillDevices = [](TDeviceSettingsList& list) { fillCameras(list, kCameras); };
    showAndFit();
    ASSERT_EQ(waitForTheRightTiles(), "") << "first shown";

    panel->resize(900, 640);
    EXPECT_EQ(panel->view()->rootObject()->size(), QSizeF(panel->view()->size()));
    EXPECT_EQ(waitForTheRightTiles(), "") << "grown to 900 x 640";

    panel->hide();
    panel->resize(640, 420);
    panel->show();
    EXPECT_EQ(waitForTheRightTiles(), "") << "resized while hidden, shown again";

    QWindow* window = panel->windowHandle();
    ASSERT_NE(window, nullptr);
    const QPoint start(60, 60);
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(window, start + QPoint(80, 50));
    QTest::mouseMove(window, start + QPoint(220, 140));
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, start + QPoint(220, 140));
    EXPECT_EQ(waitForTheRightTiles(), "") << "dragged";

    map()->setProperty("zoomLevel", 17);
    EXPECT_EQ(zoomLevel(), 17);
    EXPECT_EQ(waitForTheRightTiles(), "") << "zoomed out to 17";
    saveScreenshot(panel->grab().toImage(), "geo_map_tiles_zoomed_out");
}

}  // namespace
