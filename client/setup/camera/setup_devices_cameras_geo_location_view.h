// The camera's place on a street map, on the camera page's "GeoLocation" tab: the Qt Quick page
// "qrc:/geolocation.qml" with at most one marker on the left, the switch, latitude, longitude, icon type and
// orientation on the right. The page hears the view's signals and calls getSVGIcon and setCoordinates (the
// view is its context property "gui"); the operator's edits are reported with notifySettingsChanged.
//
//   SetupDevicesCamerasGeoLocationView geo;               // the map of the client's options
//   QObject::connect(&geo, &SetupDevicesCamerasGeoLocationView::notifySettingsChanged, ...);
//   geo.showLocation({true, 52.09, 5.12, 90, "dome"});
//
// Values pass through the fields' own ranges (latitude -90 to 90, longitude -180 to 180 with 8 decimals,
// orientation 0 to 360), so the page never receives an out-of-range value. A line beside the map says
// "Loading…" while a tile of the tile host is asked for (GeoTileProbe, when the page is made and each time
// the view is shown again after a failure), nothing once it came, and why no map shows when none came.
// UI thread only.
#pragma once

#include "client/setup/camera/camera_setup_views.h"

#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <memory>
#include <string>

class GeoTileLine;
class QGeoCoordinate;
class QLabel;
class QQuickView;
class Ui_SetupDevicesCamerasGeoLocationView;
struct GeoMapSettings;

class SetupDevicesCamerasGeoLocationView : public QWidget, public ICameraGeoLocationView {
    Q_OBJECT

public:
    // The street map of the client's options (tile host, provider repository, default centre).
    explicit SetupDevicesCamerasGeoLocationView(QWidget* parent = nullptr);
    // The given map; its tile host and cache folder must not be empty.
    explicit SetupDevicesCamerasGeoLocationView(const GeoMapSettings& settings, QWidget* parent = nullptr);
    ~SetupDevicesCamerasGeoLocationView() override;
    SetupDevicesCamerasGeoLocationView(const SetupDevicesCamerasGeoLocationView&) = delete;
    SetupDevicesCamerasGeoLocationView& operator=(const SetupDevicesCamerasGeoLocationView&) = delete;

    // The page's marker image for the current icon type: "data:image/svg+xml;utf8," and the icon's SVG text
    // with its #CCCCCC fills in the toolkit's grey (#a0a0a4); no SVG text when the icon has no resource.
    Q_INVOKABLE QString getSVGIcon() const;
    // From a double-click on the page: the fields take the coordinate, and the change is reported.
    Q_INVOKABLE void setCoordinates(const QGeoCoordinate& coordinate);

    // Latitude, longitude and orientation 0, the first icon type, no marker.
    void clear();
    void setGeoEnabled(bool enabled);
    bool isGeoEnabled() const;
    void setLatitude(double latitude);
    double getLatitude() const;
    void setLongitude(double longitude);
    double getLongitude() const;
    void setOrientation(int orientation);
    int getOrientation() const;
    // Selects the item whose data is the text exactly (case included); none when no item matches.
    void setIconType(const std::string& icon);
    // The current item's data; empty when none is selected.
    std::string getIconType() const;
    // The marker at the fields' place while enabled, else none.
    void refreshPin();
    void centerMap();

    // The Qt Quick page, made when the view is first shown or the page asked for (its engine's thread and
    // the map's work wait until then); it hears the fields' values when made.
    QQuickView* quickView();
    Ui_SetupDevicesCamerasGeoLocationView& form() { return *form_; }
    // The line beside the map, under the fields; hidden once a tile came.
    QLabel* tileStatus() const { return tileStatus_; }

    // ---- ICameraGeoLocationView
    void clearPins() override { clear(); }
    // Shows the values, then the marker and the map centre.
    void showLocation(const CameraGeoLocation& location) override;
    CameraGeoLocation location() const override;

signals:
    void doRemovePin();
    void doAddPin(double latitude, double longitude, int angle);
    void doUpdatePin(double latitude, double longitude, int angle);
    void doSetEnabled(bool value);
    void doSetCenter(double latitude, double longitude);
    void doFitToItems();
    // An operator edit; always true.
    void notifySettingsChanged(bool changed);

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private slots:
    void on_dspLatitude_valueChanged(double value);
    void on_dspLongitude_valueChanged(double value);
    void on_sbOrientation_valueChanged(int value);
    void on_cbIconType_currentIndexChanged(int index);
    void on_dspLatitude_editingFinished();
    void on_dspLongitude_editingFinished();
    void on_sbOrientation_editingFinished();
    void on_cbIconType_activated(const QString& text);
    void on_pbCenter_clicked();
    void on_pbClear_clicked();
    void on_cbEnable_clicked(bool checked);

private:
    void makePage();
    // Asks the tile host for the tile at the fields' place (the map's centre while the place is off), unless a
    // tile came already.
    void probeTiles();

    std::unique_ptr<Ui_SetupDevicesCamerasGeoLocationView> form_;
    QVariantMap pageSettings_;
    // Owned by its window container, a child of this view.
    QQuickView* view_ = nullptr;
    QWidget* container_ = nullptr;
    QString tileHost_;
    double mapCentreLatitude_ = 0;
    double mapCentreLongitude_ = 0;
    QLabel* tileStatus_ = nullptr;  // Owned by the view (child).
    GeoTileLine* tileLine_ = nullptr;  // Owned by the view (child).
};
