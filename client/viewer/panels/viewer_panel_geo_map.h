// The geographic map panel of a layout (display type 31): an OpenStreetMap street map (the Qt Quick page
// "qrc:/geomap.qml") with one pin per camera whose device settings have "GeoMapEnabled" set. A pin sits at
// the camera's "Latitude" and "Longitude", is turned by its "Orientation" and shows its "Icon", red while the
// camera's status reports a lost connection or lost video, green otherwise. A double-click on a pin asks the
// layout to show that camera.
//
//   auto* panel = new TfoViewerPanelGeoMap(container);
//   panel->onFillDevices = [&](TDeviceSettingsList& list) { list.copyFrom(mergedDevices); };
//   panel->onItemClicked = [&](const std::string& uid) { layout.showDevice(uid); };
//   panel->show();                         // fills the devices, places the pins, fits the view to them
//
// The page reaches the panel as the context property "gui": the panel's signals add, renew and clear the
// pins, and the page calls itemClicked. The page is a QQuickWidget so that other panels of the layout can
// lie above the map. A line over the foot of the map says "Loading…" while a tile of the tile host is asked
// for (each time the panel is shown until one came), then nothing, or why no map shows. UI thread only.
#pragma once

#include "client/viewer/panels/viewer_panel.h"
#include "common/link_records/status/status_list.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <string>

class GeoTileLine;
class QHideEvent;
class QLabel;
class QResizeEvent;
class QQuickWidget;
class QShowEvent;
class Ui_foViewerPanelGeoMap;

namespace vms_common::kova_core {
class OptionsInterface;
}
namespace vms_common::kova_core_client {
class TDeviceSettingsList;
}

// Where the map comes from. Read when a panel builds its page.
struct GeoMapSettings {
    // The client's options "GeoMapCenterLatitude", "GeoMapCenterLongitude", "GeoMapTileHost" and
    // "GeoMapProvidersRepository" (VexorClient.ini), so that an installation can use its own tile server;
    // the tiles are kept in the client's cache folder.
    static GeoMapSettings fromOptions(const vms_common::kova_core::OptionsInterface& options);
    // The page's "mapSettings": the map plugin waits for every parameter to hold a value, and an empty text
    // counts as none, so the page gets no empty texts.
    QVariantMap pageProperties() const;

    // The page's centre before the view is fitted to the pins, and the defaults of the panel's
    // "centerLatitude" and "centerLongitude".
    double centreLatitude = 0;
    double centreLongitude = 0;
    // The street tiles: "<host><zoom>/<x>/<y>.png".
    QString tileHost;
    // The plugin's provider repository; empty: none is asked, the tile host serves the map.
    QString providersRepository;
    // Where fetched tiles are kept.
    QString cacheDirectory;
};

class TfoViewerPanelGeoMap : public TfoViewerPanel, public vms_common::kova_core_client::status::StatusObserver {
    Q_OBJECT

public:
    // The map of the client's options.
    explicit TfoViewerPanelGeoMap(QWidget* parent = nullptr);
    // The given map; its tile host and cache folder must not be empty (the map plugin waits for every
    // parameter to hold a value).
    explicit TfoViewerPanelGeoMap(const GeoMapSettings& settings, QWidget* parent = nullptr);
    ~TfoViewerPanelGeoMap() override;

    // The base keys, then "centerLatitude", "centerLongitude" and "zoomlevel"; then the pins are placed
    // again. A failure is logged and skips the keys after it.
    void loadFromIni(kova::TIniFile& ini, const std::string& section, int index) override;
    // The centre as "%.14f" (decimal point whatever the locale), the zoom level as "%d".
    void saveToIni(kova::TIniFile& ini, const std::string& section, int index) const override;
    int getPanelType() const override { return 31; }
    // Edit mode hides the map.
    void setEditMode(bool on) override;
    // Renews the pin of the device (the page replaces its marker); nothing for a device that is not in the
    // list or not geo-enabled.
    virtual void updateDevicePin(const std::string& deviceUid);

    // Status callback: the pin of the camera takes its new colour.
    void onStatusChanged(const vms_common::kova_core_client::status::Status* status) override;

    // Renews the status subscriptions, refills the device list, places the pins and fits the view to them
    // 100 ms later.
    void reload();
    // Reloads unless pins were placed from a non-empty list since the panel was last shown.
    void reloadIfNeeded();
    // Clears the page's markers and adds one per geo-enabled device, in list order.
    void placePins();
    // The device's icon, coloured by the status of the unique id, as a "data:image/svg+xml;utf8," address.
    QString pinImage(const std::string& uniqueId, const std::string& iconName) const;

    // Called with the unique id (UTF-8) of a double-clicked pin.
    std::function<void(const std::string&)> onItemClicked;
    // Called with the panel's device list to fill it.
    std::function<void(vms_common::kova_core_client::TDeviceSettingsList&)> onFillDevices;

    vms_common::kova_core_client::TDeviceSettingsList& devices() { return *devices_; }
    bool pinsLoaded() const { return pinsLoaded_; }
    float centreLatitude() const { return centreLatitude_; }
    float centreLongitude() const { return centreLongitude_; }
    int zoomLevel() const { return zoomLevel_; }
    const GeoMapSettings& settings() const { return settings_; }
    QQuickWidget* view() const { return view_; }
    // The line over the foot of the map; hidden once a tile came.
    QLabel* tileStatus() const { return tileStatus_; }
    Ui_foViewerPanelGeoMap* form() const { return geoUi; }

    // Called by the page when a pin is double-clicked.
    Q_INVOKABLE void itemClicked(const QString& resourceId);

signals:
    void doAddPin(const QString& deviceuid, float latitude, float longitude, int angle, const QString& sourcepath);
    void doUpdatePin(const QString& deviceuid, float latitude, float longitude, int angle, const QString& sourcepath);
    void doClearMap();
    void doFitToItems();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Asks the tile host for the tile of the first pin's place (the panel's centre without pins), unless a
    // tile came already.
    void probeTiles();
    // The line over the foot of the map, as high as its text needs.
    void placeTileStatus();

    GeoMapSettings settings_;
    Ui_foViewerPanelGeoMap* geoUi = nullptr;  // Owned.
    std::unique_ptr<vms_common::kova_core_client::TDeviceSettingsList> devices_;
    QQuickWidget* view_ = nullptr;  // Owned (Qt child of the frame).
    float centreLatitude_ = 0;
    float centreLongitude_ = 0;
    int zoomLevel_ = 18;
    bool pinsLoaded_ = false;
    QLabel* tileStatus_ = nullptr;  // Owned (Qt child of the map's widget).
    GeoTileLine* tileLine_ = nullptr;  // Owned (Qt child of the panel).
};
