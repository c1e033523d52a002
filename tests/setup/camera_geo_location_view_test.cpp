// The camera geolocation view: the signals the page hears and the one the controller hears, the fields'
// ranges, the marker image, and the page itself on a street map served from 127.0.0.1 inside a network
// namespace of the test's own (a double-click places the camera; the screenshot shows the tiles and the
// recoloured marker).
#include "client/setup/camera/setup_devices_cameras_geo_location_view.h"
#include "client/viewer/panels/viewer_panel_geo_map.h"
#include "tests/common/test_support.h"
#include "tests/viewer/viewer_namespace_run.h"
#include "tests/widgets/widgets_test_support.h"

#include "tests/common/event_wait.h"
#include "ui_setup_devices_cameras_geo_location_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDoubleSpinBox>
#include <QGeoCoordinate>
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QQmlError>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSGRendererInterface>
#include <QScreen>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

const QColor kGeoTileColour(0xa8, 0xc8, 0xe8);

// Runs the event loop until the condition holds or the time is up: waits on what the page does.
bool geoWaitUntil(const std::function<bool()>& condition, int milliseconds = 30000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        vexor::test::handleEventsOrSleep(50);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

struct WithSoftwareQuick : widgets_test::WithApp {
    WithSoftwareQuick() { QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software); }
};

GeoMapSettings geoSettings(const QString& tileHost, const QString& cache)
{
    GeoMapSettings settings;
    settings.tileHost = tileHost;
    settings.cacheDirectory = cache;
    settings.centreLatitude = 0;
    settings.centreLongitude = 0;
    return settings;
}

class GeoLocationView : public ::testing::Test, public WithSoftwareQuick {
protected:
    GeoLocationView()
    {
        view = std::make_unique<SetupDevicesCamerasGeoLocationView>(
            // A closed port: nothing leaves the machine, the map stays without tiles.
            geoSettings(QStringLiteral("http://127.0.0.1:9/"), cache.path()));
        auto& v = *view;
        QObject::connect(&v, &SetupDevicesCamerasGeoLocationView::doRemovePin, [this] { log.push_back("remove"); });
        QObject::connect(&v, &SetupDevicesCamerasGeoLocationView::doAddPin,
                         [this](double, double, int) { log.push_back("add"); });
        QObject::connect(&v, &SetupDevicesCamerasGeoLocationView::doUpdatePin,
                         [this](double latitude, double longitude, int angle) {
                             log.push_back("update " + QString::number(latitude).toStdString() + " " +
                                           QString::number(longitude).toStdString() + " " + std::to_string(angle));
                         });
        QObject::connect(&v, &SetupDevicesCamerasGeoLocationView::doSetEnabled,
                         [this](bool on) { log.push_back(std::string("enabled ") + (on ? "1" : "0")); });
        QObject::connect(&v, &SetupDevicesCamerasGeoLocationView::doSetCenter,
                         [this](double, double) { log.push_back("center"); });
        QObject::connect(&v, &SetupDevicesCamerasGeoLocationView::notifySettingsChanged,
                         [this](bool changed) { log.push_back(std::string("changed ") + (changed ? "1" : "0")); });
    }
    Ui_SetupDevicesCamerasGeoLocationView& f() { return view->form(); }
    size_t count(const std::string& entry) const
    {
        return static_cast<size_t>(std::count(log.begin(), log.end(), entry));
    }

    QTemporaryDir cache;
    std::unique_ptr<SetupDevicesCamerasGeoLocationView> view;
    std::vector<std::string> log;
};

TEST_F(GeoLocationView, ThePageLoadsWithTheViewAsItsGui)
{
    ASSERT_EQ(view->quickView()->status(), QQuickView::Ready);
    for (const QQmlError& error : view->quickView()->errors()) {
        ADD_FAILURE() << error.toString().toStdString();
    }
    QQuickItem* root = view->quickView()->rootObject();
    ASSERT_NE(root, nullptr);
    QObject* map = root->findChild<QObject*>(QStringLiteral("mapview"));
    ASSERT_NE(map, nullptr);
    EXPECT_DOUBLE_EQ(map->property("zoomLevel").toDouble(), 18.0);
    view->setGeoEnabled(false);
    EXPECT_FALSE(root->isEnabled());
    EXPECT_FALSE(f().frSettings->isEnabled());
    view->setGeoEnabled(true);
    EXPECT_TRUE(root->isEnabled());
}

TEST_F(GeoLocationView, TheFormHasItsItemsAndRanges)
{
    EXPECT_EQ(view->objectName(), "SetupDevicesCamerasGeoLocationView");
    EXPECT_EQ(view->windowTitle(), "Form");
    ASSERT_EQ(f().cbIconType->count(), 2);
    EXPECT_EQ(f().cbIconType->itemText(0), "Camera");
    EXPECT_EQ(f().cbIconType->itemData(0).toString(), "camera");
    EXPECT_EQ(f().cbIconType->itemText(1), "Dome");
    EXPECT_EQ(f().cbIconType->itemData(1).toString(), "dome");
    EXPECT_EQ(f().dspLatitude->decimals(), 8);
    EXPECT_EQ(f().dspLongitude->decimals(), 8);
    EXPECT_EQ(f().frOptions->minimumWidth(), 250);
    EXPECT_EQ(f().frOptions->maximumWidth(), 250);
    EXPECT_FALSE(f().cbEnable->isChecked());
    struct Case {
        double latitude;
        double longitude;
        int orientation;
        double shownLatitude;
        double shownLongitude;
        int shownOrientation;
    };
    for (const Case& c : std::vector<Case>{{91.5, -181.0, 400, 90.0, -180.0, 360},
                                           {-95.0, 200.0, -5, -90.0, 180.0, 0},
                                           {52.123456789, 5.987654321, 360, 52.12345679, 5.98765432, 360}}) {
        view->setLatitude(c.latitude);
        view->setLongitude(c.longitude);
        view->setOrientation(c.orientation);
        EXPECT_DOUBLE_EQ(view->getLatitude(), c.shownLatitude) << c.latitude;
        EXPECT_DOUBLE_EQ(view->getLongitude(), c.shownLongitude) << c.longitude;
        EXPECT_EQ(view->getOrientation(), c.shownOrientation) << c.orientation;
    }
}

TEST_F(GeoLocationView, SwitchingOnReportsEnabledThenThePinThenTheChange)
{
    view->setLatitude(52.5);
    view->setOrientation(90);
    // Off: every value change takes the marker away.
    EXPECT_EQ(log, (std::vector<std::string>{"remove", "remove"}));
    log.clear();
    f().cbEnable->click();
    EXPECT_EQ(log, (std::vector<std::string>{"enabled 1", "update 52.5 0 90", "changed 1"}));
    EXPECT_TRUE(f().frSettings->isEnabled());
    EXPECT_TRUE(view->isGeoEnabled());
}

TEST_F(GeoLocationView, ClearEndsAtZeroWithTheCameraIconAndOneReport)
{
    view->setGeoEnabled(true);
    view->setLatitude(10);
    view->setLongitude(20);
    view->setOrientation(45);
    view->setIconType("dome");
    log.clear();
    f().pbClear->click();
    EXPECT_DOUBLE_EQ(view->getLatitude(), 0);
    EXPECT_DOUBLE_EQ(view->getLongitude(), 0);
    EXPECT_EQ(view->getOrientation(), 0);
    EXPECT_EQ(view->getIconType(), "camera");
    EXPECT_EQ(count("changed 1"), 1u);
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "remove");
    EXPECT_EQ(log.back(), "changed 1");
}

TEST_F(GeoLocationView, TheIconIsChosenByExactDataAndOnlyTheOperatorsChoiceIsReported)
{
    view->setGeoEnabled(true);
    log.clear();
    view->setIconType("dome");
    EXPECT_EQ(view->getIconType(), "dome");
    EXPECT_EQ(log, (std::vector<std::string>{"update 0 0 0"}));
    view->setIconType("Dome");
    EXPECT_EQ(f().cbIconType->currentIndex(), -1);
    EXPECT_EQ(view->getIconType(), "");
    EXPECT_EQ(count("changed 1"), 0u);
    // The operator picks an entry with the keyboard: activated(QString), bound by name, reports it.
    f().cbIconType->setCurrentIndex(0);
    QTest::keyClick(f().cbIconType, Qt::Key_Down);
    EXPECT_EQ(view->getIconType(), "dome");
    EXPECT_EQ(count("changed 1"), 1u);
}

TEST_F(GeoLocationView, EveryFieldBoundByNameReportsTheOperatorsEdit)
{
    const std::vector<std::pair<const char*, std::function<void()>>> edits{
        {"latitude", [this] { emit f().dspLatitude->editingFinished(); }},
        {"longitude", [this] { emit f().dspLongitude->editingFinished(); }},
        {"orientation", [this] { emit f().sbOrientation->editingFinished(); }},
    };
    for (const auto& [name, edit] : edits) {
        log.clear();
        edit();
        EXPECT_EQ(log, (std::vector<std::string>{"changed 1"})) << name;
    }
    log.clear();
    view->setLatitude(1.5);
    view->setLongitude(2.5);
    log.clear();
    f().pbCenter->click();
    EXPECT_EQ(log, (std::vector<std::string>{"center"}));
}

TEST_F(GeoLocationView, TheMarkerImageIsTheIconsSvgInTheToolkitsGrey)
{
    const QString prefix = QStringLiteral("data:image/svg+xml;utf8,");
    for (const char* icon : {"camera", "dome"}) {
        view->setIconType(icon);
        const QString marker = view->getSVGIcon();
        EXPECT_TRUE(marker.startsWith(prefix)) << icon;
        EXPECT_TRUE(marker.contains(QStringLiteral("<svg"))) << icon;
        EXPECT_TRUE(marker.contains(QStringLiteral("fill=\"#a0a0a4\""))) << icon;
        EXPECT_FALSE(marker.contains(QStringLiteral("fill=\"#CCCCCC\""))) << icon;
    }
    view->setIconType("none");
    EXPECT_EQ(view->getSVGIcon(), prefix);
}

TEST_F(GeoLocationView, TheControllerShowsAndReadsALocation)
{
    ICameraGeoLocationView& geo = *view;
    geo.showLocation({true, 48.5, 9.25, 270, "dome"});
    EXPECT_EQ(log.back(), "center");
    EXPECT_EQ(count("changed 1"), 0u);
    const CameraGeoLocation read = geo.location();
    EXPECT_TRUE(read.enabled);
    EXPECT_DOUBLE_EQ(read.latitude, 48.5);
    EXPECT_DOUBLE_EQ(read.longitude, 9.25);
    EXPECT_EQ(read.orientation, 270);
    EXPECT_EQ(read.icon, "dome");
    geo.clearPins();
    EXPECT_EQ(geo.location().icon, "camera");
    EXPECT_DOUBLE_EQ(geo.location().latitude, 0);
}

// Slippy-map tile numbers of a place at a zoom level.
QPoint geoTileOf(double latitude, double longitude, int zoom)
{
    const double n = std::pow(2.0, zoom);
    const double radians = latitude * M_PI / 180.0;
    return QPoint(static_cast<int>(std::floor((longitude + 180.0) / 360.0 * n)),
                  static_cast<int>(std::floor((1.0 - std::asinh(std::tan(radians)) / M_PI) / 2.0 * n)));
}

// python3 -m http.server on 127.0.0.1 serving plain tiles of one colour around (0, 0).
class GeoTileServer {
public:
    GeoTileServer()
    {
        QImage tile(256, 256, QImage::Format_RGB32);
        tile.fill(kGeoTileColour);
        for (int zoom = 16; zoom <= 20; ++zoom) {
            const QPoint centre = geoTileOf(0, 0, zoom);
            for (int x = centre.x() - 3; x <= centre.x() + 3; ++x) {
                const QString column = QStringLiteral("%1/%2/%3").arg(folder_.path()).arg(zoom).arg(x);
                QDir().mkpath(column);
                for (int y = centre.y() - 3; y <= centre.y() + 3; ++y) {
                    tile.save(QStringLiteral("%1/%2.png").arg(column).arg(y), "PNG");
                }
            }
        }
        process_.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&process_, &QProcess::readyRead, [this] { log_ += QString::fromUtf8(process_.readAll()); });
        process_.start(QStringLiteral("/usr/bin/python3"),
                       {QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"), QStringLiteral("0"),
                        QStringLiteral("--bind"), QStringLiteral("127.0.0.1"), QStringLiteral("--directory"),
                        folder_.path()});
        const QRegularExpression portPattern(QStringLiteral("port (\\d+)"));
        geoWaitUntil([&] {
            const QRegularExpressionMatch match = portPattern.match(log_);
            port_ = match.hasMatch() ? match.captured(1).toInt() : 0;
            return port_ != 0 || process_.state() == QProcess::NotRunning;
        });
    }
    ~GeoTileServer()
    {
        process_.disconnect();
        process_.kill();
        process_.waitForFinished(20000);
    }
    int port() const { return port_; }
    QString host() const { return QStringLiteral("http://127.0.0.1:%1/").arg(port_); }
    const QString& log() const { return log_; }

private:
    QTemporaryDir folder_;
    QProcess process_;
    QString log_;
    int port_ = 0;
};

bool geoNear(const QColor& a, const QColor& b, int tolerance = 10)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

class GeoLocationPage_netns : public ::testing::Test, public WithSoftwareQuick {};

TEST_F(GeoLocationPage_netns, ADoubleClickPlacesTheCameraOnTheServedMapAndReportsOnce)
{
    VEXOR_RUN_INSIDE_NAMESPACE(QStringList{QStringLiteral("QT_QUICK_BACKEND=software")});
    GeoTileServer server;
    ASSERT_GT(server.port(), 0) << "python3 -m http.server did not start: " << server.log().toStdString();
    QTemporaryDir cache;
    SetupDevicesCamerasGeoLocationView view(geoSettings(server.host(), cache.path()));
    int changes = 0;
    QObject::connect(&view, &SetupDevicesCamerasGeoLocationView::notifySettingsChanged, [&changes] { ++changes; });
    view.resize(900, 500);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.showLocation({true, 0, 0, 0, "camera"});
    QQuickView* page = view.quickView();
    QQuickItem* root = page->rootObject();
    ASSERT_NE(root, nullptr);
    QObject* map = root->findChild<QObject*>(QStringLiteral("mapview"));
    ASSERT_NE(map, nullptr);
    const auto markerImages = [&] { return root->findChildren<QQuickItem*>(QStringLiteral("markerImage")); };
    const auto markers = [&] { return map->property("mapItems").value<QList<QObject*>>(); };
    ASSERT_TRUE(geoWaitUntil([&] { return markers().size() == 1; }));

    const QPoint centre(page->width() / 2, page->height() / 2);
    const QPoint corner(20, 20);
    QImage picture;
    const bool drawn = geoWaitUntil([&] {
        // What the window system holds of the page's window (the page draws through the raster engine). On
        // X the grab is in device pixels; the offscreen platform's is cut at the logical size (scale 1 only).
        picture = page->screen()->grabWindow(page->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        const qreal scale = page->width() > 0 ? qreal(picture.width()) / page->width() : 1.0;
        const QColor tile = picture.pixelColor(corner * scale);
        const QColor marker = picture.pixelColor(centre * scale);
        return geoNear(tile, kGeoTileColour) && geoNear(marker, QColor(0xa0, 0xa0, 0xa4));
    });
    const std::string shot = widgets_test::saveScreenshot(picture, "geolocation", "setup");
    const qreal scale = page->width() > 0 ? qreal(picture.width()) / page->width() : 1.0;
    EXPECT_TRUE(drawn) << "tile " << picture.pixelColor(corner * scale).name().toStdString() << ", marker "
                       << picture.pixelColor(centre * scale).name().toStdString() << "; " << shot;

    // A double-click north-east of the centre moves the camera there; the map stays where it is.
    const QGeoCoordinate before = map->property("center").value<QGeoCoordinate>();
    QTest::mouseDClick(page, Qt::LeftButton, Qt::NoModifier, centre + QPoint(120, -60));
    ASSERT_TRUE(geoWaitUntil([&] { return changes == 1; }));
    EXPECT_GT(view.getLatitude(), 0);
    EXPECT_GT(view.getLongitude(), 0);
    EXPECT_LT(view.getLatitude(), 0.01);
    ASSERT_TRUE(geoWaitUntil([&] { return markers().size() == 1; }));
    const QGeoCoordinate placed = markers().front()->property("coordinate").value<QGeoCoordinate>();
    EXPECT_NEAR(placed.latitude(), view.getLatitude(), 1e-7);
    EXPECT_NEAR(placed.longitude(), view.getLongitude(), 1e-7);
    const QGeoCoordinate after = map->property("center").value<QGeoCoordinate>();
    EXPECT_NEAR(after.latitude(), before.latitude(), 1e-9);
    EXPECT_NEAR(after.longitude(), before.longitude(), 1e-9);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(markerImages().size(), 1);

    // Disabled, the page takes no double-click.
    view.setGeoEnabled(false);
    QTest::mouseDClick(page, Qt::LeftButton, Qt::NoModifier, centre + QPoint(-100, 40));
    QCoreApplication::processEvents();
    EXPECT_EQ(changes, 1);
}

}  // namespace
