/*
 * Shows a Qt Quick map page inside a layout panel and feeds it pins made from a device list. The
 * constructor builds the page once and gives it the panel and the map settings as context
 * properties. After that the panel drives the page through signals, and the page calls back
 * through itemClicked. Each show refills the list through onFillDevices, clears and re-adds the
 * pins, subscribes to the status of the pinned devices and asks for a map tile. A status change
 * then renews one pin, taking place, angle and icon from the list as last filled and only the
 * colour from the status.
 */
#include "client/viewer/panels/viewer_panel_geo_map.h"

#include "ui_viewer_panel_geo_map.h"

#include "client/maps/maps_resources.h"
#include "client/viewer/panels/viewer_geo_tile_probe.h"
#include "client/viewer/timeline/timeline_resources.h"
#include "client/widgets/base/widgets_resources.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "common/base/ini/ini_file.h"
#include "common/base/text/text_conversions.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/environment/client_environment.h"
#include "common/model/options/client_options.h"
#include "common/system/logger/logger_exception.h"

#include <QColor>
#include <QCoreApplication>
#include <QFile>
#include <QHideEvent>
#include <QLabel>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QResizeEvent>
#include <QShowEvent>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

#include <algorithm>

namespace status = vms_common::kova_core_client::status;
using vms_common::kova_core::TDeviceSettings;

namespace {

// The page and the icons it shows (resources of the viewer and widgets libraries).
void registerMapResources()
{
    timelineViewResources();
    widgets::ensureResources();
}

// The one test for whether a device is on the map. Probing, placing, subscribing and updating all
// use it, so a device without a pin gets no subscription and no update.
bool geoEnabled(const TDeviceSettings& device)
{
    return device.GeoMapEnabled->getValue();
}

std::string uidOf(const TDeviceSettings& device)
{
    return device.CameraUid->getText();
}

// The camera states that make a pin red.
bool isLost(const std::string& state)
{
    // Any other state counts as not lost, an empty or unfamiliar one included, so such a camera
    // gets a green pin.
    return state == "ConnectionLost" || state == "NoVideo" || state == "ServerConnectionLost";
}

// Loads the page with its root item in the view's window before its items complete. The map attaches to its
// plugin as it completes, and a map that is in no window then never follows the window's synchronisations (its
// place in the window is not handed to the map; Qt warns "QObject::connect(QQuickWindow, QDeclarativeGeoMap):
// invalid nullptr parameter"). QQuickWidget::setSource would put the root item in the window only after the
// page completed.
void loadPage(QQuickWidget& view, const QUrl& page)
{
    // The view is the component's Qt parent, so the component lives as long as the view that shows
    // its root.
    auto* component = new QQmlComponent(view.engine(), page, &view);
    QObject* root = component->isReady() ? component->beginCreate(view.rootContext()) : nullptr;
    if (auto* item = qobject_cast<QQuickItem*>(root)) {
        item->setParentItem(view.quickWindow()->contentItem());
    }
    // Every object begun with beginCreate has to be completed, even if the root turned out not to
    // be a QQuickItem and was given no parent item above.
    if (root != nullptr) {
        component->completeCreate();
    }
    // Without a root the view reports the component's errors as setSource does.
    view.setContent(page, component, root);
}

}  // namespace

QVariantMap GeoMapSettings::pageProperties() const
{
    // Not asked while disabled.
    const QString repository =
        providersRepository.isEmpty() ? QStringLiteral("http://127.0.0.1/") : providersRepository;
    QVariantMap map;
    map.insert(QStringLiteral("centreLatitude"), centreLatitude);
    map.insert(QStringLiteral("centreLongitude"), centreLongitude);
    map.insert(QStringLiteral("tileHost"), tileHost);
    map.insert(QStringLiteral("providersRepository"), repository);
    map.insert(QStringLiteral("providersRepositoryDisabled"), providersRepository.isEmpty());
    map.insert(QStringLiteral("cacheDirectory"), cacheDirectory);
    return map;
}

GeoMapSettings GeoMapSettings::fromOptions(const vms_common::kova_core::OptionsInterface& options)
{
    using vms_common::kova_core_client::ClientOption;
    GeoMapSettings settings;
    settings.centreLatitude = options.getDouble(ClientOption::GeoMapCenterLatitude);
    settings.centreLongitude = options.getDouble(ClientOption::GeoMapCenterLongitude);
    // An empty text option reads as its default: the tile host is never empty.
    settings.tileHost = QString::fromStdString(options.getString(ClientOption::GeoMapTileHost));
    settings.providersRepository = QString::fromStdString(options.getString(ClientOption::GeoMapProvidersRepository));
    settings.cacheDirectory =
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/geomap");
    return settings;
}

TfoViewerPanelGeoMap::TfoViewerPanelGeoMap(QWidget* parent)
    : TfoViewerPanelGeoMap(
          GeoMapSettings::fromOptions(vms_common::kova_core_client::ClientEnvironment::instance().options), parent)
{
}

TfoViewerPanelGeoMap::TfoViewerPanelGeoMap(const GeoMapSettings& settings, QWidget* parent)
    : TfoViewerPanel(parent), settings_(settings),
      devices_(std::make_unique<vms_common::kova_core_client::TDeviceSettingsList>(true, false))
{
    // Comes before the form, the icon and the page, because a "qrc:" address resolves only once
    // its resource is registered.
    registerMapResources();
    geoUi = new Ui_foViewerPanelGeoMap();
    geoUi->setupUi(this);
    // The base panel named the widget after its own form already.
    setObjectName(QStringLiteral("foViewerPanelGeoMap"));
    setIcon("map.png");
    allowsMultiple = true;
    selectOnChildClick = false;
    skipRaise = true;
    positioning.minimumSize = QSize(400, 300);
    // The panel keeps its centre as float, which near 50 degrees has steps of about 0.000004
    // degrees, less than half a metre on the ground.
    centreLatitude_ = static_cast<float>(settings_.centreLatitude);
    centreLongitude_ = static_cast<float>(settings_.centreLongitude);

    view_ = new QQuickWidget(geoUi->frPanel);
    view_->setObjectName(QStringLiteral("geoMapView"));
    view_->setResizeMode(QQuickWidget::SizeRootObjectToView);
    view_->engine()->addImportPath(QCoreApplication::applicationDirPath() + QStringLiteral("/qml"));
    // Both context properties are set before loadPage, since the page's bindings are evaluated
    // while it is being created and would not find the names otherwise.
    view_->rootContext()->setContextProperty(QStringLiteral("gui"), this);
    view_->rootContext()->setContextProperty(QStringLiteral("mapSettings"), settings_.pageProperties());
    geoUi->gridLayout_2->addWidget(view_, 0, 0);
    // Over the map's foot, out of the layout: a line that came and went would change the map's size and with
    // it the view fitted to the pins.
    tileStatus_ = new QLabel(view_);
    tileStatus_->setObjectName(QStringLiteral("geoMapStatus"));
    tileStatus_->setAutoFillBackground(true);
    tileStatus_->setMargin(4);
    tileStatus_->hide();
    tileLine_ = new GeoTileLine(tileStatus_, this);
    // The line is placed again whenever it is shown, because its height depends on its text and no
    // layout looks after it.
    tileLine_->onShown = [this] { placeTileStatus(); };
    // The map plugin fetches on Qt's network stack: it trusts what the program trusts before it asks.
    applyClientTrustToQtNetwork();
    loadPage(*view_, QUrl(QStringLiteral("qrc:/geomap.qml")));
}

void TfoViewerPanelGeoMap::probeTiles()
{
    // The panel's centre is only the fallback. The loop stops at the first geo-enabled device in
    // list order, so the tile asked for lies where a pin stands.
    double latitude = centreLatitude_;
    double longitude = centreLongitude_;
    for (int32_t i = 0; i < devices_->count(); ++i) {
        const TDeviceSettings& device = *devices_->get(i);
        if (geoEnabled(device)) {
            latitude = device.Latitude->getValue();
            longitude = device.Longitude->getValue();
            break;
        }
    }
    tileLine_->probeUnlessArrived(settings_.tileHost, latitude, longitude, zoomLevel_);
}

void TfoViewerPanelGeoMap::placeTileStatus()
{
    const int width = view_->width();
    // Never higher than the view, so a long text cannot start above the map. In a view 400 wide
    // and 300 high, a text needing 40 is placed at y = 260.
    const int height = std::min(view_->height(), tileStatus_->heightForWidth(width));
    tileStatus_->setGeometry(0, view_->height() - height, width, height);
}

void TfoViewerPanelGeoMap::resizeEvent(QResizeEvent* event)
{
    TfoViewerPanel::resizeEvent(event);
    placeTileStatus();
}

TfoViewerPanelGeoMap::~TfoViewerPanelGeoMap()
{
    // Unsubscribing comes first, so that no status change reaches updateDevicePin while the page
    // and the form are being taken down.
    unsubscribeAll();
    // The page calls back into the panel while it lives: it goes first.
    delete view_;
    view_ = nullptr;
    delete geoUi;
}

void TfoViewerPanelGeoMap::itemClicked(const QString& resourceId)
{
    if (onItemClicked) {
        onItemClicked(resourceId.toUtf8().toStdString());
    }
}

// Reads the icon's SVG on each call and recolours it by replacing the exact text fill="#CCCCCC";
// parts with another fill keep their colour. A lost camera gets fill="#ff0000", any other
// fill="#00ff00". If the icon cannot be opened, the result is just the address prefix with no
// image.
QString TfoViewerPanelGeoMap::pinImage(const std::string& uniqueId, const std::string& iconName) const
{
    QString text;
    maps::ensureResources();
    QFile file(QStringLiteral(":/mapIcons/images/map icons/%1.svg").arg(QString::fromStdString(iconName)));
    if (file.open(QIODevice::ReadOnly)) {
        text = QString::fromUtf8(file.readAll());
    }
    const std::string state = status::StatusList::get(status::kDeviceStatusType).value(uniqueId);
    const QColor colour = isLost(state) ? QColor(Qt::red) : QColor(Qt::green);
    text.replace(QStringLiteral("fill=\"#CCCCCC\""), QStringLiteral("fill=\"%1\"").arg(colour.name()));
    return QStringLiteral("data:image/svg+xml;utf8,") + text;
}

void TfoViewerPanelGeoMap::placePins()
{
    // The page is emptied first because the loop adds every pin anew; without this a second call
    // would add each pin on top of its earlier one.
    emit doClearMap();
    for (int32_t i = 0; i < devices_->count(); ++i) {
        const TDeviceSettings& device = *devices_->get(i);
        if (!geoEnabled(device)) {
            continue;
        }
        const std::string uid = uidOf(device);
        emit doAddPin(QString::fromStdString(uid), static_cast<float>(device.Latitude->getValue()),
                      static_cast<float>(device.Longitude->getValue()), device.Orientation->getValue(),
                      pinImage(uid, device.Icon->getText()));
    }
    // Depends on the list, not on the pins: three devices of which none is geo-enabled still count
    // as loaded, so reloadIfNeeded does not refill the list again. An empty list leaves the flag
    // as it was.
    if (!devices_->isEmpty()) {
        pinsLoaded_ = true;
    }
}

void TfoViewerPanelGeoMap::reload()
{
    // Old subscriptions go before the list changes, otherwise devices that drop out of it would go
    // on reporting to the panel.
    unsubscribeAll();
    if (onFillDevices) {
        onFillDevices(*devices_);
    }
    placePins();
    for (int32_t i = 0; i < devices_->count(); ++i) {
        const TDeviceSettings& device = *devices_->get(i);
        if (geoEnabled(device)) {
            subscribe(status::kDeviceStatusType, uidOf(device));
        }
    }
    // The panel is the timer's context object, so a panel destroyed within the 100 ms gets no late
    // call. Each reload starts its own timer.
    QTimer::singleShot(100, this, [this] { emit doFitToItems(); });
}

void TfoViewerPanelGeoMap::reloadIfNeeded()
{
    if (!pinsLoaded_) {
        reload();
    }
}

void TfoViewerPanelGeoMap::updateDevicePin(const std::string& deviceUid)
{
    // The status carries only the id, so the rest of the pin comes from the panel's list. A report
    // for a device no longer in it ends here.
    const TDeviceSettings* device = devices_->findByUid(deviceUid);
    if (device == nullptr || !geoEnabled(*device)) {
        return;
    }
    emit doUpdatePin(QString::fromStdString(deviceUid), static_cast<float>(device->Latitude->getValue()),
                     static_cast<float>(device->Longitude->getValue()), device->Orientation->getValue(),
                     pinImage(deviceUid, device->Icon->getText()));
}

void TfoViewerPanelGeoMap::onStatusChanged(const status::Status* changed)
{
    if (changed != nullptr) {
        updateDevicePin(changed->uniqueId);
    }
}

void TfoViewerPanelGeoMap::showEvent(QShowEvent* event)
{
    TfoViewerPanel::showEvent(event);
    // Runs on each show whatever pinsLoaded_ says, and before probeTiles, which takes the tile's
    // place from the list filled here.
    reload();
    probeTiles();
}

void TfoViewerPanelGeoMap::hideEvent(QHideEvent* event)
{
    // Once hidden, the pins count as out of date, so the next reloadIfNeeded does a full reload.
    pinsLoaded_ = false;
    TfoViewerPanel::hideEvent(event);
}

void TfoViewerPanelGeoMap::setEditMode(bool on)
{
    TfoViewerPanel::setEditMode(on);
    // Hiding the frame hides the map view inside it but keeps the page alive, so leaving edit mode
    // does not load it again.
    geoUi->frPanel->setVisible(!on);
}

void TfoViewerPanelGeoMap::loadFromIni(kova::TIniFile& ini, const std::string& section, int index)
{
    TfoViewerPanel::loadFromIni(ini, section, index);
    vms_common::logger::guardedCall("TfoViewerPanelGeoMap::loadFromIni", [&] {
        // A missing key falls back to the configured centre, not to the panel's current one, and
        // the zoom level to 18.
        centreLatitude_ =
            static_cast<float>(ini.readFloat(section, panelKey(index, "centerLatitude"), settings_.centreLatitude));
        centreLongitude_ =
            static_cast<float>(ini.readFloat(section, panelKey(index, "centerLongitude"), settings_.centreLongitude));
        zoomLevel_ = ini.readInteger(section, panelKey(index, "zoomlevel"), 18);
        // Uses the list as it stands: nothing is refilled or subscribed here, and with an empty
        // list this only clears the page.
        placePins();
    });
}

void TfoViewerPanelGeoMap::saveToIni(kova::TIniFile& ini, const std::string& section, int index) const
{
    TfoViewerPanel::saveToIni(ini, section, index);
    vms_common::logger::guardedCall("TfoViewerPanelGeoMap::saveToIni", [&] {
        // Fourteen decimals keep the float through a save and a load: 55.7558 is held and written
        // as 55.75579833984375, which reads back as the same float.
        ini.writeString(section, panelKey(index, "centerLatitude"), kova::format("%.14f", double{centreLatitude_}));
        ini.writeString(section, panelKey(index, "centerLongitude"), kova::format("%.14f", double{centreLongitude_}));
        ini.writeString(section, panelKey(index, "zoomlevel"), kova::format("%d", zoomLevel_));
    });
}
