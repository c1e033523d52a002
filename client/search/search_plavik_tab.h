// The licence-plate tab of the search layout ("ANPR"): the plate recognition's events (plates read, not read,
// not found, matches), optionally limited to a time range, to chosen cameras and to a plate text. The
// search asks every recording server with the "getevents" XML request (command 0x400300D4) naming the six
// plate event types, and waits for the master servers.
//
//   CtrlSearchPlavik tab;
//   tab.setServerList(&servers);
//   tab.form()->widgets()->edLicensePlate->setText(" ab-12 cd ");   // sent as "AB12 CD"
//   tab.buildAndSendSearch();     // false, after a warning, when cameras are to be chosen and none is
//
// The camera table keeps each row's camera by id: a refresh selects the same camera again, whatever the
// table's sort order. UI thread, except acceptsSignal (see CtrlSearchBasic).
#pragma once

#include "client/search/search_basic_view.h"
#include "client/search/search_tab.h"
#include "common/model/devices/device_settings_list.h"

#include <QPointer>

#include <array>
#include <string>

class Ui_foKovaSearchPlavik;

// The event types of the plate recognition, in the order the request names them.
inline constexpr std::array<const char*, 6> kPlavikSignalNames = {"LicensePlateFound",       "LicensePlateNotRead",
                                                                  "LicensePlateNotFound",    "LicensePlateMatch",
                                                                  "PlavikLicensePlateFound", "PlavikMatch"};

class TfoKovaSearchPlavik : public KovaSearchBasicViewWithVideo {
    Q_OBJECT

public:
    explicit TfoKovaSearchPlavik(QWidget* parent = nullptr);
    ~TfoKovaSearchPlavik() override;

    QDateTimeEdit* startDateTimeEdit() const override;
    QDateTimeEdit* endDateTimeEdit() const override;
    QWidget* videoFrame() const override;
    // None: the cameras are a table.
    QComboBox* deviceComboBox() const override { return nullptr; }
    QComboBox* locationComboBox() const override;

    // Stores the list (null is ignored), refills locations and cameras, and selects the camera that was
    // selected again (else the first row).
    void setDeviceList(DeviceList* list) override;
    // The camera of the first selected row; null when none.
    Device* selectedDevice() const override;
    // With the table's signals blocked: row n current; a negative row the first, or none in an empty table.
    void selectDevice(int row) override;
    // The location now chosen becomes the remembered one; the table refills keeping the selected camera
    // when it lies there, and the device-shown callback runs.
    void selectLocation(int index) override;

    bool isDeviceFilterOn() const;
    bool isTimeFilterOn() const;
    std::string plateText() const;
    // The cameras of the selected rows, in the table's selection order; the list's views are told.
    void selectedDevices(DeviceList& devices) const;
    // The cameras of the remembered location, signals blocked.
    void fillDeviceTable();

    Ui_foKovaSearchPlavik* widgets() const { return ui_; }

private slots:
    void on_cbLocationList_currentIndexChanged(int index);
    void on_cxStartDateTime_clicked(bool checked);
    void on_lvDevices_itemSelectionChanged();

protected:
    void changeEvent(QEvent* event) override;

private:
    Ui_foKovaSearchPlavik* ui_;  // Owned.
};

class CtrlSearchPlavik : public CtrlSearchBasic {
public:
    CtrlSearchPlavik();
    // The view stays with the host form's tab widget; one never placed there goes with the tab.
    ~CtrlSearchPlavik() override;

    KovaSearchBasicView* view() override { return form_; }
    TfoKovaSearchPlavik* form() const { return form_; }
    // Exactly one of the six plate event names.
    bool acceptsSignal(const Signal& signal) override;
    bool buildAndSendSearch() override;

    // ASCII letters upper-cased; then only blanks, digits and A-Z kept; then blanks cut at both ends.
    static std::string normalisePlateText(const std::string& text);

    DeviceList& selectedDevices() { return selectedDevices_; }

private:
    QPointer<TfoKovaSearchPlavik> form_;
    DeviceList selectedDevices_{false, true};
};
