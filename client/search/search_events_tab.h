// The events tab of the search layout: the operator picks a time range, a location and its cameras, event
// types and optionally lines of an event text; the search asks every recording server at once with the
// "getevents" XML request (command 0x400300D4) and waits for the master servers. Every signal the servers
// send back is a result; an I/O module's event shows the module's name as its device.
//
//   CtrlSearchEvents tab;
//   tab.setServerList(&servers);                       // fills locations, cameras and event types
//   tab.setRequestSender(route);
//   tab.buildAndSendSearch();                          // always true
//
// Cameras are kept in the tables as their server and device ids, so a refresh after the device list was
// rebuilt never reads a record that has gone. UI thread, except acceptsSignal and prepareResult (see
// CtrlSearchBasic).
#pragma once

#include "client/search/search_basic_view.h"
#include "client/search/search_tab.h"
#include "common/base/events/event_types.h"
#include "common/model/devices/device_settings_list.h"
#include "common/translator/translator.h"

#include <QPointer>

#include <memory>
#include <string>
#include <vector>

class QTableWidget;
class Ui_foKovaSearchEvents;

class TfoKovaSearchEvents : public KovaSearchBasicView {
    Q_OBJECT

public:
    explicit TfoKovaSearchEvents(QWidget* parent = nullptr);
    ~TfoKovaSearchEvents() override;

    // Stores the list (null changes nothing else), then fills the location and camera tables.
    void setDeviceList(DeviceList* list) override;
    DeviceList* deviceList() const override { return deviceList_; }
    QDateTimeEdit* startDateTimeEdit() const override;
    QDateTimeEdit* endDateTimeEdit() const override;

    void fillLocationTable();
    void fillDeviceTable();
    // Row n of the cameras current; a negative row the first one, or no selection when there is none.
    void selectDeviceRow(int row);
    // Every event type of the table but "CounterEvent" and the server and viewer events, once each
    // regardless of letter case, in that order.
    void fillEventTypeTable();
    // Refilled, with exactly one row selected: the current one while it lies in the table, else the camera
    // alarm input going high ("CamAlarmInputHigh"), else the first.
    void refreshEventTypes();
    // The names of the chosen event types, in the table's selection order.
    void selectedEventTypes(std::vector<std::string>& types) const;
    // The chosen cameras, in the table's selection order; the list's views are told.
    void selectedDevices(DeviceList& devices) const;
    std::string eventText() const;
    int locationRow() const { return locationRow_; }

    Ui_foKovaSearchEvents* widgets() const { return ui_; }

private slots:
    void on_lvLocations_itemSelectionChanged();

protected:
    void changeEvent(QEvent* event) override;

private:
    // The camera of a row of lvDevices in the present list; null when it is no longer there.
    Device* deviceOfRow(int row) const;

    Ui_foKovaSearchEvents* ui_;  // Owned.
    DeviceList* deviceList_ = nullptr;  // Not owned.
    int locationRow_ = 0;
    ryx::Translator translator_;
};

class CtrlSearchEvents : public CtrlSearchBasic {
public:
    CtrlSearchEvents();
    // The view stays with the host form's tab widget; one never placed there goes with the tab.
    ~CtrlSearchEvents() override;

    KovaSearchBasicView* view() override { return form_; }
    TfoKovaSearchEvents* form() const { return form_; }
    // Every signal.
    bool acceptsSignal(const Signal& signal) override;
    // The base's texts; an I/O module's event names the module as its device.
    void prepareResult(Signal& record) override;
    void refreshDevices() override;
    bool buildAndSendSearch() override;

    bool isIoEventType(const Signal& signal) const;
    // Without "'" and '"', then without line breaks and then blanks at both ends; inner line breaks stay.
    static std::string normaliseEventText(const std::string& text);
    void refreshEventTypes();
    void collectEventTypes();
    // The chosen cameras, sorted by server id.
    void collectDevices();

    const std::vector<std::string>& selectedEventTypes() const { return selectedEventTypes_; }
    DeviceList& selectedDevices() { return selectedDevices_; }

private:
    QPointer<TfoKovaSearchEvents> form_;
    std::vector<std::string> selectedEventTypes_;
    DeviceList selectedDevices_{false, true};
    const std::vector<EventTypeInfo> ioEventTypes_;
};
