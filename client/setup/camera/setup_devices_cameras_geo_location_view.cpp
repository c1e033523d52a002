/*
 * Edits one camera's place on a map: a form with latitude, longitude, orientation and icon beside
 * a QML page that draws the map and the pin. The form's fields hold the state; signals carry it to
 * the page, and the page reaches back through the context property "gui". A value change redraws
 * the pin, while notifySettingsChanged goes out separately for operator edits, so loading a camera
 * through showLocation does not count as an edit. The page is built on first need, so signals sent
 * earlier are lost to it and makePage sends the current state again.
 */
#include "client/setup/camera/setup_devices_cameras_geo_location_view.h"

#include "client/viewer/panels/viewer_geo_tile_probe.h"
#include "client/viewer/panels/viewer_panel_geo_map.h"
#include "common/model/environment/client_environment.h"
#include "common/system/logger/logger_exception.h"

#include "ui_setup_devices_cameras_geo_location_view.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QGeoCoordinate>
#include <QLabel>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickView>
#include <QVariantMap>

namespace {

const char* const kGeoIconTemplate = ":/mapIcons/images/map icons/%1.svg";
// The zoom level the page opens at (geolocation.qml).
constexpr int kGeoLocationZoom = 18;

}  // namespace

// The setup library is static: its resources are registered by the view that uses them.
static void registerGeoLocationResources()
{
    // Q_INIT_RESOURCE must not be used inside a namespace, which is why this function stands
    // outside the anonymous one above.
    Q_INIT_RESOURCE(setup_devices);
}

SetupDevicesCamerasGeoLocationView::SetupDevicesCamerasGeoLocationView(QWidget* parent)
    : SetupDevicesCamerasGeoLocationView(
          GeoMapSettings::fromOptions(vms_common::kova_core_client::ClientEnvironment::instance().options), parent)
{
}

// Only the form is built here. The settings are kept in members because the page that uses them is
// made later, by showEvent or quickView.
SetupDevicesCamerasGeoLocationView::SetupDevicesCamerasGeoLocationView(const GeoMapSettings& settings, QWidget* parent)
    : QWidget(parent), form_(std::make_unique<Ui_SetupDevicesCamerasGeoLocationView>()),
      pageSettings_(settings.pageProperties()), tileHost_(settings.tileHost),
      mapCentreLatitude_(settings.centreLatitude), mapCentreLongitude_(settings.centreLongitude)
{
    registerGeoLocationResources();
    form_->setupUi(this);
    form_->cbIconType->clear();
    form_->cbIconType->addItem(tr("Camera"), QStringLiteral("camera"));
    form_->cbIconType->addItem(tr("Dome"), QStringLiteral("dome"));
}

QQuickView* SetupDevicesCamerasGeoLocationView::quickView()
{
    // Builds the page if it was not shown yet, so the caller gets a view even before the first
    // show event.
    makePage();
    return view_;
}

void SetupDevicesCamerasGeoLocationView::makePage()
{
    if (view_ != nullptr) {
        return;
    }
    // The map plugin fetches on Qt's network stack: it trusts what the program trusts before it asks.
    applyClientTrustToQtNetwork();
    view_ = new QQuickView();
    view_->setResizeMode(QQuickView::SizeRootObjectToView);
    view_->engine()->addImportPath(QCoreApplication::applicationDirPath() + QStringLiteral("/qml"));
    // The container takes ownership of the quick view, so from here on deleting the container
    // deletes both.
    container_ = QWidget::createWindowContainer(view_, this);
    container_->setObjectName(QStringLiteral("geoLocationMap"));
    // Both context properties are set before setSource, since the page's bindings are evaluated
    // while it loads and would find the names undefined.
    view_->rootContext()->setContextProperty(QStringLiteral("gui"), this);
    view_->rootContext()->setContextProperty(QStringLiteral("mapSettings"), pageSettings_);
    view_->setSource(QUrl(QStringLiteral("qrc:/geolocation.qml")));
    form_->gridLayout_2->addWidget(container_, 0, 0);
    // Beside the map, under the fields: the map is a window of its own, which would cover a widget laid over
    // it, and a line under it would change its size when it comes and goes.
    tileStatus_ = new QLabel(form_->frOptions);
    tileStatus_->setObjectName(QStringLiteral("geoMapStatus"));
    // Inserts before the layout's last item, which stays at the bottom: with four items the label
    // gets index 3 and the old last one moves to 4.
    form_->verticalLayout->insertWidget(form_->verticalLayout->count() - 1, tileStatus_);
    tileLine_ = new GeoTileLine(tileStatus_, this);
    // What the fields hold already, which the page did not hear.
    emit doSetEnabled(isGeoEnabled());
    refreshPin();
    centerMap();
    probeTiles();
}

void SetupDevicesCamerasGeoLocationView::probeTiles()
{
    // Probes where the map is of use: at the camera's coordinates when the location is enabled,
    // otherwise at the configured map centre, as the fields may then hold just 0, 0.
    const bool place = isGeoEnabled();
    tileLine_->probeUnlessArrived(tileHost_, place ? getLatitude() : mapCentreLatitude_,
                                  place ? getLongitude() : mapCentreLongitude_, kGeoLocationZoom);
}

void SetupDevicesCamerasGeoLocationView::showEvent(QShowEvent* event)
{
    // Taken before makePage, which probes by itself when it builds the page; only later shows need
    // the extra probe here.
    const bool made = view_ != nullptr;
    makePage();
    if (made) {
        probeTiles();
    }
    QWidget::showEvent(event);
}

SetupDevicesCamerasGeoLocationView::~SetupDevicesCamerasGeoLocationView()
{
    // The page calls back into the view while it lives: it goes first, with its container.
    delete container_;
    // The view went with its container, so its pointer is only cleared. If the page was never
    // made, both are null and the delete does nothing.
    container_ = nullptr;
    view_ = nullptr;
}

// Returns the chosen icon as a data URI, recoloured by text replacement: "dome" reads
// ":/mapIcons/images/map icons/dome.svg", and each fill="#CCCCCC" becomes fill="#a0a0a4". The
// match is case-sensitive, so a fill written in another way keeps its colour. If the file can't be
// opened, only the URI prefix is returned.
QString SetupDevicesCamerasGeoLocationView::getSVGIcon() const
{
    QString svg;
    QFile file(QString::fromLatin1(kGeoIconTemplate).arg(form_->cbIconType->currentData().toString()));
    if (file.open(QIODevice::ReadOnly)) {
        svg = QString::fromUtf8(file.readAll());
    }
    // Qt::gray of the widget toolkit: red 160, green 160, blue 164.
    svg.replace(QStringLiteral("fill=\"#CCCCCC\""), QStringLiteral("fill=\"%1\"").arg(QColor(Qt::gray).name()),
                Qt::CaseSensitive);
    return QStringLiteral("data:image/svg+xml;utf8,") + svg;
}

void SetupDevicesCamerasGeoLocationView::setCoordinates(const QGeoCoordinate& coordinate)
{
    vms_common::logger::guardedCall("SetupDevicesCamerasGeoLocationView::setCoordinates", [&] {
        form_->dspLatitude->setValue(coordinate.latitude());
        form_->dspLongitude->setValue(coordinate.longitude());
        // Setting a spin box from code emits no editingFinished, so the change has to be reported
        // here.
        emit notifySettingsChanged(true);
    });
}

void SetupDevicesCamerasGeoLocationView::clear()
{
    form_->dspLatitude->setValue(0);
    form_->dspLongitude->setValue(0);
    form_->sbOrientation->setValue(0);
    form_->cbIconType->setCurrentIndex(0);
    // Comes last: while the location is enabled, each field reset above can send a pin update
    // through the valueChanged slots, which would put the pin back at the zeroed place.
    emit doRemovePin();
}

void SetupDevicesCamerasGeoLocationView::setGeoEnabled(bool enabled)
{
    form_->frSettings->setEnabled(enabled);
    emit doSetEnabled(enabled);
    // setChecked does not emit clicked, so on_cbEnable_clicked stays out of it and no edit is
    // reported. The pin is left alone too; showLocation refreshes it afterwards.
    form_->cbEnable->setChecked(enabled);
}

bool SetupDevicesCamerasGeoLocationView::isGeoEnabled() const
{
    return form_->cbEnable->isChecked();
}

void SetupDevicesCamerasGeoLocationView::setLatitude(double latitude)
{
    form_->dspLatitude->setValue(latitude);
}

double SetupDevicesCamerasGeoLocationView::getLatitude() const
{
    return form_->dspLatitude->value();
}

void SetupDevicesCamerasGeoLocationView::setLongitude(double longitude)
{
    form_->dspLongitude->setValue(longitude);
}

double SetupDevicesCamerasGeoLocationView::getLongitude() const
{
    return form_->dspLongitude->value();
}

void SetupDevicesCamerasGeoLocationView::setOrientation(int orientation)
{
    form_->sbOrientation->setValue(orientation);
}

int SetupDevicesCamerasGeoLocationView::getOrientation() const
{
    return form_->sbOrientation->value();
}

void SetupDevicesCamerasGeoLocationView::setIconType(const std::string& icon)
{
    // An unknown icon gives index -1, which deselects the box; getIconType then returns an empty
    // string, not the unknown name.
    form_->cbIconType->setCurrentIndex(form_->cbIconType->findData(QString::fromStdString(icon)));
}

std::string SetupDevicesCamerasGeoLocationView::getIconType() const
{
    return form_->cbIconType->currentIndex() < 0 ? std::string()
                                                 : form_->cbIconType->currentData().toString().toStdString();
}

void SetupDevicesCamerasGeoLocationView::refreshPin()
{
    if (form_->cbEnable->isChecked()) {
        emit doUpdatePin(form_->dspLatitude->value(), form_->dspLongitude->value(), form_->sbOrientation->value());
    } else {
        emit doRemovePin();
    }
}

void SetupDevicesCamerasGeoLocationView::centerMap()
{
    emit doSetCenter(form_->dspLatitude->value(), form_->dspLongitude->value());
}

void SetupDevicesCamerasGeoLocationView::showLocation(const CameraGeoLocation& location)
{
    // The enabled state goes first, because the setters below can trigger refreshPin, which reads
    // the check box.
    setGeoEnabled(location.enabled);
    setLatitude(location.latitude);
    setLongitude(location.longitude);
    setOrientation(location.orientation);
    setIconType(location.icon);
    // Still needed after the setters: a field set to the value it already holds emits no
    // valueChanged, so enabling a camera at unchanged coordinates would otherwise show no pin.
    refreshPin();
    centerMap();
}

CameraGeoLocation SetupDevicesCamerasGeoLocationView::location() const
{
    CameraGeoLocation location;
    location.enabled = isGeoEnabled();
    location.latitude = getLatitude();
    location.longitude = getLongitude();
    location.orientation = getOrientation();
    location.icon = getIconType();
    return location;
}

void SetupDevicesCamerasGeoLocationView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        form_->retranslateUi(this);
    }
    QWidget::changeEvent(event);
}

void SetupDevicesCamerasGeoLocationView::on_dspLatitude_valueChanged(double)
{
    refreshPin();
}

void SetupDevicesCamerasGeoLocationView::on_dspLongitude_valueChanged(double)
{
    refreshPin();
}

void SetupDevicesCamerasGeoLocationView::on_sbOrientation_valueChanged(int)
{
    refreshPin();
}

void SetupDevicesCamerasGeoLocationView::on_cbIconType_currentIndexChanged(int)
{
    refreshPin();
}

void SetupDevicesCamerasGeoLocationView::on_dspLatitude_editingFinished()
{
    // Spin boxes also emit this when they lose focus, so an edit may be reported although the
    // value is the same.
    emit notifySettingsChanged(true);
}

void SetupDevicesCamerasGeoLocationView::on_dspLongitude_editingFinished()
{
    emit notifySettingsChanged(true);
}

void SetupDevicesCamerasGeoLocationView::on_sbOrientation_editingFinished()
{
    emit notifySettingsChanged(true);
}

void SetupDevicesCamerasGeoLocationView::on_cbIconType_activated(const QString&)
{
    // activated comes only from the operator's choice, unlike currentIndexChanged, which also
    // fires when setIconType or clear moves the index.
    emit notifySettingsChanged(true);
}

void SetupDevicesCamerasGeoLocationView::on_pbCenter_clicked()
{
    centerMap();
}

void SetupDevicesCamerasGeoLocationView::on_pbClear_clicked()
{
    clear();
    // clear reports nothing itself, so that it can be called from code without marking an edit;
    // the button adds the report.
    emit notifySettingsChanged(true);
}

void SetupDevicesCamerasGeoLocationView::on_cbEnable_clicked(bool checked)
{
    form_->frSettings->setEnabled(checked);
    emit doSetEnabled(checked);
    // The check box already holds its new state when clicked arrives, so this places the pin on
    // enabling and removes it on disabling.
    refreshPin();
    emit notifySettingsChanged(true);
}
