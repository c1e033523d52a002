// LocationDeviceListView: a device chosen in two steps, a location among those of the devices (kind 3
// records' "LocationName"), then a device at that location. The map item detail maps the device list's
// current uid to the map item's "DeviceUid". The locations are collected again on every show.
//
//   LocationDeviceListView chooser;
//   mapper.addMapping(chooser.deviceList(), deviceUidColumn, "currentUid");
//
// UI thread only.
#pragma once

#include <QStringListModel>
#include <QWidget>

#include <memory>

class ClientComboboxView;
class QShowEvent;
class Ui_LocationDeviceListView;

class LocationDeviceListView : public QWidget {
    Q_OBJECT

public:
    // The entry that offers every device again.
    static const QString& allLocations();

    explicit LocationDeviceListView(QWidget* parent = nullptr);
    ~LocationDeviceListView() override;

    ClientComboboxView* deviceList() const;
    // "All locations", then each device location once (first occurrence, exact text), no empty one.
    void refreshLocations();

    QStringListModel locationsModel;

public slots:
    // Offers the devices whose location contains the text (ignoring case), or every device for
    // "All locations".
    void on_cbLocations_activated(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui_LocationDeviceListView> ui;
};
